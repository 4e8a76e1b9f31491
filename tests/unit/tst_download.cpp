#include "logfile/LogUploader.h"
#include "peers/LocalHttpServer.h"

#include <QtTest>

class TestDownload : public QObject
{
    Q_OBJECT

    // Runs one download against the server; returns the reports (none, or one).
    static QStringList run(const QString &folder, const QString &url, int *elapsedMs = nullptr)
    {
        OECalllist_Update worker(folder, url);
        QSignalSpy spy(&worker, &OECalllist_Update::signal);
        QSignalSpy finished(&worker, &QThread::finished);
        QElapsedTimer clock;
        clock.start();
        worker.start();
        if (!finished.wait(15000) && !worker.isFinished())
            return {QStringLiteral("<download never finished>")};
        worker.wait();
        QCoreApplication::processEvents();
        if (elapsedMs)
            *elapsedMs = int(clock.elapsed());
        QStringList out;
        for (const auto &args : spy)
            out << args.at(0).toString();
        return out;
    }

    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void cases_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("report"); // "" for no report; else its beginning
        QTest::newRow("long body is taken") << 200 << 1001 << true << "Aktuelle Namensliste als .tmp ins Benutzerverzeichnis geladen";
        QTest::newRow("exactly 1000 bytes is not") << 200 << 1000 << false << "";
        QTest::newRow("short body is not") << 200 << 800 << false << "";
        QTest::newRow("error page is not") << 404 << 5000 << false << "Unbekannter Verbindungsfehler -";
        QTest::newRow("server error is not") << 500 << 5000 << false << "Unbekannter Verbindungsfehler -";
    }
    void cases()
    {
        QFETCH(int, status);
        QFETCH(int, bodySize);
        QFETCH(bool, replaced);
        QFETCH(QString, report);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        {
            QFile old(folder + "OeCallList.tmp");
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("OE0OLD;Old list\n");
        }
        LocalHttpServer server;
        server.status = status;
        server.body = QByteArray(bodySize, 'x');
        const QStringList reports = run(folder, server.url());
        QCOMPARE(server.requests, 1);
        QCOMPARE(read(folder + "OeCallList.tmp"), replaced ? server.body : QByteArray("OE0OLD;Old list\n"));
        if (report.isEmpty()) {
            QCOMPARE(reports, QStringList());
        } else {
            QCOMPARE(reports.size(), 1);
            QVERIFY2(reports.first().startsWith(report), qPrintable(reports.first()));
        }
        // No temporary files are left beside the list.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"OeCallList.tmp"}));
    }

    void silentServerTimesOut()
    {
        QTemporaryDir dir;
        LocalHttpServer server;
        server.silent = true;
        int elapsed = 0;
        const QStringList reports = run(dir.path() + "/", server.url(), &elapsed);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().startsWith("Zeitüberschreitung der Verbindung - Timeout to server - "), qPrintable(reports.first()));
        QVERIFY(reports.first().endsWith(' '));
        QVERIFY2(elapsed >= 2500 && elapsed < 10000, qPrintable(QString::number(elapsed)));
        QVERIFY(!QFile::exists(dir.path() + "/OeCallList.tmp"));
    }

    void refusedConnection()
    {
        QTemporaryDir dir;
        quint16 port = 0;
        {
            LocalHttpServer closed;
            port = closed.serverPort();
        }
        const QStringList reports = run(dir.path() + "/", QStringLiteral("http://127.0.0.1:%1/x").arg(port));
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().startsWith("Unbekannter Verbindungsfehler -"), qPrintable(reports.first()));
    }

    void unwritableFolderIsReported()
    {
        LocalHttpServer server;
        server.body = QByteArray(2000, 'y');
        const QStringList reports = run("/proc/zefa-no-such-folder/", server.url());
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().startsWith("Namensliste konnte nicht gespeichert werden"), qPrintable(reports.first()));
    }
};

QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
