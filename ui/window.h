// Layout of the main window: widget tree, docks, menus and actions.
// Hand-written in the manner of uic output; the behaviour lives in
// BrisolvaneZEFA, which reaches every widget through these members.

#ifndef BRISOLVANEZEFA_UI_WINDOW_H
#define BRISOLVANEZEFA_UI_WINDOW_H

#include <QtCore/QVariant>
#include <QtGui/QIcon>
#include <QtWidgets/QAction>
#include <QtWidgets/QActionGroup>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Gathers raw pointers to the actions, layouts, widgets, menus and docks of a Qt main window, all
// public, so that other code can drive the window through one object. There is no constructor or
// destructor: the class itself gives the pointers no starting value, and destroying it deletes
// none of the objects they point to. Under the uic convention, setupUi runs first on an existing
// QMainWindow, and retranslateUi then works on the widgets it created. Qt's parent-child ownership
// governs their lifetime, so a member dangles once its widget or that widget's parent is deleted.
class Ui_MainWindow
{
public:
    // Menu "Menü"
    QAction *actionSetContestfolder;
    QAction *actionNewContest;
    QAction *actionOpen;
    QAction *actionSave;
    QAction *actionSave_as;
    QAction *actionClear_all_QSO;
    QAction *actionSave_and_exit;
    // Menu "Export/Import"
    QAction *actionADIF;
    QAction *actionCambrillo;
    QAction *actionSaveMapImage;
    QAction *actionQSOImport_Merge;
    // Menu "Log einreichen"
    QAction *actionContest_log_submit_now;
    QAction *actionSubmitLogbyEndofContest;
    QAction *actionOnline_Backup;
    QAction *actionLog_upload_test;
    // Menu "Ansicht"
    QAction *actionMap;
    QAction *actiontimedock;
    QAction *actionStatsdock;
    QAction *actionPartialDock;
    QAction *actionCWdock;
    QAction *actionQSO_Filter;
    QAction *actionsavegeometry;
    QAction *actionDockallWindows;
    QAction *action_View_OE_Prefix;
    QAction *actionRST_directentry;
    // Submenu "Schriftgröße setzen" (one exclusive group)
    QAction *actionfontsmall;
    QAction *actionfontnormal;
    QAction *actionfontbig;
    QAction *actionfontgiant;
    // A QActionGroup is exclusive by default, but only its checkable actions take part: checking
    // one unchecks the one checked before. An action left out of the group would keep its own
    // check mark beside the chosen size.
    QActionGroup *actionGroup_fontsize;
    // Menu "Einstellungen"
    QAction *actionCATSettings;
    QAction *action_CAT_flRigconnect;
    QAction *actionCW_Keyer_Setup;
    QAction *actionCW_MessagesDialog;
    QAction *actionWinKeyer_Autostart;
    QAction *action_UseSystemtimeforQSO;
    QAction *actionStationOperatorSettings;
    // Menu "Hilfe "
    QAction *actionHelp;
    QAction *actionShowKeyboardShortcuts;
    QAction *actionAbout;
    QAction *actionLoadOECalllist;
    QAction *actionKELMO_Contest_Ausschreibung;
    QAction *action_ViewListofExchanges;
    QAction *actionShowSubmittedLogs;
    // Menu "UPDATE VERFÜGBAR!!!"
    QAction *action_MenuAutoupdate;

    // Central area
    QWidget *centralwidget;
    QVBoxLayout *verticalLayout_central;

    // QSO search bar
    QGroupBox *groupBox_QSO_Filter;
    QHBoxLayout *horizontalLayout_QSO_Filter;
    QLineEdit *lineEdit_QSO_Filter;
    QPushButton *pushButton_QSO_Filter_clear;
    // A spacer is a layout item, not a QObject or QWidget, so it has no parent, signals or
    // visibility switch. The layout it is added to owns and deletes it.
    QSpacerItem *horizontalSpacer_QSO_Filter;

    // QSO list
    QTreeWidget *treeWidget;

    // Entry form
    QGroupBox *groupBox;
    QGridLayout *gridLayout_entry;
    QVBoxLayout *verticalLayout_UTC;
    QLabel *label_7;
    // QTimeEdit edits a time of day, so code that needs a full timestamp must take the date from
    // elsewhere.
    QTimeEdit *timeQSO;
    QVBoxLayout *verticalLayout_call;
    QLabel *label_call_name;
    QLineEdit *lineEdit_Othercall;
    QVBoxLayout *verticalLayout_district;
    QLabel *label_qsodist;
    QLineEdit *lineEdit_districtdirect;
    QVBoxLayout *verticalLayout_RSTR;
    QLabel *label_exchange_rec1;
    QHBoxLayout *horizontalLayout_RSTR;
    QComboBox *comboBox_QSORSTR;
    QLineEdit *lineEdit_QSORSTR;
    QVBoxLayout *verticalLayout_myexchange;
    QLabel *label_myexchange_marker;
    QLabel *label_my_exec;
    QVBoxLayout *verticalLayout_logbuttons;
    QPushButton *pushButton_logQSO;
    QPushButton *pushButton_Enter_hidden;
    QVBoxLayout *verticalLayout_frequency;
    QLabel *label_Frequ;
    QLabel *label_CATfrequency;
    QGridLayout *gridLayout_bandmode;
    QLabel *label_9;
    QLabel *label_10;
    // A combo box reports currentIndex -1 while empty, and adding the first item moves it to 0 and
    // emits currentIndexChanged. Slots connected before the list is filled therefore run during
    // filling.
    QComboBox *comboBox_QSOband;
    QComboBox *comboBox_QSOmode;
    QVBoxLayout *verticalLayout_comment;
    QLabel *label_17;
    QLineEdit *lineEdit_QSOcomment;
    QVBoxLayout *verticalLayout_RSTS;
    QLabel *label_exchange_send1;
    QHBoxLayout *horizontalLayout_RSTS;
    QComboBox *comboBox_QSORSTS;
    QLineEdit *lineEdit_QSORSTS;
    QVBoxLayout *verticalLayout_operator;
    QLabel *label_operator;
    QComboBox *comboBox_operator;
    QVBoxLayout *verticalLayout_clear;
    QPushButton *pushButton_clear;

