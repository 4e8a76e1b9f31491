// Construction of the main window, the preferences and closing.
#include "BrisolvaneZEFA.h"
#include "core/Now.h"
#include "dialogs/MessageBox.h"

#include "core/InstallLayout.h"
#include "core/Logging.h"
#include "parts/LiveScorePanel.h"
#include "net/Transfers.h"
#include "parts/EvaluationPanel.h"
#include "parts/QsoListPanel.h"
#include "parts/RadioPanel.h"
#include "rig/RadioLink.h"

#include <QPointer>

#include <QDebug>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <stdexcept>

namespace {
// Finds the folder of the running program both with and without a QCoreApplication. Qt can answer
// only once the application object exists; before that the Linux link to the running executable is
// followed, and where there is no such link the current folder stands in.
QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // The link target is the real file, however the program was started, and absolutePath drops
    // the file name: /opt/zefa/bin/zefa gives /opt/zefa/bin.
    return self.exists() ? QFileInfo(self.symLinkTarget()).absolutePath() : QDir::currentPath();
}

// The working folder used when none is stored: the data folder beside the program (a folder of
// its own), or the user's data folder for an installed program (even one run by root: it never
// writes into the system's folders), for a program in its build tree and when the data folder
// is not writable.
QString defaultWorkingFolder(const QString &appdir)
{
    // The reason decides the result and is kept for the log line below, so that a working folder
    // which is not the data folder can be explained from the log.
    const InstallLayout::UserFolderReason reason =
        InstallLayout::userFolderReason(executableDir(), appdir, BrisolvaneZEFA::buildProgramFolder());
    if (reason == InstallLayout::UserFolderReason::None)
        return appdir;
    const QString user = InstallLayout::userDataFolder();
    qInfo().noquote() << "Data folder" << appdir << InstallLayout::reasonText(reason)
                      << "- working folder defaults to" << user;
    return user;
}
} // namespace

// The macro has to be a string literal, since QStringLiteral builds the string at compile time.
// The path is therefore fixed when the program is built and does not follow a later move of the
// files.
QString BrisolvaneZEFA::buildProgramFolder() { return QStringLiteral(ZEFA_BUILD_PROGRAM_DIR); }

// Looks for the data folder in three places, taking a subfolder named map as the sign of one:
// beside the program, then the installed data folder, then the current folder. With no map in
// /opt/zefa/bin, the folder from InstallLayout is tried next. The last choice is not checked, so
// the result may lack the data files.
QString BrisolvaneZEFA::determineAppdir()
{
    const QString exeDir = executableDir();
    QString candidate = exeDir;
    if (!QFileInfo(QDir(exeDir).filePath(QStringLiteral("map"))).isDir())
        candidate = InstallLayout::installedDataFolder(exeDir);
    if (!QFileInfo(QDir(candidate).filePath(QStringLiteral("map"))).isDir())
        candidate = QDir::currentPath();
    // Callers join file names directly to the result, as the constructor does with icon.ico;
    // without the separator the name would run into the folder's last part.
    return withTrailingSeparator(candidate);
}

QString BrisolvaneZEFA::windowTitleFor(const QString &logFile)
{
    return QStringLiteral("BrisolvaneZEFA (Version: ") + version() + QStringLiteral(") | ") + logFile;
}

