/*
 * Sends the open log to the contest server and a native copy to the backup endpoint, keeps one
 * contest log that got no confirmation in an outbox for later retries, and offers program updates.
 * A contest submission goes from submitContestLog() through startContestLogUpload() to a worker,
 * whose status comes back by signal and is booked in outboxResult(). A timer looks at the outbox
 * each second and takes the same path again, with the log read from the file the entry names. The
 * pointer m_logsubmitter is the gate between the two: no retry starts while it is set.
 * restoreOutbox() has to run before the indicator, the menu action or the timer exist. At closing,
 * waitForUploads() either lets the window go at once or promises readyToClose().
 */
#include "SubmissionPanel.h"
#include "core/FileSaver.h"
#include "core/InstallLayout.h"
#include "core/Now.h"
#include "core/StationConfig.h"
#include "core/Version.h"
#include "dialogs/MessageBox.h"
#include "logfile/ContestLog.h"
#include "logfile/LogExportutils.h"
#include "logfile/NativeLog.h"
#include "net/GitUpdate.h"
#include "net/LogUploader.h"
#include "net/Transfers.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

namespace {
// One minute, handed to the git runner as its time limit.
constexpr int gitTimeoutMs = 60000;

// The macro must be a string literal. checkVersion() and update() compare this text with the
// published version for equality only.
QString version() { return QStringLiteral(ZEFA_VERSION); }

#if defined(Q_OS_WIN)
// An installed program has the installer's update program beside its own folder.
QString updateProgram(const QString &programFolder)
{
    // The path is built but not tested: with the program in C:/Zefa/app it names
    // C:/Zefa/app/../Update.exe. Callers check that the file exists, which is also how they tell
    // an installed program from a loose one.
    return QDir(programFolder).absoluteFilePath(QStringLiteral("../Update.exe"));
}
#endif
} // namespace

// Nothing is read or started here. The outbox comes to life in restoreOutbox(), the update notice
// in checkVersion().
SubmissionPanel::SubmissionPanel(const Widgets &widgets, const Exercise &exercise, Transfers &transfers,
                                 const Hooks &hooks, QObject *parent)
    : QObject(parent), m_ui(widgets), m_exercise(exercise), m_transfers(transfers), m_hooks(hooks)
{
    setObjectName(QStringLiteral("submissionPanel"));
}

// The runner is a child of the panel and would be deleted by the QObject base too, but only after
// the members of this class are gone. Deleting it here comes first and takes it off the list of
// children, so it isn't deleted twice; null is fine.
SubmissionPanel::~SubmissionPanel() { delete m_gitUpdate; }

// Without a status bar the text is dropped, so whatever must not get lost is logged by the caller
// as well.
void SubmissionPanel::showStatus(const QString &text, int timeoutMs) const
{
    if (m_ui.statusBar)
        m_ui.statusBar->showMessage(text, timeoutMs);
}

// Upper case, so that an entry in small letters gives the same call. An empty result means that
// nothing can be sent, and both submissions check for it.
QString SubmissionPanel::stationCall() const
{
    return StationConfig::text(m_exercise.config, ConfigKey::Stationcall).toUpper();
}

// The running upload to the contest server, which may also be the one of submitTest(); the native
// backup has a pointer of its own.
Uploadhandler *SubmissionPanel::contestUpload() const { return m_logsubmitter; }

Uploadhandler *SubmissionPanel::startUpload(const QString &file, const QString &callsign, const QString &url)
{
    // The caller connects to its result, then starts it; it goes once it has reported.
    return m_transfers.upload(file, callsign, url, m_exercise.prefs.defaultSavefolder);
}

// --- submission ---

