// Positions of one station exchanging their log through a real mosquitto broker.
#include "core/Now.h"
#include "logfile/NativeLog.h"
#include "net/StationNetLink.h"
#include "peers/MosquittoBroker.h"
#include "peers/StationPosition.h"
#include "peers/TcpRelay.h"

#include <QtTest>
#include <algorithm>
#include <atomic>
#include <memory>

using namespace StationNet;

namespace {
const Scope kScope{"OE1XYZ", "2024-05-01", "ZEFA"};

// A position of this test's station.
struct Position : StationPosition {
    using StationPosition::StationPosition;
    bool start(const QString &url, const LinkSettings &credentials = LinkSettings())
    {
        node.setContestChecks({"ZEFA 80/40m", {"SSB", "CW"}});
        return StationPosition::start(url, kScope, credentials);
    }
};

// A client of the broker that is no position: it sends what a test makes up.
void startRaw(Link &raw, const QString &url)
{
    QSignalSpy state(&raw, &Link::stateChanged);
    LinkSettings settings;
    QVERIFY(parseBrokerUrl(url, &settings, nullptr));
    settings.clientId = "raw";
    settings.subscription = "nothing/here";
    raw.start(settings);
    QTRY_VERIFY(!state.isEmpty() && state.constLast().at(0).toInt() == Link::Connected);
}

// A contact message as a position would send it, with one field set to `value`.
QByteArray contactMessage(const QString &id, quint32 revision, const QString &position, int field = -1,
                          const QString &value = QString())
{
    Change c;
    c.id = id;
    c.revision = revision;
    c.position = position;
    c.record = QStringList{id, "2024-05-01 071530", "OE3AAA", "80", "SSB", "59", "59", "W", "", "OE1OP", "", ""};
    if (field >= 0)
        c.record[field] = value;
    return encode(c);
}

// The lines the program logs about dropped messages.
QStringList *dropLines = nullptr;
QtMessageHandler previousHandler = nullptr;
void countDropLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (dropLines && text.contains("dropped")) {
        dropLines->append(text);
        return;
    }
    previousHandler(type, context, text);
}

bool connected(const Position &p) { return p.node.linkState() == Link::Connected; }

// A throw-away broker and two positions connected to it.
void startBoth(MosquittoBroker &broker, Position &a, Position &b)
{
    QVERIFY2(broker.start(), qPrintable(broker.error()));
    QVERIFY(a.start(broker.url()));
    QVERIFY(b.start(broker.url()));
    QTRY_VERIFY(connected(a) && connected(b));
}
} // namespace

class TestStationLink : public QObject
{
    Q_OBJECT
private slots:
    void positionsExchangeAddsEditsAndDeletes()
    {
        MosquittoBroker broker;
        Position a("A"), b("B");
        startBoth(broker, a, b);
        if (QTest::currentTestFailed())
            return;
        const QString a1 = a.log("OE3AAA");
        a.log("OE3AAB");
        const QString b1 = b.log("OE5BBB");
        QTRY_COMPARE(b.store.size(), 3);
        QTRY_COMPARE(a.store.size(), 3);
        QCOMPARE(a.log(), b.log());

        a.edit(b1, "OE5BBC"); // an edit of the other position's contact
        b.remove(a1);
        QTRY_VERIFY(b.store.value(b1).value(QsoField::Callsign) == "OE5BBC");
        QTRY_VERIFY(!a.store.contains(a1));
        QCOMPARE(a.log(), b.log());
        QTRY_COMPARE(a.node.statusText(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));
        QTRY_COMPARE(b.node.statusText(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));

        // A third position joining late gets the whole log, the delete included, from the
        // retained messages.
        Position c("C");
        QVERIFY(c.start(broker.url()));
        QTRY_COMPARE(c.log(), a.log());
        QTRY_COMPARE(c.node.positionsOnline(), 3);

        // A position that leaves shows as gone at the others.
        b.node.stop();
        QTRY_VERIFY(a.node.positions().contains("B") && !a.node.positions().value("B").online);
        QTRY_COMPARE(a.node.positionsOnline(), 2);
    }