// Builds the window in a fixed order, as later steps use what earlier ones set: panels need the
// form, preferences need appdir for their default folder, and the contest needs appdir and
// servers. Work started by timers waits for the event loop.
BrisolvaneZEFA::BrisolvaneZEFA(QWidget *parent)
    : QMainWindow(parent),
      ui(new Ui_MainWindow),
      settings(ZefaSettings::organisation(), ZefaSettings::application()),
      hamradiobands(BandTable::shared()),
      genders(::genders())
{
    // 1. layout
    ui->setupUi(this);
    finishMainWindowForm(*ui);
    // The QSO list: a view on the log, searched and ordered by time.
    setUpQsoListPanel();
    // The evaluation follows the log one change at a time.
    setUpEvaluationPanel();
    // The open exercise's files; after the log was loaded or replaced, the next contact's
    // whole-log work is done when idle.
    setUpLogFilesPanel();

    // 2. data folder
    appdir = determineAppdir();
    {
        // Written as UTF-8 bytes and flushed at once, because stdout is usually block-buffered
        // when it goes to a pipe or file and a reader there would otherwise get the line much
        // later.
        const QByteArray line = ("Qt Application path: " + appdir).toUtf8() + '\n';
        fwrite(line.constData(), 1, size_t(line.size()), stdout);
        fflush(stdout);
    }
    qInfo().noquote() << "Qt Application path: " + appdir;
    if (QFileInfo::exists(appdir + QStringLiteral("icon.ico")))
        setWindowIcon(QIcon(appdir + QStringLiteral("icon.ico")));

    // 3. timers and the network
    transfers = new Transfers(this);
    // The submission panel takes Transfers by reference, so the object has to exist before this
    // call.
    createSubmissionPanel();
    createLiveScorePanel();
    singleshottimer = new QTimer(this);
    singleshottimer->setSingleShot(true);
    timer_clock = new QTimer(this);
    connect(timer_clock, &QTimer::timeout, this, &BrisolvaneZEFA::UI_Signal_Update);
    timer_clock->start(1000);

    // 4. geometry and dock state
    restoreGeometryAndState();

    // 5.-6. tables and preferences
    servers = ZefaSettings::ServerAddresses::read(settings);
    // The default working folder depends on appdir and counts only when the settings hold none.
    prefs = Preferences::read(settings, defaultWorkingFolder(appdir));
    // Save is offered only when the last log still exists as a regular file; a deleted file or a
    // folder of that name leaves it disabled. closeEvent later reads this state to decide whether
    // to show the path.
    ui->actionSave->setEnabled(!prefs.lastAutosaveFile.isEmpty() && QFileInfo(prefs.lastAutosaveFile).isFile());

    // 7.-9.
    qsoList->applySavedWidths();
    // Ticked before connectActions connects the action's changed signal, so no handler runs here;
    // the direct call of UI_Helper_RST_directentry further down applies the state.
    if (prefs.RST_directentry == QLatin1String("1"))
        ui->actionRST_directentry->setChecked(true);

    // 10.-11. radio and keyer
    setUpRadioPanel();
    // The radio starts for any value but 0, the keyer only for exactly 1 and with WinKeyer
    // selected. The delays of 300 and 500 ms count from here, but neither call can run before an
    // event loop does.
    if (prefs.CAT_AutoEnable != 0)
        QTimer::singleShot(300, this, &BrisolvaneZEFA::UI_Helper_CAT_communication);
    if (prefs.CW_Keyer_selected == QLatin1String("WinKeyer") && prefs.WinKeyer_AutoEnable == 1)
        QTimer::singleShot(500, this, &BrisolvaneZEFA::UI_Helper_Winkeyer_communication);

    // 12.-13.
    qInfo().noquote() << "Save directory set from systemsettings to " + prefs.defaultSavefolder;
    setWindowTitle(windowTitleFor(prefs.lastAutosaveFile));

    // 14.-15. contest and reference lists
    contest = ContestDefinition::builtIn(appdir, servers);
    qInfo().noquote() << "Contest type set to" << contest.contestname << "(built in)";
    startup_load_oecalls();
    startup_load_defaultdistricts();

    // 16.-17.
    ui->timeQSO->setDateTime(Now::utc());
    districtlist = oedistrictsdict.codes();
    // Filled before connectEntryForm, so that the band chosen by the first insertion does not call
    // the band handler while the window is half built.
    ui->comboBox_QSOband->addItems(contest.bands);

    // 18.-19.
    connectEntryForm();

    // 20.-21.
    ui->label_qsodist->setText(contest.execname);
    ui->label_contestname->setText(contest.contestname);
    UI_Helper_Update_Modes();
    UI_Helper_RSTmodechanged();
    UI_Create_stats_table();
    UI_Helper_RST_directentry();

    // 22. actions and context menus
    connectActions();

    // 23. run-time members
    files->restartBackupCount(int(QRandomGenerator::global()->bounded(180)));
    exchangeautoset = false;
    isdupe = false;
    claimed_score = 0;
    Manual_Logentry_Seconds_Increment = 0;
    QSOdict.clear();
    configdict = ordered_json::object();
    // Both addresses are taken from the stored server settings here, replacing whatever the
    // contest definition held for them.
    contest.log_post_url = servers.uploadEndpoint();
    contest.showurl = servers.showEndpoint();

    // 24.-27.
    ui->lineEdit_Othercall->setFocus();
    ui->treeWidget->hideColumn(0);
    ui->treeWidget->setUniformRowHeights(true); // one line per row: no per-row size hints
    UI_Helper_Set_OE_Prefix();
    setStyleSheet(QStringLiteral(".QDockWidget > QWidget { border: 1px solid lightgrey;}"));
    // Read back after the dock border rule was set, so the kept default includes that rule.
    defaultstylesheet = styleSheet();
    ui->groupBox_QSO_Filter->hide();
    UI_Helper_dockwind_status();

    // 28.-31.
    QTimer::singleShot(0, this, &BrisolvaneZEFA::UI_Helper_ApplicationUpdateCheck);
    // A zero delay puts the call into the event loop's queue, so it runs after the present code
    // has returned and not in the middle of construction.
    QTimer::singleShot(0, this, &BrisolvaneZEFA::Ui_HelperUpdateCalllist);
    UI_Helper_SetCW_Buttontexts();
    const QColor base = ui->tableWidget_stats->palette().color(QPalette::Base);
    evaluationView->setBaseColour(base.isValid() ? base : QColor(Qt::white));
    installEventFilters();

    // The outbox lies in the working folder, so the preferences must have been read by now.
    submission->restoreOutbox();
    setUpStationNetPanel();
    liveScore->start();

    // 32.-33.
    QTimer::singleShot(100, this, &BrisolvaneZEFA::load_autosave);
    qInfo() << "UI init completed";
}

