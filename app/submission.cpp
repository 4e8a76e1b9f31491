// Log submission to the organiser's server, the online backup and the outbox: the window's
// operations, handed on to the submission part.
#include "BrisolvaneZEFA.h"
#include "net/Transfers.h"

#include <QCoreApplication>
#include <QStatusBar>

// Creates the submission panel and forwards the log submission, backup result and contest
// information operations to it. The panel calls back into the window through hooks to save the
// configuration, export the contest log, report write results and autosave. The transfers object
// is dereferenced here, so it must exist beforehand, and the forwarders need the panel to have
// been created.
void BrisolvaneZEFA::createSubmissionPanel()
{
    SubmissionPanel::Widgets widgets;
    widgets.dialogParent = this;
    widgets.statusBar = statusBar();
    widgets.submitMenu = ui->menuLog_einreichen;
    widgets.submitAtEnd = ui->actionSubmitLogbyEndofContest;
    widgets.updateAction = ui->action_MenuAutoupdate;
    widgets.updateMenu = ui->menuUPDATE_VERFUEGBAR;
    SubmissionPanel::Hooks hooks;
    hooks.saveConfig = [this] { save_config(); };
    // True selects the Cabrillo export and false the ADIF export; the result of the chosen export
    // goes back to the panel.
    hooks.writeContestLog = [this](bool cabrillo) { return cabrillo ? exportCabrillo(true) : exportAdif(true); };
    hooks.reportWrite = [this](const QString &path, bool ok, const QString &error) { reportWrite(path, ok, error); };
    hooks.reportLeftOut = [this](const QString &path, const QStringList &skipped) { reportLeftOut(path, skipped, true); };
    hooks.autosave = [this] { autosavenow(); };
    submission = new SubmissionPanel(widgets, {appdir, contest, configdict, QSOdict, prefs, servers, claimed_score},
                                     *transfers, hooks, this);
    submission->setProgramFolder(QCoreApplication::applicationDirPath());
    // The panel does not close the window itself: its readyToClose signal runs the normal close(),
    // so the window's close handling still applies.
    connect(submission, &SubmissionPanel::readyToClose, this, &QWidget::close);
}

void BrisolvaneZEFA::menu_log_submit() { submission->submit(); }

void BrisolvaneZEFA::Helper_Submit_ZEFA_Native_File() { submission->submitNativeLog(); }

void BrisolvaneZEFA::menu_log_submit_test() { submission->submitTest(); }

void BrisolvaneZEFA::UI_Signal_Log_submit_return(const QString &status) { submission->showSubmitResult(status); }

void BrisolvaneZEFA::UI_Signal_Log_submit_return_silent(const QString &status) { submission->showBackupResult(status); }

void BrisolvaneZEFA::UI_Helper_Submit_Log_by_End()
{
    // The choice is kept as the text "True" or "False" in the configuration; the file follows with
    // the next save_config().
    setConfigText(ConfigKey::LogUpload, ui->actionSubmitLogbyEndofContest->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

void BrisolvaneZEFA::menu_open_kelmo_contestinfo() { submission->openContestInfo(); }

void BrisolvaneZEFA::menu_open_submittedlog() { submission->openSubmittedLogs(); }
