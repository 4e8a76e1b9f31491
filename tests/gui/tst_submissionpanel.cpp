// The submission part on its own, without the main window: widgets, log and exercise of the
// test's own, a local log server that confirms or none at all.
#include "core/FileSaver.h"
#include "core/StationConfig.h"
#include "dialogs/MessageBox.h"
#include "logfile/NativeLog.h"
#include "net/LogUploader.h"
#include "net/Transfers.h"
#include "parts/SubmissionPanel.h"
#include "peers/LogServerProcess.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

class TestSubmissionPanel : public QObject
{
    Q_OBJECT

    static int uploadsTo(const LogServerProcess &server, const QString &path)
    {
        int n = 0;
        for (const QJsonObject &r : server.requests())
            n += r.value("path").toString() == path;
        return n;
    }

private slots:
    void init()
    {
        MessageBox::setTestGuard(true);
        MessageBox::clearRecord();
    }
    void cleanup() { MessageBox::setTestGuard(false); }

    // A submission the server confirms leaves nothing waiting; one the server never gets
    // waits in the outbox with its log kept; a contest log that could not be written sends
    // nothing at all.
    void submitsOrQueues_data()
    {
        QTest::addColumn<QString>("server"); // the log server's script; "" for none listening
        QTest::addColumn<bool>("written");   // the contest log for the server could be written
        QTest::addColumn<QString>("shown");  // the start of the result box; "" for none
        QTest::addColumn<bool>("queued");
        QTest::newRow("confirmed") << "right" << true << "Log Einsendung zu KELMO | Übertragung zu Server erfolgreich"
                                   << false;
        QTest::newRow("server down") << "" << true << "Log Einsendung zu KELMO | Unbekannter Verbindungsfehler -" << true;
        QTest::newRow("log not written") << "right" << false << "" << false;
    }
    void submitsOrQueues()
    {
        QFETCH(QString, server);
        QFETCH(bool, written);
        QFETCH(QString, shown);
        QFETCH(bool, queued);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        LogServerProcess logServer;
        if (!server.isEmpty())
            QVERIFY(logServer.start(server));
        const QString base = server.isEmpty() ? QStringLiteral("http://127.0.0.1:%1").arg(LogServerProcess::closedPort())
                                              : logServer.base();

        // The window's widgets, as far as the part uses them.
        QMainWindow host;
        QMenu *submitMenu = host.menuBar()->addMenu(QStringLiteral("Log einreichen"));
        QAction *atEnd = submitMenu->addAction(QStringLiteral("Nach Abschluss automatisch hochladen"));
        QMenu *updateMenu = host.menuBar()->addMenu(QString());
        QAction *updateAction = updateMenu->addAction(QStringLiteral("Neue Programmversion laden..."));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        // The exercise: one contact, a station call, a working folder.
        const QString appdir;
        ContestDefinition contest;
        contest.contestname = QStringLiteral("ZEFA 80/40m");
        contest.log_post_url = base + QStringLiteral("/cgi-bin/upload.cgi");
        ordered_json config = ordered_json::object();
        StationConfig::setText(config, ConfigKey::Stationcall, QStringLiteral("oe0tst"));
        StationConfig::setText(config, ConfigKey::Contestdate, QStringLiteral("2024-05-01"));
        QsoLog log;
        log.insert(QStringLiteral("1"), QSOrecord{"1", "2024-05-01 071530", "OE1ABC", "80", "SSB", "59", "59", "AM", "",
                                                 "OE0OP", "", ""});
        Preferences prefs;
        prefs.defaultSavefolder = folder.path() + QLatin1Char('/');
        ZefaSettings::ServerAddresses servers;
        servers.logServerURL = base;
        const int claimed = 0;
        Transfers transfers;

        int configSaved = 0;
        SubmissionPanel::Hooks hooks;
        hooks.saveConfig = [&] { ++configSaved; };
        hooks.writeContestLog = [&](bool cabrillo) {
            SubmissionPanel::ExportResult r;
            if (!cabrillo || !written) {
                r.reason = QStringLiteral("not written");
                return r;
            }
            r.path = prefs.defaultSavefolder + QStringLiteral("submitlog.tmp");
            r.written = FileSaver::writeAtomically(r.path, "START-OF-LOG: 3.0\nEND-OF-LOG:").ok;
            return r;
        };
        hooks.reportWrite = [](const QString &path, bool ok, const QString &error) { QVERIFY2(ok, qPrintable(path + error)); };
        hooks.reportLeftOut = [](const QString &, const QStringList &) {};
        hooks.autosave = [] {};
        SubmissionPanel panel({&host, host.statusBar(), submitMenu, atEnd, updateAction, updateMenu},
                              {appdir, contest, config, log, prefs, servers, claimed}, transfers, hooks);
        panel.restoreOutbox();
        auto *indicator = host.findChild<QLabel *>(QStringLiteral("label_outbox"));
        QVERIFY(indicator);
        QVERIFY(!indicator->isVisible());
        QVERIFY(submitMenu->actions().contains(host.findChild<QAction *>(QStringLiteral("actionOutboxSendAgain"))));

        if (!shown.isEmpty())
            MessageBox::setNextAnswer(QMessageBox::Ok);
        panel.submit();
        QCOMPARE(configSaved, 1);
        QCOMPARE(bool(panel.contestUpload()), written);
        // The native log goes to the server in every case, the contest log only when written.
        QTRY_VERIFY_WITH_TIMEOUT(!transfers.uploading(), 20000);
        if (shown.isEmpty()) {
            QVERIFY(MessageBox::shown().isEmpty());
        } else {
            QCOMPARE(MessageBox::shown().size(), 1);
            QVERIFY2(MessageBox::shown().first().startsWith(shown), qPrintable(MessageBox::shown().first()));
        }
        if (!server.isEmpty()) {
            QCOMPARE(uploadsTo(logServer, "/cgi-bin/upload.cgi"), written ? 1 : 0);
            QCOMPARE(uploadsTo(logServer, "/cgi-bin/zefafileupload.cgi"), 1);
            QCOMPARE(host.statusBar()->currentMessage(), QStringLiteral("Online Log Backup erstellt"));
        }

        QCOMPARE(panel.outbox().pending, queued);
        QCOMPARE(indicator->isVisible(), queued);
        QCOMPARE(QFile::exists(prefs.defaultSavefolder + "outbox.json"), queued);
        if (queued) {
            QVERIFY2(indicator->text().startsWith("ZEFA 80/40m vom 2024-05-01: Log nicht übermittelt"),
                     qPrintable(indicator->text()));
            QCOMPARE(panel.outbox().exercise.stationCall, QStringLiteral("OE0TST"));
            // What was sent is kept for the retry.
            NativeLog::LogFileContent content;
            QString error;
            QVERIFY2(NativeLog::readLogFile(panel.outbox().exercise.logFile, content, &error), qPrintable(error));
            QCOMPARE(content.qsos.size(), 1);
        }
    }
};

QTEST_MAIN(TestSubmissionPanel)
#include "tst_submissionpanel.moc"