bool SubmissionPanel::submitContestLog(bool retry)
{
    // A retry shares nothing with the path below: it rebuilds the file from the log the outbox
    // names, which need not be the open one.
    if (retry)
        return resubmitQueuedLog();
    m_hooks.saveConfig();
    ExportResult written;
    // The contest's rules choose the format, and resubmitQueuedLog() asks the same question with
    // the queued contest's name, so a retry goes out in the format of the first attempt.
    if (ContestRules::submitsCabrillo(m_exercise.contest.contestname)) {
        qInfo() << "Log submission for ZEFA 80 40 called";
        written = m_hooks.writeContestLog(true);
    } else {
        written = m_hooks.writeContestLog(false);
        qInfo() << "Log submission with ADIF called";
    }
    // Only a file written just now is sent: an older one would be confirmed as today's log.
    if (!written.written) {
        qWarning().noquote() << "Log submission not started:" << written.reason;
        return false;
    }
    // Taken as a copy before the upload starts. The result is booked against this copy, so opening
    // another exercise in the meantime does not change which log was sent.
    const Outbox::Exercise exercise = openExercise();
    if (exercise.stationCall.isEmpty())
        return false;
    // The log file of the exercise holds what is sent, for a retry should this one fail.
    if (!m_exercise.log.isEmpty()) {
        // resubmitQueuedLog() reads this file back. A failed write is reported but does not hold
        // up the upload, since the file to be sent has already been written.
        const FileSaver::Result saved = NativeLog::writeLogFile(exercise.logFile, m_exercise.config, m_exercise.log);
        m_hooks.reportWrite(exercise.logFile, saved.ok, saved.error);
    }
    startContestLogUpload(written.path, exercise, false);
    // True means that the upload was started, not that the server took the log.
    return true;
}

// Each condition another attempt would meet again ends in outboxStop(); only the failed write of
// the upload file is put off to a later attempt.
bool SubmissionPanel::resubmitQueuedLog()
{
    if (!m_outbox.exercise.complete()) {
        outboxStop(QStringLiteral("der Eintrag nennt keine Übung; welches Log gemeint war, ist unbekannt"));
        return false;
    }
    // While the queued exercise is open, its newest contacts go out.
    if (m_outbox.exercise.sameAs(openExercise()) && !m_exercise.log.isEmpty()) {
        // If this write fails it is only reported; reading the file back further down decides
        // whether there is still something to send.
        m_hooks.saveConfig();
        const FileSaver::Result saved =
            NativeLog::writeLogFile(m_outbox.exercise.logFile, m_exercise.config, m_exercise.log);
        m_hooks.reportWrite(m_outbox.exercise.logFile, saved.ok, saved.error);
        // The score has to follow the contacts just written, because the Cabrillo branch takes it
        // from the entry and not from the log file. The change is in memory here and reaches the
        // disk with the next save of the outbox.
        m_outbox.exercise.claimedScore = m_exercise.claimedScore;
    }
    // A copy again, for the upload's result arrives after m_outbox may have changed.
    const Outbox::Exercise exercise = m_outbox.exercise;
    NativeLog::LogFileContent content;
    QString error;
    // From here on contacts and station settings both come from the file, even when the queued
    // exercise is open, so one path serves both cases.
    if (!NativeLog::readLogFile(exercise.logFile, content, &error)) {
        outboxStop(QStringLiteral("Log %1 nicht lesbar: %2").arg(QFileInfo(exercise.logFile).fileName(), error));
        return false;
    }
    if (content.qsos.isEmpty()) {
        outboxStop(QStringLiteral("Log %1 enthält keine QSO").arg(QFileInfo(exercise.logFile).fileName()));
        return false;
    }
    QStringList lines;
    QStringList skipped;
    QString problem;
    if (ContestRules::submitsCabrillo(exercise.contestName)) {
        ContestLog::Input in;
        in.config = content.config;
        in.contestname = exercise.contestName;
        in.claimedScore = exercise.claimedScore;
        in.version = version();
        in.platformId = ContestLog::platformId();
        const ContestLog::Output log = ContestLog::build(in, content.qsos);
        if (log.ok)
            lines = log.lines;
        else
            problem = log.error;
        // Taken over for a failed build too, but reported only once the upload file has been
        // written.
        skipped = log.skipped;
    } else {
        // Checked first, so that the operator gets the names of the missing settings in one
        // message, joined by commas, and no incomplete file is made.
        const QStringList missing = Loggenerator::missingKeys(content.config);
        if (missing.isEmpty())
            lines = Loggenerator::exportadif(content.config, content.qsos, &skipped);
        else
            problem = QStringLiteral("Stationseinstellungen unvollständig, es fehlt: ") + missing.join(QStringLiteral(", "));
    }
    if (!problem.isEmpty()) {
        outboxStop(QStringLiteral("Log %1: %2").arg(QFileInfo(exercise.logFile).fileName(), problem));
        return false;
    }
    // The name is simply appended, so the working folder must end with a separator: "/zefa/" gives
    // "/zefa/submitlog.tmp", while "/zefa" would give "/zefasubmitlog.tmp".
    const QString path = m_exercise.prefs.defaultSavefolder + QStringLiteral("submitlog.tmp");
    const FileSaver::Result written = FileSaver::writeAtomically(path, ExportText::textFile(lines));
    if (!written.ok) {
        // A full disk may clear; the queued log is still there.
        qWarning().noquote() << "Outbox: contest log not written:" << path << written.error;
        // The last argument is false because the server was never asked, so this does not count as
        // an answer without confirmation.
        m_outbox = Outbox::afterFailure(m_outbox, Now::utc(), QStringLiteral("nicht gesendet: ") + written.error, false);
        Outbox::save(m_exercise.prefs.defaultSavefolder, m_outbox);
        showOutboxState();
        return false;
    }
    m_hooks.reportLeftOut(path, skipped);
    startContestLogUpload(path, exercise, true);
    return true;
}

