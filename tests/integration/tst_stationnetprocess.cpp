// Real program processes as positions of a station network: each started with its own home,
// settings and working folder, connecting at start; a node of the test's own logs as a third
// position. Programs are killed with SIGKILL mid-run and started again, and the broker is
// restarted with and without its store.
#include "core/Now.h"
#include "logfile/NativeLog.h"
#include "net/StationNetLink.h"
#include "peers/MosquittoBroker.h"
#include "peers/PeerProcess.h"

#include <QProcess>
#include <QSettings>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
struct Program {
    QTemporaryDir root;
    QString work() const { return root.path() + "/working/"; }
    PeerProcess process;

    void prepare(const QString &brokerUrl, const QString &position, const QString &date)
    {
        QDir().mkpath(work());
        QDir().mkpath(root.path() + "/config/BrisolvaneZEFA");
        QSettings s(root.path() + "/config/BrisolvaneZEFA/BrisolvaneZEFA.conf", QSettings::IniFormat);
        for (const char *key : {"LogServerURL", "CallListURL", "VersionSourceURL", "RepositoryURL", "HandbookURL",
                                "ContestInfoURL"})
            s.setValue(key, "http://127.0.0.1:9/");
        s.setValue("defaultSavefolder", work());
        s.setValue("StationNet_URL", brokerUrl);
        s.setValue("StationNet_Position", position);
        s.setValue("StationNet_AutoEnable", 1);
        s.sync();
        QFile config(work() + "config.json");
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("{\n  \"Stationcall\": \"OE0TST\",\n  \"Contestdate\": \"%1\",\n"
                                    "  \"QTH\": \"JN78AA\",\n  \"Power\": \"Low-Power bis 100 W\",\n"
                                    "  \"Gender\": \"OM\",\n  \"OffgridTrue\": \"False\",\n  \"ChecklogTrue\": \"False\",\n"
                                    "  \"UploadLog\": \"False\",\n  \"Mydistrict\": \"AM\",\n  \"Category\": \"SSB\",\n"
                                    "  \"Licencedate\": \"2023-01-01\",\n  \"Operatorlist\": [],\n"
                                    "  \"Stationdescription\": \"\",\n"
                                    "  \"Contestdefinitionfile\": \"ZEFA_40m_80m.contest\",\n  \"Name\": \"\",\n"
                                    "  \"Adresse\": \"\",\n  \"Email\": \"\",\n  \"Phone\": \"\"\n}")
                         .arg(date)
                         .toUtf8());
    }

    // Contacts logged here before the network was switched on (plain numbers).
    void preload(const QSOStore &contacts)
    {
        QFile autosave(work() + NativeLog::autosaveFileName());
        QVERIFY(autosave.open(QIODevice::WriteOnly));
        autosave.write(NativeLog::serializeAutosave(contacts));
    }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", root.path() + "/home");
        env.insert("XDG_CONFIG_HOME", root.path() + "/config");
        env.insert("XDG_DATA_HOME", root.path() + "/data");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral(ZEFA_PROGRAM), QStringList());
        return process.waitForStarted(10000);
    }

    void kill()
    {
        process.kill(); // SIGKILL
        process.waitForFinished(10000);
    }

    // The contacts in the program's autosave.json by id; empty while it cannot be read.
    QMap<QString, QString> records() const
    {
        QSOStore store;
        if (!NativeLog::readAutosave(work() + NativeLog::autosaveFileName(), store, nullptr))
            return {};
        return shown(store);
    }

    // The same, sorted.
    QStringList log() const { return records().values(); }

    // What the program's state file knows of each of `ids`: revision, position, deleted.
    QMap<QString, QString> versions(const StationNet::Scope &scope, const QStringList &ids) const
    {
        QFile file(work() + StationNet::Ledger::fileName(scope));
        StationNet::Ledger ledger(scope, QString());
        if (file.open(QIODevice::ReadOnly))
            ledger.parse(file.readAll(), nullptr);
        QSOStore store;
        NativeLog::readAutosave(work() + NativeLog::autosaveFileName(), store, nullptr);
        return versionsOf(ledger, store, ids);
    }

    static QMap<QString, QString> shown(const QSOStore &store)
    {
        QMap<QString, QString> out;
        for (const QSOrecord &r : store.records()) {
            QSOrecord shown = r;
            shown[QsoField::Dupe].clear(); // each position judges dupes in its own log
            out.insert(shown.at(QsoField::Id), shown.join('|'));
        }
        return out;
    }

    static QMap<QString, QString> versionsOf(const StationNet::Ledger &ledger, const QSOStore &store,
                                             const QStringList &ids)
    {
        QMap<QString, QString> out;
        for (const QString &id : ids) {
            const StationNet::Version v = ledger.version(store, id);
            out.insert(id, QStringLiteral("%1|%2|%3").arg(v.revision).arg(v.position).arg(v.deleted));
        }
        return out;
    }
};