    // Two positions log 500 contacts each at the same time: both end with the same log.
    void twoPositionsLoggingAtOnceEndIdentical()
    {
        MosquittoBroker broker;
        Position a("A"), b("B");
        startBoth(broker, a, b);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 500; ++i) {
            a.log(QString("OE1A%1").arg(i));
            b.log(QString("OE1B%1").arg(i));
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(a.store.size() == 1000 && b.store.size() == 1000, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(a.node.waiting() == 0 && b.node.waiting() == 0, 30000);
        QTRY_COMPARE(a.log(), b.log());
        // Both edit one contact at once: one rule decides everywhere (same revision, the
        // greater position name).
        a.edit("7@A", "OE9AAA");
        b.edit("7@A", "OE9BBB");
        QTRY_VERIFY(a.store.value("7@A").at(QsoField::Callsign) == "OE9BBB");
        QTRY_VERIFY(a.node.waiting() == 0 && b.node.waiting() == 0);
        QCOMPARE(b.store.value("7@A").at(QsoField::Callsign), QStringLiteral("OE9BBB"));
        QCOMPARE(a.log(), b.log());
        QCOMPARE(a.node.dropped() + b.node.dropped(), 0);
    }

    // The broker is killed mid-run (it keeps nothing) and started again: what was logged
    // meanwhile waits on disk and arrives; a position joining afterwards still gets it all.
    void brokerKilledAndRestartedLosesNothing()
    {
        MosquittoBroker broker;
        Position a("A"), b("B");
        startBoth(broker, a, b);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 20; ++i)
            (i % 2 ? a : b).log(QString("OE1A%1").arg(i));
        QTRY_COMPARE(a.store.size(), 20);
        QTRY_COMPARE(b.store.size(), 20);
        QTRY_COMPARE(a.node.waiting(), 0);

        broker.kill();
        QTRY_VERIFY(a.node.linkState() == Link::Unreachable);
        for (int i = 0; i < 4; ++i)
            a.log(QString("OE2A%1").arg(i));
        const QString gone = b.store.ids().constFirst();
        a.remove(gone);
        QCOMPARE(a.node.statusText(), QStringLiteral("Stationsnetz: Broker nicht erreichbar – 5 Kontakte warten"));
        // The queue is in the state file.
        QVERIFY(a.node.saveState());
        Ledger onDisk(kScope, "A");
        QFile state(a.folder + Ledger::fileName(kScope));
        QVERIFY(state.open(QIODevice::ReadOnly));
        QVERIFY(onDisk.parse(state.readAll(), nullptr));
        QCOMPARE(onDisk.pending().size(), 5);

        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QTRY_VERIFY_WITH_TIMEOUT(connected(a) && connected(b), 40000);
        QTRY_COMPARE(b.store.size(), 23);
        QVERIFY(!b.store.contains(gone));
        QTRY_COMPARE(a.node.waiting(), 0);
        QCOMPARE(a.log(), b.log());
        Position c("C");
        QVERIFY(c.start(broker.url()));
        QTRY_COMPARE(c.log(), a.log());
    }