void SubmissionPanel::startContestLogUpload(const QString &file, const Outbox::Exercise &exercise, bool retry)
{
    // A retry goes to the server of the queued exercise's definition.
    const QString url = retry ? ContestFiles::uploadAddress(m_exercise.appdir, exercise.definitionFile, m_exercise.servers)
                              : m_exercise.contest.log_post_url;
    // Fixed at the start and carried along to the result, which may come when the open log has
    // other contents. For a retry the value plays no part: outboxResult() settles that case before
    // it looks at it.
    const bool queueable = !m_exercise.log.isEmpty();
    Uploadhandler *worker = startUpload(file, exercise.stationCall, url);
    // The outbox is booked before the result is shown, so the log is already queued, or its entry
    // cleared, while the message box waits for the operator.
    connect(worker, &Uploadhandler::signal, this, [this, retry, exercise, queueable](const QString &status) {
        outboxResult(status, exercise, retry, queueable);
        if (!retry) {
            showSubmitResult(status);
            return;
        }
        qInfo().noquote() << "Log submission to server status: " + status;
        // A retry can come from the timer while the operator is logging, so its success goes to
        // the status bar and not into a box. A failure shows in the outbox indicator.
        if (status == Uploadhandler::successText())
            showStatus(QStringLiteral("Log nachträglich übermittelt: ") + status, 10000);
    });
    // Set before the start, so that the next tick of the outbox timer already finds the gate
    // closed.
    m_logsubmitter = worker;
    // When the result comes in, the worker still exists and "send again" stays disabled. This
    // second refresh, once the worker is gone, is what enables it again if a log still waits.
    connect(worker, &QObject::destroyed, this, &SubmissionPanel::showOutboxState);
    worker->start();
    qInfo() << "Log submission thread started";
    showOutboxState();
}

// The two uploads are independent: the result of the first is not looked at, so the backup is
// attempted even when the contest log could not be started.
void SubmissionPanel::submit()
{
    submitContestLog(false);
    submitNativeLog();
}

// The backup has no outbox. When it fails, the operator sees a line in the status bar and nothing
// repeats it until the next submission.
void SubmissionPanel::submitNativeLog()
{
    const QString path =
        NativeLog::withZefaExtension(m_exercise.prefs.defaultSavefolder + QStringLiteral("submitzefa.tmp"));
    const FileSaver::Result saved = NativeLog::writeLogFile(path, m_exercise.config, m_exercise.log);
    if (!saved.ok) {
        qWarning().noquote() << "Native log for the online backup not written:" << path << saved.error;
        showStatus(QStringLiteral("Online Log Backup fehlgeschlagen: ") + saved.error, 10000);
        return;
    }
    const QString call = stationCall();
    // Without a station call the backup is left out without a message.
    if (!QFileInfo::exists(path) || call.isEmpty())
        return;
    Uploadhandler *worker = startUpload(path, call, m_exercise.servers.nativeUploadEndpoint());
    connect(worker, &Uploadhandler::signal, this, &SubmissionPanel::showBackupResult);
    // Kept apart from m_logsubmitter, so a slow backup does not hold up the retries of the contest
    // log.
    m_logsubmitter_nativ = worker;
    worker->start();
    qInfo() << "Native Log submission thread started";
}

// Sends no file and a fixed call. The result goes to the message box only and never to
// outboxResult(), so a test neither queues a log nor clears a waiting one. It does occupy
// m_logsubmitter, so retries wait until it is gone.
void SubmissionPanel::submitTest()
{
    Uploadhandler *worker = startUpload(QString(), QStringLiteral("TESTCALL"), m_exercise.contest.log_post_url);
    connect(worker, &Uploadhandler::signal, this, &SubmissionPanel::showSubmitResult);
    m_logsubmitter = worker;
    worker->start();
}