// A client of the broker that is no position: it only listens, and says what it heard.
struct Listener {
    StationNet::Link link;
    StationNet::Scope scope;
    int contacts = 0;                 // contact messages heard
    QMap<QString, QString> instances; // position -> the instance of its latest presence online

    void start(const QString &url)
    {
        StationNet::LinkSettings settings;
        QVERIFY(StationNet::parseBrokerUrl(url, &settings, nullptr));
        settings.clientId = "listener";
        settings.subscription = scope.subscription();
        QObject::connect(&link, &StationNet::Link::received, [this](const QVector<StationNet::Incoming> &batch) {
            for (const StationNet::Incoming &in : batch) {
                const StationNet::Decoded d = StationNet::decode(scope, in.topic, in.payload);
                if (d.kind == StationNet::Decoded::Contact)
                    ++contacts;
                else if (d.kind == StationNet::Decoded::PositionState && d.presence.online)
                    instances.insert(d.presence.position, d.presence.instance);
            }
        });
        link.start(settings);
    }
};
} // namespace

class TestStationNetProcess : public QObject
{
    Q_OBJECT
private slots:
    void twoProgramsKeepTheWholeStationLog()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        const QString date = QDate::currentDate().toString("yyyy-MM-dd");
        Program one, two;
        one.prepare(broker.url(), "P1", date);
        two.prepare(broker.url(), "P2", date);
        QVERIFY(one.start());
        QVERIFY(two.start());

        QTemporaryDir folder;
        QsoLog store;
        StationNet::Node node(store);
        QVERIFY(node.start(broker.url(), {}, {"OE0TST", date, "ZEFA_40m_80m"}, "T", folder.path() + "/", nullptr,
                           nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(node.positionsOnline() == 3, 20000);

        auto logSome = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                QSOrecord r{node.nextId(), date + " " + QTime(7, 0).addSecs(i).toString("HHmmss"),
                            QString("OE3T%1").arg(i), "80", "SSB", "59", "59", "WI", "", "", "", ""};
                store.insert(r.at(0), r);
                node.added(r);
                if (i % 50 == 0)
                    QCoreApplication::processEvents();
            }
        };
        logSome(0, 250);
        QTRY_VERIFY_WITH_TIMEOUT(one.log().size() == 250 && two.log().size() == 250, 60000);
        QCOMPARE(one.log(), two.log());

