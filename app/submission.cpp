// Log submission to the organiser's server, the online backup and the outbox.
#include "BrisolvaneZEFA.h"
#include "core/FileSaver.h"
#include "core/Now.h"
#include "dialogs/MessageBox.h"
#include "logfile/ContestLog.h"
#include "logfile/LogExportutils.h"
#include "net/LogUploader.h"
#include "net/Transfers.h"

#include <QAction>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QUrl>

Uploadhandler *BrisolvaneZEFA::startUpload(const QString &file, const QString &callsign, const QString &url)
{
    // The caller connects to its result, then starts it; it goes once it has reported.
    return transfers->upload(file, callsign, url, prefs.defaultSavefolder);
}

bool BrisolvaneZEFA::submitContestLog(bool retry)
{
    if (retry)
        return resubmitQueuedLog();
    save_config();
    ExportResult written;
    if (ContestRules::submitsCabrillo(contest.contestname)) {
        qInfo() << "Log submission for ZEFA 80 40 called";
        written = exportCabrillo(true);
    } else {
        written = exportAdif(true);
        qInfo() << "Log submission with ADIF called";
    }
    // Only a file written just now is sent: an older one would be confirmed as today's log.
    if (!written.written) {
        qWarning().noquote() << "Log submission not started:" << written.reason;
        return false;
    }
    const Outbox::Exercise exercise = openExercise();
    if (exercise.stationCall.isEmpty())
        return false;
    // The log file of the exercise holds what is sent, for a retry should this one fail.
    if (!QSOdict.isEmpty()) {
        const FileSaver::Result saved = NativeLog::writeLogFile(exercise.logFile, configdict, QSOdict);
        reportWrite(exercise.logFile, saved.ok, saved.error);
    }
    startContestLogUpload(written.path, exercise, false);
    return true;
}

bool BrisolvaneZEFA::resubmitQueuedLog()
{
    if (!outbox.exercise.complete()) {
        outboxStop(QStringLiteral("der Eintrag nennt keine Übung; welches Log gemeint war, ist unbekannt"));
        return false;
    }
    // While the queued exercise is open, its newest contacts go out.
    if (outbox.exercise.sameAs(openExercise()) && !QSOdict.isEmpty()) {
        save_config();
        const FileSaver::Result saved = NativeLog::writeLogFile(outbox.exercise.logFile, configdict, QSOdict);
        reportWrite(outbox.exercise.logFile, saved.ok, saved.error);
        outbox.exercise.claimedScore = claimed_score;
    }
    const Outbox::Exercise exercise = outbox.exercise;
    NativeLog::LogFileContent content;
    QString error;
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
        skipped = log.skipped;
    } else {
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
    const QString path = prefs.defaultSavefolder + QStringLiteral("submitlog.tmp");
    const FileSaver::Result written = FileSaver::writeAtomically(path, ExportText::textFile(lines));
    if (!written.ok) {
        // A full disk may clear; the queued log is still there.
        qWarning().noquote() << "Outbox: contest log not written:" << path << written.error;
        outbox = Outbox::afterFailure(outbox, Now::utc(), QStringLiteral("nicht gesendet: ") + written.error, false);
        Outbox::save(prefs.defaultSavefolder, outbox);
        showOutboxState();
        return false;
    }
    reportLeftOut(path, skipped, true);
    startContestLogUpload(path, exercise, true);
    return true;
}

void BrisolvaneZEFA::startContestLogUpload(const QString &file, const Outbox::Exercise &exercise, bool retry)
{
    // A retry goes to the server of the queued exercise's definition.
    const QString url = retry ? ContestFiles::uploadAddress(appdir, exercise.definitionFile, servers) : contest.log_post_url;
    const bool queueable = !QSOdict.isEmpty();
    Uploadhandler *worker = startUpload(file, exercise.stationCall, url);
    connect(worker, &Uploadhandler::signal, this, [this, retry, exercise, queueable](const QString &status) {
        outboxResult(status, exercise, retry, queueable);
        if (!retry) {
            UI_Signal_Log_submit_return(status);
            return;
        }
        qInfo().noquote() << "Log submission to server status: " + status;
        if (status == Uploadhandler::successText())
            statusBar()->showMessage(QStringLiteral("Log nachträglich übermittelt: ") + status, 10000);
    });
    logsubmitter = worker;
    connect(worker, &QObject::destroyed, this, &BrisolvaneZEFA::showOutboxState);
    worker->start();
    qInfo() << "Log submission thread started";
    showOutboxState();
}