void SubmissionPanel::showSubmitResult(const QString &status)
{
    qInfo().noquote() << "Log submission to server status: " + status;
    // Ended by closing: the operator has gone; the outbox holds the log.
    if (status == Uploadhandler::abortedText())
        return;
    MessageBox::information(m_ui.dialogParent, QStringLiteral("Log Einsendung zu KELMO"), status);
}

void SubmissionPanel::showBackupResult(const QString &status)
{
    qInfo() << "Native Log submission thread silent return";
    qInfo().noquote() << "Native Log submission to server status: " + status;
    if (status == Uploadhandler::successText()) {
        showStatus(QStringLiteral("Online Log Backup erstellt"), 10000);
    } else {
        qWarning().noquote() << "Online backup failed:" << status;
        showStatus(QStringLiteral("Online Log Backup fehlgeschlagen: ") + status, 10000);
    }
}

void SubmissionPanel::openContestInfo() const
{
    QDesktopServices::openUrl(QUrl(m_exercise.servers.contestInfoURL));
}

void SubmissionPanel::openSubmittedLogs() const { QDesktopServices::openUrl(QUrl(m_exercise.contest.showurl)); }

// --- outbox ---

Outbox::Exercise SubmissionPanel::openExercise() const
{
    // Describes the exercise as it is open right now. The same record serves to compare it with
    // the queued one through sameAs() and to tell a later retry which file, definition and score
    // to use.
    const Preferences &prefs = m_exercise.prefs;
    Outbox::Exercise e;
    e.stationCall = stationCall();
    e.definitionFile = m_exercise.contest.contestfilename;
    e.contestName = m_exercise.contest.contestname;
    e.contestDate = StationConfig::text(m_exercise.config, ConfigKey::Contestdate);
    // A log that was never saved under a name of its own gets the outbox's copy.
    e.logFile = prefs.lastAutosaveFile.isEmpty() ? prefs.defaultSavefolder + Outbox::snapshotFileName()
                                                 : prefs.lastAutosaveFile;
    e.claimedScore = m_exercise.claimedScore;
    return e;
}

void SubmissionPanel::restoreOutbox()
{
    // The widgets, the action and the timer are made on the first call only. A further call, for
    // instance after a change of the working folder, just reads the entry of that folder.
    if (!m_outboxIndicator) {
        m_outboxIndicator = new QLabel(m_ui.statusBar);
        m_outboxIndicator->setObjectName(QStringLiteral("label_outbox"));
        m_outboxIndicator->setStyleSheet(QStringLiteral("QLabel{background : orange;}"));
        if (m_ui.statusBar)
            m_ui.statusBar->addPermanentWidget(m_outboxIndicator);
        m_outboxSendAgainAction = new QAction(QStringLiteral("Wartendes Log erneut senden"), m_ui.submitMenu);
        m_outboxSendAgainAction->setObjectName(QStringLiteral("actionOutboxSendAgain"));
        if (m_ui.submitMenu)
            m_ui.submitMenu->insertAction(m_ui.submitAtEnd, m_outboxSendAgainAction);
        connect(m_outboxSendAgainAction, &QAction::triggered, this, &SubmissionPanel::sendOutboxAgain);
        m_outboxTimer = new QTimer(this);
        connect(m_outboxTimer, &QTimer::timeout, this, &SubmissionPanel::checkOutbox);
        // The tick is only how often the entry is looked at; Outbox::due() decides when an attempt
        // is really made.
        m_outboxTimer->start(1000);
    }
    QString error;
    m_outbox = Outbox::load(m_exercise.prefs.defaultSavefolder, &error);
    if (!error.isEmpty())
        qWarning().noquote() << "Outbox entry not usable, the log counts as not submitted:" << error;
    showOutboxState();
}

void SubmissionPanel::showOutboxState()
{
    // Before the outbox was read there is nothing to show.
    if (!m_outboxIndicator)
        return;
    // The label disappears with the entry; its text is left as it was, since nobody sees it.
    m_outboxIndicator->setVisible(m_outbox.pending);
    if (m_outbox.pending) {
        m_outboxIndicator->setText(Outbox::indicatorText(m_outbox));
        m_outboxIndicator->setToolTip(
            QStringLiteral("Log: %1\nLetzte Antwort: %2").arg(m_outbox.exercise.logFile, m_outbox.lastStatus));
    }
    // No null check is needed: the action is made in the same block as the indicator tested above.
    // While an upload runs it is disabled, as checkOutbox() would turn the request away.
    m_outboxSendAgainAction->setEnabled(m_outbox.pending && !m_logsubmitter);
}

