// Exports, submission, the closing wait, the outbox and the update menu, driven through the
// main window against local servers.
#include "BrisolvaneZEFA.h"
#include "parts/SubmissionPanel.h"
#include "core/Now.h"
#include "dialogs/MessageBox.h"
#include "dialogs/Start_new_contest_dialog.h"
#include "gui/GuiTestSupport.h"
#include "net/GitUpdate.h"
#include "net/LogUploader.h"
#include "net/Outbox.h"
#include "peers/LocalHttpServer.h"
#include "peers/LogServerProcess.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QtTest>
#include <memory>

namespace {
QStringList g_log;
QtMessageHandler g_previous = nullptr;
void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_log << text;
    if (g_previous)
        g_previous(type, context, text);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands in for the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// A stand-in git (a shell script) in `folder`, first on the search path until the returned
// guard goes.
auto fakeGitOnPath(const QString &folder, const QByteArray &script)
{
    QFile git(folder + QStringLiteral("/git"));
    if (git.open(QIODevice::WriteOnly))
        git.write(script);
    git.close();
    git.setPermissions(git.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", folder.toUtf8() + ':' + path);
    return qScopeGuard([path] { qputenv("PATH", path); });
}

bool shownStartsWith(const QString &prefix)
{
    for (const QString &s : MessageBox::shown())
        if (s.startsWith(prefix))
            return true;
    return false;
}
} // namespace

class TestSubmission : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<BrisolvaneZEFA> w;

    void setSetting(const QString &key, const QString &value)
    {
        QSettings s(QStringLiteral("BrisolvaneZEFA"), QStringLiteral("BrisolvaneZEFA"));
        s.setValue(key, value);
        s.sync();
    }

    void open()
    {
        w = std::make_unique<BrisolvaneZEFA>();
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY(w->logFiles().reloaded());
    }

    // The window's submission part and its widgets, found by type and object name.
    SubmissionPanel *panel() const { return w->findChild<SubmissionPanel *>(); }
    QLabel *outboxIndicator() const { return w->findChild<QLabel *>(QStringLiteral("label_outbox")); }
    QAction *action(const QString &name) const { return w->findChild<QAction *>(name); }
    QMenu *menu(const QString &name) const { return w->findChild<QMenu *>(name); }

    void logContact(const QString &call, const QString &exchange = QStringLiteral("AM"))
    {
        w->ui->lineEdit_Othercall->setText(call);
        w->ui->lineEdit_districtdirect->setText(exchange);
        w->QSO_Add_new_contact();
    }

    // The requests of one upload path.
    static QList<QJsonObject> requestsTo(const LogServerProcess &server, const QString &path)
    {
        QList<QJsonObject> out;
        for (const QJsonObject &r : server.requests())
            if (r.value("path").toString() == path)
                out << r;
        return out;
    }

    void closeWindow()
    {
        MessageBox::setNextHandler([](QMessageBox &box) -> QAbstractButton * {
            box.checkBox()->setChecked(false);
            return GuiTest::buttonWithText(&box, QStringLiteral("Beenden"));
        });
        w->close();
        QTRY_VERIFY(!w->isVisible()); // after an upload under way, if any
        w.reset();
    }

    // Two contacts, submitted while the server at `port` does not answer: the log is queued.
    void queueFailedSubmission(const QDateTime &t0)
    {
        Now::setFixed(t0);
        open();
        logContact("OE1ABC");
        logContact("OE3XYZ", "WI");
        MessageBox::setNextAnswer(QMessageBox::Ok); // the result box
        action("actionContest_log_submit_now")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(shownStartsWith("Log Einsendung zu KELMO | Unbekannter Verbindungsfehler -"), 20000);
        QTRY_VERIFY(outboxIndicator()->isVisible());
        QVERIFY(QFile::exists(env->workdir + "outbox.json"));
    }

    // Weeks later: the exercise date is old, the new-exercise dialog opens and is cancelled,
    // and no contacts are loaded.
    void restartWeeksLater(const QDateTime &t0)
    {
        closeWindow();
        Now::setFixed(t0.addDays(40));
        bool dialogShown = false;
        GuiTest::onNextModal([&](QWidget *modal) {
            dialogShown = qobject_cast<Start_new_contest_dialog *>(modal) != nullptr;
            static_cast<QDialog *>(modal)->reject();
        });
        w = std::make_unique<BrisolvaneZEFA>();
        w->show();
        QTRY_VERIFY(w->logFiles().reloaded());
        QVERIFY(dialogShown);
        QCOMPARE(w->QSOdict.size(), 0);
    }

