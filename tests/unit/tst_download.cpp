/*
 * Downloads a call list from a local HTTP server and checks when it may replace OeCallList.tmp and
 * what the user is told. The tests go through run(), which performs one transfer and returns the
 * emitted report texts, so an empty list means that the download stayed silent. cases() plants an
 * old list first and then compares the file on disk, the number of requests and the reports, so a
 * rejected download must leave the old bytes untouched. The other tests cover a silent server, a
 * refused connection and a folder that cannot be written.
 */
#include "net/LogUploader.h"
#include "peers/LocalHttpServer.h"

#include <QNetworkAccessManager>
#include <QtTest>

class TestDownload : public QObject
{
    Q_OBJECT

    // Runs one download against the server; returns the reports (none, or one).
    static QStringList run(const QString &folder, const QString &url, int *elapsedMs = nullptr)
    {
        // Declared before the download that uses it, so it is destroyed after it.
        QNetworkAccessManager manager;
        OECalllist_Update download(folder, url, &manager);
        // Both spies must be connected before start(), or an early report would be missed.
        QSignalSpy spy(&download, &OECalllist_Update::signal);
        QSignalSpy finished(&download, &NetTransfer::finished);
        QElapsedTimer clock;
        clock.start();
        download.start();
        // wait() reacts only to signals that arrive after it is entered, so finished has to come
        // from the event loop and not from within start(). On a timeout the marker text is
        // returned, which matches none of the expected reports, and elapsedMs stays unset.
        if (!finished.wait(15000))
            return {QStringLiteral("<download never finished>")};
        if (elapsedMs)
            *elapsedMs = int(clock.elapsed());
        QStringList out;
        for (const auto &args : spy)
            out << args.at(0).toString();
        return out;
    }

    // A call list of `size` bytes: rows "OE1AAA;Name ..." (Windows-1252), the last padded.
    static QByteArray callListBody(int size)
    {
        // Rows are added until the size is reached and the surplus is cut, so the last row can end
        // anywhere but the length is exact. Row 27, for example, has the call OE7ABB: 27 % 10 is
        // 7, and both 27 % 26 and 27 / 26 are 1, hence B twice.
        QByteArray body;
        for (int i = 0; body.size() < size; ++i)
            body += QStringLiteral("OE%1A%2%3;Funkamateur Nr. %4\r\n")
                        .arg(i % 10)
                        .arg(QChar('A' + i % 26))
                        .arg(QChar('A' + (i / 26) % 26))
                        .arg(i)
                        .toLatin1();
        body.truncate(size);
        return body;
    }

    static QByteArray read(const QString &path)
    {
        // The marker keeps a file that cannot be opened apart from one that is empty.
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
        QTest::addColumn<QByteArray>("kind"); // "calls": a call list; else the body is this text repeated
        const QByteArray portal = "<html><head><title>Anmeldung</title></head><body>Bitte anmelden</body></html>\n";
        // One semicolon gives this text two fields, like a list row, so counting fields is not
        // enough to reject it.
        const QByteArray prose = "Willkommen; hier gibt es nichts zu sehen\n";
        // With the next row this fixes the limit: 1001 bytes are taken and 1000 are not. A body
        // that is too short is ignored without a report.
        QTest::newRow("long call list is taken")
            << 200 << 1001 << true << "Aktuelle Namensliste als .tmp ins Benutzerverzeichnis geladen" << QByteArray("calls");
        QTest::newRow("exactly 1000 bytes is not") << 200 << 1000 << false << "" << QByteArray("calls");
        QTest::newRow("short body is not") << 200 << 800 << false << "" << QByteArray("calls");
        // The body would be a valid list, so the status alone must cause the rejection.
        QTest::newRow("error page is not") << 404 << 5000 << false << "Unbekannter Verbindungsfehler -" << QByteArray("calls");
        QTest::newRow("server error is not") << 500 << 5000 << false << "Unbekannter Verbindungsfehler -" << QByteArray("calls");
        QTest::newRow("portal page with 200 is not") << 200 << 5000 << false << "Namensliste nicht übernommen - " << portal;
        QTest::newRow("two-field prose with 200 is not") << 200 << 5000 << false << "Namensliste nicht übernommen - " << prose;
    }
    void cases()
    {
        QFETCH(int, status);
        QFETCH(int, bodySize);
        QFETCH(bool, replaced);
        QFETCH(QString, report);
        QFETCH(QByteArray, kind);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        {
            // The inner scope closes and flushes the old list before the download may replace it.
            QFile old(folder + "OeCallList.tmp");
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("OE0OLD;Old list\n");
        }
        LocalHttpServer server;
        server.status = status;
        if (kind == "calls") {
            server.body = callListBody(bodySize);
        } else {
            // Whole copies are added, so the body may be somewhat longer than bodySize.
            while (server.body.size() < bodySize)
                server.body += kind;
        }
        const QStringList reports = run(folder, server.url());
        // Exactly one request: a failed download is not repeated.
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
        // The lower bound shows that the download really waited. The upper one lies below the 15
        // seconds of run(), so the timeout must be the transfer's own.
        QVERIFY2(elapsed >= 2500 && elapsed < 10000, qPrintable(QString::number(elapsed)));
        QVERIFY(!QFile::exists(dir.path() + "/OeCallList.tmp"));
    }

    void refusedConnection()
    {
        QTemporaryDir dir;
        quint16 port = 0;
        {
            // The server exists only long enough to obtain a port number. Once it is destroyed
            // nothing listens there, and the connection is refused.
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
        server.body = callListBody(2000);
        // Files cannot be created under /proc even by root, so the test does not depend on the
        // user. The 2000-byte body passes the size rule, which leaves saving as the step that
        // fails.
        const QStringList reports = run("/proc/zefa-no-such-folder/", server.url());
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().startsWith("Namensliste konnte nicht gespeichert werden"), qPrintable(reports.first()));
    }
};

QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