// The time of the next attempt moves only when a result is booked, so during an upload the entry
// stays due. With an upload of five seconds about five ticks come by, and without the test of
// m_logsubmitter each would start another one.
void SubmissionPanel::checkOutbox()
{
    // An upload counts until it is gone, which is after its result has been taken in.
    if (!Outbox::due(m_outbox, Now::utc()) || m_logsubmitter)
        return;
    qInfo() << "Outbox: submitting the queued log again";
    submitContestLog(true);
}

void SubmissionPanel::sendOutboxAgain()
{
    if (!m_outbox.pending)
        return;
    // Undoes what ended or delayed the retries: the stop, its reason, the count of unconfirmed
    // answers and the waiting time.
    m_outbox.stopped = false;
    m_outbox.stopReason.clear();
    m_outbox.unconfirmed = 0;
    m_outbox.nextRetryUtc = Now::utc();
    // Saved before the attempt, so the request survives if the program ends during the upload.
    Outbox::save(m_exercise.prefs.defaultSavefolder, m_outbox);
    showOutboxState();
    // Goes at once instead of waiting for the next tick. If an upload is still running nothing
    // starts here, but the entry remains due and the timer takes it up afterwards.
    checkOutbox();
}

void SubmissionPanel::outboxStop(const QString &reason)
{
    // The stop counts in memory even when the save below fails, so this session does not go on
    // trying.
    m_outbox = Outbox::stoppedFor(m_outbox, reason);
    const FileSaver::Result saved = Outbox::save(m_exercise.prefs.defaultSavefolder, m_outbox);
    if (!saved.ok)
        qWarning().noquote() << "Outbox state not saved:" << saved.error;
    qWarning().noquote() << "Outbox: retries stopped:" << reason << "log file:" << m_outbox.exercise.logFile;
    showStatus(QStringLiteral("Log nicht übermittelt: ") + reason, 30000);
    showOutboxState();
}

// Books one result, and `ours` says whether the waiting entry is about the log just sent. Say
// exercise A waits and the operator submits B: if B succeeds, A stays queued; if B fails, B is not
// queued, because there is room for one entry. If A itself is submitted again, success clears the
// entry and failure replaces it with a new one.
void SubmissionPanel::outboxResult(const QString &status, const Outbox::Exercise &sent, bool retry, bool queueable)
{
    const QString &folder = m_exercise.prefs.defaultSavefolder;
    const bool answered = Uploadhandler::answeredUnconfirmed(status);
    // An entry of an older file names no exercise; the operator's own submission replaces it.
    const bool ours = m_outbox.pending && (m_outbox.exercise.sameAs(sent) || (!retry && !m_outbox.exercise.complete()));
    if (status == Uploadhandler::successText()) {
        if (ours) {
            // Emptied in memory first, so no retry follows in this session even if the file cannot
            // be removed; then the entry may turn up again when the folder is next read.
            m_outbox = Outbox::State();
            if (!Outbox::clear(folder))
                qWarning() << "Outbox state file could not be removed";
        }
    } else if (retry) {
        // Continues from the existing entry, so earlier attempts count towards the next waiting
        // time or the stop, unlike the new entry made at the end of this chain.
        m_outbox = Outbox::afterFailure(m_outbox, Now::utc(), status, answered);
        const FileSaver::Result saved = Outbox::save(folder, m_outbox);
        if (!saved.ok)
            qWarning().noquote() << "Outbox state not saved:" << saved.error;
        if (m_outbox.stopped)
            qWarning().noquote() << "Outbox: retries stopped:" << m_outbox.stopReason;
        else
            qInfo().noquote() << "Outbox: log not confirmed, next attempt at" << m_outbox.nextRetryUtc.toString(Qt::ISODate);
    } else if (!queueable) {
        // A retry of such a log would be stopped anyway, as resubmitQueuedLog() refuses a file
        // without contacts.
        qWarning() << "Outbox: a log without contacts is not queued";
    } else if (m_outbox.pending && !ours) {
        // The older log has precedence and is not overwritten. The operator is told, because this
        // submission will not be repeated by itself.
        qWarning().noquote() << "Outbox: the log of" << m_outbox.exercise.contestName << m_outbox.exercise.contestDate
                             << "still waits; this submission is not queued";
        showStatus(QStringLiteral("Log nicht übermittelt und nicht vorgemerkt: im Postausgang wartet noch "
                                  "das Log vom %1")
                       .arg(m_outbox.exercise.contestDate),
                   30000);
    } else {
        m_outbox = Outbox::queued(sent, Now::utc(), status, answered);
        const FileSaver::Result saved = Outbox::save(folder, m_outbox);
        if (!saved.ok)
            qWarning().noquote() << "Outbox state not saved:" << saved.error;
        qInfo().noquote() << "Outbox: log queued, next attempt at" << m_outbox.nextRetryUtc.toString(Qt::ISODate);
    }
    // Runs for each outcome, so the label and the menu action match the entry whichever branch was
    // taken.
    showOutboxState();
}