        // The second program is killed mid-run; the station goes on logging.
        logSome(250, 400);
        two.kill();
        logSome(400, 500);
        QTRY_VERIFY_WITH_TIMEOUT(one.log().size() == 500, 60000);
        const QStringList afterKill = two.log();
        QVERIFY2(afterKill.size() >= 250, qPrintable(QString::number(afterKill.size()))); // its files survived
        QVERIFY(two.start());
        QTRY_VERIFY_WITH_TIMEOUT(two.log().size() == 500, 60000);
        QCOMPARE(two.log(), one.log());
        QTRY_VERIFY_WITH_TIMEOUT(node.waiting() == 0, 20000);
        one.kill();
        two.kill();
    }

    // Two programs killed again and again at varied moments, the broker restarted once with
    // its store and once without: every contact that was ever on disk at a position ends at
    // every position, with the same text and revision, and the broker holds the whole log.
    void everyContactEndsEverywhereThroughKillsAndBrokerRestarts()
    {
        QElapsedTimer clock;
        clock.start();
        MosquittoBroker::Options options;
        options.persistence = true;
        MosquittoBroker broker(options);
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        const QString date = QDate::currentDate().toString("yyyy-MM-dd");
        const StationNet::Scope scope{"OE0TST", date, "ZEFA_40m_80m"};
        auto contact = [&](const QString &id, const QString &time, const QString &call) {
            return QSOrecord{id, date + " " + time, call, "80", "SSB", "59", "59", "WI", "", "", "", ""};
        };

        // Each program holds contacts of its own, logged before the network was on.
        Program a, b;
        QStringList ownCalls;
        for (Program *p : {&a, &b}) {
            const QString name = p == &a ? "P1" : "P2";
            p->prepare(broker.url(), name, date);
            QSOStore before;
            for (int i = 1; i <= (p == &a ? 12 : 8); ++i) {
                const QString call = QString("OE%1P%2").arg(p == &a ? 1 : 2).arg(i);
                before.insert(QString::number(i), contact(QString::number(i), QTime(6, 0).addSecs(i).toString("HHmmss"), call));
                ownCalls << call;
            }
            p->preload(before);
            if (QTest::currentTestFailed())
                return;
        }

        // Everything a program ever had on disk, read after each of its ends.
        QMap<QString, QString> seen;
        int kills = 0;
        auto kill = [&](Program &p) {
            p.kill();
            ++kills;
            const QMap<QString, QString> onDisk = p.records();
            for (auto it = onDisk.constBegin(); it != onDisk.constEnd(); ++it) {
                if (StationNet::splitNetworkId(it.key()))
                    seen.insert(it.key(), it.value());
            }
        };

        QVERIFY(a.start());
        QVERIFY(b.start());
        QTemporaryDir folder;
        QsoLog store;
        StationNet::Node node(store);
        QVERIFY(node.start(broker.url(), {}, scope, "T", folder.path() + "/", nullptr, nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(node.positionsOnline() == 3, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(store.size(), 20, 20000); // the programs' own contacts

        // The test's position logs, edits and deletes; `at` runs while the contacts flow.
        QStringList logged;
        QSet<QString> deleted;
        auto logSome = [&](int from, int to, int atIndex = -1, const std::function<void()> &at = {}) {
            for (int i = from; i < to; ++i) {
                const QString id = node.nextId();
                const QSOrecord r = contact(id, QTime(7, 0).addSecs(i).toString("HHmmss"), QString("OE3T%1").arg(i));
                store.insert(id, r);
                node.added(r);
                logged << id;
                if (i % 10 == 0)
                    QCoreApplication::processEvents();
                if (i == atIndex)
                    at();
            }
        };
        auto edit = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                QSOrecord r = store.value(logged.at(i));
                r[QsoField::Callsign] = QString("OE3E%1").arg(i);
                store.insert(r.at(0), r);
                node.edited(r);
            }
        };
        auto remove = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                store.remove(logged.at(i));
                node.deleted(logged.at(i));
                deleted.insert(logged.at(i));
            }
        };
        auto holdsTestLog = [&](const Program &p) {
            const QMap<QString, QString> onDisk = p.records();
            const QMap<QString, QString> wanted = Program::shown(store);
            for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
                if (onDisk.value(it.key()) != it.value())
                    return false;
            }
            for (const QString &id : deleted) {
                if (onDisk.contains(id))
                    return false;
            }
            return true;
        };

        // Killed while the contacts come in, each started again at once.
        logSome(0, 80, 40, [&] { kill(a); });
        QVERIFY(a.start());
        logSome(80, 140, 110, [&] {
            edit(0, 10);
            kill(b);
        });
        QVERIFY(b.start());

        // The broker restarted with its store; a program killed while it is away.
        broker.stop();
        logSome(140, 170);
        kill(a);
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QVERIFY(a.start());

        // Both killed while the contacts come in; the station goes on without them, then
        // one comes back and the test's position leaves for good.
        logSome(170, 240, 190, [&] { kill(b); });
        kill(a);
        edit(10, 20);
        remove(20, 25);
        QTRY_VERIFY_WITH_TIMEOUT(node.waiting() == 0, 20000);
        QVERIFY(a.start());
        QTRY_VERIFY_WITH_TIMEOUT(holdsTestLog(a), 30000);
        node.stop(true);

        // A broker without its store: the first program gives it the log back and is killed
        // while it does; the second, which missed the later edits and deletes, comes back and is
        // killed as soon as it is online; then both start again.
        broker.stop();
        QVERIFY(broker.wipeStore());
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        Listener listener;
        listener.scope = scope;
        listener.start(broker.url());
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(listener.contacts >= 30, 20000);
        kill(a);
        const QString before = listener.instances.value("P2");
        QVERIFY(b.start());
        QTRY_VERIFY_WITH_TIMEOUT(listener.instances.value("P2") != before, 20000);
        kill(b);
        QVERIFY(a.start());
        QVERIFY(b.start());

        // Both in step, holding every contact ever on disk at a position and the test position's
        // whole log, at the same revisions.
        QMap<QString, QString> wanted = seen;
        const QMap<QString, QString> fromTest = Program::shown(store);
        for (auto it = fromTest.constBegin(); it != fromTest.constEnd(); ++it)
            wanted.insert(it.key(), it.value());
        for (const QString &id : deleted)
            wanted.remove(id);
        auto inStep = [&] {
            const QMap<QString, QString> one = a.records();
            return one == b.records() && one.keys() == wanted.keys();
        };
        // What is amiss when they are not: ids missing, extra or different at each program.
        auto amiss = [&] {
            QStringList out;
            for (const Program *p : {&a, &b}) {
                const QMap<QString, QString> held = p->records();
                QStringList missing, extra, other;
                for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
                    if (!held.contains(it.key()))
                        missing << it.key();
                    else if (held.value(it.key()) != it.value() && fromTest.contains(it.key()))
                        other << held.value(it.key());
                }
                for (const QString &id : held.keys()) {
                    if (!wanted.contains(id))
                        extra << id;
                }
                out << QStringLiteral("%1: missing %2; extra %3; other text %4")
                           .arg(p == &a ? "P1" : "P2", missing.join(' '), extra.join(' '), other.join(' '));
            }
            return out.join('\n');
        };
        QTRY_VERIFY2_WITH_TIMEOUT(inStep(), qPrintable(amiss()), 30000);
        const QMap<QString, QString> result = a.records();
        // The test's own contacts with its latest text; the programs' own as they were logged.
        for (auto it = fromTest.constBegin(); it != fromTest.constEnd(); ++it)
            QCOMPARE(result.value(it.key()), it.value());
        QStringList calls;
        for (const QString &text : result)
            calls << text.section('|', QsoField::Callsign, QsoField::Callsign);
        for (const QString &call : ownCalls)
            QVERIFY2(calls.contains(call), qPrintable(call));
        QCOMPARE(result.size(), 240 - 5 + 20);
        QStringList ids = result.keys() + deleted.values();
        QTRY_COMPARE_WITH_TIMEOUT(a.versions(scope, ids), b.versions(scope, ids), 10000);
        QCOMPARE(a.versions(scope, ids), Program::versionsOf(node.ledger(), store, ids));

        // The broker holds the whole log again: a position joining now gets all of it.
        QTemporaryDir lateFolder;
        QsoLog lateStore;
        StationNet::Node late(lateStore);
        QVERIFY(late.start(broker.url(), {}, scope, "L", lateFolder.path() + "/", nullptr, nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(late.synced(), 20000);
        auto lateAmiss = [&] {
            QStringList out;
            const QMap<QString, QString> held = Program::shown(lateStore);
            for (auto it = result.constBegin(); it != result.constEnd(); ++it) {
                if (held.value(it.key()) != it.value())
                    out << QStringLiteral("%1: %2 (%3) instead of %4 (%5)")
                               .arg(it.key(), held.value(it.key()),
                                    Program::versionsOf(late.ledger(), lateStore, {it.key()}).value(it.key()),
                                    it.value(), a.versions(scope, {it.key()}).value(it.key()));
            }
            for (const QString &id : held.keys()) {
                if (!result.contains(id))
                    out << id + " extra";
            }
            return out.join('\n');
        };
        QTRY_VERIFY2_WITH_TIMEOUT(Program::shown(lateStore) == result, qPrintable(lateAmiss()), 10000);
        QCOMPARE(Program::versionsOf(late.ledger(), lateStore, ids), a.versions(scope, ids));
        late.stop(true);
        a.kill();
        b.kill();
        qInfo() << "kills:" << kills << "time:" << clock.elapsed() << "ms";
    }
};

QTEST_GUILESS_MAIN(TestStationNetProcess)
#include "tst_stationnetprocess.moc"