    // A new exercise started in the same session, with a contact of its own.
    void startNewExerciseNow()
    {
        MessageBox::setNextAnswer(QMessageBox::Cancel); // "save the current state?"
        bool stationDialog = false;
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *d = qobject_cast<Start_new_contest_dialog *>(modal);
            QVERIFY(d);
            GuiTest::onNextModal([&](QWidget *next) {
                stationDialog = true;
                static_cast<QDialog *>(next)->reject();
            });
            d->okButton()->click();
        });
        action("actionNewContest")->trigger();
        QTRY_VERIFY(stationDialog);
        QCOMPARE(w->QSOdict.size(), 0);
        logContact("OE9NEW", "VO");
    }

    static QStringList qsoLines(const QByteArray &log)
    {
        return QString::fromUtf8(log).split('\n').filter(QRegularExpression("^QSO: "));
    }

private slots:
    void initTestCase() { g_previous = qInstallMessageHandler(capture); }
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }
    void init()
    {
        env = std::make_unique<GuiTest::Environment>();
        MessageBox::setTestGuard(true);
        FileDialog::setTestGuard(true);
        MessageBox::clearRecord();
        g_log.clear();
    }
    void cleanup()
    {
        if (w && w->isVisible()) {
            // "Beenden" with the upload box unticked.
            MessageBox::setNextHandler([](QMessageBox &box) -> QAbstractButton * {
                box.checkBox()->setChecked(false);
                return GuiTest::buttonWithText(&box, QStringLiteral("Beenden"));
            });
            w->close();
            QTRY_VERIFY(!w->isVisible()); // after an upload under way, if any
        }
        GuiTest::finish(w, env);
        Now::reset();
        MessageBox::setTestGuard(false);
        FileDialog::setTestGuard(false);
    }

    // A contact whose call is two words (changed in place, as a file may bring it) is left
    // out of both exports and named: in the export's box, or after a submission in the
    // status bar; the other contacts are written.
    void exportsLeaveOutASplitCall_data()
    {
        QTest::addColumn<bool>("adif");
        QTest::addColumn<QString>("shown");
        // ID: the contact's id, BASE: the file name chosen.
        const QString named = QStringLiteral("QSO \"ID\" hat kein Rufzeichen aus einem Wort (\"OE1 ABC\") und fehlt im Export");
        QTest::newRow("contest log") << false << "Logexport Fehler | Fehler bei ['" + named + "']";
        QTest::newRow("adif") << true << "ADIF Export unvollständig | 1 QSO exportiert in: BASE.adi\n\n1 QSO fehlen im Export:\n" + named;
    }
    void exportsLeaveOutASplitCall()
    {
        QFETCH(bool, adif);
        QFETCH(QString, shown);
        open();
        logContact("OE1ABC");
        logContact("OE3XYZ", "WI");
        const QString id = w->QSOdict.ids().first();
        QSOrecord split = w->QSOdict.value(id);
        split[QsoField::Callsign] = QStringLiteral("OE1 ABC");
        w->QSOdict.insert(id, split);
        const QString base = env->workdir + "zefa";
        FileDialog::setNextFileName(base);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        (adif ? action("actionADIF") : action("actionCambrillo"))->trigger();
        QCOMPARE(MessageBox::shown(), QStringList{QString(shown).replace("ID", id).replace("BASE", base)});
        QStringList written = QString::fromUtf8(readAll(base + (adif ? ".adi" : ".log"))).split('\n');
        written = adif ? written.mid(4) : written.filter(QRegularExpression("^QSO: "));
        QCOMPARE(written.size(), 1);
        QVERIFY2(written.first().contains("OE3XYZ") && !written.first().contains("OE1 ABC"), qPrintable(written.first()));

        // Submitted: no box, the status bar names what the log lacks.
        const BrisolvaneZEFA::ExportResult submitted = adif ? w->exportAdif(true) : w->exportCabrillo(true);
        QVERIFY(submitted.written);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(w->statusBar()->currentMessage(),
                 QStringLiteral("Im eingereichten Log fehlen 1 QSO ohne gültiges Rufzeichen: ")
                     + QStringLiteral("QSO \"%1\" hat kein Rufzeichen aus einem Wort (\"OE1 ABC\") und fehlt im Export").arg(id));
        QCOMPARE(QString::fromUtf8(readAll(submitted.path)).count(adif ? "<EOR>" : "\nQSO: "), 1);
    }

    void exports_data()
    {
        QTest::addColumn<bool>("adif");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("contest log") << false << "zefa" << "Logexport | Exportiert 2 QSO in: " << "START-OF-LOG: 3.0";
        QTest::newRow("adif") << true << "zefa" << "ADIF Export erfolgreich | 2 QSO exportiert in: "
                              << "ADIF Export BrisolvaneZEFA";
        QTest::newRow("contest log, folder missing") << false << "missing/zefa" << "Logexport | Fehler beim Erstellen von :"
                                                     << "";
        QTest::newRow("adif, folder missing") << true << "missing/zefa" << "ADIF Export fehlgeschlagen | Fehler beim Erstellen von "
                                              << "";
    }
    void exports()
    {
        QFETCH(bool, adif);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, firstLine);
        open();
        logContact("OE1ABC");
        logContact("OE3XYZ", "WI");
        const QString path = env->workdir + name + (adif ? ".adi" : ".log");
        FileDialog::setNextFileName(env->workdir + name);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        (adif ? action("actionADIF") : action("actionCambrillo"))->trigger();
        QVERIFY2(shownStartsWith(shown), qPrintable(MessageBox::shown().join('\n')));
        QVERIFY(!MessageBox::shown().join('\n').contains("erfolgreich") || firstLine.size());
        const QByteArray bytes = readAll(path);
        if (firstLine.isEmpty()) {
            QVERIFY(!QFile::exists(path));
            return;
        }
        const QStringList lines = QString::fromUtf8(bytes).split('\n');
        QCOMPARE(lines.first(), firstLine);
        QVERIFY(!bytes.endsWith('\n'));
        if (adif) {
            QCOMPARE(lines.size(), 4 + 2);
            QVERIFY(lines.at(4).contains("<CALL:6>OE1ABC"));
            QVERIFY(lines.at(5).contains("<STX_STRING:2>AM <EOR>"));
        } else {
            QCOMPARE(lines.last(), QStringLiteral("END-OF-LOG:"));
            QCOMPARE(lines.filter(QRegularExpression("^QSO: ")).size(), 2);
            QVERIFY(lines.contains("CALLSIGN: OE0TST"));
        }
    }

    // "Aktuellen Stand hochladen": the contest log and the native log reach the server, the
    // box says the digest was confirmed, and nothing stays pending.
    void submitNowIsConfirmed()
    {
        LogServerProcess server;
        QVERIFY(server.start(QStringLiteral("right")));
        setSetting("LogServerURL", server.base());
        open();
        logContact("OE1ABC");
        MessageBox::setNextAnswer(QMessageBox::Ok); // the result box
        action("actionContest_log_submit_now")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(MessageBox::shown().contains("Log Einsendung zu KELMO | Übertragung zu Server erfolgreich"),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(server, "/cgi-bin/zefafileupload.cgi").size() == 1, 20000);
        const QList<QJsonObject> contest = requestsTo(server, "/cgi-bin/upload.cgi");
        QCOMPARE(contest.size(), 1);
        QCOMPARE(contest.first().value("filename").toString(), QStringLiteral("submitlog.tmp"));
        QCOMPARE(contest.first().value("call_sign").toString(), QStringLiteral("OE0TST"));
        const QByteArray sent = server.stored("OE0TST_" + QString::number(contest.first().value("attempt").toInt())
                                              + "_submitlog.tmp");
        QVERIFY(sent.startsWith("START-OF-LOG: 3.0\nCALLSIGN: OE0TST\n"));
        QCOMPARE(sent, readAll(env->workdir + "submitlog.tmp"));
        QCOMPARE(requestsTo(server, "/cgi-bin/zefafileupload.cgi").first().value("filename").toString(),
                 QStringLiteral("submitzefa.tmp.ZEFA"));
        QTRY_COMPARE(w->statusBar()->currentMessage(), QStringLiteral("Online Log Backup erstellt"));
        QVERIFY(!outboxIndicator()->isVisible());
        QVERIFY(!QFile::exists(env->workdir + "outbox.json"));
    }

    // The operator's log server serves every shipped contest, whichever definition was
    // read before: the contest log of a ZOLT contest reaches it.
    void shippedContestsUseTheSetting()
    {
        LogServerProcess server;
        QVERIFY(server.start(QStringLiteral("right")));
        setSetting("LogServerURL", server.base());
        open();
        const QString upload = server.base() + "/cgi-bin/upload.cgi";
        QStringList names = ContestFiles::listDefinitions(env->appdir);
        names << "ZEFA_40m_80m"; // after another definition
        for (const QString &name : names) {
            QVERIFY2(w->switchContestByFileName(name + ".contest"), qPrintable(name));
            QCOMPARE(w->contest.log_post_url, upload);
            QCOMPARE(w->contest.showurl, server.base() + "/cgi-bin/show.cgi");
        }
        QVERIFY(w->switchContestByFileName("ZOLT_Kurzwelle.contest"));
        logContact("OE1ABC", "W1");
        MessageBox::setNextAnswer(QMessageBox::Ok); // the result box
        action("actionContest_log_submit_now")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(MessageBox::shown().contains("Log Einsendung zu KELMO | Übertragung zu Server erfolgreich"),
                                 20000);
        QCOMPARE(requestsTo(server, "/cgi-bin/upload.cgi").size(), 1);
    }

    // A submission that cannot be written sends nothing, not even an older file.
    void unwrittenLogIsNotSent()
    {
        LogServerProcess server;
        QVERIFY(server.start(QStringLiteral("right")));
        setSetting("LogServerURL", server.base());
        open();
        GuiTest::Environment::writeFile(env->workdir + "submitlog.tmp", "an older log");
        w->configdict.erase("Power");
        MessageBox::setNextAnswer(QMessageBox::Ok); // the result box
        panel()->submit();
        QVERIFY2(shownStartsWith("Logexport | Log kann nicht erstellt werden."), qPrintable(MessageBox::shown().join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(server, "/cgi-bin/zefafileupload.cgi").size() == 1, 20000);
        QVERIFY(requestsTo(server, "/cgi-bin/upload.cgi").isEmpty());
    }

    // The server is down: the box says so, the log stays pending, and once the server is
    // back the outbox delivers it without the operator, also across a restart.
    void outboxDeliversLater_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("same session") << false;
        QTest::newRow("after a restart") << true;
    }
    void outboxDeliversLater()
    {
        QFETCH(bool, restart);
        const quint16 port = LogServerProcess::closedPort();
        setSetting("LogServerURL", QStringLiteral("http://127.0.0.1:%1").arg(port));
        const QDateTime t0 = Now::utc();
        Now::setFixed(t0);
        open();
        logContact("OE1ABC");
        MessageBox::setNextAnswer(QMessageBox::Ok); // the result box
        action("actionContest_log_submit_now")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(shownStartsWith("Log Einsendung zu KELMO | Unbekannter Verbindungsfehler -"), 20000);
        QTRY_VERIFY(outboxIndicator()->isVisible());
        QCOMPARE(outboxIndicator()->text(), "ZEFA 80/40m vom " + w->configText(ConfigKey::Contestdate)
                                                 + ": Log nicht übermittelt – neuer Versuch um "
                                                 + t0.addSecs(60).toString("HH:mm"));
        QVERIFY(QFile::exists(env->workdir + "outbox.json"));
        if (restart) {
            MessageBox::setNextHandler([](QMessageBox &box) -> QAbstractButton * {
                box.checkBox()->setChecked(false);
                return GuiTest::buttonWithText(&box, QStringLiteral("Beenden"));
            });
            w->close();
            QTRY_VERIFY(!w->isVisible()); // after the backup under way, if any
            w.reset();
            open();
            QVERIFY(outboxIndicator()->isVisible());
        }
        logContact("OE3XYZ", "WI"); // the newest log goes out

        LogServerProcess server;
        QVERIFY(server.start(QStringLiteral("right"), port));
        Now::setFixed(t0.addSecs(61));
        QTRY_VERIFY_WITH_TIMEOUT(!requestsTo(server, "/cgi-bin/upload.cgi").isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!outboxIndicator()->isVisible(), 20000);
        QVERIFY(!QFile::exists(env->workdir + "outbox.json"));
        const QJsonObject r = requestsTo(server, "/cgi-bin/upload.cgi").first();
        const QByteArray sent = server.stored("OE0TST_" + QString::number(r.value("attempt").toInt()) + "_submitlog.tmp");
        QVERIFY(sent.contains("OE3XYZ"));
        QCOMPARE(MessageBox::shown().filter("Log Einsendung").size(), 1); // retries ask nobody
    }

    // An upload under way, whose result has not been taken in yet, is not started a second
    // time by the next look at the outbox.
    void outboxRetryWaitsForTheResult()
    {
        const quint16 port = LogServerProcess::closedPort();
        setSetting("LogServerURL", QStringLiteral("http://127.0.0.1:%1").arg(port));
        queueFailedSubmission(Now::utc());
        LogServerProcess server;
        QVERIFY(server.start(QStringLiteral("right"), port));
        Now::setFixed(Now::utc().addSecs(3600));
        panel()->checkOutbox();
        QVERIFY(panel()->contestUpload());
        QVERIFY(!panel()->contestUpload()->isFinished());
        panel()->checkOutbox();
        QTRY_VERIFY_WITH_TIMEOUT(!outboxIndicator()->isVisible(), 20000);
        QTRY_VERIFY(!panel()->contestUpload());
        QCOMPARE(requestsTo(server, "/cgi-bin/upload.cgi").size(), 1);
    }

    // The outbox sends the exercise it was queued for, whatever is open when the server is
    // back: never an empty log, never the contacts of another exercise.
    void outboxSendsTheQueuedExercise_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("restart weeks later, new exercise cancelled") << true;
        QTest::newRow("new exercise started in the session") << false;
    }
    void outboxSendsTheQueuedExercise()
    {
        QFETCH(bool, restart);
        const quint16 port = LogServerProcess::closedPort();
        setSetting("LogServerURL", QStringLiteral("http://127.0.0.1:%1").arg(port));
        const QDateTime t0 = Now::utc();
        queueFailedSubmission(t0);
        const QString exerciseDate = w->configText(ConfigKey::Contestdate);
        if (restart)
            restartWeeksLater(t0);
        else
            startNewExerciseNow();
        QVERIFY2(outboxIndicator()->text().startsWith("ZEFA 80/40m vom " + exerciseDate + ": Log nicht übermittelt"),
                 qPrintable(outboxIndicator()->text()));

        LogServerProcess server;
        QVERIFY(server.start(QStringLiteral("right"), port));
        Now::setFixed(Now::utc().addSecs(3600));
        QTRY_VERIFY_WITH_TIMEOUT(!outboxIndicator()->isVisible(), 20000);
        QVERIFY(!QFile::exists(env->workdir + "outbox.json"));
        const QList<QJsonObject> sent = requestsTo(server, "/cgi-bin/upload.cgi");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("call_sign").toString(), QStringLiteral("OE0TST"));
        const QByteArray log = server.stored("OE0TST_" + QString::number(sent.first().value("attempt").toInt())
                                             + "_submitlog.tmp");
        const QStringList lines = qsoLines(log);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).contains("OE1ABC"));
        QVERIFY(lines.at(1).contains("OE3XYZ"));
        QVERIFY(!log.contains("OE9NEW"));
    }

    // A server that answers without confirming the digest: after three such answers the
    // retries stop, the entry stays, and the menu sends it again.
    void outboxStopsAfterThreeUnconfirmedAnswers()
    {
        LogServerProcess server;
        // Three answers for the contest log, one for the native log's backup, then "right".
        QVERIFY(server.start(QStringLiteral("nomarker,nomarker,nomarker,nomarker,right")));
        setSetting("LogServerURL", server.base());
        const QDateTime t0 = Now::utc();
        Now::setFixed(t0);
        open();
        logContact("OE1ABC");
        MessageBox::setNextAnswer(QMessageBox::Ok); // the result box
        action("actionContest_log_submit_now")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(shownStartsWith("Log Einsendung zu KELMO | Übertragung nicht bestätigt"), 20000);
        for (int attempts = 2; attempts <= 3; ++attempts) {
            Now::setFixed(Now::utc().addSecs(3600));
            QTRY_COMPARE_WITH_TIMEOUT(requestsTo(server, "/cgi-bin/upload.cgi").size(), attempts, 20000);
            // The answer is taken in before the clock moves on.
            QTRY_COMPARE_WITH_TIMEOUT(panel()->outbox().failures, attempts, 20000);
        }
        QTRY_VERIFY2(outboxIndicator()->text().contains("Server hat 3-mal nicht bestätigt – angehalten"),
                     qPrintable(outboxIndicator()->text()));
        QTRY_VERIFY(!panel()->contestUpload() || panel()->contestUpload()->isFinished());
        QTRY_VERIFY(action("actionOutboxSendAgain")->isEnabled());
        QVERIFY(QFile::exists(env->workdir + "outbox.json"));

        // A day later nothing goes out by itself, also not after a restart.
        Now::setFixed(Now::utc().addDays(1));
        closeWindow();
        open();
        QVERIFY(outboxIndicator()->text().contains("angehalten"));
        const QPointer<Uploadhandler> before = panel()->contestUpload();
        panel()->checkOutbox();
        QCOMPARE(panel()->contestUpload(), before);
        QCOMPARE(requestsTo(server, "/cgi-bin/upload.cgi").size(), 3);

        QVERIFY(menu("menuLog_einreichen")->actions().contains(action("actionOutboxSendAgain")));
        action("actionOutboxSendAgain")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!outboxIndicator()->isVisible(), 20000);
        QCOMPARE(requestsTo(server, "/cgi-bin/upload.cgi").size(), 4);
        QVERIFY(!QFile::exists(env->workdir + "outbox.json"));
    }

    // A queued log that can no longer be read, or an entry that names no exercise, sends
    // nothing: the entry stays and the status says which log could not be sent.
    void outboxStopsWhenTheQueuedLogIsGone_data()
    {
        QTest::addColumn<QString>("damage"); // "log" or "entry"
        QTest::addColumn<QString>("shown");
        QTest::newRow("log file damaged") << "log" << "outbox.ZEFA nicht lesbar";
        QTest::newRow("entry of an older version") << "entry" << "der Eintrag nennt keine Übung";
    }
    void outboxStopsWhenTheQueuedLogIsGone()
    {
        QFETCH(QString, damage);
        QFETCH(QString, shown);
        const quint16 port = LogServerProcess::closedPort();
        setSetting("LogServerURL", QStringLiteral("http://127.0.0.1:%1").arg(port));
        const QDateTime t0 = Now::utc();
        queueFailedSubmission(t0);
        if (damage == "log")
            GuiTest::Environment::writeFile(env->workdir + "outbox.ZEFA", "{broken");
        else
            GuiTest::Environment::writeFile(env->workdir + "outbox.json",
                                            "{\"pending\": true, \"failures\": 1, \"nextRetryUtc\": \"2000-01-01T00:00:00Z\"}");
        restartWeeksLater(t0);

        LogServerProcess server;
        QVERIFY(server.start(QStringLiteral("right"), port));
        Now::setFixed(Now::utc().addSecs(3600));
        QTRY_VERIFY2(outboxIndicator()->text().contains(shown), qPrintable(outboxIndicator()->text()));
        QVERIFY(outboxIndicator()->text().contains("angehalten"));
        QVERIFY(outboxIndicator()->isVisible());
        QVERIFY(QFile::exists(env->workdir + "outbox.json"));
        // Sending it again by hand meets the same wall and sends nothing either.
        action("actionOutboxSendAgain")->trigger();
        QVERIFY(outboxIndicator()->text().contains(shown));
        QVERIFY(requestsTo(server, "/cgi-bin/upload.cgi").isEmpty());
    }

    // Closing with the upload box ticked waits about a second for the uploads, without
    // holding up the window: a server that answers in time has its result logged and shown;
    // one that hangs does not keep the program, and the log it did not confirm waits in the
    // outbox. "completed" comes last either way.
    void closingWaitsForTheUpload_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("answered");
        QTest::newRow("server answers") << "right" << true;
        // Each attempt gives up after 5 s, before this server answers: the upload's own
        // time-out ends the wait, well within closing's.
        QTest::newRow("server too slow") << "slow" << false;
    }
    void closingWaitsForTheUpload()
    {
        QFETCH(QString, script);
        QFETCH(bool, answered);
        LogServerProcess server;
        QVERIFY(server.start(script));
        setSetting("LogServerURL", server.base());
        open();
        logContact("OE1ABC");
        MessageBox::setNextHandler([](QMessageBox &box) -> QAbstractButton * {
            box.checkBox()->setChecked(true);
            return GuiTest::buttonWithText(&box, QStringLiteral("Beenden"));
        });
        MessageBox::setNextAnswer(QMessageBox::Ok); // the result box
        QElapsedTimer clock;
        clock.start();
        w->close();
        // The window answers while it waits.
        QTRY_COMPARE_WITH_TIMEOUT(w->statusBar()->currentMessage(), QStringLiteral("Log wird übermittelt ..."), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), SubmissionPanel::uploadWaitDeadlineMs + 5000);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed < SubmissionPanel::uploadWaitDeadlineMs + 600, qPrintable(QString::number(elapsed)));
        const QString status = answered ? Uploadhandler::successText()
                                        : QStringLiteral("Zeitüberschreitung der Verbindung - Timeout to server");
        auto startingWith = [](const QStringList &lines, const QString &text) {
            for (int i = 0; i < lines.size(); ++i)
                if (lines.at(i).startsWith(text))
                    return i;
            return -1;
        };
        const int resultAt = startingWith(g_log, "Log submission to server status: " + status);
        const int completedAt = g_log.indexOf("BrisolvaneZEFA close event - Logupload completed");
        QVERIFY2(resultAt >= 0, qPrintable(g_log.join('\n')));
        QVERIFY(startingWith(g_log, "Native Log submission to server status: " + status) >= 0);
        QCOMPARE(g_log.lastIndexOf("BrisolvaneZEFA close event - Logupload completed"), completedAt);
        QVERIFY(completedAt > resultAt);
        QVERIFY(completedAt > g_log.lastIndexOf(QRegularExpression("^Native Log submission to server status")));
        QVERIFY2(startingWith(MessageBox::shown(), "Log Einsendung zu KELMO | " + status) >= 0,
                 qPrintable(MessageBox::shown().join('\n')));

        const Outbox::State left = Outbox::load(env->workdir);
        QCOMPARE(left.pending, !answered);
        if (!answered) {
            QVERIFY2(left.lastStatus.startsWith(status), qPrintable(left.lastStatus));
            QVERIFY(left.exercise.complete());
            NativeLog::LogFileContent content;
            QString error;
            QVERIFY2(NativeLog::readLogFile(left.exercise.logFile, content, &error), qPrintable(error));
            QCOMPARE(content.qsos.size(), 1);
        }
        w.reset();
    }

    void updateMenu_data()
    {
        QTest::addColumn<QString>("published"); // empty: no server
        QTest::addColumn<bool>("visible");
        QTest::newRow("same version") << BrisolvaneZEFA::version() << false;
        QTest::newRow("newer version") << "1.21" << true;
        QTest::newRow("no network") << "" << false;
    }
    void updateMenu()
    {
        QFETCH(QString, published);
        QFETCH(bool, visible);
        LocalHttpServer server;
        server.body = QStringLiteral("# BrisolvaneZEFA\nversioninfo = \"%1\"\n").arg(published).toUtf8();
        if (!published.isEmpty())
            setSetting("VersionSourceURL", server.url("/BrisolvaneZEFA.py"));
        open();
        if (published.isEmpty())
            QTRY_VERIFY(g_log.contains("No internet connection to check for new versions"));
        else
            QTRY_COMPARE(panel()->publishedVersion(), published);
        QCOMPARE(action("action_MenuAutoupdate")->isVisible(), visible);
        QCOMPARE(menu("menuUPDATE_VERFUEGBAR")->menuAction()->isVisible(), visible);
        QCOMPARE(menu("menuUPDATE_VERFUEGBAR")->title(), visible ? QStringLiteral("UPDATE VERFÜGBAR ! ! !") : QString());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // A program folder that is no git working copy of its own (an installed package, a
    // build) is told which version is published and where to get it, and that address is
    // opened on request; git is never run. A folder that is a working copy of its own still
    // goes the git way (here a stand-in git that fails, so the failure box follows).
    void updateOffersDownload_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("gitFolder"); // the program folder holds ".git"
        QTest::addColumn<bool>("installed"); // the program folder is <prefix>/bin of an installed package
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("shownAddress"); // "" for the git way
        QTest::addColumn<QString>("opened");       // opened in the browser; "" for none
        const QByteArray withLine = "versioninfo = \"99.1\"\ndownloadurl = \"http://127.0.0.1:1/zefa/99.1/\"\n";
        const QByteArray without = "versioninfo = \"99.1\"\n";
        const QString setting = QStringLiteral("http://127.0.0.1:2/downloads/");
        QTest::newRow("download line, open") << withLine << false << false << int(QMessageBox::Yes)
                                             << "http://127.0.0.1:1/zefa/99.1/" << "http://127.0.0.1:1/zefa/99.1/";
        QTest::newRow("no download line: the setting") << without << false << false << int(QMessageBox::Yes) << setting
                                                       << setting;
        QTest::newRow("cancelled") << withLine << false << false << int(QMessageBox::Cancel)
                                   << "http://127.0.0.1:1/zefa/99.1/" << "";
        QTest::newRow("installed package") << withLine << false << true << int(QMessageBox::Cancel)
                                           << "http://127.0.0.1:1/zefa/99.1/" << "";
        QTest::newRow("own git working copy") << withLine << true << false << int(QMessageBox::Ok) << "" << "";
    }
    void updateOffersDownload()
    {
        QFETCH(QByteArray, source);
        QFETCH(bool, gitFolder);
        QFETCH(bool, installed);
        QFETCH(int, answer);
        QFETCH(QString, shownAddress);
        QFETCH(QString, opened);

        // A git that only notes that it ran, first on the search path.
        QTemporaryDir tools;
        const QString ran = tools.filePath("git-ran");
        auto restorePath = fakeGitOnPath(tools.path(), "#!/bin/sh\necho \"$@\" >> '" + ran.toUtf8() + "'\nexit 1\n");
        QVERIFY(QFileInfo(tools.filePath("git")).isExecutable());

        UrlCatcher browser;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        auto restoreBrowser = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); });

        LocalHttpServer server;
        server.body = source;
        setSetting("VersionSourceURL", server.url("/version.txt"));
        setSetting("DownloadURL", QStringLiteral("http://127.0.0.1:2/downloads/"));
        open();
        QTRY_COMPARE(panel()->publishedVersion(), QStringLiteral("99.1"));
        QVERIFY(action("action_MenuAutoupdate")->isVisible());

        QTemporaryDir program;
        if (gitFolder)
            QVERIFY(QDir(program.path()).mkdir(".git"));
        panel()->setProgramFolder(program.path());
        if (installed) {
            QVERIFY(QDir(program.path()).mkpath("bin") && QDir(program.path()).mkpath("share/brisolvanezefa/map"));
            panel()->setProgramFolder(program.filePath("bin"));
        }
        MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
        action("action_MenuAutoupdate")->trigger();

        QTRY_COMPARE(MessageBox::shown().size(), 1); // git answers after the trigger
        const QString box = MessageBox::shown().first();
        if (gitFolder) {
            QVERIFY2(box.startsWith("AutoUpdate fehlgeschlagen | System linux konnte nicht automatisch aktualisiert "
                                    "werden. Fehler: "),
                     qPrintable(box));
            QVERIFY(QFile::exists(ran));
        } else {
            QVERIFY2(box.startsWith("Update BrisolvaneZEFA | Du hast Version: " + BrisolvaneZEFA::version()
                                    + " \nVeröffentlichte Version: 99.1 \n"),
                     qPrintable(box));
            QVERIFY2(box.contains("\n" + shownAddress + "\n"), qPrintable(box));
            QVERIFY2(!QFile::exists(ran), "git was run");
            // An installed package is told the command for the new package's own file.
            const QString command = "\nsudo apt install ./brisolvanezefa_99.1_" + VersionSource::ownArchitecture() + ".deb\n";
            QCOMPARE(box.contains(command), installed);
            QCOMPARE(box.contains("VERSION") || box.contains("ARCH"), false);
        }
        QCOMPARE(browser.urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    }

    // The git update runs beside the window: while git pulls, the window's timers go on,
    // and the result comes in a box once git is done.
    void gitUpdateLeavesTheWindowRunning()
    {
        // A git whose pull goes on until the test lets it end (or 10 s have passed).
        QTemporaryDir tools;
        const QByteArray marks = tools.path().toUtf8();
        auto restorePath = fakeGitOnPath(tools.path(),
                                         "#!/bin/sh\ncase \"$1\" in\n"
                                         "rev-parse) pwd -P ;;\n"
                                         "pull) touch '" + marks + "/pull-started'; i=0\n"
                                         "  while [ ! -e '" + marks + "/release' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                         "  echo 'Already up to date.'; touch '" + marks + "/pull-ended' ;;\n"
                                         "esac\nexit 0\n");
        QVERIFY(QFileInfo(tools.filePath("git")).isExecutable());
        open();
        QTemporaryDir program;
        QVERIFY(QDir(program.path()).mkdir(".git"));
        panel()->setProgramFolder(program.path());

        int ticksWhilePulling = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            if (QFile::exists(tools.filePath("pull-started")) && !QFile::exists(tools.filePath("pull-ended")))
                ++ticksWhilePulling;
        });
        ticker.start(10);
        MessageBox::setNextAnswer(QMessageBox::Yes); // update the program folder with git?
        MessageBox::setNextAnswer(QMessageBox::Ok);  // the result
        action("action_MenuAutoupdate")->trigger();
        QTRY_VERIFY(QFile::exists(tools.filePath("pull-started")));
        QTRY_VERIFY(ticksWhilePulling >= 3);
        QVERIFY(!QFile::exists(tools.filePath("pull-ended")));
        QVERIFY(MessageBox::shown().size() == 1);
        GuiTest::Environment::writeFile(tools.filePath("release"), "");

        QTRY_COMPARE(MessageBox::shown().size(), 2);
        QVERIFY2(MessageBox::shown().at(0).startsWith("Update BrisolvaneZEFA | Programmordner " + program.path()),
                 qPrintable(MessageBox::shown().at(0)));
        QCOMPARE(MessageBox::shown().at(1), QStringLiteral("GIT Update | Meldungen: \n Already up to date.\n- \n ACHTUNG: Bei "
                                                            "neuen Versionen ist ein Neustart von BrisolvaneZEFA nötig!"));
    }
};

QTEST_MAIN(TestSubmission)
#include "tst_submission.moc"