// --- closing ---

bool SubmissionPanel::waitForUploads(bool submit)
{
    // Remembered for the log line in uploadWaitOver(). The return value tells the window what to
    // do: true, it may close now; false, it must stay and close on readyToClose().
    m_closingSubmits = submit;
    if (submit)
        this->submit();
    // Asks about all uploads, so one started before closing is waited for too, even with `submit`
    // false. If the submission could not start anything, the window closes without a wait.
    if (!m_transfers.uploading()) {
        if (submit)
            qInfo() << "BrisolvaneZEFA close event - Logupload completed";
        return true;
    }
    // No waiting here: the window stays until the uploads have reported, at most a second.
    m_closing = Closing::Waiting;
    showStatus(QStringLiteral("Log wird übermittelt ..."));
    // The unique connection keeps a second attempt to close from connecting the slot twice.
    connect(&m_transfers, &Transfers::uploadsDone, this, &SubmissionPanel::uploadWaitOver, Qt::UniqueConnection);
    // The timer cannot be cancelled, so it checks for itself whether the wait is already over or
    // the uploads have finished, and then does nothing.
    QTimer::singleShot(uploadWaitDeadlineMs, this, [this] {
        if (m_closing != Closing::Waiting || !m_transfers.uploading())
            return;
        qWarning() << "BrisolvaneZEFA close event - upload still running after" << uploadWaitDeadlineMs
                   << "ms, ended; an unsent log stays in the outbox";
        m_transfers.abortUploads(); // each reports now; the last one ends the wait
    });
    return false;
}

void SubmissionPanel::uploadWaitOver()
{
    if (m_closing != Closing::Waiting)
        return;
    // A box that shows a result is answered first; the window goes after it.
    if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        // Queued, so the slot runs after the box has finished closing and is no longer the active
        // modal widget. It then looks again, which also covers a second box behind the first.
        // Unique, because the slot can get here more than once for the same box.
        connect(box, &QDialog::finished, this, &SubmissionPanel::uploadWaitOver,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        return;
    }
    // Set before the signal: the connection to uploadsDone remains, and a later call must end at
    // the test above instead of announcing the close again.
    m_closing = Closing::Done;
    if (m_closingSubmits)
        qInfo() << "BrisolvaneZEFA close event - Logupload completed";
    emit readyToClose();
}

// --- update ---

void SubmissionPanel::checkVersion()
{
    // The lambda is copied into the handler below, which needs it after this method has returned.
    auto hide = [this] {
        m_ui.updateAction->setVisible(false);
        m_ui.updateMenu->setTitle(QString());
        m_ui.updateMenu->menuAction()->setVisible(false);
    };
    hide(); // until the published version is known

    // The answer comes by signal: the GUI thread does not wait for it.
    VersionCheck *check = m_transfers.checkVersion(m_exercise.servers.versionSourceURL);
    connect(check, &VersionCheck::signal, this, [this, hide](const VersionSource::Published &found) {
        const QString &published = found.version;
        if (published.isEmpty()) {
            qInfo() << "No internet connection to check for new versions";
            hide();
            return;
        }
        // Kept even when the versions are equal; update() and offerDownload() read both values
        // later, on the operator's click.
        m_publishedVersion = published;
        m_publishedDownloadURL = found.downloadURL;
        qInfo().noquote() << QStringLiteral("Published version: %1, running version: %2").arg(published, version());
        // A comparison of text without any order: whatever differs from the running version brings
        // up the notice.
        if (published == version()) {
            hide();
            return;
        }
        m_ui.updateAction->setVisible(true);
        m_ui.updateMenu->setTitle(QStringLiteral("UPDATE VERFÜGBAR ! ! !"));
        m_ui.updateMenu->menuAction()->setVisible(true);
        qInfo() << "Autoupdate message for user";
#if defined(Q_OS_WIN)
        // Only a program with the update program beside its folder asks straight away; otherwise
        // the notice in the menu waits for a click.
        if (QFileInfo::exists(updateProgram(m_programFolder)))
            update();
#endif
    });
    check->start();
}