    // Menu bar and status bar
    QMenuBar *menubar;
    QMenu *menuContest;
    QMenu *menuExport;
    QMenu *menuLog_einreichen;
    QMenu *menuView;
    QMenu *menuSchriftgr_e_setzen;
    QMenu *menuCAT_und_CW_Keyer;
    QMenu *menuHelp;
    QMenu *menuUPDATE_VERFUEGBAR;
    QStatusBar *statusbar;

    // Dock "Statistik"
    QDockWidget *dockWidget_stats;
    // A dock shows one content widget, handed over with setWidget; the layout and labels belong on
    // that widget, not on the QDockWidget itself.
    QWidget *dockWidgetContents_stats;
    QGridLayout *gridLayout_stats;
    QLabel *label_score;
    // Pages are addressed by their position in the tab widget, not by member name, so inserting or
    // reordering a page shifts any index used in code.
    QTabWidget *tabWidget_statisticsdock;
    QWidget *tab_0;
    QVBoxLayout *verticalLayout_tab_0;
    // QTableWidget::item() returns null for a cell that was given no item, so cells need an item
    // before their text can be changed through it.
    QTableWidget *tableWidget_stats;
    QTableWidget *tableWidget_stats_oe;
    QLabel *label_multicalls;
    QTableWidget *tableWidget_stats_callmultis;
    QSpacerItem *verticalSpacer_tab_0;
    QWidget *tab_1;
    QVBoxLayout *verticalLayout_tab_1;
    QLabel *label_zefaresults;
    // QProgressBar ignores values outside its range. With the default 0 to 100, setValue(120)
    // leaves the bar where it was, so the maximum has to be raised first.
    QProgressBar *progressBar_CW_QSO;
    QLabel *label_mixed_status;
    QSpacerItem *verticalSpacer_tab_1;
    QWidget *tab;
    QVBoxLayout *verticalLayout_tab;
    QHBoxLayout *horizontalLayout_rate;
    QProgressBar *progressBar_Rate_Min_since_lst_QSO;
    QLabel *label_Rate_Min_since_lst_QSO;
    QLabel *label;
    QFrame *line_3;
    QLabel *label_QSO_charts;
    QSpacerItem *verticalSpacer_tab;

    // Dock "Karte"
    QDockWidget *dockWidget_map;
    QWidget *dockWidgetContents_map;
    QVBoxLayout *verticalLayout_map;
    QLabel *label_map;

    // Dock "Teilrufzeichen"
    QDockWidget *dockWidget_partialcalls;
    QWidget *dockWidgetContents_partialcalls;
    QVBoxLayout *verticalLayout_partialcalls;
    // The list widget owns its items, so QListWidgetItem pointers kept elsewhere become invalid
    // after clear().
    QListWidget *listWidget_partialcallsigns;

    // Dock "Uhrzeit und Info"
    QDockWidget *dockWidget_clock;
    QWidget *dockWidgetContents_clock;
    QGridLayout *gridLayout_clock;
    QLabel *label_contestname;
    QLabel *label_clockdock;
    QLabel *label_8;
    QLabel *label_contesttimer;

    // Dock "CW Keyer"
    QDockWidget *dockWidget_CATCW;
    QWidget *dockWidgetContents_CATCW;
    QGridLayout *gridLayout_CATCW;
    QPushButton *pushButton_CW_F1;
    QPushButton *pushButton_CW_F2;
    QPushButton *pushButton_CW_F3;
    QPushButton *pushButton_CW_F4;
    QPushButton *pushButton_CW_F5;
    QPushButton *pushButton_CW_F6;
    QPushButton *pushButton_CW_F7;
    QPushButton *pushButton_CWstop;
    QHBoxLayout *horizontalLayout_CWmessage;
    // QSpinBox clamps to its range, which is 0 to 99 by default: setValue(120) would store 99
    // unless the maximum was raised beforehand.
    QSpinBox *spinBox_CWWPM;
    QLabel *label_wpm;
    QComboBox *comboBox_CW_Run_SNP;
    QLineEdit *lineEdit_CW_message_direkt;

    // By the uic convention the window passed in must already exist, as it becomes the parent of
    // what is built. One call per window is the rule, since a second would overwrite the pointers
    // to the first set of widgets.
    void setupUi(QMainWindow *MainWindow);
    // Kept apart from construction, so by the same convention it can run again after a language
    // change without rebuilding widgets. Texts it sets replace whatever was written to those
    // widgets at run time.
    void retranslateUi(QMainWindow *MainWindow);
};

namespace Ui {
    // Adds no members; it lets a header forward-declare Ui::MainWindow and hold a pointer to it
    // without including the Qt widget headers. The separate namespace also keeps it distinct from
    // a window class called MainWindow.
    class MainWindow : public Ui_MainWindow {};
} // namespace Ui

#endif // BRISOLVANEZEFA_UI_WINDOW_H