// Takes the parts down by hand instead of leaving them to the QObject parent, because the order
// matters. A deleted child removes itself from its parent, so the base class does not delete it a
// second time.
BrisolvaneZEFA::~BrisolvaneZEFA()
{
    // Stopped first, so that no clock tick can call into panels that are already gone should
    // events be handled during the steps below.
    timer_clock->stop();
    // The radio and keyer links end before the window goes: their calls in progress are
    // cut short, the keyer gets host close.
    delete radio;
    radio = nullptr;
    RadioLink::waitForRetiredLinks();
    // Transfers still under way end here without a word: nothing they say reaches the window
    // being taken apart. What closing did not wait for is in the outbox.
    delete liveScore;
    liveScore = nullptr;
    // The submission panel still holds its reference to this object when it is deleted next, so
    // its destructor must not use the transfers.
    delete transfers;
    transfers = nullptr;
    delete submission;
    submission = nullptr;
    // A map worker under way ends before the widgets go.
    delete evaluationView;
    evaluationView = nullptr;
    // The list goes before the log it shows.
    delete qsoList;
    qsoList = nullptr;
    // This frees only the structure of pointers. The widgets are children of the window and go
    // with its base class, after everything above has ended.
    delete ui;
}

// Restores the saved arrangement, or sets a default one when any step fails. The tests run from
// left to right: the dock state is tried only after the geometry was accepted. A good geometry
// with an empty state therefore restores the size first and then still takes the default branch.
// The docks must exist already, since restoreState finds them by object name.
void BrisolvaneZEFA::restoreGeometryAndState()
{
    const QByteArray geometry = ZefaSettings::value(settings, SettingsKey::geometry).toByteArray();
    const QByteArray state = ZefaSettings::value(settings, SettingsKey::windowState).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry) || state.isEmpty() || !restoreState(state)) {
        qWarning() << "Mainwindow: No geometry data was found. Using default arrangement";
        fitFirstSizeToScreen();
        // The layout's own arrangement leaves the map dock a narrow strip.
        resizeDocks({ui->dockWidget_map, ui->dockWidget_partialcalls, ui->dockWidget_clock, ui->dockWidget_CATCW},
                    {420, 200, 200, 300}, Qt::Horizontal);
        // Width and height need separate calls, as resizeDocks works in one direction at a time.
        // The sizes are matched to the docks by position, and Qt adjusts them to the room there
        // is.
        resizeDocks({ui->dockWidget_map}, {240}, Qt::Vertical);
        resizeDocks({ui->dockWidget_stats}, {320}, Qt::Horizontal);
    }
}