void SubmissionPanel::update()
{
    const QString platform = ContestLog::platformId();
    qInfo().noquote() << "Autoupdate for platform: " + platform + " started";
    // Captures by value, since the git handlers call it long after update() has returned.
    auto failed = [this, platform](const QString &error) {
        qInfo().noquote() << "Autoupdate for platform: " + platform + " failed";
        MessageBox::information(m_ui.dialogParent, QStringLiteral("AutoUpdate fehlgeschlagen"),
                                QStringLiteral("System ") + platform
                                    + QStringLiteral(" konnte nicht automatisch aktualisiert werden. Fehler: ") + error
                                    + QStringLiteral(" \nBitte auf ") + m_exercise.servers.repositoryURL
                                    + QStringLiteral(" oder KELMO Seite neue Version downloaden"));
    };
#if defined(Q_OS_WIN)
    if (m_publishedVersion.isEmpty()) {
        failed(QStringLiteral("Keine veröffentlichte Version bekannt"));
        return;
    }
    if (m_publishedVersion == version())
        return;
    const QString head = QStringLiteral("Du hast Version: ") + version() + QStringLiteral(" \nNeue verfügbare Version: ")
                         + m_publishedVersion + QStringLiteral(" für Windows gefunden. \n");
    if (QFileInfo::exists(updateProgram(m_programFolder))) {
        if (MessageBox::question(m_ui.dialogParent, QStringLiteral("Update BrisolvaneZEFA"),
                                 head + QStringLiteral("Aktuellen Stand speichern und Updateprogramm starten?"),
                                 QMessageBox::Yes | QMessageBox::Cancel)
            != QMessageBox::Yes)
            return;
        // Saved before the update program is launched, as promised in the question.
        m_hooks.autosave();
        QDesktopServices::openUrl(QUrl::fromLocalFile(updateProgram(m_programFolder)));
    } else if (MessageBox::question(m_ui.dialogParent, QStringLiteral("Update BrisolvaneZEFA"),
                                    head + QStringLiteral(" Du verwendest keine installierte Version. Jetzt die ")
                                        + QUrl(m_exercise.servers.contestInfoURL).host()
                                        + QStringLiteral(" Webseite für Download öffnen?"),
                                    QMessageBox::Yes | QMessageBox::Cancel)
               == QMessageBox::Yes) {
        openContestInfo();
    }
#else
    // Only a program folder that is a git working copy of its own updates itself; every
    // other program (an installed package, a build) is told where the new version is, and
    // git is not run at all.
    if (!InstallLayout::hasOwnGitFolder(m_programFolder)) {
        offerDownload();
        return;
    }
    // A reset is run only in a folder that is a working copy of its own: inside a larger
    // one (a build folder in a source checkout) it would wipe the developer's work. Git runs
    // as a child process followed by its signals: the window goes on while it works.
    if (m_gitUpdate) {
        qInfo() << "Autoupdate already running";
        showStatus(QStringLiteral("Update läuft bereits"), 5000);
        return;
    }
    // The steps follow each other by signal: checkWorkingCopy() leads to checked, the operator's
    // yes to update(), and that to done. While the runner exists, a further click ends at the test
    // above.
    m_gitUpdate = new GitUpdate::Runner(m_programFolder, gitTimeoutMs, this);
    connect(m_gitUpdate, &GitUpdate::Runner::checked, this, [this, failed](bool own, const QString &why) {
        if (!own) {
            // Released on each way out, here and below, or the next click would be told that an
            // update is already running. deleteLater() is used because the runner is still
            // emitting this signal.
            m_gitUpdate->deleteLater();
            failed(why);
            return;
        }
        if (MessageBox::question(m_ui.dialogParent, QStringLiteral("Update BrisolvaneZEFA"),
                                 QStringLiteral("Programmordner ") + m_programFolder
                                     + QStringLiteral(" mit git auf den neuesten Stand bringen? \nÄnderungen in diesem "
                                                      "Ordner gehen dabei verloren."),
                                 QMessageBox::Yes | QMessageBox::Cancel)
            != QMessageBox::Yes) {
            m_gitUpdate->deleteLater();
            return;
        }
        showStatus(QStringLiteral("Update mit git läuft ..."));
        m_gitUpdate->update();
    });
    connect(m_gitUpdate, &GitUpdate::Runner::done, this, [this, failed](const GitUpdate::Result &r) {
        m_gitUpdate->deleteLater();
        // Takes away the "Update mit git läuft ..." text, which was shown without a time of its
        // own.
        if (m_ui.statusBar)
            m_ui.statusBar->clearMessage();
        // Without a pull the operator is pointed to the download. After a pull, r.ok decides
        // between the restart notice and git's own output as an error.
        if (!r.pulled) {
            failed(r.error);
            return;
        }
        if (r.ok)
            MessageBox::information(m_ui.dialogParent, QStringLiteral("GIT Update"),
                                    QStringLiteral("Meldungen: \n ") + r.pullOut
                                        + QStringLiteral("- \n ACHTUNG: Bei neuen Versionen ist ein Neustart von "
                                                         "BrisolvaneZEFA nötig!"));
        else
            MessageBox::information(m_ui.dialogParent, QStringLiteral("GIT Update"),
                                    QStringLiteral("Fehler: \n ") + r.pullOut + QStringLiteral(" ") + r.pullErr);
    });
    // Started last, when both handlers are connected.
    m_gitUpdate->checkWorkingCopy();
#endif
}

