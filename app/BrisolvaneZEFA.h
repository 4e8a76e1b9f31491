#pragma once
// The main window. Areas that own their state and widgets are parts of their own in
// app/parts/ (the evaluation, the radio and keyer, submission and update, the live score,
// the contact list, the station network, the open exercise's files); the window builds them,
// hands each the widgets of its area and forwards the operations the menus and keys name.
// What still lives here is spread over one source file per area.
#include "contest/ContestDefinition.h"
#include "contest/ReferenceLists.h"
#include "contest/UtilParameters.h"
#include "core/AppSettings.h"
#include "core/JsonText.h"
#include "core/StationConfig.h"
#include "core/Version.h"
#include "evaluation/ContestClock.h"
#include "evaluation/LogEvaluation.h"
#include "evaluation/Rates.h"
#include "evaluation/Score.h"
#include "evaluation/Statistics.h"
#include "logfile/EntryRules.h"
#include "logfile/ListRules.h"
#include "logfile/NativeLog.h"
#include "logfile/QSOrecord.h"
#include "logfile/QsoLog.h"
#include "net/Outbox.h"
#include "ui/MainWindowForm.h"
#include "parts/LogFilesPanel.h"
#include "parts/SubmissionPanel.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class OECalllist_Update;
class Transfers;
class LiveScorePanel;
class QsoListPanel;
class QLabel;
class QThread;
class RadioPanel;
class EvaluationPanel;
class StationNetPanel;
class QImage;
class QKeyEvent;
class QDockWidget;
class QAction;

class BrisolvaneZEFA : public QMainWindow
{
    Q_OBJECT
public:
    explicit BrisolvaneZEFA(QWidget *parent = nullptr);
    ~BrisolvaneZEFA() override;

    static QString version() { return QStringLiteral(ZEFA_VERSION); }
    // The data folder: the installed data files, else the current working directory.
    static QString determineAppdir();
    // The folder the build put the program in: a program started there runs in its build tree.
    static QString buildProgramFolder();
    // The title for a log file path ("BrisolvaneZEFA (Version: 1.20) | path").
    static QString windowTitleFor(const QString &logFile);

    Ui_MainWindow *ui;

    // --- start-up state ---
    QString appdir;
    QSettings settings;
    ZefaSettings::ServerAddresses servers;
    QTimer *timer_clock = nullptr;
    QTimer *singleshottimer = nullptr;
    BandTable &hamradiobands;
    const QVector<QPair<QString, QString>> &genders;
    Preferences prefs; // the preference members, keyed as in the settings store

    ContestDefinition contest; // the contest-type members

    QsoLog QSOdict; // the log: every change of a contact goes through it and is announced
    ordered_json configdict = ordered_json::object();
    ExchangeList oedistrictsdict;
    QStringList districtlist;
    CallList calllist; // knownoecalls and multicalls
    QStringList qso_mode_band_timespan;
    QSet<QString> qso_mode_band_timespan_set; // the same keys, for look-ups

    QDateTime datetimenow; // UTC, read by the latest clock tick
    QDate todaydate;
    ContestClock contestClock;
    bool exchangeautoset = false;
    EntryRules::LoggedExchanges loggedExchanges; // the exchange the log already holds for a call
    ListRules::WorkedCalls workedCalls;          // the partial-call dock's logged calls
    bool isdupe = false;
    int claimed_score = 0;
    int Manual_Logentry_Seconds_Increment = 0;
    QString defaultstylesheet;

    QPointer<OECalllist_Update> updateOECalllist;
    // The network room's transfers (uploads, call list, version check) on one manager.
    Transfers *transfers = nullptr;

    // --- start-up and shutdown ---
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // --- logging a contact ---
    void QSO_Add_new_contact();
    void QSO_Wipe_QSO_fields();
    void UI_Helper_Set_OE_Prefix();
    QSOrecord UI_Helper_QSO_timeformat(const QSOrecord &record) const;

    // --- bands and contests ---
    QString Utils_Frequency_to_Band(double frequency_hz);
    QString Utils_Check_QSO_in_Timesegment(const QString &QSOtime) const;
    bool menu_set_contesttype(const QString &contestdeffilename = QString());
    bool switchContestByFileName(const QString &contestdeffilename);
    void UI_Helper_Update_Modes();

    // --- reference lists ---
    void startup_load_defaultdistricts();
    void startup_load_oecalls();
    void Ui_HelperUpdateCalllist();
    void UI_Signal_OECalllistUpdate_done(const QString &statusmessage);
    void UI_update_exchange_label();
    void UI_Helper_View_Exchanges();

    // --- entry form ---
    void UI_Callsign_input_event();
    void UI_Helper_Exchange_changed();
    void UI_Helper_RSTmodechanged();
    void UI_Helper_RST_directentry();
    void UI_Helper_OperatorcomboboxResize();
    QStringList RSTlist;