void BrisolvaneZEFA::menu_log_submit()
{
    submitContestLog(false);
    Helper_Submit_ZEFA_Native_File();
}

void BrisolvaneZEFA::Helper_Submit_ZEFA_Native_File()
{
    const QString path = NativeLog::withZefaExtension(prefs.defaultSavefolder + QStringLiteral("submitzefa.tmp"));
    const FileSaver::Result saved = NativeLog::writeLogFile(path, configdict, QSOdict);
    if (!saved.ok) {
        qWarning().noquote() << "Native log for the online backup not written:" << path << saved.error;
        statusBar()->showMessage(QStringLiteral("Online Log Backup fehlgeschlagen: ") + saved.error, 10000);
        return;
    }
    const QString call = configText(ConfigKey::Stationcall).toUpper();
    if (!QFileInfo::exists(path) || call.isEmpty())
        return;
    Uploadhandler *worker = startUpload(path, call, servers.nativeUploadEndpoint());
    connect(worker, &Uploadhandler::signal, this, &BrisolvaneZEFA::UI_Signal_Log_submit_return_silent);
    logsubmitter_nativ = worker;
    worker->start();
    qInfo() << "Native Log submission thread started";
}

void BrisolvaneZEFA::menu_log_submit_test()
{
    Uploadhandler *worker = startUpload(QString(), QStringLiteral("TESTCALL"), contest.log_post_url);
    connect(worker, &Uploadhandler::signal, this, &BrisolvaneZEFA::UI_Signal_Log_submit_return);
    logsubmitter = worker;
    worker->start();
}

void BrisolvaneZEFA::UI_Signal_Log_submit_return(const QString &status)
{
    qInfo().noquote() << "Log submission to server status: " + status;
    // Ended by closing: the operator has gone; the outbox holds the log.
    if (status == Uploadhandler::abortedText())
        return;
    MessageBox::information(this, QStringLiteral("Log Einsendung zu KELMO"), status);
}

void BrisolvaneZEFA::UI_Signal_Log_submit_return_silent(const QString &status)
{
    qInfo() << "Native Log submission thread silent return";
    qInfo().noquote() << "Native Log submission to server status: " + status;
    if (status == Uploadhandler::successText()) {
        statusBar()->showMessage(QStringLiteral("Online Log Backup erstellt"), 10000);
    } else {
        qWarning().noquote() << "Online backup failed:" << status;
        statusBar()->showMessage(QStringLiteral("Online Log Backup fehlgeschlagen: ") + status, 10000);
    }
}

