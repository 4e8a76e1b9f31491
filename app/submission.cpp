// Log submission to the organiser's server, the online backup and the outbox.
#include "BrisolvaneZEFA.h"
#include "core/Now.h"
#include "dialogs/MessageBox.h"
#include "logfile/LogUploader.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QUrl>

Uploadhandler *BrisolvaneZEFA::startUpload(const QString &file, const QString &callsign, const QString &url)
{
    // No parent: a worker is never destroyed while it runs; it deletes itself when done.
    auto *worker = new Uploadhandler(file, callsign, url, prefs.defaultSavefolder);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    uploadThreads.removeAll(QPointer<QThread>());
    uploadThreads << QPointer<QThread>(worker);
    return worker;
}

bool BrisolvaneZEFA::submitContestLog(bool retry)
{
    save_config();
    ExportResult written;
    if (ContestRules::isZefa8040(contest.contestname) || ContestRules::isZefaQo100_2023(contest.contestname)) {
        qInfo() << "Log submission for ZEFA 80 40 called";
        written = exportCabrillo(true, retry);
    } else {
        written = exportAdif(true, retry);
        qInfo() << "Log submission with ADIF called";
    }
    // Only a file written just now is sent: an older one would be confirmed as today's log.
    if (!written.written) {
        qWarning().noquote() << "Log submission not started:" << written.reason;
        if (retry)
            statusBar()->showMessage(QStringLiteral("Log nicht übermittelt: ") + written.reason, 10000);
        return false;
    }
    const QString call = configText(ConfigKey::Stationcall).toUpper();
    if (call.isEmpty())
        return false;
    Uploadhandler *worker = startUpload(written.path, call, contest.log_post_url);
    connect(worker, &Uploadhandler::signal, this, [this, retry](const QString &status) {
        outboxResult(status);
        if (!retry) {
            UI_Signal_Log_submit_return(status);
            return;
        }
        qInfo().noquote() << "Log submission to server status: " + status;
        if (status == Uploadhandler::successText())
            statusBar()->showMessage(QStringLiteral("Log nachträglich übermittelt: ") + status, 10000);
    });
    logsubmitter = worker;
    worker->start();
    qInfo() << "Log submission thread started";
    return true;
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

void BrisolvaneZEFA::outboxRestore()
{
    if (!outboxIndicator) {
        outboxIndicator = new QLabel(this);
        outboxIndicator->setObjectName(QStringLiteral("label_outbox"));
        outboxIndicator->setStyleSheet(QStringLiteral("QLabel{background : orange;}"));
        statusBar()->addPermanentWidget(outboxIndicator);
        outboxTimer = new QTimer(this);
        connect(outboxTimer, &QTimer::timeout, this, &BrisolvaneZEFA::outboxCheck);
        outboxTimer->start(1000);
    }
    QString error;
    outbox = Outbox::load(prefs.defaultSavefolder, &error);
    if (!error.isEmpty())
        qWarning().noquote() << "Outbox state unreadable, the log counts as not submitted:" << error;
    showOutboxState();
}

void BrisolvaneZEFA::showOutboxState()
{
    outboxIndicator->setVisible(outbox.pending);
    if (outbox.pending)
        outboxIndicator->setText(Outbox::indicatorText(outbox));
}

void BrisolvaneZEFA::outboxCheck()
{
    if (!Outbox::due(outbox, Now::utc()) || (logsubmitter && logsubmitter->isRunning()))
        return;
    qInfo() << "Outbox: submitting the log again";
    if (!submitContestLog(true)) {
        // Nothing could be sent (no file, no call sign): try again later all the same.
        outbox = Outbox::afterFailure(outbox, Now::utc(), QStringLiteral("nicht gesendet"));
        Outbox::save(prefs.defaultSavefolder, outbox);
        showOutboxState();
    }
}

void BrisolvaneZEFA::outboxResult(const QString &status)
{
    if (status == Uploadhandler::successText()) {
        outbox = Outbox::State();
        if (!Outbox::clear(prefs.defaultSavefolder))
            qWarning() << "Outbox state file could not be removed";
    } else {
        outbox = Outbox::afterFailure(outbox, Now::utc(), status);
        const FileSaver::Result saved = Outbox::save(prefs.defaultSavefolder, outbox);
        if (!saved.ok)
            qWarning().noquote() << "Outbox state not saved:" << saved.error;
        qInfo().noquote() << "Outbox: log not confirmed, next attempt at" << outbox.nextRetryUtc.toString(Qt::ISODate);
    }
    showOutboxState();
}