    // --- keyboard ---
    void UI_Helper_Toggle_next_Operator();
    void UI_Helper_Toggle_next_Band();
    void UI_Helper_Toggle_next_Mode();
    void menu_help_shortcuts();
    void connectLogKeys(); // Return, keypad Enter and Alt+W act on the key press
    QList<QObject *> watchedObjects() const;
    bool isEntryField(QObject *o) const;
    bool isInnermostWatched(QObject *watched) const;
    void watchedKeyPress(QObject *watched, QKeyEvent *key);

    // --- view ---
    void menu_showmap();
    void menu_showmapstats();
    void menu_timedock();
    void menu_showpartial_widget();
    void menu_cwdock();
    void UI_Helper_savewindowgeometry();
    void UI_Setfontsizesmall();
    void UI_Setfontsizenormal();
    void UI_Setfontsizebig();
    void UI_Setfontsizegiant();
    void UI_Updatefontsize();
    void menu_view_dockallwindows();
    void UI_Helper_dockwind_status();
    void menu_showhelp();
    void menu_aboutbox();
    void Utils_Check_LinuxWindowComposer();
    void toggleDock(QDockWidget *dock, QAction *action);

    // --- station ---
    void load_config();
    void save_config();
    void UI_Helper_StationSettingsDialog();

    // --- new exercise and working folder ---
    void menu_contest_set_logfolder();
    void UI_Helper_New_Contest_Dialog_Launcher();
    bool startNewExercise(); // the interactive contest switch

    // --- native log file: the log files part owns the open exercise's files; the operations
    // of the file menu and of the other areas forward to it ---
    LogFilesPanel &logFiles() const { return *files; }
    void menu_openlogfile(const QString &filename = QString());
    void menu_save_now();
    void menu_savelogstofile(const QString &target = QString());
    void menu_import_qso_from_logfile(const QString &filename = QString());
    void autosavenow();
    void load_autosave();
    bool writeAutosaveCopy(QString *failure = nullptr);
    bool reportWrite(const QString &path, bool ok, const QString &error);
    using LogChange = LogFilesPanel::LogChange;
    void saveChangedLog(LogChange change, const std::function<void()> &meanwhile);
    void rebuildQsoList();
    // Shows what a loaded configuration says: statistics visibility, own exchange,
    // operators, automatic upload, last band and mode.
    void applyConfigToForm(const QString &operatorFailureText);
private:
    LogFilesPanel *files = nullptr;
    void setUpLogFilesPanel();
public:

    // --- the contact list: the list panel owns the view, its search, menus, columns and
    // marks, and the editing and deleting of a row; the operations the other areas, the
    // menus and keys name forward to it ---
    QsoListPanel &qsoListPanel() const { return *qsoList; }
    void QSO_Update_DUPE_state();
    void UI_Helper_Treeview_MarkErrors();
    bool menu_clearallqso(const QString &message = QString());
    bool menu_clearallqso_noakn();
    // A list row is an index of the list view's model (the column does not matter).
    void QSO_Edit_Item(const QModelIndex &item);
    void QSO_Del_Item(const QModelIndex &QSOitem);
    void UI_Context_QSOItem_menu(const QPoint &pos);
    void refreshListAfterChange();
    QModelIndex rowOfId(const QString &id) const;
    void UI_Action_QSO_Filter();
    void UI_Action_QSO_Filter_clear();
    void UI_Helper_QSO_Filter();
    void UI_Context_QSOListHeader(const QPoint &pos);
    void UI_Context_QSOlist_hide_column(int column = -1);
    void UI_update_calllistdock();
private:
    QsoListPanel *qsoList = nullptr;
    void setUpQsoListPanel();
public:

    // --- manual entry ---
    void UI_Helper_UseSystemTimeforQSO();
    LogEntry::ManualRun manualRun; // the run of manual steps, whose date is carried on past midnight

    // --- exports, submission, update ---
    void menu_export_adif(bool submitlognow = false);
    void menu_export_cabrillo(bool submitlognow = false);
    void menu_log_submit();
    void Helper_Submit_ZEFA_Native_File();
    void menu_log_submit_test();
    void UI_Helper_Submit_Log_by_End();
    void menu_open_kelmo_contestinfo();
    void menu_open_submittedlog();
    void UI_Helper_ApplicationUpdateCheck();
    void UI_Helper_ApplicationUpdate();
    void UI_Signal_Log_submit_return(const QString &status);
    void UI_Signal_Log_submit_return_silent(const QString &status);
    using ExportResult = SubmissionPanel::ExportResult;
    // `quiet`: no boxes (retries of the outbox); failures are logged and returned.
    ExportResult exportCabrillo(bool submitlognow, bool quiet = false);
    ExportResult exportAdif(bool submitlognow, bool quiet = false);
    // Names the records an export left out in the daily log, and after a submission in the
    // status bar (the export's own box names them otherwise).
    void reportLeftOut(const QString &path, const QStringList &skipped, bool submission);

private:
    // Submission, outbox, the wait for uploads when closing, and the program update.
    SubmissionPanel *submission = nullptr;
    void createSubmissionPanel();
    // The live score for the scoreboards.
    LiveScorePanel *liveScore = nullptr;
    void createLiveScorePanel();
public:

    // --- evaluation: the evaluation panel owns it and its widgets; the operations the
    // other areas and the menus name forward to it ---
    EvaluationPanel &evaluationPanel() const { return *evaluationView; }
    void UI_Create_stats_table();
    void UI_Update_Statstable();
    void refreshAfterAppend();
    void showEvaluationAgain();
    void UI_Contextmenu_Stats_table(const QPoint &pos);
    void UI_Stats_table_setcolumns(const QPoint &pos);
    void UI_Helper_Statstable_Resize();
    void UI_adjust_height_statstables();
    void calculate_score_zefa();
    void UI_updatemap_dock(const QString &savefilename);
    void UI_Context_Menu_ChangeColour(const QPoint &pos);
    void UI_Helper_Create_Rate_Chart();
    void UI_Helper_Update_QSO_Rates();
    void menu_savemapfile();
    void UI_Contextmenu_MapDock(const QPoint &pos);
    void UI_Signal_Ret_Updatemap(const QImage &image);
    void mapDockResized(); // a resize of the map dock
private:
    EvaluationPanel *evaluationView = nullptr;
    void setUpEvaluationPanel();
public:
    void UI_Signal_Update();
    void Utils_Submit_BackupZEFA();

    // --- rig and keyer: the radio panel owns the links; the operations of the menus, keys
    // and buttons forward to it ---
    RadioPanel &radioPanel() const { return *radio; }
    void UI_Helper_CurrentBandChanged();
    void UI_Helper_CurrentModeChanged();
    void menu_CAT_settings();
    void UI_Helper_CAT_communication();
    void UI_Signal_CAT_Freq_Mode(const QPair<double, QString> &result);
    void UI_Helper_Send_CW_directmessage();
    void UI_Helper_SetCW_Buttontexts();
    void UI_Helper_CWWPM_changed();
    void UI_Helper_SendCW_message_F1();
    void UI_Helper_SendCW_message_F2();
    void UI_Helper_SendCW_message_F3();
    void UI_Helper_SendCW_message_F4();
    void UI_Helper_SendCW_message_F5();
    void UI_Helper_SendCW_message_F6();
    void UI_Helper_SendCW_message_F7();
    void UI_Helper_SendCW_Stop();
    void UI_Helper_CW_Keyerconfig();
    void UI_Helper_CW_Makros();
    void UI_Helper_Winkeyer_communication();
    void UI_Helper_InerstKeyPressed();
    void UI_Helper_CW_Switch_Run_SnP();
    void UI_Helper_SendCW_message(const QString &message);
    QString Utils_CW_Prepare_message(const QString &message) const;
    // Whether QSO_Add_new_contact would log the form as it stands (Insert keys the
    // confirmation only then).
    bool willLogContact() const;
    // The reports as they will be logged: the typed ones with direct entry, else the lists'.
    QString reportSent() const;
    QString reportReceived() const;
private:
    RadioPanel *radio = nullptr;
public:

    // --- station network: the station network panel runs it; the operations the other areas
    // name forward to it ---
    StationNetPanel &stationNetPanel() const { return *stationNet; }
    void menu_stationnet_settings();
    bool stationNetOn() const;
    QString stationNetNextId() const;
    void stationNetLogged(const QSOrecord &record);
    void stationNetEdited(const QSOrecord &record);
    void stationNetDeleted(const QString &id);
    void stationNetDeletedAll(const QStringList &ids);
    void stationNetImported();
    void stationNetSaveState();
    void stationNetWriteState();
    void stationNetLeaveExercise();
    void stationNetFollowExercise();
private:
    StationNetPanel *stationNet = nullptr;
    void setUpStationNetPanel();
public:

    // --- configuration helpers ---
    QString configText(ConfigKey key) const;
    void setConfigText(ConfigKey key, const QString &value);

private:
    void restoreGeometryAndState();
    void fitFirstSizeToScreen(); // the first size, shrunk to the screen's available area
    void setUpRadioPanel();
    void connectEntryForm();
    void connectActions();
    void installEventFilters();
    bool callsignCheckRunning = false;
    bool exchangeCheckRunning = false;
};
