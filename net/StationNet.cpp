/*
 * Turns contacts and position states into JSON messages on per-contact and per-position topics,
 * checks incoming messages, tags them with an HMAC, and merges changes so that positions applying
 * the same ones agree. encode() and decode() form the two ends of the codec, and decode() passes
 * on only what its checks accept. Ledger keeps a sparse table of revisions, the queue of
 * unacknowledged messages and the next free number; local changes and network changes both go
 * through setVersion(). A ledger built for a scope reads its state with parse() before adopt() and
 * restoreQueued(), because both rely on the recorded revisions.
 */
#include "net/StationNet.h"
#include "logfile/EntryRules.h"
#include "logfile/NativeLog.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <QUrl>
#include <algorithm>
#include <functional>

namespace StationNet {

// The result is plain ASCII, so the Latin-1 conversion loses nothing: "DL1ABC/P" becomes
// "DL1ABC%2FP" and stays one level.
QString topicLevel(const QString &text)
{
    // Everything but letters, digits and "-._~" is escaped, "/", "+" and "#" included.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The inverse of topicLevel(); decode() calls it only after splitting the topic, so an escaped "/"
// cannot create a further level.
static QString fromTopicLevel(const QString &level)
{
    return QUrl::fromPercentEncoding(level.toLatin1());
}

QString Scope::prefix() const
{
    return QStringLiteral("zefa/") + topicLevel(call) + QLatin1Char('/') + topicLevel(date) + QLatin1Char('/')
           + topicLevel(contest);
}

// The scope's own levels are escaped, so the final "#" is the only wildcard in the subscription.
QString Scope::subscription() const { return prefix() + QStringLiteral("/#"); }
QString Scope::qsoTopic(const QString &id) const { return prefix() + QStringLiteral("/qso/") + topicLevel(id); }
QString Scope::presenceTopic(const QString &position) const
{
    return prefix() + QStringLiteral("/presence/") + topicLevel(position);
}

QString networkId(qint64 number, const QString &position)
{
    return QString::number(number) + QLatin1Char('@') + position;
}

bool splitNetworkId(const QString &id, qint64 *number, QString *position)
{
    // The first "@" divides the id, so any later one would belong to the position part.
    const int at = id.indexOf(QLatin1Char('@'));
    // A missing "@" (-1), an empty number (0) and an empty position (the "@" is the last
    // character) all end here.
    if (at <= 0 || at == id.size() - 1)
        return false;
    bool ok = false;
    const qint64 n = id.leftRef(at).toLongLong(&ok);
    // toLongLong() also accepts a sign or leading blanks, so the first character must be a digit:
    // "+5@A" and "-0@A" are refused, "5@A" passes.
    if (!ok || n < 0 || n > maxContactNumber || !id.at(0).isDigit())
        return false;
    // The out parameters are written only once the whole id has been accepted; on false they keep
    // their old values.
    if (number)
        *number = n;
    if (position)
        *position = id.mid(at + 1);
    return true;
}

QString originOf(const QString &id)
{
    QString position;
    return splitNetworkId(id, nullptr, &position) ? position : QString();
}

// decode() uses this as a test as well: a received name is accepted only if cleaning leaves it
// unchanged. A stricter rule here therefore makes messages from positions with older names
// invalid.
QString cleanPositionName(const QString &name)
{
    QString out = QsoText::singleLine(QsoText::validText(name)).trimmed();
    out.remove(QLatin1Char('@'));
    return out.left(64);
}

QString uniquePositionName(const QString &hostName)
{
    // 40 characters of host name plus "-" and four digits make at most 45, within the 64 that
    // cleanPositionName() allows.
    QString host = cleanPositionName(hostName).left(40);
    if (host.isEmpty())
        host = QStringLiteral("Platz");
    // bounded() gives 0 to 65535, written as four hex digits with leading zeros, so 10 becomes
    // "-000a".
    return host + QStringLiteral("-%1").arg(QRandomGenerator::global()->bounded(0x10000), 4, 16, QLatin1Char('0'));
}

// --- the contest's own checks ---------------------------------------------------------------

QString contactProblem(const QSOrecord &r, const ContestChecks &checks)
{
    // Must come first: the checks below index the fields with at().
    if (r.size() != QsoField::Count)
        return QStringLiteral("hat %1 statt 12 Felder").arg(r.size());
    const QString &time = r.at(QsoField::Time);
    const QDateTime at = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HHmmss"));
    // The length check holds the text to the full fixed form: ten characters of date, one blank,
    // six digits of time.
    if (time.size() != 17 || !at.isValid())
        return QStringLiteral("hat keine gültige Zeit (\"%1\")").arg(time.left(40));
    // Only times no clock can show are refused: a position whose clock is off by months still
    // logs its contacts locally, and the others must keep them too, or the logs part.
    if (at.date().year() < 1900 || at.date().year() > 2199)
        return QStringLiteral("hat eine unmögliche Zeit (\"%1\")").arg(time);
    const QString &band = r.at(QsoField::Band);
    double hertz = 0;
    // The field holds either a frequency or a band name. Only a text that is not a frequency is
    // looked up as a band, so a frequency out of range is refused without trying it as a name.
    if (QsoText::frequencyOfField(band, &hertz)) {
        if (hertz < 1e5 || hertz > 3e11)
            return QStringLiteral("hat keine mögliche Frequenz (\"%1\")").arg(band.left(40));
    } else if (!QsoText::isValidBandField(band)) {
        return QStringLiteral("hat kein gültiges Band (\"%1\")").arg(band.left(40));
    }
    const QString &mode = r.at(QsoField::Mode);
    static const QRegularExpression modeChars(QStringLiteral("^[A-Z0-9]{1,12}$"));
    // With a mode list, the text must equal an entry exactly, capitals included; the character
    // pattern applies only when the list is empty.
    if (checks.modes.isEmpty() ? !modeChars.match(mode).hasMatch() : !checks.modes.contains(mode))
        return QStringLiteral("hat keine Betriebsart des Contests (\"%1\")").arg(mode.left(40));
    const QString &call = r.at(QsoField::Callsign);
    static const QRegularExpression callChars(QStringLiteral("^[A-Z0-9/?]{1,20}$"));
    if (!callChars.match(call).hasMatch())
        return QStringLiteral("hat kein gültiges Rufzeichen (\"%1\")").arg(call.left(40));
    // An empty report passes, as do one to three digits.
    static const QRegularExpression report(QStringLiteral("^[0-9]{0,3}$"));
    for (int field : {int(QsoField::RstSent), int(QsoField::RstReceived)}) {
        if (!report.match(r.at(field)).hasMatch())
            return QStringLiteral("hat keinen gültigen Rapport (\"%1\")").arg(r.at(field).left(40));
    }
    const QString &exchange = r.at(QsoField::Exchange);
    // The exchange is compared with its cleaned form and refused, not corrected: a record altered
    // here under the same revision would differ from the sender's, and apply() reports that as a
    // Clash.
    if (EntryRules::cleanExchangeInput(exchange, checks.contestname).text != exchange)
        return QStringLiteral("hat einen ungültigen Austausch (\"%1\")").arg(exchange.left(40));
    return QString();
}

// --- messages ------------------------------------------------------------------------------

static ordered_json header(quint32 revision, const QString &position)
{
    ordered_json j = ordered_json::object();
    j["rev"] = revision;
    j["pos"] = JsonText::toStd(position);
    return j;
}

QByteArray encode(const Change &change)
{
    // Revision and position come first in both forms of the message; exactly one of "deleted" and
    // "qso" follows, which decode() insists on.
    ordered_json j = header(change.revision, change.position);
    if (change.deleted) {
        j["deleted"] = JsonText::toStd(change.id);
    } else {
        // The record exactly as the native log writes a contact, so the reader's checks apply.
        QSOStore one;
        // A store with just this contact gives the log writer's form with a single member, the
        // size decode() checks for.
        one.insert(change.id, change.record);
        j["qso"] = ordered_json::parse(NativeLog::serializeAutosave(one).toStdString());
    }
    // Compact output with everything beyond ASCII escaped. The object ends in "}" with nothing
    // after it, which sign() needs in order to insert the tag.
    return QByteArray::fromStdString(j.dump(-1, ' ', true));
}

QByteArray encodePresence(const Presence &p)
{
    ordered_json j = ordered_json::object();
    j["pos"] = JsonText::toStd(p.position);
    j["online"] = p.online;
    j["band"] = JsonText::toStd(p.band);
    j["mode"] = JsonText::toStd(p.mode);
    j["op"] = JsonText::toStd(p.op);
    j["waiting"] = p.waiting;
    // A negative count means not given: both members are left out, and the reader keeps its
    // defaults of -1 and "".
    if (p.count >= 0) {
        j["count"] = p.count;
        j["digest"] = JsonText::toStd(p.digest);
    }
    // The start time is sent only together with the instance it belongs to.
    if (!p.instance.isEmpty()) {
        j["instance"] = JsonText::toStd(p.instance);
        j["since"] = p.since;
    }
    return QByteArray::fromStdString(j.dump(-1, ' ', true));
}

namespace {
// The kind stays at its default, Invalid; only the reason is filled in.
Decoded invalid(const QString &why)
{
    Decoded d;
    d.reason = why;
    return d;
}

bool positionOf(const ordered_json &j, QString *position)
{
    auto it = j.find("pos");
    if (it == j.end() || !it->is_string())
        return false;
    *position = QString::fromStdString(it->get<std::string>());
    // The name is written to the caller's variable before this test, so it may be used only when
    // the result is true.
    return !position->isEmpty() && cleanPositionName(*position) == *position;
}
} // namespace

Decoded decode(const Scope &scope, const QString &topic, const QByteArray &payload)
{
    // The closing "/" belongs to the comparison: without it, a contest "ab" would also match the
    // prefix of contest "a".
    const QString prefix = scope.prefix() + QLatin1Char('/');
    if (!topic.startsWith(prefix))
        return invalid(QStringLiteral("fremdes Thema %1 (andere Station oder Übung)").arg(topic.left(120)));
    // Exactly two levels must remain, the kind and the name. The split runs on the still escaped
    // text, so a "%2F" inside a name does not count as a separator.
    const QStringList levels = topic.mid(prefix.size()).split(QLatin1Char('/'));
    if (levels.size() != 2 || levels.at(1).isEmpty())
        return invalid(QStringLiteral("unbekanntes Thema %1").arg(topic.left(120)));
    // Checked before parsing, so no work is spent on an oversized payload.
    if (payload.size() > maxPayloadBytes)
        return invalid(QStringLiteral("Nachricht zu groß (%1 Bytes)").arg(payload.size()));
    const QString name = fromTopicLevel(levels.at(1));
    // With exceptions switched off, broken JSON comes back as a discarded value and is caught by
    // the next test.
    const ordered_json j = ordered_json::parse(payload.constData(), payload.constData() + payload.size(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return invalid(QStringLiteral("kein gültiges JSON-Objekt auf %1").arg(topic.left(120)));

    Decoded d;
    if (levels.at(0) == QLatin1String("presence")) {
        Presence &p = d.presence;
        // The name in the payload must match the one in the topic, so a state filed under one
        // position cannot speak for another.
        if (!positionOf(j, &p.position) || p.position != name)
            return invalid(QStringLiteral("Platzmeldung ohne passenden Platznamen"));
        // A member that is missing or not a string reads as "", so a message lacking these details
        // is still accepted.
        auto text = [&j](const char *key) {
            auto it = j.find(key);
            return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        };
        auto online = j.find("online");
        // Only a real boolean true counts as online; a missing member, a number or a string means
        // offline.
        p.online = online != j.end() && online->is_boolean() && online->get<bool>();
        p.band = text("band");
        p.mode = text("mode");
        p.op = text("op");
        auto waiting = j.find("waiting");
        p.waiting = waiting != j.end() && waiting->is_number_integer() ? waiting->get<int>() : 0;
        auto count = j.find("count");
        // The bound is tested on the 64-bit value before the cast, so the count always fits an
        // int. The digest is read only together with a valid count.
        if (count != j.end() && count->is_number_unsigned() && count->get<quint64>() <= quint64(maxContactNumber)) {
            p.count = int(count->get<quint64>());
            p.digest = text("digest").left(32);
        }
        p.instance = text("instance").left(32);
        auto since = j.find("since");
        if (!p.instance.isEmpty())
            p.since = since != j.end() && since->is_number_integer() ? since->get<qint64>() : 0;
        d.kind = Decoded::PositionState;
        return d;
    }
    if (levels.at(0) != QLatin1String("qso"))
        return invalid(QStringLiteral("unbekanntes Thema %1").arg(topic.left(120)));

    Change &c = d.change;
    c.id = name;
    // Plain numbers are refused: they do not say which position gave them, so two positions could
    // mean different contacts by one number.
    if (!splitNetworkId(c.id))
        return invalid(QStringLiteral("QSO \"%1\": keine Kontaktnummer des Stationsnetzes").arg(c.id.left(80)));
    auto rev = j.find("rev");
    // The type is tested before the value is read, and the range before narrowing to 32 bits.
    // Revision 0 is refused because Version uses it for an unknown contact.
    if (rev == j.end() || !rev->is_number_unsigned() || rev->get<quint64>() < 1 || rev->get<quint64>() > maxRevision)
        return invalid(QStringLiteral("QSO \"%1\": keine gültige Revision").arg(c.id));
    c.revision = quint32(rev->get<quint64>());
    if (!positionOf(j, &c.position))
        return invalid(QStringLiteral("QSO \"%1\": kein gültiger Platzname").arg(c.id));

    auto deleted = j.find("deleted");
    auto qso = j.find("qso");
    if (deleted != j.end()) {
        // A delete must repeat the topic's id and may not carry a record as well, so a message is
        // never both.
        if (qso != j.end() || !deleted->is_string() || QString::fromStdString(deleted->get<std::string>()) != c.id)
            return invalid(QStringLiteral("QSO \"%1\": Löschung passt nicht zum Thema").arg(c.id));
        c.deleted = true;
        d.kind = Decoded::Contact;
        return d;
    }
    if (qso == j.end() || !qso->is_object() || qso->size() != 1)
        return invalid(QStringLiteral("QSO \"%1\": kein Kontakt in der Nachricht").arg(c.id));
    // The record goes through the native log reader's own checks.
    QSOStore one;
    QString error;
    QStringList skipped;
    // The record is turned back into text so that it runs through the same reader as a log file.
    if (!NativeLog::parseAutosave(QByteArray::fromStdString(qso->dump()), one, &error, &skipped))
        return invalid(QStringLiteral("QSO \"%1\": %2").arg(c.id, error));
    // The reader can succeed and still skip a contact; here a skipped one makes the whole message
    // invalid, with the first reason given.
    if (!skipped.isEmpty())
        return invalid(skipped.constFirst());
    // The id inside the record is separate from the topic's and must match it, or the record would
    // be stored under a number it does not carry.
    if (one.size() != 1 || !one.contains(c.id))
        return invalid(QStringLiteral("QSO \"%1\": die Nummer im Kontakt ist nicht die des Themas").arg(c.id));
    c.record = one.records().constFirst();
    d.kind = Decoded::Contact;
    return d;
}

// --- message authentication ----------------------------------------------------------------

static QByteArray macOf(const QByteArray &secret, const QString &topic, const QByteArray &payload)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, secret);
    mac.addData(topic.toUtf8());
    // The zero byte marks where the topic ends: without it, topic "ab" with payload "c" would give
    // the same tag as "a" with "bc".
    mac.addData(QByteArray(1, '\0'));
    mac.addData(payload);
    return mac.result().toHex();
}

static const QByteArray macKey = QByteArrayLiteral(",\"mac\":\"");
// SHA-256 gives 32 bytes, each written as two hex digits.
constexpr int macHexSize = 64;

QByteArray sign(const QByteArray &secret, const QString &topic, const QByteArray &payload)
{
    // A payload that is not closed by "}" has no place for the tag and is returned unchanged;
    // verify() reports it as Missing.
    if (!payload.endsWith('}'))
        return payload;
    // The tag is computed over the whole payload, closing brace included, and then inserted before
    // that brace: {"rev":1} becomes {"rev":1,"mac":"..."}.
    return payload.left(payload.size() - 1) + macKey + macOf(secret, topic, payload) + QByteArrayLiteral("\"}");
}

Tag verify(const QByteArray &secret, const QString &topic, const QByteArray &signedPayload, QByteArray *payload)
{
    // Counts back from the end: 2 bytes for the closing quote and brace, 64 digits, 8 bytes of
    // macKey. A bare payload of 100 bytes is 173 when signed, and at is 173 - 74 = 99, where its
    // own brace stood.
    const int at = signedPayload.size() - macKey.size() - macHexSize - 2;
    // The tag is looked for only in this last place and exact spelling; a "mac" member elsewhere
    // or with other spacing counts as Missing.
    if (at < 1 || !signedPayload.endsWith("\"}") || signedPayload.mid(at, macKey.size()) != macKey)
        return Tag::Missing;
    const QByteArray given = signedPayload.mid(at + macKey.size(), macHexSize);
    // Restores the brace that sign() moved, giving the exact bytes the tag was made from. Parsing
    // and writing the JSON again could change them.
    const QByteArray bare = signedPayload.left(at) + '}';
    const QByteArray wanted = macOf(secret, topic, bare);
    // Compared in full whatever the first difference, so the time says nothing of the tag.
    int diff = 0;
    for (int i = 0; i < macHexSize; ++i)
        diff |= given.at(i) ^ wanted.at(i);
    if (diff != 0)
        return Tag::Wrong;
    *payload = bare;
    return Tag::Valid;
}

// --- merging -------------------------------------------------------------------------------

bool wins(quint32 revision, const QString &position, const Version &known)
{
    // Revision 0 means nothing is known here, so any change is taken.
    if (known.revision == 0)
        return true;
    if (revision != known.revision)
        return revision > known.revision;
    // Names are compared by character code, not by locale, so computers with different settings
    // decide alike. At revision 3, "B" beats "A" in whatever order the two arrive; the same
    // position at the same revision does not win.
    return position > known.position;
}

Ledger::Ledger(const Scope &scope, const QString &position) : m_scope(scope), m_position(position) {}

// Only ids of this position count, and the counter only moves up, so the order of calls does not
// matter.
void Ledger::noteNumber(const QString &id)
{
    qint64 n = 0;
    QString origin;
    // splitNetworkId() keeps n within maxContactNumber: the next number never overflows.
    if (splitNetworkId(id, &n, &origin) && origin == m_position && n >= m_nextNumber)
        m_nextNumber = n + 1;
}

// Reserves nothing: the same id comes back until localAdd() has noted it.
QString Ledger::nextId(const QSOStore &store) const
{
    auto taken = [&](qint64 n) {
        const QString id = networkId(n, m_position);
        // The recorded versions are asked too, since a deleted contact is gone from the store but
        // its id must not be given again.
        return store.contains(id) || m_versions.contains(id);
    };
    qint64 n = m_nextNumber;
    while (n <= maxContactNumber && taken(n))
        ++n;
    if (n > maxContactNumber) {
        // Every number up to the bound used (only a hostile message can make it so): the
        // lowest free one, never past the bound and never one in use.
        n = 1;
        while (taken(n))
            ++n;
    }
    return networkId(n, m_position);
}

QStringList Ledger::adopt(QSOStore &store)
{
    QStringList renamed;
    bool plain = false;
    for (const QSOrecord &r : store.records()) {
        // One plain id is enough to rebuild the store; without any, only the counter is brought up
        // to date below.
        if (!splitNetworkId(r.value(QsoField::Id)))
            plain = true;
    }
    if (plain) {
        // Plain numbers of this position's own log become its network ids; a plain number that
        // would collide with a network id already there moves past the largest one.
        QSOStore before = store;
        // The numbers in use are noted before any renaming, so that m_nextNumber starts past the
        // network ids already present.
        for (const QSOrecord &r : before.records())
            noteNumber(r.value(QsoField::Id));
        for (auto it = m_versions.constBegin(); it != m_versions.constEnd(); ++it)
            noteNumber(it.key());
        QSOStore after;
        for (QSOrecord r : before.records()) {
            QString id = r.value(QsoField::Id);
            if (!splitNetworkId(id)) {
                bool ok = false;
                const qint64 n = id.toLongLong(&ok);
                // A plain number is kept if possible: "7" at position "A" becomes "7@A". Text that
                // is no number, or one out of range, leaves this empty and gets a new number.
                QString wanted = ok && n >= 0 && n <= maxContactNumber ? networkId(n, m_position) : QString();
                // The old store covers ids still to come in this loop, the new one those just
                // given: "7" and "007" would both ask for 7@A. The recorded versions add the
                // deleted contacts.
                if (wanted.isEmpty() || before.contains(wanted) || after.contains(wanted) || m_versions.contains(wanted))
                    wanted = networkId(m_nextNumber++, m_position);
                id = wanted;
                r[QsoField::Id] = id;
                renamed.append(id);
            }
            after.insert(id, r);
        }
        store = after;
    }
    // Runs for the renamed ids as well, which the counter has not seen yet: after "7" became 7@A,
    // the next number is at least 8.
    for (const QSOrecord &r : store.records())
        noteNumber(r.value(QsoField::Id));
    // Deleted contacts exist only in this table, so the store alone would not show their numbers.
    for (auto it = m_versions.constBegin(); it != m_versions.constEnd(); ++it)
        noteNumber(it.key());
    return renamed;
}

QStringList Ledger::unadopt(QSOStore &store, const QHash<QString, QString> &adopted)
{
    QStringList changed;
    if (adopted.isEmpty())
        return changed;
    QSOStore after;
    for (QSOrecord r : store.records()) {
        const QString id = r.value(QsoField::Id);
        const auto old = adopted.constFind(id);
        // An adopted contact unchanged since has no recorded revision (revision 1 of its origin).
        if (old != adopted.constEnd() && !m_versions.contains(id) && !store.contains(*old) && !after.contains(*old)) {
            // The queued message names the network id being given up; left in the queue, it would
            // still go out for a contact no longer held under that id.
            dropPending(m_scope.qsoTopic(id));
            r[QsoField::Id] = *old;
            // Each contact adds two entries, new id then old id, so the list must be read in
            // pairs.
            changed << id << *old;
        }
        after.insert(r.value(QsoField::Id), r);
    }
    if (!changed.isEmpty())
        store = after;
    return changed;
}

Version Ledger::version(const QSOStore &store, const QString &id) const
{
    auto it = m_versions.constFind(id);
    if (it != m_versions.constEnd())
        return *it;
    Version v;
    // A stored contact without an entry stands at revision 1 of its origin, the case setVersion()
    // leaves out of the table. An id neither stored nor recorded keeps revision 0.
    if (store.contains(id)) {
        v.revision = 1;
        v.position = originOf(id);
    }
    return v;
}

void Ledger::setVersion(const QString &id, const Version &v)
{
    // Keeps the table sparse: 5@A at revision 1 by A needs no entry, while an edit by B is stored
    // as revision 2 by B. Deletes are always stored, because nothing in the log would show them.
    if (!v.deleted && v.revision == 1 && v.position == originOf(id)) {
        // Removing an entry changes the state file and is counted; finding none changes nothing.
        if (m_versions.remove(id))
            ++m_durableChanges;
        return;
    }
    m_versions.insert(id, v);
    ++m_durableChanges;
}

Change Ledger::queued(Change change)
{
    // The version and the message are set together, so the table matches what the queue will send;
    // restoreQueued() compares the two.
    setVersion(change.id, Version{change.revision, change.position, change.deleted});
    enqueue(m_scope.qsoTopic(change.id), encode(change));
    return change;
}

// Revisions from the network are at most maxRevision: one more never wraps. At the bound a
// change stays at it, and the rule for equal revisions decides.
static quint32 nextRevision(quint32 known) { return known < maxRevision ? known + 1 : maxRevision; }

Change Ledger::localAdd(const QSOrecord &record)
{
    Change c;
    c.id = record.value(QsoField::Id);
    c.revision = 1;
    c.position = m_position;
    c.record = record;
    // Moves the counter past this id, so that the next nextId() gives another one.
    noteNumber(c.id);
    return queued(c);
}

Change Ledger::localEdit(const QSOrecord &record)
{
    Change c;
    c.id = record.value(QsoField::Id);
    // Without an entry the contact is at revision 1 of its origin, so a first edit becomes
    // revision 2. The editing position is recorded, not the one that logged it: B editing 5@A
    // gives revision 2 by B.
    const Version known = m_versions.value(c.id, Version{1, originOf(c.id), false});
    c.revision = nextRevision(known.revision);
    c.position = m_position;
    c.record = record;
    return queued(c);
}

// Records the delete and queues its message but does not touch the log store; the caller removes
// the record there.
Change Ledger::localDelete(const QString &id)
{
    Change c;
    c.id = id;
    const Version known = m_versions.value(id, Version{1, originOf(id), false});
    c.revision = nextRevision(known.revision);
    c.position = m_position;
    c.deleted = true;
    return queued(c);
}

// The dupe flag is each position's own judgement of its log, renewed when the log changes.
static bool sameContact(QSOrecord a, QSOrecord b)
{
    // Both arguments are copies, so clearing the flag leaves the stored record alone. Records too
    // short to hold the flag are compared as they are.
    if (a.size() > QsoField::Dupe && b.size() > QsoField::Dupe) {
        a[QsoField::Dupe].clear();
        b[QsoField::Dupe].clear();
    }
    return a == b;
}

Ledger::Outcome Ledger::apply(QSOStore &store, const Change &change, QString *reason)
{
    const Version known = version(store, change.id);
    // Equal revision and position should mean equal content, so this is settled before wins(),
    // which would call it Stale and hide a Clash.
    if (known.revision == change.revision && known.position == change.position) {
        const bool same = known.deleted ? change.deleted
                                        : (!change.deleted && sameContact(store.value(change.id), change.record));
        if (same)
            return Outcome::Same;
        if (reason)
            *reason = QStringLiteral("QSO \"%1\": Revision %2 von Platz %3 mit anderem Inhalt (zwei Plätze mit "
                                     "einem Namen?)")
                          .arg(change.id)
                          .arg(change.revision)
                          .arg(change.position);
        return Outcome::Clash;
    }
    if (!wins(change.revision, change.position, known))
        return Outcome::Stale;
    // Also reached by a delete of a contact never held here: the recorded delete makes an older
    // add that arrives later lose.
    setVersion(change.id, Version{change.revision, change.position, change.deleted});
    if (change.deleted)
        store.remove(change.id);
    else
        store.insert(change.id, change.record);
    // One of this position's own ids can come back from the network, for example when its local
    // files no longer hold it; noting it keeps the number from being given twice.
    noteNumber(change.id);
    dropPending(m_scope.qsoTopic(change.id));
    return Outcome::Applied;
}

// FNV-1a, 64 bits: the digest needs no secrecy, only to differ for different logs.
static quint64 fnv(const QString &text, quint64 h = 14695981039346656037ull)
{
    // Works on 16-bit character units and wraps at 64 bits. The second parameter lets a hash
    // continue from an earlier one.
    for (const QChar c : text) {
        h = (h ^ c.unicode()) * 1099511628211ull;
    }
    return h;
}

QString Ledger::digest(const QSOStore &store) const
{
    quint64 sum = 0;
    for (const QSOrecord &r : store.records()) {
        const QString &id = r.at(QsoField::Id);
        const Version v = version(store, id);
        quint64 h = fnv(id);
        // The revision is mixed in as one more unit, and the hash then runs on over the position,
        // so a change of either gives another value. The contact's text is not part of it.
        h = fnv(v.position, (h ^ v.revision) * 1099511628211ull);
        // Adding, with wrap at 64 bits, makes the result independent of record order. Deleted
        // contacts are not in the store and add nothing; an empty log gives "0".
        sum += h;
    }
    return QString::number(sum, 16);
}

QStringList Ledger::restoreQueued(QSOStore &store) const
{
    QStringList changed;
    for (const Pending &p : m_pending) {
        // The queue holds finished payloads, so they are read back with the network's own decoder;
        // what does not decode to a contact is passed over.
        const Decoded d = decode(m_scope, p.topic, p.payload);
        if (d.kind != Decoded::Contact)
            continue;
        const Change &c = d.change;
        const Version known = m_versions.value(c.id, Version{1, originOf(c.id), false});
        // Only what this ledger holds as the contact's newest revision.
        if (known.revision != c.revision || known.position != c.position || known.deleted != c.deleted)
            continue;
        if (c.deleted) {
            // An id is reported only when the store really held the contact, so a second run
            // reports nothing.
            if (store.remove(c.id))
                changed.append(c.id);
        } else if (!store.contains(c.id) || !sameContact(store.value(c.id), c.record)) {
            store.insert(c.id, c.record);
            changed.append(c.id);
        }
    }
    return changed;
}

// Every contact and delete of the log whose id and version `take` accepts, as changes.
template <typename Take>
static QVector<Change> changesOf(const QSOStore &store, const QHash<QString, Version> &versions,
                                 const std::function<Version(const QString &)> &versionOf, Take take)
{
    QVector<Change> out;
    for (const QSOrecord &r : store.records()) {
        const QString &id = r.at(QsoField::Id);
        const Version v = versionOf(id);
        // A record whose version says deleted is left out here, since the second loop gives its
        // delete; the same id would otherwise appear in both forms.
        if (v.deleted || !take(id, v))
            continue;
        Change c;
        c.id = id;
        c.revision = v.revision;
        c.position = v.position;
        c.record = r;
        out.append(c);
    }
    // Live entries of the table were already covered through the store, so only deletes are taken
    // from it.
    for (auto it = versions.constBegin(); it != versions.constEnd(); ++it) {
        if (!it->deleted || !take(it.key(), *it))
            continue;
        Change c;
        c.id = it.key();
        c.revision = it->revision;
        c.position = it->position;
        c.deleted = true;
        out.append(c);
    }
    return out;
}

QVector<Change> Ledger::own(const QSOStore &store) const
{
    return changesOf(store, m_versions, [&](const QString &id) { return version(store, id); },
                     [&](const QString &, const Version &v) { return v.position == m_position; });
}

QVector<Change> Ledger::offers(const QSOStore &store, const QSet<QString> &held) const
{
    // This position's own changes are offered even when the broker holds the topic, because what
    // it holds may be an older revision.
    return changesOf(store, m_versions, [&](const QString &id) { return version(store, id); },
                     [&](const QString &id, const Version &v) { return v.position == m_position || !held.contains(id); });
}

void Ledger::dropPending(const QString &topic)
{
    for (int i = 0; i < m_pending.size(); ++i) {
        // enqueue() clears a topic before adding to it, so the search stops at the first match.
        if (m_pending.at(i).topic == topic) {
            m_pending.remove(i);
            return;
        }
    }
}

void Ledger::enqueue(const QString &topic, const QByteArray &payload)
{
    // The newer message goes to the end of the queue instead of taking the place of the older one.
    dropPending(topic);
    m_pending.append({topic, payload});
}

bool Ledger::acknowledged(const QString &topic, const QByteArray &payload)
{
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).topic == topic) {
            // An acknowledgement for an older payload must not remove the newer one queued since,
            // which still has to be sent.
            if (m_pending.at(i).payload != payload)
                return false;
            m_pending.remove(i);
            return true;
        }
    }
    return false;
}

