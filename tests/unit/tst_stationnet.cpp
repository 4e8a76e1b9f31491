/*
 * Checks how several positions of one station keep their logs equal by exchanging messages. A
 * Scope turns station, date and contest into topics; encode and decode carry a Change or a
 * Presence as a payload, and decode refuses what does not fit. The Ledger holds revisions,
 * tombstones and the queue of unsent messages, while a QSOStore holds the contacts. For a local
 * change the caller updates the store itself beside the ledger call; apply, for a change from
 * elsewhere, updates both. Conflicts are settled by revision, then by position name.
 */
#include "logfile/NativeLog.h"
#include "net/StationNet.h"

#include <QtTest>

using namespace StationNet;

namespace {
// The call contains a slash on purpose: unescaped, it would add a level to the topics and a folder
// to the name of the state file.
const Scope kScope{"OE1XYZ/P", "2024-05-01", "ZEFA"};

// Builds the twelve fields of a contact in the order of the QsoField indices. The last two stay
// empty, and the "eleven fields" row further down depends on that.
QSOrecord rec(const QString &id, const QString &call = "OE3ABC", const QString &op = "OE1OP")
{
    return {id, "2024-05-01 071530", call, "80", "SSB", "59", "59", "W", "", op, "", ""};
}

// The record carries the same id as the change, as decode demands. The position is the one that
// made the change and may differ from the one named in the id.
Change change(const QString &id, quint32 rev, const QString &pos, const QString &call = "OE3ABC")
{
    Change c;
    c.id = id;
    c.revision = rev;
    c.position = pos;
    c.record = rec(id, call);
    return c;
}
} // namespace

class TestStationNet : public QObject
{
    Q_OBJECT
private slots:
    void topicsKeepEachLevelWhole()
    {
        QCOMPARE(kScope.prefix(), QStringLiteral("zefa/OE1XYZ%2FP/2024-05-01/ZEFA"));
        QCOMPARE(kScope.qsoTopic("12@PC 80"), QStringLiteral("zefa/OE1XYZ%2FP/2024-05-01/ZEFA/qso/12%40PC%2080"));
        // "+" and "#" are wildcards in MQTT topics and "/" separates levels, so a name containing
        // them has to be escaped to stay one ordinary level. The subscription below ends in an
        // unescaped "#" because there the wildcard is wanted.
        QCOMPARE(kScope.presenceTopic("a+b#"), QStringLiteral("zefa/OE1XYZ%2FP/2024-05-01/ZEFA/presence/a%2Bb%23"));
        QCOMPARE(kScope.subscription(), QStringLiteral("zefa/OE1XYZ%2FP/2024-05-01/ZEFA/#"));
    }

