// The live board in a real browser: the log server runs in this process on a free loopback
// port with a clock the test moves on; headless chromium, driven by puppeteer-core under
// node, watches the board while stations send their backups and a score post.
#include "core/Now.h"
#include "server/Store.h"
#include "server/UploadServer.h"
#include "server/board/BoardHttp.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

// Runs a node script against a log server on a second thread and takes the script's exit code as
// the verdict. The script asks for time on its standard output, the test moves the shared minute
// counter and answers on the script's input. The board is configured and the store opened before
// the server binds, and the script starts last because it needs the bound port. A missing node,
// puppeteer-core or chromium fails the test instead of skipping it.
class TestBoardBrowser : public QObject
{
    Q_OBJECT
private slots:
    void boardFollowsBackupsPostsAndTheClockWithoutReload()
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        QVERIFY2(!node.isEmpty(), "node is not installed");
        const QString modules = QStringLiteral(ZEFA_NODE_DIR "/node_modules");
        QVERIFY2(QFile::exists(modules + QStringLiteral("/puppeteer-core/package.json")),
                 qPrintable(QStringLiteral("puppeteer-core is not in ") + modules
                            + QStringLiteral(" (scripts/setup installs it into the build folder)")));
        QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/chromium")), "chromium is not installed (scripts/setup installs it)");

        const QDateTime start(QDate(2026, 10, 26), QTime(6, 0), Qt::UTC);
        // Atomic because the serving thread can read the clock while the test thread adds to it.
        std::atomic<qint64> minutes{0};
        Now::setSource([&] { return start.addSecs(60 * minutes.load()); });

        QTemporaryDir dir;
        QString error;
        const LogCheck::ContestCatalog catalog = LogCheck::ContestCatalog::load(QStringLiteral(ZEFA_SOURCE_DATA_DIR));
        QVERIFY2(Board::configure(catalog, QStringLiteral("ZEFA_40m_80m.contest"), QStringLiteral("2026-10-26"), &error),
                 qPrintable(error));
        LogStore store(dir.filePath(QStringLiteral("data")), QString());
        QVERIFY2(store.open(), qPrintable(store.error()));
        UploadServer::Options options;
        options.port = 0;
        UploadServer server(store, catalog, options);
        QVERIFY(server.bind());
        std::thread serving([&server] { server.serve(); });
        // A failed check returns from the method early, and destroying a thread that is still
        // joinable would end the process. The server must be stopped before the join, and the
        // clock source is reset last because it refers to locals of this method.
        auto stop = qScopeGuard([&] {
            server.stop();
            serving.join();
            Now::reset();
        });

        QProcess browser;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NODE_PATH"), modules);
        env.insert(QStringLiteral("HOME"), dir.path());
        browser.setProcessEnvironment(env);
        browser.setProcessChannelMode(QProcess::SeparateChannels);
        browser.start(node, {QStringLiteral(ZEFA_BROWSER_SCRIPTS "/board.js"),
                             QStringLiteral("http://127.0.0.1:%1").arg(server.port())});
        QVERIFY(browser.waitForStarted(10000));
        QElapsedTimer elapsed;
        elapsed.start();
        // Each wait lasts at most a second, so a silent script still meets the two-minute limit.
        while (browser.state() != QProcess::NotRunning && elapsed.elapsed() < 120000) {
            browser.waitForReadyRead(1000);
            while (browser.canReadLine()) {
                const QByteArray line = browser.readLine().trimmed();
                if (line.startsWith("advance ")) {
                    // "advance 5" adds 5, so a clock at 06:00 reads 06:05 before the "ok" goes
                    // out.
                    minutes += line.mid(8).toInt();
                    browser.write("ok\n");
                }
            }
        }
        if (browser.state() != QProcess::NotRunning) {
            browser.kill();
            browser.waitForFinished(5000);
            QFAIL("the browser run did not end within two minutes");
        }
        const QByteArray errors = browser.readAllStandardError();
        // The exit code only means something after a normal exit, so a crash is tested first.
        QVERIFY2(browser.exitStatus() == QProcess::NormalExit && browser.exitCode() == 0, errors.constData());
    }
};

QTEST_GUILESS_MAIN(TestBoardBrowser)
#include "tst_board_browser.moc"