bool Ledger::acknowledged(const QVector<Pending> &done)
{
    if (done.isEmpty() || m_pending.isEmpty())
        return false;
    // Looking up by topic keeps this to one pass over the queue. If a topic occurs more than once
    // in `done`, only its last payload counts.
    QHash<QString, QByteArray> byTopic;
    byTopic.reserve(done.size());
    for (const Pending &d : done)
        byTopic.insert(d.topic, d.payload);
    const int before = m_pending.size();
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [&byTopic](const Pending &p) {
                                       auto it = byTopic.constFind(p.topic);
                                       return it != byTopic.constEnd() && it.value() == p.payload;
                                   }),
                    m_pending.end());
    return m_pending.size() != before;
}

QByteArray Ledger::serialize() const
{
    ordered_json j = ordered_json::object();
    j["scope"] = JsonText::toStd(m_scope.prefix());
    j["position"] = JsonText::toStd(m_position);
    ordered_json versions = ordered_json::object();
    // Each entry is an array in fixed order, revision, position, deleted, which parse() reads by
    // index; changing the order breaks existing files.
    for (auto it = m_versions.constBegin(); it != m_versions.constEnd(); ++it)
        versions[JsonText::toStd(it.key())] = {it->revision, JsonText::toStd(it->position), it->deleted};
    j["revisions"] = versions;
    ordered_json pending = ordered_json::array();
    for (const Pending &p : m_pending)
        pending.push_back({JsonText::toStd(p.topic), p.payload.toStdString()});
    j["pending"] = pending;
    return JsonText::dump(j);
}

