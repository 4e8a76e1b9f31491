// The open exercise's files: the log files part owns them; the window builds it and forwards
// the operations the menus and the other areas name.
#include "BrisolvaneZEFA.h"
#include "parts/LogFilesPanel.h"

#include <QDebug>
#include <QStatusBar>

// Connects the window with the panel that handles the log files, and carries the station
// configuration into the form. setUpLogFilesPanel has to run before the forwarding methods, which
// all go through the panel it creates. In the other direction the panel acts on the window through
// the callbacks, for example to load, show or clear something. One of them, showConfig, leads to
// applyConfigToForm, which reads configdict and contest, so both must be up to date by then.
void BrisolvaneZEFA::setUpLogFilesPanel()
{
    LogFilesPanel::Widgets widgets;
    widgets.save = ui->actionSave;
    widgets.band = ui->comboBox_QSOband;
    widgets.mode = ui->comboBox_QSOmode;
    widgets.statusBar = statusBar();
    widgets.dialogParent = this;
    // The braces fill the first members by position, the rest follow by name. All callbacks are
    // set before the panel is built, since its constructor is what receives them.
    LogFilesPanel::Context context{prefs, settings, contest, QSOdict, configdict};
    context.bandOf = [this](double hz) { return Utils_Frequency_to_Band(hz); };
    context.loadConfig = [this] { load_config(); };
    context.saveConfig = [this] { save_config(); };
    context.showConfig = [this] {
        ui->groupBox->setTitle(StationConfig::stationTitle(configText(ConfigKey::Stationcall)));
        applyConfigToForm(QStringLiteral("Load_config Setting Operators failed"));
        exchangeautoset = false;
    };
    context.applyFontSize = [this] { UI_Updatefontsize(); };
    context.switchContest = [this](const QString &file) { return switchContestByFileName(file); };
    context.clearLog = [this] { menu_clearallqso_noakn(); };
    context.confirmClearLog = [this](const QString &message) { menu_clearallqso(message); };
    context.listFollows = [this] {
        // The DUPE marks are renewed first, so that the rebuilt rows show the current ones.
        QSO_Update_DUPE_state();
        rebuildQsoList();
    };
    context.evaluationFollows = [this] { UI_Update_Statstable(); };
    context.offerNewExercise = [this] { UI_Helper_New_Contest_Dialog_Launcher(); };
    context.prepareEntry = [this] {
        // Both are prepared from QSOdict as it stands at the call, so the log has to be loaded
        // before. The partial-call dock works with workedCalls.
        workedCalls.prepare(QSOdict);
        loggedExchanges.prepare(QSOdict);
    };
    context.network.writeState = [this] { stationNetWriteState(); };
    context.network.leaveExercise = [this] { stationNetLeaveExercise(); };
    context.network.followExercise = [this] { stationNetFollowExercise(); };
    context.network.imported = [this] { stationNetImported(); };
    context.network.saveState = [this] { stationNetSaveState(); };
    files = new LogFilesPanel(widgets, context, this);
    connect(files, &LogFilesPanel::titleNames, this,
            [this](const QString &path) { setWindowTitle(windowTitleFor(path)); });
}

void BrisolvaneZEFA::menu_contest_set_logfolder() { files->changeWorkingFolder(); }

void BrisolvaneZEFA::menu_openlogfile(const QString &filename) { files->openLogFile(filename); }
void BrisolvaneZEFA::menu_save_now() { files->saveNow(); }
void BrisolvaneZEFA::menu_savelogstofile(const QString &target) { files->saveLogTo(target); }
void BrisolvaneZEFA::menu_import_qso_from_logfile(const QString &filename) { files->importLogFile(filename); }
void BrisolvaneZEFA::autosavenow() { files->writeAutosave(); }
void BrisolvaneZEFA::load_autosave() { files->reloadAutosave(); }
bool BrisolvaneZEFA::writeAutosaveCopy(QString *failure) { return files->writeAutosaveCopy(failure); }
bool BrisolvaneZEFA::reportWrite(const QString &path, bool ok, const QString &error)
{
    return files->reportWrite(path, ok, error);
}
// The caller names the kind of change: QSO_Add_new_contact passes Appended for its one new record,
// the list panel's callback passes Changed.
void BrisolvaneZEFA::saveChangedLog(LogChange change, const std::function<void()> &meanwhile)
{
    files->saveChangedLog(change, meanwhile);
}

void BrisolvaneZEFA::applyConfigToForm(const QString &operatorFailureText)
{
    const bool hidden = ContestRules::statisticsHidden(contest.contestname);
    // Visibility is set both ways, so tables hidden for one contest come back with the next. The
    // casts give the loop's list a single element type, which different widget pointers would not
    // have.
    for (QWidget *wdg : {static_cast<QWidget *>(ui->tableWidget_stats_callmultis),
                         static_cast<QWidget *>(ui->tableWidget_stats_oe), static_cast<QWidget *>(ui->label_multicalls),
                         static_cast<QWidget *>(ui->tableWidget_stats)})
        wdg->setVisible(!hidden);
    ui->label_my_exec->setText(configText(ConfigKey::Mydistrict));

    // This drops the selected operator as well; the first name added to the empty box becomes the
    // current one.
    ui->comboBox_operator->clear();
    auto ops = configdict.find(StationConfig::keyName(ConfigKey::Operatorlist));
    if (ops != configdict.end() && ops->is_array()) {
        // Empty strings and other types are left out and the rest is put in capitals: "op1", "", 7
        // gives the single entry "OP1".
        for (const auto &op : *ops)
            if (op.is_string() && !op.get<std::string>().empty())
                ui->comboBox_operator->addItem(QString::fromStdString(op.get<std::string>()).toUpper());
    } else if (ops != configdict.end()) {
        // Reached when the entry exists but is no array; a missing entry leaves the box empty
        // without a message.
        qCritical().noquote() << operatorFailureText;
    }

    const QString upload = configText(ConfigKey::LogUpload);
    // An empty value leaves the action as it is. Otherwise only the exact text "True" checks it;
    // "true" or "False" unchecks it.
    if (!upload.isEmpty())
        ui->actionSubmitLogbyEndofContest->setChecked(upload == QLatin1String("True"));

    // The band's entry stands for both, as QSO_Add_new_contact sets band and mode together.
    if (StationConfig::contains(configdict, ConfigKey::LastUsedBand)) {
        const int b = ui->comboBox_QSOband->findText(configText(ConfigKey::LastUsedBand));
        // findText gives -1 for a name the box does not have; the present selection then stays.
        if (b >= 0)
            ui->comboBox_QSOband->setCurrentIndex(b);
        const int m = ui->comboBox_QSOmode->findText(configText(ConfigKey::LastUsedMode));
        if (m >= 0)
            ui->comboBox_QSOmode->setCurrentIndex(m);
    }
}