// Hands the radio panel the form's widgets and a function that supplies the macro texts. The
// widgets stay owned by the window, which is why the destructor deletes the panel before the form.
void BrisolvaneZEFA::setUpRadioPanel()
{
    Ui_MainWindow &u = *ui;
    RadioPanel::Widgets widgets;
    widgets.frequency = u.label_CATfrequency;
    widgets.frequencyCaption = u.label_Frequ;
    widgets.band = u.comboBox_QSOband;
    widgets.mode = u.comboBox_QSOmode;
    widgets.runOrSnp = u.comboBox_CW_Run_SNP;
    widgets.wpm = u.spinBox_CWWPM;
    widgets.keyboardField = u.lineEdit_CW_message_direkt;
    widgets.macroButtons = {u.pushButton_CW_F1, u.pushButton_CW_F2, u.pushButton_CW_F3, u.pushButton_CW_F4,
                            u.pushButton_CW_F5, u.pushButton_CW_F6, u.pushButton_CW_F7};
    widgets.stop = u.pushButton_CWstop;
    widgets.dock = u.dockWidget_CATCW;
    widgets.connectRadio = u.action_CAT_flRigconnect;
    widgets.radioSettings = u.actionCATSettings;
    widgets.connectKeyer = u.actionWinKeyer_Autostart;
    widgets.keyerSettings = u.actionCW_Keyer_Setup;
    widgets.macroSettings = u.actionCW_MessagesDialog;
    widgets.statusBar = u.statusbar;
    widgets.dialogParent = this;
    // The values are read at each call, not when the panel is made, so a macro gets the callsign
    // and exchange that stand in the form at that moment. The captured window must outlive the
    // panel.
    const auto macroVariables = [this] {
        CwMessages::Variables vars;
        vars.mycall = configText(ConfigKey::Stationcall);
        vars.othercall = ui->lineEdit_Othercall->text();
        vars.myexch = configText(ConfigKey::Mydistrict);
        vars.urexch = ui->lineEdit_districtdirect->text();
        vars.rst = reportSent(); // the report that will be logged
        return vars;
    };
    radio = new RadioPanel(widgets, {prefs, settings, contest, hamradiobands, macroVariables}, this);
}

// Connects the entry fields to their handlers. textChanged also fires when code sets or clears a
// field, so wiping the form runs the callsign and exchange handlers too.
void BrisolvaneZEFA::connectEntryForm()
{
    connect(ui->lineEdit_Othercall, &QLineEdit::textChanged, this, &BrisolvaneZEFA::UI_Callsign_input_event);
    connect(ui->lineEdit_districtdirect, &QLineEdit::textChanged, this, &BrisolvaneZEFA::UI_Helper_Exchange_changed);
    // The overload is named because currentIndexChanged has both a number and a text form in Qt 5,
    // and the compiler could not choose between them.
    connect(ui->comboBox_QSOmode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BrisolvaneZEFA::UI_Helper_RSTmodechanged);
    connect(ui->comboBox_QSOband, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BrisolvaneZEFA::UI_Helper_CurrentBandChanged);
    connect(ui->comboBox_operator, &QComboBox::currentTextChanged, this, &BrisolvaneZEFA::UI_Helper_OperatorcomboboxResize);
    connect(ui->pushButton_logQSO, &QPushButton::clicked, this, &BrisolvaneZEFA::QSO_Add_new_contact);
    ui->pushButton_Enter_hidden->hide();
    connectLogKeys();
    connect(ui->pushButton_clear, &QPushButton::clicked, this, &BrisolvaneZEFA::QSO_Wipe_QSO_fields);
}

