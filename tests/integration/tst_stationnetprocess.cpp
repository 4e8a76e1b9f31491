// Real program processes as positions of a station network: each started with its own home,
// settings and working folder, connecting at start; a node of the test's own logs as a third
// position. One program is killed with SIGKILL mid-run and started again.
#include "core/Now.h"
#include "logfile/NativeLog.h"
#include "logfile/StationNetLink.h"
#include "peers/MosquittoBroker.h"
#include "peers/PeerProcess.h"

#include <QProcess>
#include <QSettings>
#include <QtTest>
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

    // The contacts in the program's autosave.json, sorted; empty while it cannot be read.
    QStringList log() const
    {
        QSOStore store;
        if (!NativeLog::readAutosave(work() + "autosave.json", store, nullptr))
            return {};
        QStringList out;
        for (const QSOrecord &r : store.records()) {
            QSOrecord shown = r;
            shown[QsoField::Dupe].clear(); // each position judges dupes in its own log
            out << shown.join('|');
        }
        std::sort(out.begin(), out.end());
        return out;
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
        QSOStore store;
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
};

QTEST_GUILESS_MAIN(TestStationNetProcess)
#include "tst_stationnetprocess.moc"