    void networkIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("network");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("position");
        QTest::newRow("network id") << "17@PC80" << true << qint64(17) << "PC80";
        // The id is split at the first "@", so the rest of the text, further "@" included, belongs
        // to the position name.
        QTest::newRow("position with @ inside") << "3@a@b" << true << qint64(3) << "a@b";
        QTest::newRow("plain number") << "17" << false << qint64(0) << "";
        QTest::newRow("no position") << "17@" << false << qint64(0) << "";
        QTest::newRow("no number") << "@PC80" << false << qint64(0) << "";
        QTest::newRow("signed number") << "-1@PC80" << false << qint64(0) << "";
        QTest::newRow("text number") << "x1@PC80" << false << qint64(0) << "";
        QTest::newRow("largest number") << "999999999@PC80" << true << qint64(999999999) << "PC80";
        QTest::newRow("number past the bound") << "1000000000@PC80" << false << qint64(0) << "";
        // This number still fits into qint64 and is refused by the bound of 999999999. The next
        // row is one higher and no longer fits, so it must fail in the conversion without wrapping
        // to a negative number.
        QTest::newRow("largest 64-bit number") << "9223372036854775807@P1" << false << qint64(0) << "";
        QTest::newRow("past 64 bits") << "9223372036854775808@P1" << false << qint64(0) << "";
    }
    void networkIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, network);
        QFETCH(qint64, number);
        QFETCH(QString, position);
        qint64 n = 0;
        QString p;
        QCOMPARE(splitNetworkId(id, &n, &p), network);
        // Number and position are compared just after a successful split. Joining them again must
        // give the same id, so the two functions stay inverse to each other.
        if (network) {
            QCOMPARE(n, number);
            QCOMPARE(p, position);
            QCOMPARE(networkId(n, p), id);
        }
        // For a text that is not a network id the origin is empty, which lets a caller tell plain
        // contacts from those of a position with one call.
        QCOMPARE(originOf(id), position);
    }

    void roundTripOfContactsAndTombstones()
    {
        // The contact was created at PC80 and changed at PC40, so the id keeps its origin while
        // the change names another position. The call has umlauts, a quote and a backslash to
        // exercise the escaping.
        Change c = change("5@PC80", 3, "PC40", QString::fromUtf8("OE3ÄÖ\"\\"));
        Decoded d = decode(kScope, kScope.qsoTopic(c.id), encode(c));
        QCOMPARE(d.kind, Decoded::Contact);
        QCOMPARE(d.change.record, c.record);
        QCOMPARE(d.change.revision, 3u);
        QCOMPARE(d.change.position, QStringLiteral("PC40"));
        QVERIFY(!d.change.deleted);

        Change del = c;
        del.deleted = true;
        // A tombstone needs no contact data: the id, revision, position and deleted mark are
        // enough for the merge rule, and the record must also come back empty.
        del.record.clear();
        d = decode(kScope, kScope.qsoTopic(c.id), encode(del));
        QCOMPARE(d.kind, Decoded::Contact);
        QVERIFY(d.change.deleted);
        QVERIFY(d.change.record.isEmpty());

        Presence p{"PC80", true, "80", "CW", "OE1OP", 4};
        d = decode(kScope, kScope.presenceTopic("PC80"), encodePresence(p));
        QCOMPARE(d.kind, Decoded::PositionState);
        QCOMPARE(d.presence.band, QStringLiteral("80"));
        QCOMPARE(d.presence.waiting, 4);
        QVERIFY(d.presence.online);
    }

    void badMessagesAreDroppedWithAReason_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("reason");
        const QString t = kScope.qsoTopic("5@PC80");
        const QByteArray good = encode(change("5@PC80", 1, "PC80"));
        const Scope other{"OE1XYZ/P", "2024-05-02", "ZEFA"};
        QByteArray elevenFields = good;
        // Removes the last field from the encoded record. This works because its last two fields
        // are empty and the JSON has no blanks; if either changed, nothing would be replaced and
        // the row would send a valid message.
        elevenFields.replace(",\"\",\"\"]", ",\"\"]");
        QTest::newRow("other exercise") << other.qsoTopic("5@PC80") << good << "fremdes Thema";
        QTest::newRow("other station") << Scope{"OE9XX", "2024-05-01", "ZEFA"}.qsoTopic("5@PC80") << good
                                       << "fremdes Thema";
        QTest::newRow("unknown kind") << kScope.prefix() + "/chat/x" << good << "unbekanntes Thema";
        QTest::newRow("deeper topic") << kScope.prefix() + "/qso/5@PC80/x" << good << "unbekanntes Thema";
        QTest::newRow("garbage bytes") << t << QByteArray("\xff\xfe{\x01garbage", 10) << "kein gültiges JSON";
        QTest::newRow("json array") << t << QByteArray("[1,2]") << "kein gültiges JSON";
        QTest::newRow("oversized") << t << QByteArray(maxPayloadBytes + 1, 'x') << "zu groß";
        QTest::newRow("eleven fields") << t << elevenFields << "hat 11 statt 12 Felder";
        // The id appears in the topic and in the payload, and the two must agree. Otherwise a
        // message could change a contact other than the one its topic stands for.
        QTest::newRow("id clash with topic") << kScope.qsoTopic("6@PC80") << good << "nicht die des Themas";
        QTest::newRow("plain id") << kScope.qsoTopic("5") << encode(change("5", 1, "PC80"))
                                  << "keine Kontaktnummer";
        QTest::newRow("no revision") << t << QByteArray(R"({"pos":"PC80","qso":{}})") << "keine gültige Revision";
        QTest::newRow("revision zero") << t << QByteArray(R"({"rev":0,"pos":"PC80","qso":{}})")
                                       << "keine gültige Revision";
        // The empty "qso" object is wrong as well, yet the position is what gets reported. The
        // checks run in the order revision, position, record, and these rows depend on it.
        QTest::newRow("no position") << t << QByteArray(R"({"rev":1,"qso":{}})") << "kein gültiger Platzname";
        QTest::newRow("no record") << t << QByteArray(R"({"rev":1,"pos":"PC80"})") << "kein Kontakt";
        // The second field is a number. It must be refused and not converted, because the fields
        // of a contact are texts throughout.
        QTest::newRow("field not text")
            << t
            << QByteArray(R"({"rev":1,"pos":"PC80","qso":{"5@PC80":["5@PC80",1,"","","","","","","","","",""]}})")
            << "kein Text";
        QTest::newRow("tombstone of another id")
            << t << QByteArray(R"({"rev":2,"pos":"PC80","deleted":"6@PC80"})") << "passt nicht";
        QTest::newRow("id past the bound")
            << kScope.qsoTopic("9223372036854775807@PC80") << encode(change("9223372036854775807@PC80", 1, "PC80"))
            << "keine Kontaktnummer";
        // encode writes whatever revision it is given; the bound is enforced when decoding. A
        // message from another program therefore meets the same limit as one from here.
        QTest::newRow("revision past the bound") << t << encode(change("5@PC80", maxRevision + 1, "PC80"))
                                                 << "keine gültige Revision";
        QTest::newRow("largest 32-bit revision") << t << encode(change("5@PC80", 4294967295u, "PC80"))
                                                 << "keine gültige Revision";
        QTest::newRow("position with a control character")
            << t << encode(change("5@PC80", 2, QString("P\aC"))) << "kein gültiger Platzname";
        // The topic speaks for PC40 and the payload for PC80. As with contacts, the two must
        // match, so a message under one position's topic cannot report the state of another.
        QTest::newRow("presence of another name")
            << kScope.presenceTopic("PC40") << encodePresence({"PC80", true, "", "", "", 0}) << "Platzmeldung";
    }
    void badMessagesAreDroppedWithAReason()
    {
        QFETCH(QString, topic);
        QFETCH(QByteArray, payload);
        QFETCH(QString, reason);
        const Decoded d = decode(kScope, topic, payload);
        QCOMPARE(d.kind, Decoded::Invalid);
        QVERIFY2(d.reason.contains(reason), qPrintable(d.reason));
    }

    // What a typed contact could not be is refused from the network too.
    void contestChecks_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason"); // empty: the contact passes
        QTest::newRow("as typed") << int(QsoField::Callsign) << "OE3ABC/P" << "";
        // The band field may hold a frequency in place of a band, marked by a leading "f". The row
        // with "f1e-300" shows that being a positive number is not enough.
        QTest::newRow("frequency") << int(QsoField::Band) << "f3650000.0" << "";
        QTest::newRow("a day after") << int(QsoField::Time) << "2024-05-02 001500" << "";
        // A date far from the contest day passes, because a wrong computer clock must not cost the
        // contact. Well-formed times in the years 1 and 9999 are still refused.
        QTest::newRow("a clock months off") << int(QsoField::Time) << "2024-11-30 120000" << "";
        QTest::newRow("empty exchange") << int(QsoField::Exchange) << "" << "";
        QTest::newRow("empty call") << int(QsoField::Callsign) << "" << "Rufzeichen";
        QTest::newRow("lower-case call") << int(QsoField::Callsign) << "oe3abc" << "Rufzeichen";
        QTest::newRow("call with blank") << int(QsoField::Callsign) << "OE3 ABC" << "Rufzeichen";
        QTest::newRow("garbage time") << int(QsoField::Time) << "garbage" << "keine gültige Zeit";
        QTest::newRow("time without seconds") << int(QsoField::Time) << "2024-05-01 0715" << "keine gültige Zeit";
        QTest::newRow("year 9999") << int(QsoField::Time) << "9999-12-31 235959" << "unmögliche Zeit";
        QTest::newRow("year 1") << int(QsoField::Time) << "0001-01-01 000000" << "unmögliche Zeit";
        QTest::newRow("tiny frequency") << int(QsoField::Band) << "f1e-300" << "keine mögliche Frequenz";
        QTest::newRow("no band") << int(QsoField::Band) << "" << "kein gültiges Band";
        QTest::newRow("unknown band") << int(QsoField::Band) << "81" << "kein gültiges Band";
        QTest::newRow("mode not of the contest") << int(QsoField::Mode) << "ZZZ" << "Betriebsart";
        QTest::newRow("report of letters") << int(QsoField::RstSent) << "abc" << "Rapport";
        QTest::newRow("long report") << int(QsoField::RstReceived) << "5999" << "Rapport";
        QTest::newRow("marked-up exchange") << int(QsoField::Exchange) << QString::fromUtf8("ÄÖÜ<b>x") << "Austausch";
    }
    void contestChecks()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        // Starts from a record that passes and changes one field, so a reported problem can come
        // from that field alone. The mode is compared with the list given beside the contest name,
        // here SSB and CW.
        QSOrecord r = rec("5@PC80");
        r[field] = value;
        const QString problem = contactProblem(r, {"ZEFA 80/40m", {"SSB", "CW"}});
        if (reason.isEmpty())
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        else
            QVERIFY2(problem.contains(reason), qPrintable(problem));
    }

    // A hostile revision or contact number at the bound: the next one never wraps or
    // overflows, and a new contact never takes the id of one the store holds.
    void revisionsAndNumbersStayBounded()
    {
        Ledger a(kScope, "A");
        QSOStore s;
        QCOMPARE(a.apply(s, change("5@B", maxRevision, "B")), Ledger::Outcome::Applied);
        const Change edit = a.localEdit(s.value("5@B"));
        // The edit stays at maxRevision instead of going one higher, since decode refuses
        // maxRevision + 1 and the other positions would drop the message.
        QCOMPARE(edit.revision, maxRevision);
        QCOMPARE(decode(kScope, kScope.qsoTopic(edit.id), encode(edit)).kind, Decoded::Contact);

        QCOMPARE(a.apply(s, change("999999999@A", 1, "A")), Ledger::Outcome::Applied);
        // Beyond the largest number nothing is counted: the next id stays where it was.
        QCOMPARE(a.nextId(s), QStringLiteral("1@A"));
        // A contact the ledger never heard of keeps its id.
        s.insert("1@A", rec("1@A"));
        QCOMPARE(a.nextId(s), QStringLiteral("2@A"));
    }

    // Fresh computers set up alike get different names.
    void defaultNamesDiffer()
    {
        // "debian-" has 7 characters and the random part 4, which gives the 11 expected below. The
        // finished name must also pass cleanPositionName unchanged, or it would differ from what
        // is used later.
        const QString one = uniquePositionName("debian"), two = uniquePositionName("debian");
        QVERIFY(one.startsWith("debian-"));
        QCOMPARE(one.size(), 11);
        QCOMPARE(cleanPositionName(one), one);
        // Nothing usable is left of this name after cleaning, so a fixed word takes its place and
        // the random part still keeps two such computers apart.
        QVERIFY(uniquePositionName(" \a@ ").startsWith("Platz-"));
        // Two of 65536: a clash in three tries would say the random part is not random.
        QVERIFY(one != two || two != uniquePositionName("debian") || one != uniquePositionName("debian"));
    }

    void mergeRule_data()
    {
        QTest::addColumn<quint32>("knownRev");
        QTest::addColumn<QString>("knownPos");
        QTest::addColumn<quint32>("rev");
        QTest::addColumn<QString>("pos");
        QTest::addColumn<bool>("wins");
        // Revision 0 with no name stands for a contact nobody has reported. Since decode refuses
        // revision 0 in messages, a first message with revision 1 wins over it.
        QTest::newRow("unknown contact") << 0u << "" << 1u << "A" << true;
        QTest::newRow("higher revision") << 2u << "B" << 3u << "A" << true;
        QTest::newRow("lower revision") << 3u << "A" << 2u << "B" << false;
        QTest::newRow("same revision, greater name") << 2u << "A" << 2u << "B" << true;
        QTest::newRow("same revision, smaller name") << 2u << "B" << 2u << "A" << false;
        // The comparison is strict: a repeated message does not win over itself. Whether it is a
        // harmless repeat or a clash is then decided by apply from the content.
        QTest::newRow("same revision, same name") << 2u << "A" << 2u << "A" << false;
    }
    void mergeRule()
    {
        QFETCH(quint32, knownRev);
        QFETCH(QString, knownPos);
        QFETCH(quint32, rev);
        QFETCH(QString, pos);
        QFETCH(bool, wins);
        QCOMPARE(StationNet::wins(rev, pos, Version{knownRev, knownPos, false}), wins);
    }

    // Two positions edit one contact at once and then see each other's change, in either
    // order: both end with the same record.
    void concurrentEditsEndEqualEverywhere()
    {
        Ledger a(kScope, "A"), b(kScope, "B");
        QSOStore sa, sb;
        // localAdd records the change and queues it but does not touch the store, hence the insert
        // that follows. The edits and the delete below need the same pairing of ledger call and
        // store change.
        const Change add = a.localAdd(rec(a.nextId()));
        QCOMPARE(add.id, QStringLiteral("1@A"));
        sa.insert(add.id, add.record);
        QCOMPARE(b.apply(sb, add), Ledger::Outcome::Applied);
        QCOMPARE(b.apply(sb, add), Ledger::Outcome::Same);
        // The dupe flag this position set itself does not make a repeated message a clash.
        sb.find(add.id)->replace(QsoField::Dupe, "DUPE");
        QCOMPARE(b.apply(sb, add), Ledger::Outcome::Same);
        sb.find(add.id)->replace(QsoField::Dupe, QString());

        QSOrecord ea = sa.value(add.id);
        ea[QsoField::Callsign] = "OE3AAA";
        QSOrecord eb = sb.value(add.id);
        eb[QsoField::Callsign] = "OE3BBB";
        // Both sides start from revision 1 and reach 2 without having seen each other, which is
        // the conflict this case is about.
        const Change fromA = a.localEdit(ea);
        sa.insert(ea.at(0), ea);
        const Change fromB = b.localEdit(eb);
        sb.insert(eb.at(0), eb);
        QCOMPARE(fromA.revision, 2u);
        QCOMPARE(fromB.revision, 2u);
        // Carried over the wire, both ways.
        const Decoded toB = decode(kScope, kScope.qsoTopic(add.id), encode(fromA));
        const Decoded toA = decode(kScope, kScope.qsoTopic(add.id), encode(fromB));
        // The add and the edit share a topic, so the edit took the add's place in the queue and
        // one message is left.
        QCOMPARE(a.pending().size(), 1);
        // Both changes have revision 2, so the greater position name decides: "B" beats "A". A
        // takes over B's record and B rejects A's as stale, whichever arrives first.
        QCOMPARE(a.apply(sa, toA.change), Ledger::Outcome::Applied);
        QCOMPARE(b.apply(sb, toB.change), Ledger::Outcome::Stale);
        QCOMPARE(sa.records(), sb.records());
        QCOMPARE(sa.value(add.id).at(QsoField::Callsign), QStringLiteral("OE3BBB"));
        // A's edit lost: it leaves A's queue and is no longer A's to offer; B's stays queued.
        QVERIFY(a.pending().isEmpty());
        QVERIFY(a.own(sa).isEmpty());
        QCOMPARE(b.pending().size(), 1);
        QCOMPARE(b.own(sb).size(), 1);
        QCOMPARE(b.own(sb).at(0).revision, 2u);
        QCOMPARE(b.own(sb).at(0).record.at(QsoField::Callsign), QStringLiteral("OE3BBB"));

        // A delete wins over an older edit and is not undone by it arriving late.
        const Change del = a.localDelete(add.id);
        sa.remove(add.id);
        QCOMPARE(del.revision, 3u);
        QCOMPARE(a.own(sa).size(), 1); // the tombstone is A's to offer again
        QVERIFY(a.own(sa).at(0).deleted);
        QCOMPARE(b.apply(sb, del), Ledger::Outcome::Applied);
        QVERIFY(sb.isEmpty());
        QCOMPARE(b.apply(sb, fromB), Ledger::Outcome::Stale);
        QVERIFY(sb.isEmpty());
        // A tombstone for a contact never seen is kept, so its add arriving later stays out.
        Ledger c(kScope, "C");
        QSOStore sc;
        // The tombstone has revision 3 and the add that follows has 1, so the add is stale
        // although this store has not held the contact before.
        QCOMPARE(c.apply(sc, del), Ledger::Outcome::Applied);
        QCOMPARE(c.apply(sc, add), Ledger::Outcome::Stale);
        QVERIFY(sc.isEmpty());
    }

    void sameRevisionFromOnePositionWithOtherContentIsAClash()
    {
        Ledger b(kScope, "B");
        QSOStore sb;
        QCOMPARE(b.apply(sb, change("1@A", 1, "A", "OE3AAA")), Ledger::Outcome::Applied);
        QString reason;
        // Revision and position are equal but the call differs, so the merge rule cannot choose.
        // The record already held stays, and the optional pointer receives the reason.
        QCOMPARE(b.apply(sb, change("1@A", 1, "A", "OE3ZZZ"), &reason), Ledger::Outcome::Clash);
        QVERIFY(reason.contains("anderem Inhalt"));
        QCOMPARE(sb.value("1@A").at(QsoField::Callsign), QStringLiteral("OE3AAA"));
    }

    void adoptionRenamesPlainNumbersAndNumbersOn()
    {
        QSOStore s;
        for (const char *id : {"1", "2", "7@A", "3@B"})
            s.insert(id, rec(id));
        Ledger a(kScope, "A");
        // Plain numbers get the position's name and keep their place in the log; ids that already
        // have a name, from this position or another, stay. The largest number under "A" is 7, so
        // numbering goes on at 8 although just two contacts were renamed.
        QCOMPARE(a.adopt(s), QStringList({"1@A", "2@A"}));
        QCOMPARE(s.ids(), QStringList({"1@A", "2@A", "7@A", "3@B"}));
        QCOMPARE(s.value("2@A").at(QsoField::Id), QStringLiteral("2@A"));
        QCOMPARE(a.nextId(), QStringLiteral("8@A"));
        // A plain number whose network id is taken moves past the largest number.
        QSOStore t;
        for (const char *id : {"1@A", "1"})
            t.insert(id, rec(id));
        Ledger a2(kScope, "A");
        QCOMPARE(a2.adopt(t), QStringList({"2@A"}));
        QCOMPARE(t.ids(), QStringList({"1@A", "2@A"}));
        QCOMPARE(a2.nextId(), QStringLiteral("3@A"));
        // Nor does one take the id of a deleted contact (its tombstone would win over it
        // everywhere); plain numbers come in again with an import.
        QSOStore u;
        Ledger a3(kScope, "A");
        a3.localAdd(rec("0@A"));
        a3.localDelete("0@A");
        u.insert("0", rec("0"));
        // "0" would become "0@A", but the ledger holds a tombstone for that id, so the contact
        // gets the next free number, 1.
        QCOMPARE(a3.adopt(u), QStringList({"1@A"}));
        QCOMPARE(a3.nextId(), QStringLiteral("2@A"));
        // Each exercise keeps its state in a file of its own.
        QVERIFY(Ledger::fileName(kScope) != Ledger::fileName(Scope{kScope.call, "2025-05-02", kScope.contest}));
        QCOMPARE(Ledger::fileName(Scope{"OE1XYZ/P", "2025-05-01", "ZEFA"}),
                 QStringLiteral("stationnet_OE1XYZ%2FP_2025-05-01_ZEFA.json"));
    }

    // A position that gives its name up hands back the plain numbers it adopted under it,
    // queue included; a contact edited since, or whose plain id came back meanwhile, stays.
    void unadoptionGivesPlainNumbersBack()
    {
        QSOStore s;
        for (const char *id : {"0", "1", "2", "3", "5@B"})
            s.insert(id, rec(id));
        Ledger a(kScope, "A");
        const QStringList adopted = a.adopt(s);
        QCOMPARE(adopted, QStringList({"0@A", "1@A", "2@A", "3@A"}));
        for (const QString &id : adopted)
            a.localAdd(s.value(id));
        a.localEdit(rec("1@A", "OE3EDI"));
        s.insert("1@A", rec("1@A", "OE3EDI"));
        s.insert("3", rec("3", "OE3NEW"));
        const QStringList changed =
            a.unadopt(s, {{"0@A", "0"}, {"1@A", "1"}, {"2@A", "2"}, {"3@A", "3"}, {"9@A", "9"}});
        // The list holds pairs of old and new id. "1@A" stays because it was edited, "3@A" because
        // "3" is in the store again, and "9@A" is skipped because no such contact exists.
        QCOMPARE(changed, QStringList({"0@A", "0", "2@A", "2"}));
        QCOMPARE(s.ids(), QStringList({"0", "1@A", "2", "3@A", "5@B", "3"}));
        QCOMPARE(s.value("0").at(QsoField::Id), QStringLiteral("0"));
        QStringList queued;
        for (const Ledger::Pending &p : a.pending())
            queued << p.topic;
        // The entries of the two contacts handed back have left the queue. "1@A" stands last
        // because its edit replaced the queued add and moved to the end.
        QCOMPARE(queued, QStringList({kScope.qsoTopic("3@A"), kScope.qsoTopic("1@A")}));
    }

    void queueKeepsTheNewestPerTopicUntilAcknowledged()
    {
        Ledger a(kScope, "A");
        QSOStore s;
        const Change c1 = a.localAdd(rec(a.nextId()));
        const Change c2 = a.localAdd(rec(a.nextId()));
        QCOMPARE(a.pending().size(), 2);
        QSOrecord edited = c1.record;
        edited[QsoField::Comment] = "x";
        a.localEdit(edited);
        QCOMPARE(a.pending().size(), 2);
        QCOMPARE(a.pending().at(1).topic, kScope.qsoTopic(c1.id));
        // The acknowledgement of the replaced message leaves the newer one queued.
        QVERIFY(!a.acknowledged(kScope.qsoTopic(c1.id), encode(c1)));
        QCOMPARE(a.pending().size(), 2);
        QVERIFY(a.acknowledged(kScope.qsoTopic(c2.id), encode(c2)));
        QCOMPARE(a.pending().size(), 1);
        // Many at once: the replaced message leaves the newer one queued here too.
        {
            Ledger m(kScope, "A");
            const Change m1 = m.localAdd(rec(m.nextId())), m2 = m.localAdd(rec(m.nextId()));
            const Change m3 = m.localAdd(rec(m.nextId()));
            QSOrecord newer = m1.record;
            newer[QsoField::Comment] = "y";
            m.localEdit(newer);
            // The result is true when at least one entry was removed: m3 matches, while the old
            // payload of m1 does not. The same acknowledgement of m3 again finds nothing and gives
            // false.
            QVERIFY(m.acknowledged(QVector<Ledger::Pending>{{kScope.qsoTopic(m1.id), encode(m1)},
                                                            {kScope.qsoTopic(m3.id), encode(m3)}}));
            QCOMPARE(m.pending().size(), 2);
            QCOMPARE(m.pending().at(0).topic, kScope.qsoTopic(m2.id));
            QCOMPARE(m.pending().at(1).topic, kScope.qsoTopic(m1.id));
            QVERIFY(!m.acknowledged(QVector<Ledger::Pending>{{kScope.qsoTopic(m3.id), encode(m3)}}));
        }
        // Only revisions and deletes are what the state file must keep beside the log.
        {
            Ledger d(kScope, "A");
            const quint64 start = d.durableChanges();
            const Change add = d.localAdd(rec(d.nextId()));
            // The counter does not move for a new contact or for one received at revision 1,
            // because the log itself holds those. It rises for the edit and the delete, whose
            // revisions the log cannot show.
            QCOMPARE(d.durableChanges(), start);
            d.localEdit(add.record);
            QVERIFY(d.durableChanges() > start);
            const quint64 edited = d.durableChanges();
            QSOStore ds;
            QCOMPARE(d.apply(ds, change("1@B", 1, "B")), Ledger::Outcome::Applied);
            QCOMPARE(d.durableChanges(), edited);
            d.localDelete("1@B");
            QVERIFY(d.durableChanges() > edited);
        }

        // The state file gives back the queue, the revisions and the numbering.
        Ledger back(kScope, "A");
        QString error;
        QVERIFY2(back.parse(a.serialize(), &error), qPrintable(error));
        QCOMPARE(back.pending().size(), 1);
        QCOMPARE(back.pending().at(0).payload, a.pending().at(0).payload);
        s.insert(c2.id, c2.record);
        // Three sources are tried here: c1 has its revision from the state file, c2 is just in the
        // store and counts as 1, and an id found in neither gives 0.
        QCOMPARE(back.version(s, c1.id).revision, 2u);
        QCOMPARE(back.version(s, c2.id).revision, 1u);
        QCOMPARE(back.version(s, "9@Z").revision, 0u);
        // Adopting also reads the numbers already used in the store: "2@A" is there, so the next
        // id is "3@A". Under the new name "A2" below no number has been used, so numbering starts
        // at 1.
        back.adopt(s);
        QCOMPARE(back.nextId(), QStringLiteral("3@A"));

        // A file of another exercise starts empty; one written before this position was
        // renamed keeps its queue and revisions, and numbering goes on under the new name; a
        // broken one is refused.
        Ledger other(Scope{"OE1XYZ/P", "2025-05-01", "ZEFA"}, "A");
        // A state file of another date is not an error: parse succeeds but takes nothing over, so
        // old messages do not go out in the new exercise.
        QVERIFY(other.parse(a.serialize(), &error));
        QVERIFY(other.pending().isEmpty());
        Ledger renamed(kScope, "A2");
        QVERIFY2(renamed.parse(a.serialize(), &error), qPrintable(error));
        QCOMPARE(renamed.pending().size(), 1);
        QCOMPARE(renamed.pending().at(0).payload, a.pending().at(0).payload);
        QCOMPARE(renamed.version(s, c1.id).revision, 2u);
        renamed.adopt(s);
        QCOMPARE(renamed.nextId(), QStringLiteral("1@A2"));
        // The broken text must be refused without touching what the ledger holds; the queue still
        // has its entry afterwards.
        QVERIFY(!back.parse("{\"scope\": 3", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(back.pending().size(), 1);
    }

    // A station with the network off keeps its files: nothing here renames a plain log
    // unless it is adopted, and a network log still reads as a native log.
    void networkIdsAreValidNativeLogKeys()
    {
        Ledger a(kScope, "A");
        QSOStore s;
        const Change c = a.localAdd(rec(a.nextId()));
        s.insert(c.id, c.record);
        QSOStore back;
        QString error;
        // The contact goes through the autosave format and back. Equal records show that the "@"
        // in the id and the empty fields survive it.
        QVERIFY(NativeLog::parseAutosave(NativeLog::serializeAutosave(s), back, &error));
        QCOMPARE(back.records(), s.records());
    }
};

QTEST_GUILESS_MAIN(TestStationNet)
#include "tst_stationnet.moc"