bool Ledger::parse(const QByteArray &bytes, QString *error)
{
    const ordered_json j = ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (j.is_discarded() || !j.is_object())
        return fail(QStringLiteral("Die Datei ist kein gültiges JSON-Objekt."));
    // Read into local variables first, so a file that fails halfway leaves the ledger as it was.
    QHash<QString, Version> versions;
    QVector<Pending> pending;
    try {
        if (JsonText::text(j, "scope") != m_scope.prefix()) {
            m_versions.clear();
            m_pending.clear();
            return true;
        }
        // A file written under another name of this position (renamed since) is taken as it
        // stands: the revisions are the station's, and the queued messages go out under the
        // name they were made with.
        for (auto it = j.at("revisions").begin(); it != j.at("revisions").end(); ++it) {
            const ordered_json &v = it.value();
            const QString id = QString::fromStdString(it.key());
            // A negative number turns into a huge unsigned one and fails the upper bound below.
            const quint64 revision = v.at(0).get<quint64>();
            // What the network refuses is not taken from the file either.
            if (!splitNetworkId(id) || revision < 1 || revision > maxRevision)
                continue;
            versions.insert(id, Version{quint32(revision), QString::fromStdString(v.at(1).get<std::string>()),
                                        v.at(2).get<bool>()});
        }
        for (const ordered_json &p : j.at("pending"))
            pending.append({QString::fromStdString(p.at(0).get<std::string>()),
                            QByteArray::fromStdString(p.at(1).get<std::string>())});
    } catch (const std::exception &e) {
        // A missing member or a value of the wrong type throws in at() or get() and ends here as a
        // readable reason.
        return fail(QStringLiteral("Die Datei hat nicht den erwarteten Aufbau (%1).").arg(QString::fromLocal8Bit(e.what())));
    }
    m_versions = versions;
    m_pending = pending;
    ++m_durableChanges;
    // The file lists only contacts that differ from revision 1 of their origin, so the counter is
    // complete only after adopt() has also gone through the store.
    for (auto it = m_versions.constBegin(); it != m_versions.constEnd(); ++it)
        noteNumber(it.key());
    return true;
}

QString Ledger::fileName(const Scope &scope)
{
    // All three parts go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, the "%2F" of an encoded "DL1ABC/P" would be taken for marker %2.
    return QStringLiteral("stationnet_%1_%2_%3.json")
        .arg(topicLevel(scope.call), topicLevel(scope.date), topicLevel(scope.contest));
}

FileSaver::Job Ledger::fileJob(const QString &workingFolder) const
{
    // The folder is joined without a separator, so it must end in one. The content is taken at
    // this moment; later changes need a new job.
    return {workingFolder + fileName(m_scope), serialize()};
}

} // namespace StationNet
