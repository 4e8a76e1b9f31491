// A station-network message (topic level after the station's prefix, a newline, the payload):
// any bytes are either dropped with a reason or read; what is read is a whole record of the
// topic's contact, and encoding it again (on the contact's own topic) reads back to the same change.
#include "FuzzSupport.h"
#include "net/StationNet.h"

// Splits the input at its first newline into topic and payload, decodes them under one fixed scope
// and checks the result by its kind. A contact or a presence is encoded, decoded again on a topic
// built from its own id or position, and compared field by field; an invalid message must carry a
// reason.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built on the first input and reused unchanged by later ones, so a result depends on the
    // input bytes alone.
    static const StationNet::Scope scope{QStringLiteral("OE1XYZ"), QStringLiteral("2024-06-11"),
                                         QStringLiteral("ZEFA_80_40")};
    const QByteArray in = Fuzz::bytes(data, size);
    const int cut = in.indexOf('\n');
    // With "ab\ncd" the topic ends in "/ab" and the payload is "cd". Without a newline cut is -1,
    // so the whole input becomes the topic and the payload stays empty.
    const QString topic = scope.prefix() + QLatin1Char('/') + QString::fromUtf8(cut < 0 ? in : in.left(cut));
    const QByteArray payload = cut < 0 ? QByteArray() : in.mid(cut + 1);

    const StationNet::Decoded d = StationNet::decode(scope, topic, payload);
    switch (d.kind) {
    case StationNet::Decoded::Invalid:
        FUZZ_CHECK(!d.reason.isEmpty(), QStringLiteral("message dropped without a reason"));
        break;
    case StationNet::Decoded::Contact: {
        const StationNet::Change &c = d.change;
        // A deletion is exempt from these two checks, though its record must still survive the
        // round trip below. The size is checked first because at(0) needs a field to read.
        if (!c.deleted) {
            FUZZ_CHECK(c.record.size() == 12, QStringLiteral("record of %1 fields").arg(c.record.size()));
            FUZZ_CHECK(c.record.at(0) == c.id, QStringLiteral("record id %1 on topic of %2").arg(c.record.at(0), c.id));
        }
        const StationNet::Decoded again = StationNet::decode(scope, scope.qsoTopic(c.id), StationNet::encode(c));
        FUZZ_CHECK(again.kind == StationNet::Decoded::Contact, QStringLiteral("own encoding dropped: ") + again.reason);
        FUZZ_CHECK(again.change.revision == c.revision && again.change.position == c.position
                       && again.change.deleted == c.deleted && again.change.record == c.record,
                   QStringLiteral("contact %1 changed on the way back").arg(c.id));
        break;
    }
    case StationNet::Decoded::PositionState: {
        const StationNet::Presence &p = d.presence;
        // The position picks the topic here and is not among the fields compared below.
        const StationNet::Decoded again = StationNet::decode(scope, scope.presenceTopic(p.position), StationNet::encodePresence(p));
        FUZZ_CHECK(again.kind == StationNet::Decoded::PositionState, QStringLiteral("own presence dropped: ") + again.reason);
        FUZZ_CHECK(again.presence.online == p.online && again.presence.band == p.band && again.presence.mode == p.mode
                       && again.presence.op == p.op && again.presence.waiting == p.waiting
                       && again.presence.count == p.count && again.presence.digest == p.digest,
                   QStringLiteral("presence of %1 changed on the way back").arg(p.position));
        break;
    }
    }
    return 0;
}