void BrisolvaneZEFA::connectActions()
{
    Ui_MainWindow &u = *ui;
    // Drops the checked flag that triggered sends and calls the member without arguments. Members
    // that take a parameter get a lambda of their own below, which passes the value meant for a
    // menu call, such as an empty file name.
    auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); }); };
    on(u.actionSetContestfolder, &BrisolvaneZEFA::menu_contest_set_logfolder);
    connect(u.actionNewContest, &QAction::triggered, this, [this] { menu_set_contesttype(QString()); });
    connect(u.actionOpen, &QAction::triggered, this, [this] { menu_openlogfile(QString()); });
    on(u.actionSave, &BrisolvaneZEFA::menu_save_now);
    connect(u.actionSave_as, &QAction::triggered, this, [this] { menu_savelogstofile(QString()); });
    connect(u.actionClear_all_QSO, &QAction::triggered, this, [this] { menu_clearallqso(QString()); });
    // Closing goes through closeEvent, so the same questions come up as with the window's own
    // close button.
    connect(u.actionSave_and_exit, &QAction::triggered, this, &QWidget::close);
    connect(u.actionADIF, &QAction::triggered, this, [this] { menu_export_adif(false); });
    connect(u.actionCambrillo, &QAction::triggered, this, [this] { menu_export_cabrillo(false); });
    on(u.actionSaveMapImage, &BrisolvaneZEFA::menu_savemapfile);
    connect(u.actionQSOImport_Merge, &QAction::triggered, this, [this] { menu_import_qso_from_logfile(QString()); });
    on(u.actionLog_upload_test, &BrisolvaneZEFA::menu_log_submit_test);
    on(u.actionContest_log_submit_now, &BrisolvaneZEFA::menu_log_submit);
    on(u.actionSubmitLogbyEndofContest, &BrisolvaneZEFA::UI_Helper_Submit_Log_by_End);
    on(u.actionMap, &BrisolvaneZEFA::menu_showmap);
    on(u.actionStatsdock, &BrisolvaneZEFA::menu_showmapstats);
    on(u.actiontimedock, &BrisolvaneZEFA::menu_timedock);
    on(u.actionPartialDock, &BrisolvaneZEFA::menu_showpartial_widget);
    on(u.actionCWdock, &BrisolvaneZEFA::menu_cwdock);
    on(u.actionsavegeometry, &BrisolvaneZEFA::UI_Helper_savewindowgeometry);
    on(u.actionfontsmall, &BrisolvaneZEFA::UI_Setfontsizesmall);
    on(u.actionfontnormal, &BrisolvaneZEFA::UI_Setfontsizenormal);
    on(u.actionfontbig, &BrisolvaneZEFA::UI_Setfontsizebig);
    on(u.actionfontgiant, &BrisolvaneZEFA::UI_Setfontsizegiant);
    on(u.actionDockallWindows, &BrisolvaneZEFA::menu_view_dockallwindows);
    // Unlike triggered, changed also comes when code ticks the action or alters its text or
    // enabled state, so the handler must bear repeated calls with an unchanged tick.
    connect(u.actionRST_directentry, &QAction::changed, this, &BrisolvaneZEFA::UI_Helper_RST_directentry);
    on(u.action_UseSystemtimeforQSO, &BrisolvaneZEFA::UI_Helper_UseSystemTimeforQSO);
    on(u.actionStationOperatorSettings, &BrisolvaneZEFA::UI_Helper_StationSettingsDialog);
    on(u.actionHelp, &BrisolvaneZEFA::menu_showhelp);
    on(u.action_MenuAutoupdate, &BrisolvaneZEFA::UI_Helper_ApplicationUpdate);
    on(u.actionShowKeyboardShortcuts, &BrisolvaneZEFA::menu_help_shortcuts);
    on(u.actionAbout, &BrisolvaneZEFA::menu_aboutbox);
    on(u.actionLoadOECalllist, &BrisolvaneZEFA::Ui_HelperUpdateCalllist);
    on(u.actionKELMO_Contest_Ausschreibung, &BrisolvaneZEFA::menu_open_kelmo_contestinfo);
    on(u.action_ViewListofExchanges, &BrisolvaneZEFA::UI_Helper_View_Exchanges);
    on(u.actionShowSubmittedLogs, &BrisolvaneZEFA::menu_open_submittedlog);
}