    // A position restarted from its files sends what the broker never acknowledged: here a
    // delete and an edit of another position's contacts, made while the broker was away.
    void restartedPositionSendsItsQueueFromDisk()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        Position b("B");
        QVERIFY(b.start(broker.url()));
        QTRY_VERIFY(connected(b));
        const QString b1 = b.log("OE5AAA");
        const QString b2 = b.log("OE5AAB");
        QTemporaryDir folder;
        QSOStore kept;
        {
            Position a("A", folder.path() + "/");
            QVERIFY(a.start(broker.url()));
            QTRY_COMPARE(a.store.size(), 2);
            broker.kill();
            QTRY_VERIFY(a.node.linkState() == Link::Unreachable);
            a.remove(b1);
            a.edit(b2, "OE5ZZZ");
            QVERIFY(a.node.saveState());
            kept = a.store;
        }
        // A starts again while the broker is still away, and connects once it is back.
        Position a("A", folder.path() + "/");
        a.store.replaceAll(kept);
        QVERIFY(a.start(broker.url()));
        QCOMPARE(a.node.waiting(), 2);
        QTRY_COMPARE(a.node.linkState(), Link::Unreachable);
        // B reconnects and offers its contacts again; A's queue must still win.
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QTRY_VERIFY_WITH_TIMEOUT(!b.store.contains(b1), 40000);
        QTRY_COMPARE(b.store.value(b2).value(QsoField::Callsign), QStringLiteral("OE5ZZZ"));
        QTRY_COMPARE(a.node.waiting(), 0);
        QTRY_COMPARE(a.log(), b.log());
    }

    // Contacts logged while the broker is away are in the log files, not in the state file:
    // after a crash (the state file as it was before them) they go out from the log at the
    // next connect.
    void contactsLoggedBeforeACrashGoOutFromTheLog()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        Position b("B");
        QVERIFY(b.start(broker.url()));
        QTemporaryDir folder;
        const QString statePath = folder.path() + "/" + Ledger::fileName(kScope);
        QSOStore kept;
        {
            Position a("A", folder.path() + "/");
            QVERIFY(a.start(broker.url()));
            QTRY_VERIFY(connected(a) && connected(b));
            a.log("OE3AAA");
            QTRY_COMPARE(b.store.size(), 1);
            QVERIFY(a.node.saveState());
            QFile before(statePath);
            QVERIFY(before.open(QIODevice::ReadOnly));
            const QByteArray crashState = before.readAll();
            before.close();
            broker.kill();
            QTRY_VERIFY(a.node.linkState() == Link::Unreachable);
            a.log("OE3AAB");
            a.log("OE3AAC");
            kept = a.store;
            a.node.stop(true);
            // What a crash leaves: the log with both contacts, the state file without them.
            QFile after(statePath);
            QVERIFY(after.open(QIODevice::WriteOnly | QIODevice::Truncate));
            after.write(crashState);
        }
        Position a("A", folder.path() + "/");
        a.store.replaceAll(kept);
        QVERIFY(a.start(broker.url()));
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QTRY_VERIFY_WITH_TIMEOUT(b.store.size() == 3, 40000);
        QTRY_COMPARE(a.log(), b.log());
    }

    // A's queue holds an edit that B has beaten with a newer revision while A was away, and B
    // is gone when A comes back: A learns of B's revision from the broker before it sends,
    // drops its own, and the broker keeps B's for every position that joins later.
    void queuedEditBeatenMeanwhileNeverReachesTheBroker()
    {
        MosquittoBroker broker;
        Position a("A"), b("B");
        startBoth(broker, a, b);
        if (QTest::currentTestFailed())
            return;
        const QString b1 = b.log("OE5AAA");
        QTRY_VERIFY(a.store.contains(b1));

        a.node.stop();
        a.edit(b1, "OE5AAX"); // revision 2 of A, queued
        QVERIFY(a.node.saveState());
        b.edit(b1, "OE5AAY");
        b.edit(b1, "OE5AAZ"); // revision 3 of B
        QTRY_COMPARE(b.node.waiting(), 0);
        b.node.stop(true);

        QVERIFY(a.start(broker.url()));
        QTRY_COMPARE(a.store.value(b1).value(QsoField::Callsign), QStringLiteral("OE5AAZ"));
        QTRY_COMPARE(a.node.statusText(), QStringLiteral("Stationsnetz: 1 Platz · alles abgeglichen"));
        Position c("C");
        QVERIFY(c.start(broker.url()));
        QTRY_VERIFY(c.store.contains(b1));
        QCOMPARE(c.store.value(b1).value(QsoField::Callsign), QStringLiteral("OE5AAZ"));
        QCOMPARE(c.log(), a.log());
    }

    void badMessagesAreDroppedAndCounted()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        Position a("A");
        QVERIFY(a.start(broker.url()));
        QTRY_VERIFY(connected(a));
        // A raw client on the same broker.
        Link raw;
        startRaw(raw, broker.url());
        if (QTest::currentTestFailed())
            return;

        Change good;
        good.id = "1@X";
        good.position = "X";
        good.record = QStringList{"1@X", "2024-05-01 071530", "OE3AAA", "80", "SSB", "59", "59", "W", "", "OE1OP", "", ""};
        QByteArray eleven = encode(good);
        eleven.replace(",\"\",\"\"]", ",\"\"]");
        raw.publish(kScope.qsoTopic("1@X"), QByteArray("\x00\xff garbage", 10));
        raw.publish(kScope.qsoTopic("2@X"), QByteArray(maxPayloadBytes + 100, '{'));
        raw.publish(kScope.qsoTopic("3@X"), eleven);
        raw.publish(kScope.qsoTopic("4@X"), encode(good)); // the record's id is not the topic's
        // Another exercise and another station on the same broker never reach this position.
        raw.publish(Scope{"OE1XYZ", "2024-05-02", "ZEFA"}.qsoTopic("1@X"), encode(good));
        raw.publish(Scope{"OE9ZZZ", "2024-05-01", "ZEFA"}.qsoTopic("1@X"), encode(good));
        // A valid contact after them all arrives.
        raw.publish(kScope.prefix() + "/chat/x", "hallo"); // a kind of topic this program has not
        Change valid = good;
        valid.id = "5@X";
        valid.record[0] = "5@X";
        raw.publish(kScope.qsoTopic("5@X"), encode(valid));
        QTRY_COMPARE(a.store.size(), 1);
        QTRY_COMPARE(a.node.dropped(), 5);
        QCOMPARE(a.store.ids(), QStringList{"5@X"});
        QVERIFY(a.node.statusToolTip().contains("5 Nachrichten verworfen"));
        QVERIFY2(a.node.dropReasons().join('\n').contains("hat 11 statt 12 Felder"),
                 qPrintable(a.node.dropReasons().join('\n')));
        raw.stop();
    }

    // Messages any client could send that no typed contact could be: each is dropped and
    // counted, and none changes what this position logs next.
    void hostileContactsNeverReachTheLog()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        Position a("A");
        QVERIFY(a.start(broker.url()));
        QTRY_VERIFY(connected(a));
        Link raw;
        startRaw(raw, broker.url());
        if (QTest::currentTestFailed())
            return;
        const QString typed = a.log("OE3AAA");
        QTRY_COMPARE(a.node.waiting(), 0);

        struct Hostile {
            QString id;
            quint32 revision;
            QString position;
            int field;
            QString value;
        };
        const QVector<Hostile> hostile = {
            {"9223372036854775807@A", 1, "A", -1, ""}, // the next number would overflow
            {"1000000000@A", 1, "A", -1, ""},
            {"2@B", 4294967295u, "B", -1, ""}, // the next edit would wrap to 0
            {"3@B", 1, "B", QsoField::Callsign, ""},
            {"4@B", 1, "B", QsoField::Time, "garbage"},
            {"5@B", 1, "B", QsoField::Time, "9999-12-31 235959"},
            {"6@B", 1, "B", QsoField::Time, "0001-01-01 000000"},
            {"7@B", 1, "B", QsoField::Band, "f1e-300"},
            {"8@B", 1, "B", QsoField::Exchange, QString::fromUtf8("ÄÖÜ<b>x")},
            {"9@B", 1, "B", QsoField::Mode, "ZZZ"},
            {"10@B", 1, "B", QsoField::RstSent, "abc"},
            {"11@B", 1, "B\a", -1, ""},
        };
        for (const Hostile &h : hostile)
            raw.publish(kScope.qsoTopic(h.id), contactMessage(h.id, h.revision, h.position, h.field, h.value));
        raw.publish(kScope.qsoTopic("12@B"), contactMessage("12@B", 1, "B"));
        QTRY_VERIFY(a.store.contains("12@B"));
        QCOMPARE(a.store.ids(), (QStringList{typed, "12@B"}));
        QCOMPARE(a.node.dropped(), hostile.size());

        // The next two contacts get two new ids: nothing overflowed, nothing is overwritten.
        const QString next1 = a.log("OE3AAB");
        const QString next2 = a.log("OE3AAC");
        QCOMPARE(next1, QStringLiteral("2@A"));
        QCOMPARE(next2, QStringLiteral("3@A"));
        QCOMPARE(a.store.size(), 4);

        // A flood of bad messages of one kind: counted each, a line in the log for none of
        // them (the first of the kind was logged above; the rest goes in a line a minute),
        // and only the latest reasons kept.
        QStringList lines;
        dropLines = &lines;
        previousHandler = qInstallMessageHandler(countDropLines);
        for (int i = 0; i < 300; ++i) {
            const QString id = QString("%1@B").arg(100 + i);
            raw.publish(kScope.qsoTopic(id), contactMessage(id, 1, "B", QsoField::Time, "garbage"));
        }
        QTRY_COMPARE(a.node.dropped(), hostile.size() + 300);
        qInstallMessageHandler(previousHandler);
        dropLines = nullptr;
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
        QCOMPARE(a.node.dropReasons().size(), Node::keptDropReasons);
        QVERIFY(a.node.dropReasons().constLast().contains("399@B"));
        QVERIFY(a.node.statusToolTip().contains(QString("%1 Nachrichten verworfen").arg(hostile.size() + 300)));
        raw.stop();
    }

    // A crash between the state file and the log files (the state file is written first):
    // at its next start the position shows the edit it sends, not the text before it.
    void queuedEditIsPutBackIntoTheLogAfterACrash()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        Position b("B");
        QVERIFY(b.start(broker.url()));
        const QString b1 = b.log("OE5AAA");
        const QString b2 = b.log("OE5AAB");
        QTemporaryDir folder;
        QSOStore logFiles;
        {
            Position a("A", folder.path() + "/");
            QVERIFY(a.start(broker.url()));
            QTRY_COMPARE(a.store.size(), 2);
            broker.kill();
            QTRY_VERIFY(a.node.linkState() == Link::Unreachable);
            logFiles = a.store; // what the log files hold when the crash comes
            a.edit(b1, "OE5AAX");
            a.remove(b2);
            QVERIFY(a.node.saveState());
        }
        Position a("A", folder.path() + "/");
        a.store.replaceAll(logFiles);
        int restored = 0;
        QString error;
        QVERIFY2(a.node.start(broker.url(), LinkSettings(), kScope, "A", a.folder, &restored, &error),
                 qPrintable(error));
        QCOMPARE(restored, 2);
        QCOMPARE(a.store.value(b1).value(QsoField::Callsign), QStringLiteral("OE5AAX"));
        QVERIFY(!a.store.contains(b2));
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QTRY_VERIFY_WITH_TIMEOUT(b.store.value(b1).value(QsoField::Callsign) == "OE5AAX", 40000);
        QTRY_COMPARE(a.log(), b.log());
    }

    // An edit on its way when the connection dies, beaten meanwhile by a newer revision of
    // another position that has left since: the client library must not send it again at
    // the reconnect, before this position has seen what the broker holds.
    void editInFlightAtALostConnectionIsNotSentAgain()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        TcpRelay relay(broker.port());
        QVERIFY(relay.start());
        Position a("A"), b("B");
        QVERIFY(a.start(relay.url()));
        QVERIFY(b.start(broker.url()));
        QTRY_VERIFY(connected(a) && connected(b));
        const QString b1 = b.log("OE5AAA");
        QTRY_VERIFY(a.store.contains(b1));

        relay.hold();
        a.edit(b1, "OE5AAX"); // revision 2 of A, sent and never acknowledged
        QTRY_VERIFY(relay.unread() > 100);
        relay.cut();
        QTRY_VERIFY(a.node.linkState() == Link::Unreachable);
        b.edit(b1, "OE5AAY");
        b.edit(b1, "OE5AAZ"); // revision 3 of B
        QTRY_COMPARE(b.node.waiting(), 0);
        b.node.stop(true);

        QVERIFY(relay.start());
        QTRY_VERIFY_WITH_TIMEOUT(connected(a) && a.node.waiting() == 0, 40000);
        QTRY_COMPARE(a.store.value(b1).value(QsoField::Callsign), QStringLiteral("OE5AAZ"));
        Position c("C");
        QVERIFY(c.start(broker.url()));
        QTRY_VERIFY(c.store.contains(b1));
        QCOMPARE(c.store.value(b1).value(QsoField::Callsign), QStringLiteral("OE5AAZ"));
        QCOMPARE(a.store.value(b1).value(QsoField::Callsign), QStringLiteral("OE5AAZ"));
    }

    // The broker restarts without its store while B is away: A offers again every contact it
    // holds, B's too, with their revisions and origins, so a late joiner gets the whole log.
    void brokerWithoutItsStoreGetsEveryContactBack()
    {
        MosquittoBroker broker;
        Position a("A"), b("B");
        startBoth(broker, a, b);
        if (QTest::currentTestFailed())
            return;
        const QString b1 = b.log("OE5AAA");
        const QString b2 = b.log("OE5AAB");
        b.log("OE5AAC");
        b.log("OE5AAD");
        a.log("OE3AAA");
        QTRY_COMPARE(a.store.size(), 5);
        b.edit(b1, "OE5AAX"); // B's revision 2
        a.edit(b2, "OE5AAY"); // A's revision 2 of B's contact
        QTRY_VERIFY(a.store.value(b1).value(QsoField::Callsign) == "OE5AAX"
                    && b.store.value(b2).value(QsoField::Callsign) == "OE5AAY");
        b.remove("3@B");
        QTRY_COMPARE(a.store.size(), 4);
        QTRY_VERIFY(a.node.waiting() == 0 && b.node.waiting() == 0);
        b.node.stop(true);

        broker.kill();
        QTRY_VERIFY(a.node.linkState() == Link::Unreachable);
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QTRY_VERIFY_WITH_TIMEOUT(connected(a) && a.node.waiting() == 0, 40000);
        Position c("C");
        QVERIFY(c.start(broker.url()));
        QTRY_COMPARE(c.log(), a.log());
        // B, back with its files, learns nothing new and changes nothing.
        QVERIFY(b.start(broker.url()));
        QTRY_COMPARE(b.log(), a.log());
        QCOMPARE(a.node.dropped() + b.node.dropped() + c.node.dropped(), 0);
    }

    // An older revision that reaches the broker after the position that made the newer one has
    // left for good (a position back from a broker without its store offers what it has) is
    // answered by any position that knows the newer one: a late joiner gets the newest.
    void olderRevisionAtTheBrokerIsAnsweredByAnyPositionThatKnowsBetter()
    {
        MosquittoBroker broker;
        Position a("A"), t("T");
        startBoth(broker, a, t);
        if (QTest::currentTestFailed())
            return;
        const QString id = t.log("OE5AAA");
        t.edit(id, "OE5AAX"); // revision 2
        QTRY_VERIFY(a.store.value(id).value(QsoField::Callsign) == "OE5AAX" && t.node.waiting() == 0);
        t.node.stop(true);

        Link raw;
        startRaw(raw, broker.url());
        if (QTest::currentTestFailed())
            return;
        raw.publish(kScope.qsoTopic(id), contactMessage(id, 1, "T"));
        Position c("C");
        QVERIFY(c.start(broker.url()));
        QTRY_COMPARE(c.log(), a.log());
        QCOMPARE(c.store.value(id).value(QsoField::Callsign), QStringLiteral("OE5AAX"));
        QCOMPARE(a.node.dropped() + c.node.dropped(), 0);
    }

    // A broker that queues few messages per client drops most of the retained contacts a
    // late joiner is owed: it must say so from the count the others announce, never "alles
    // abgeglichen". With the whole log in, it says that.
    void lateJoinerShortOfContactsSaysIncomplete()
    {
        MosquittoBroker::Options options;
        options.maxQueued = 20;
        MosquittoBroker broker(options);
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        Position a("A");
        QVERIFY(a.start(broker.url()));
        QTRY_VERIFY(connected(a));
        for (int i = 0; i < 300; ++i)
            a.log(QString("OE1A%1").arg(i));
        QTRY_VERIFY_WITH_TIMEOUT(a.node.waiting() == 0, 20000);

        Position c("C");
        QVERIFY(c.start(broker.url()));
        QTRY_VERIFY_WITH_TIMEOUT(c.node.statusText().contains("unvollständig"), 30000);
        QVERIFY2(c.node.statusText().contains(QString("%1 von 300 Kontakten").arg(c.store.size())),
                 qPrintable(c.node.statusText()));
        QVERIFY(c.store.size() < 300);

        // The same position at a broker without the limit.
        MosquittoBroker good;
        QVERIFY2(good.start(), qPrintable(good.error()));
        a.node.stop(true);
        QVERIFY(a.start(good.url()));
        QTRY_VERIFY_WITH_TIMEOUT(connected(a) && a.node.waiting() == 0, 20000);
        Position d("D");
        QVERIFY(d.start(good.url()));
        QTRY_COMPARE(d.node.statusText(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));
        QCOMPARE(d.store.size(), 300);
    }

    // A position that holds as many contacts at other revisions is named, once it spoke after
    // this log last changed; one heard sooner, or one with the same log, is not.
    void positionWithAnotherStandIsNamed()
    {
        std::atomic<qint64> clockMs{QDateTime(QDate(2024, 5, 1), QTime(7, 0), Qt::UTC).toMSecsSinceEpoch()};
        Now::setSource([&clockMs] { return QDateTime::fromMSecsSinceEpoch(clockMs.load(), Qt::UTC); });
        auto restore = qScopeGuard([] { Now::reset(); });
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        Position a("A");
        QVERIFY(a.start(broker.url()));
        QTRY_VERIFY(connected(a));
        a.log("OE1AAA");
        QTRY_COMPARE(a.node.statusText(), QStringLiteral("Stationsnetz: 1 Platz · alles abgeglichen"));
        Link raw;
        startRaw(raw, broker.url());
        if (QTest::currentTestFailed())
            return;

        Presence z;
        z.position = "Z";
        z.online = true;
        z.count = 1;
        z.digest = "0";
        z.instance = "z";
        z.since = 1;
        struct Step {
            qint64 advanceMs;
            QString digest;
            QString expected;
        };
        const QVector<Step> steps = {
            {Node::settleMs - 1, "0", "Stationsnetz: 2 Plätze · alles abgeglichen"},
            {1, "0", "Stationsnetz: 2 Plätze · abweichend – Platz Z hat einen anderen Stand"},
            {0, a.node.digest(), "Stationsnetz: 2 Plätze · alles abgeglichen"},
        };
        for (const Step &step : steps) {
            clockMs += step.advanceMs;
            z.digest = step.digest;
            ++z.since; // every presence differs, so each one is heard
            raw.publish(kScope.presenceTopic("Z"), encodePresence(z));
            QTRY_COMPARE(a.node.positions().value("Z").since, z.since);
            QCOMPARE(a.node.statusText(), step.expected);
        }
        // A change at this position makes the other's word old again.
        z.digest = "0";
        ++z.since;
        raw.publish(kScope.presenceTopic("Z"), encodePresence(z));
        QTRY_COMPARE(a.node.positions().value("Z").since, z.since);
        QVERIFY(a.node.statusText().contains("abweichend"));
        a.edit(a.store.ids().constFirst(), "OE1AAB");
        QTRY_COMPARE(a.node.waiting(), 0);
        QCOMPARE(a.node.statusText(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));
        raw.stop();
    }

    // Two programs under one position name: the one that came later leaves the broker and
    // says why, with a free name to take; the first goes on, seen by the others as before.
    void secondPositionWithTheSameNameGivesWay()
    {
        MosquittoBroker broker;
        Position a("P"), b("B");
        startBoth(broker, a, b);
        if (QTest::currentTestFailed())
            return;
        a.log("OE3AAA");
        QTRY_COMPARE(b.store.size(), 1);

        Position twin("P");
        QVERIFY(twin.start(broker.url()));
        QTRY_VERIFY(!twin.node.nameInUse().isEmpty());
        QVERIFY(!twin.node.running());
        QCOMPARE(twin.node.nameInUse(), QStringLiteral("P"));
        QVERIFY(twin.node.suggestedName().startsWith("P-"));
        QVERIFY2(twin.node.statusText().contains(twin.node.suggestedName()), qPrintable(twin.node.statusText()));

        // The first is still there, and still P for the others.
        QVERIFY(connected(a));
        QVERIFY(a.node.nameInUse().isEmpty());
        a.log("OE3AAB");
        QTRY_COMPARE(b.store.size(), 2);
        QTRY_VERIFY(b.node.positions().value("P").online);
        QCOMPARE(b.node.positionsOnline(), 2);
        QCOMPARE(a.node.dropped() + b.node.dropped(), 0);
    }

    // With the station's secret set, only positions that know it change the log: a client
    // without it, or with another secret, is dropped and counted, and shown as such.
    void sharedSecretKeepsOtherClientsOut()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        LinkSettings station;
        station.secret = "Stationsgeheimnis 1";
        Position a("A"), b("B");
        QVERIFY(a.start(broker.url(), station));
        QVERIFY(b.start(broker.url(), station));
        QTRY_VERIFY(connected(a) && connected(b));
        const QString b1 = b.log("OE5AAA");
        QTRY_VERIFY(a.store.contains(b1));
        QTRY_COMPARE(a.node.positionsOnline(), 2);
        QVERIFY(!a.node.statusToolTip().contains(noSecretWarning()));

        // Anyone on the broker: a newer revision of B's contact from a made-up position, a
        // new contact and a made-up presence.
        Link raw;
        startRaw(raw, broker.url());
        if (QTest::currentTestFailed())
            return;
        raw.publish(kScope.qsoTopic(b1), contactMessage(b1, 2, "Z", QsoField::Callsign, "OE9ZZZ"));
        raw.publish(kScope.qsoTopic("1@Z"), contactMessage("1@Z", 1, "Z"));
        raw.publish(kScope.presenceTopic("Z"), encodePresence({"Z", true, "80", "CW", "", 0}));
        // A position with another secret.
        LinkSettings otherSecret;
        otherSecret.secret = "ein anderes";
        Position c("C");
        QVERIFY(c.start(broker.url(), otherSecret));
        c.log("OE3CCC");
        QTRY_VERIFY(a.node.dropped() >= 5 && b.node.dropped() >= 5);
        QTRY_VERIFY(a.node.otherSecret().contains("C"));
        QVERIFY2(a.node.statusToolTip().contains("Platz C: anderes Stationsgeheimnis"), qPrintable(a.node.statusToolTip()));
        // B's contact stands as B logged it, at both.
        b.log("OE5AAB");
        QTRY_COMPARE(a.store.size(), 2);
        QCOMPARE(a.store.value(b1).value(QsoField::Callsign), QStringLiteral("OE5AAA"));
        QCOMPARE(a.log(), b.log());
        QVERIFY(!a.node.positions().contains("Z") && !a.node.positions().contains("C"));
        QCOMPARE(c.store.size(), 1);
        // Without a secret, the tooltip says what that means.
        Position d("D");
        QVERIFY(d.start(broker.url()));
        QTRY_VERIFY(connected(d));
        QVERIFY(d.node.statusToolTip().contains(noSecretWarning()));
        raw.stop();
    }

    void passwordAndTls()
    {
        MosquittoBroker::Options options;
        options.user = "station";
        options.password = "geheim 1";
        options.tls = true;
        MosquittoBroker broker(options);
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QVERIFY(broker.url().startsWith("mqtts://127.0.0.1:"));
        LinkSettings good;
        good.user = "station";
        good.password = "geheim 1";
        good.caFile = broker.caFile();
        Position a("A"), b("B");
        QVERIFY(a.start(broker.url(), good));
        QVERIFY(b.start(broker.url(), good));
        QTRY_VERIFY(connected(a) && connected(b));
        a.log("OE3TLS");
        QTRY_COMPARE(b.store.size(), 1);

        // A wrong password is refused, and the status says so.
        LinkSettings wrong = good;
        wrong.password = "falsch";
        Position c("C");
        QVERIFY(c.start(broker.url(), wrong));
        QTRY_COMPARE(c.node.linkState(), Link::Refused);
        QVERIFY2(c.node.statusText().startsWith("Stationsnetz: Broker lehnt die Anmeldung ab"),
                 qPrintable(c.node.statusText()));
        QCOMPARE(c.store.size(), 0);
        // Without the CA the broker's certificate is not trusted.
        LinkSettings noCa = good;
        noCa.caFile = broker.dir() + "/server.crt"; // a certificate, but not the issuing authority
        Position d("D");
        QVERIFY(d.start(broker.url(), noCa));
        QTRY_VERIFY(d.node.linkState() == Link::Unreachable || d.node.linkState() == Link::Refused);
        QCOMPARE(d.store.size(), 0);
    }

    void brokerAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        QTest::newRow("mqtt") << "mqtt://pc1.local:1883" << true << "pc1.local" << 1883 << false;
        QTest::newRow("mqtt default port") << "mqtt://192.168.1.5" << true << "192.168.1.5" << 1883 << false;
        QTest::newRow("mqtts default port") << "mqtts://broker" << true << "broker" << 8883 << true;
        QTest::newRow("mqtts port") << "MQTTS://broker:9000/" << true << "broker" << 9000 << true;
        QTest::newRow("http") << "http://broker:1883" << false << "" << 0 << false;
        QTest::newRow("no host") << "mqtt://:1883" << false << "" << 0 << false;
        QTest::newRow("path") << "mqtt://broker/x" << false << "" << 0 << false;
        QTest::newRow("empty") << "" << false << "" << 0 << false;
    }
    void brokerAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        LinkSettings s;
        QString error;
        QCOMPARE(parseBrokerUrl(url, &s, &error), ok);
        if (!ok) {
            QVERIFY(error.contains("mqtt://host:1883"));
            return;
        }
        QTEST(s.host, "host");
        QTEST(s.port, "port");
        QTEST(s.tls, "tls");
    }
};

QTEST_GUILESS_MAIN(TestStationLink)
#include "tst_stationlink.moc"