void BrisolvaneZEFA::UI_Helper_Submit_Log_by_End()
{
    setConfigText(ConfigKey::LogUpload, ui->actionSubmitLogbyEndofContest->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

void BrisolvaneZEFA::menu_open_kelmo_contestinfo() { QDesktopServices::openUrl(QUrl(servers.contestInfoURL)); }

void BrisolvaneZEFA::menu_open_submittedlog() { QDesktopServices::openUrl(QUrl(contest.showurl)); }

// --- outbox ---

Outbox::Exercise BrisolvaneZEFA::openExercise() const
{
    Outbox::Exercise e;
    e.stationCall = StationConfig::text(configdict, ConfigKey::Stationcall).toUpper();
    e.definitionFile = contest.contestfilename;
    e.contestName = contest.contestname;
    e.contestDate = StationConfig::text(configdict, ConfigKey::Contestdate);
    // A log that was never saved under a name of its own gets the outbox's copy.
    e.logFile = prefs.lastAutosaveFile.isEmpty() ? prefs.defaultSavefolder + Outbox::snapshotFileName()
                                                 : prefs.lastAutosaveFile;
    e.claimedScore = claimed_score;
    return e;
}

void BrisolvaneZEFA::outboxRestore()
{
    if (!outboxIndicator) {
        outboxIndicator = new QLabel(this);
        outboxIndicator->setObjectName(QStringLiteral("label_outbox"));
        outboxIndicator->setStyleSheet(QStringLiteral("QLabel{background : orange;}"));
        statusBar()->addPermanentWidget(outboxIndicator);
        outboxSendAgainAction = new QAction(QStringLiteral("Wartendes Log erneut senden"), this);
        outboxSendAgainAction->setObjectName(QStringLiteral("actionOutboxSendAgain"));
        ui->menuLog_einreichen->insertAction(ui->actionSubmitLogbyEndofContest, outboxSendAgainAction);
        connect(outboxSendAgainAction, &QAction::triggered, this, &BrisolvaneZEFA::outboxSendAgain);
        outboxTimer = new QTimer(this);
        connect(outboxTimer, &QTimer::timeout, this, &BrisolvaneZEFA::outboxCheck);
        outboxTimer->start(1000);
    }
    QString error;
    outbox = Outbox::load(prefs.defaultSavefolder, &error);
    if (!error.isEmpty())
        qWarning().noquote() << "Outbox entry not usable, the log counts as not submitted:" << error;
    showOutboxState();
}

void BrisolvaneZEFA::showOutboxState()
{
    outboxIndicator->setVisible(outbox.pending);
    if (outbox.pending) {
        outboxIndicator->setText(Outbox::indicatorText(outbox));
        outboxIndicator->setToolTip(QStringLiteral("Log: %1\nLetzte Antwort: %2").arg(outbox.exercise.logFile, outbox.lastStatus));
    }
    outboxSendAgainAction->setEnabled(outbox.pending && !logsubmitter);
}

void BrisolvaneZEFA::outboxCheck()
{
    // An upload counts until it is gone, which is after its result has been taken in.
    if (!Outbox::due(outbox, Now::utc()) || logsubmitter)
        return;
    qInfo() << "Outbox: submitting the queued log again";
    submitContestLog(true);
}

void BrisolvaneZEFA::outboxSendAgain()
{
    if (!outbox.pending)
        return;
    outbox.stopped = false;
    outbox.stopReason.clear();
    outbox.unconfirmed = 0;
    outbox.nextRetryUtc = Now::utc();
    Outbox::save(prefs.defaultSavefolder, outbox);
    showOutboxState();
    outboxCheck();
}

void BrisolvaneZEFA::outboxStop(const QString &reason)
{
    outbox = Outbox::stoppedFor(outbox, reason);
    const FileSaver::Result saved = Outbox::save(prefs.defaultSavefolder, outbox);
    if (!saved.ok)
        qWarning().noquote() << "Outbox state not saved:" << saved.error;
    qWarning().noquote() << "Outbox: retries stopped:" << reason << "log file:" << outbox.exercise.logFile;
    statusBar()->showMessage(QStringLiteral("Log nicht übermittelt: ") + reason, 30000);
    showOutboxState();
}

void BrisolvaneZEFA::outboxResult(const QString &status, const Outbox::Exercise &sent, bool retry, bool queueable)
{
    const bool answered = Uploadhandler::answeredUnconfirmed(status);
    // An entry of an older file names no exercise; the operator's own submission replaces it.
    const bool ours = outbox.pending && (outbox.exercise.sameAs(sent) || (!retry && !outbox.exercise.complete()));
    if (status == Uploadhandler::successText()) {
        if (ours) {
            outbox = Outbox::State();
            if (!Outbox::clear(prefs.defaultSavefolder))
                qWarning() << "Outbox state file could not be removed";
        }
    } else if (retry) {
        outbox = Outbox::afterFailure(outbox, Now::utc(), status, answered);
        const FileSaver::Result saved = Outbox::save(prefs.defaultSavefolder, outbox);
        if (!saved.ok)
            qWarning().noquote() << "Outbox state not saved:" << saved.error;
        if (outbox.stopped)
            qWarning().noquote() << "Outbox: retries stopped:" << outbox.stopReason;
        else
            qInfo().noquote() << "Outbox: log not confirmed, next attempt at" << outbox.nextRetryUtc.toString(Qt::ISODate);
    } else if (!queueable) {
        qWarning() << "Outbox: a log without contacts is not queued";
    } else if (outbox.pending && !ours) {
        qWarning().noquote() << "Outbox: the log of" << outbox.exercise.contestName << outbox.exercise.contestDate
                             << "still waits; this submission is not queued";
        statusBar()->showMessage(QStringLiteral("Log nicht übermittelt und nicht vorgemerkt: im Postausgang wartet noch "
                                                "das Log vom %1")
                                     .arg(outbox.exercise.contestDate),
                                 30000);
    } else {
        outbox = Outbox::queued(sent, Now::utc(), status, answered);
        const FileSaver::Result saved = Outbox::save(prefs.defaultSavefolder, outbox);
        if (!saved.ok)
            qWarning().noquote() << "Outbox state not saved:" << saved.error;
        qInfo().noquote() << "Outbox: log queued, next attempt at" << outbox.nextRetryUtc.toString(Qt::ISODate);
    }
    showOutboxState();
}