// Lets the window's eventFilter see the events of these widgets before they do. A widget missing
// from the list never reaches it through this function, so a new case there needs an entry here.
void BrisolvaneZEFA::installEventFilters()
{
    const QList<QObject *> watched = {ui->dockWidget_map,          ui->dockWidget_clock,     ui->dockWidget_partialcalls,
                                      ui->dockWidget_stats,        ui->treeWidget,           ui->dockWidget_CATCW,
                                      ui->lineEdit_districtdirect, ui->lineEdit_Othercall,   ui->lineEdit_QSORSTS,
                                      ui->lineEdit_QSORSTR,        ui->lineEdit_QSOcomment,  ui->tableWidget_stats};
    for (QObject *o : watched)
        o->installEventFilter(this);
}

QString BrisolvaneZEFA::configText(ConfigKey key) const
{
    return StationConfig::text(configdict, key);
}

// Stores one station setting and tells the list about a new contest date. The comparison has to
// come before the write, which overwrites the old value; setting the same date again leaves the
// rows alone.
void BrisolvaneZEFA::setConfigText(ConfigKey key, const QString &value)
{
    const bool newDate = key == ConfigKey::Contestdate && configText(key) != value;
    StationConfig::setText(configdict, key, value);
    // The rows show the time alone on the exercise date and the date besides elsewhere: a
    // new date gives every row its new form and place.
    if (newDate)
        qsoList->contestDateChanged(value);
}

// Runs in up to two rounds. The first asks the operator, stores the settings and, if uploads are
// under way, refuses the close for now. A later close event finds the panel's state and is decided
// by it without asking again.
void BrisolvaneZEFA::closeEvent(QCloseEvent *event)
{
    // The operator has answered already: the window closes once the uploads are over.
    if (submission->closing() != SubmissionPanel::Closing::No) {
        // While the panel is still waiting, each further attempt to close is ignored, so the
        // uploads are not cut off and no second question appears.
        if (submission->closing() == SubmissionPanel::Closing::Done)
            event->accept();
        else
            event->ignore();
        return;
    }
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("BrisolvaneZEFA wirklich beenden?"));
    box.setIcon(QMessageBox::Question);
    box.setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    // The path is shown only when Save is enabled, so the box does not name a file that was
    // missing at the start.
    if (ui->actionSave->isEnabled())
        box.setText(QStringLiteral("\nSpeichere ZEFA unter \n \n ") + prefs.lastAutosaveFile);
    auto *upload = new QCheckBox(QStringLiteral("Aktuelles Log jetzt hochladen?"));
    // Ticked beforehand only on the day of the exercise by the local calendar. Both sides must
    // have the same text form, hence dateText; an empty contest date leaves the box unticked.
    upload->setChecked(StationConfig::dateText(Now::localDate()) == configText(ConfigKey::Contestdate));
    // The message box takes ownership of the check box. It lives until this function ends, so its
    // tick can still be read at the last step.
    box.setCheckBox(upload);
    QPushButton *quit = box.addButton(QStringLiteral("Beenden"), QMessageBox::AcceptRole);
    QPushButton *quitAndSave = box.addButton(QStringLiteral("Beenden und \n Log speichern"), QMessageBox::YesRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    // The Escape key and the box's own close button then count as Abbrechen.
    box.setEscapeButton(cancel);
    QAbstractButton *clicked = MessageBox::exec(box);
    qInfo() << "BrisolvaneZEFA close event";

    // Everything but the two quit buttons cancels. Nothing has been stored up to here, so a
    // cancelled close leaves the settings as they were.
    if (clicked != quit && clicked != quitAndSave) {
        event->ignore();
        qInfo() << "BrisolvaneZEFA close event cancelled";
        return;
    }
    save_config();
    ZefaSettings::setValue(settings, SettingsKey::defaultSavefolder, prefs.defaultSavefolder);
    ZefaSettings::setValue(settings, SettingsKey::lastAutosaveFile, prefs.lastAutosaveFile);
    // The plain quit button skips both steps: the window arrangement and the log file are then
    // left as last saved. With no last file an empty name is passed, just as the Save as action
    // does.
    if (clicked == quitAndSave) {
        UI_Helper_savewindowgeometry();
        menu_savelogstofile(prefs.lastAutosaveFile);
    }
    // Written out before the wait for uploads, so the settings are stored even if the program ends
    // during that wait.
    settings.sync();
    // A backup started by the clock is waited for too, also without the upload box.
    if (submission->waitForUploads(upload->isChecked()))
        event->accept();
    else
        event->ignore();
}