QString SubmissionPanel::downloadAddress() const
{
    // The address that came with the published version goes first; the configured one serves when
    // no answer arrived or it named none.
    return m_publishedDownloadURL.isEmpty() ? m_exercise.servers.downloadURL : m_publishedDownloadURL;
}

void SubmissionPanel::offerDownload()
{
    const QString address = downloadAddress();
    const QString published = m_publishedVersion.isEmpty()
                                  ? QStringLiteral("unbekannt (keine Verbindung zu ") + m_exercise.servers.versionSourceURL
                                        + QStringLiteral(")")
                                  : m_publishedVersion;
    qInfo().noquote() << QStringLiteral("Update: published version %1, running %2, download at %3")
                             .arg(m_publishedVersion, version(), address);
    QString text = QStringLiteral("Du hast Version: ") + version() + QStringLiteral(" \nVeröffentlichte Version: ")
                   + published + QStringLiteral(" \n\nDieses Programm wird nicht von selbst aktualisiert. Die neue "
                                                "Version gibt es unter:\n")
                   + address;
    // The apt hint is for installed packages only; any other program gets just the address.
    if (InstallLayout::isInstalled(m_programFolder)) {
        // The published version's package for this program's architecture; without a usable
        // published version, any version of it.
        const QString arch = VersionSource::ownArchitecture();
        QString package = VersionSource::packageFileName(m_publishedVersion, arch);
        // With the architecture amd64 the pattern reads brisolvanezefa_*_amd64.deb, which the
        // shell completes to the downloaded file.
        if (package.isEmpty())
            package = QStringLiteral("brisolvanezefa_*_") + arch + QStringLiteral(".deb");
        // The leading "./" makes apt take a file from the current folder instead of looking for a
        // package of that name in its sources.
        text += QStringLiteral("\n\nDas heruntergeladene Paket dann installieren mit:\nsudo apt install ./") + package;
    }
    text += QStringLiteral("\n\nDownload-Seite jetzt im Browser öffnen?");
    if (MessageBox::question(m_ui.dialogParent, QStringLiteral("Update BrisolvaneZEFA"), text,
                             QMessageBox::Yes | QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    // If no browser can be opened, the address is shown once more so that the operator can type or
    // copy it.
    if (!QDesktopServices::openUrl(QUrl(address))) {
        qWarning().noquote() << "Opening the download address failed:" << address;
        MessageBox::information(m_ui.dialogParent, QStringLiteral("Update BrisolvaneZEFA"),
                                QStringLiteral("Der Browser konnte nicht geöffnet werden. Die neue Version gibt es "
                                               "unter:\n")
                                    + address);
    }
}
