/*
 * Builds the main window's widget tree in code and fills in its mostly German texts. setupUi()
 * takes a bare QMainWindow, creates the actions, the central log list and entry form, the menus
 * and the docks, and keeps the pointers in Ui_MainWindow. It then chains the focus order, calls
 * retranslateUi() and connects slots by name, in that order. The helpers at the top create an
 * object, name it and hand back the pointer; the parent or the container that takes the object
 * over deletes it later. retranslateUi() only fills in texts and shortcuts on existing objects, so
 * it needs setupUi() to have run first.
 */
#include "window.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QKeySequence>
#include <QtGui/QPalette>

namespace {

// Starts from the application's default font and fixes size and weight, leaving the family open.
// setBold() runs even for false, which marks the weight as set, so a widget given this font does
// not pick up bold from its parent.
QFont pointFont(int pointSize, bool bold = false)
{
    QFont font;
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

// Consolas is not installed everywhere; the style hint keeps the fallback
// monospaced.
QFont consolasFont(int pointSize = -1, bool bold = false)
{
    QFont font;
    font.setFamily(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::Monospace);
    // The default of -1 leaves the size unset, because QFont rejects sizes of zero or less with a
    // warning. A widget given such a font takes its size from its parent; consolasFont(9) fixes it
    // at 9 points. The weight is likewise touched only when bold is asked for.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    if (bold)
        font.setBold(true);
    return font;
}

// Changes one value in a copy of the widget's current policy and writes the copy back. A freshly
// built QSizePolicy would drop what the widget class chose for itself: its horizontal and vertical
// policies and its control type. sizePolicy() returns by value, so without the final
// setSizePolicy() nothing would change.
void setHorizontalStretch(QWidget *widget, int stretch)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setHorizontalStretch(stretch);
    widget->setSizePolicy(policy);
}

// The owner is the window and not a menu, so an action outlives the menus it is shown in and may
// be added to several. The checked argument counts only together with checkable; on a plain action
// it is ignored.
QAction *newAction(QMainWindow *owner, const char *name, bool checkable = false, bool checked = false)
{
    QAction *action = new QAction(owner);
    action->setObjectName(QString::fromUtf8(name));
    if (checkable) {
        // The action must be checkable before it can be checked, so these two calls cannot be
        // swapped.
        action->setCheckable(true);
        action->setChecked(checked);
    }
    return action;
}

// Overload for labels with a font of their own. An empty alignment means "leave it alone": the
// label then keeps QLabel's default of left and vertically centred, which passing an empty value
// to setAlignment() would clear.
QLabel *newLabel(QWidget *parent, const char *name, const QFont &font,
                 Qt::Alignment alignment = Qt::Alignment())
{
    QLabel *label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setFont(font);
    if (alignment)
        label->setAlignment(alignment);
    return label;
}

// Overload without a font, for labels that take the font of their parent. The third argument
// decides between the two overloads: a QFont selects the one above, an alignment flag such as
// Qt::AlignCenter selects this one.
QLabel *newLabel(QWidget *parent, const char *name, Qt::Alignment alignment = Qt::Alignment())
{
    QLabel *label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    if (alignment)
        label->setAlignment(alignment);
    return label;
}

// Leaves the caption and any shortcut to retranslateUi(). The object name matters beyond
// debugging: connectSlotsByName() at the end of setupUi() finds the button by it, so renaming one
// also means renaming its on_..._clicked() slot.
QPushButton *newButton(QWidget *parent, const char *name)
{
    QPushButton *button = new QPushButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    return button;
}

// Returns an empty box. setupUi() adds no entries to the combo boxes it creates, so code that uses
// them has to fill them before it relies on a current entry; until then currentIndex() is -1.
QComboBox *newComboBox(QWidget *parent, const char *name)
{
    QComboBox *comboBox = new QComboBox(parent);
    comboBox->setObjectName(QString::fromUtf8(name));
    return comboBox;
}

QLineEdit *newLineEdit(QWidget *parent, const char *name)
{
    QLineEdit *lineEdit = new QLineEdit(parent);
    lineEdit->setObjectName(QString::fromUtf8(name));
    return lineEdit;
}

// Common settings of the three statistics tables.
QTableWidget *newStatsTable(QWidget *parent, const char *name, const QFont &font)
{
    QTableWidget *table = new QTableWidget(parent);
    table->setObjectName(QString::fromUtf8(name));
    table->setFont(font);
    // Click focus keeps the tables out of the Tab key's path while a mouse click can still select
    // in them. It is still a focus policy other than Qt::NoFocus, so setTabOrder() accepts the
    // tables when setupUi() builds the focus chain.
    table->setFocusPolicy(Qt::ClickFocus);
    // The size hint follows the cells, so a table asks for more room as rows and columns are
    // added. The spacer below the tables in their tab takes up what is left.
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    for (QHeaderView *header : {table->horizontalHeader(), table->verticalHeader()}) {
        header->setDefaultSectionSize(10);
        // A section cannot be made smaller than the header's minimum, which otherwise comes from
        // the style and is usually well above 10 pixels. Lowering it lets columns and rows shrink
        // tightly around short contents.
        header->setMinimumSectionSize(10);
        header->setHighlightSections(false);
    }
    // Both headers start hidden. They still control the column widths and row heights, so the
    // sizes set above apply although nothing of the headers is drawn. A table that needs row
    // captions switches its vertical header on again afterwards.
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    return table;
}

// Strips the interactive extras from a table that is only meant to be read: no scrolling towards
// the mouse or the current cell, no Tab key moving between cells, no drop marker, no wrapped text
// and no select-all corner. It is applied to two of the three statistics tables; tableWidget_stats
// keeps the defaults.
void reduceTableChrome(QTableWidget *table)
{
    table->setAutoScroll(false);
    table->setTabKeyNavigation(false);
    table->setDropIndicatorShown(false);
    table->setWordWrap(false);
    table->setCornerButtonEnabled(false);
}

// Creates the inner widget of a dock. It has no parent at first because setWidget() reparents it
// to the dock, which then owns it. The caller puts a layout on the returned widget and uses it as
// the parent of the dock's controls.
QWidget *newDockContents(QDockWidget *dock, const char *name)
{
    QWidget *contents = new QWidget();
    contents->setObjectName(QString::fromUtf8(name));
    dock->setWidget(contents);
    return contents;
}

// The parent only settles ownership; the dock takes its place in the window when setupUi() passes
// it to addDockWidget(). QMainWindow::saveState() and restoreState() recognise docks by object
// name, so a changed name no longer matches a layout stored earlier.
QDockWidget *newDock(QMainWindow *owner, const char *name)
{
    QDockWidget *dock = new QDockWidget(owner);
    dock->setObjectName(QString::fromUtf8(name));
    return dock;
}

} // namespace

// Call it once per window, before using any of the members. The order of its sections matters:
// actions exist before the menus that list them, docks are placed before the focus chain that runs
// through them, and texts and slot connections come last because they need the finished tree. A
// second call would create a second set of objects and leave the members pointing at the newer
// one.
void Ui_MainWindow::setupUi(QMainWindow *MainWindow)
{
    MainWindow->setObjectName(QString::fromUtf8("MainWindow"));
    MainWindow->resize(1117, 787);
    MainWindow->setMinimumSize(QSize(350, 400));
    // The new policy replaces the window's own one completely, so the height-for-width flag is
    // read from the old policy and carried over. The same pattern returns below for labels and the
    // progress bar that get a policy of their own.
    QSizePolicy windowPolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    windowPolicy.setHeightForWidth(MainWindow->sizePolicy().hasHeightForWidth());
    MainWindow->setSizePolicy(windowPolicy);
    // The name has no ":/" prefix, so Qt looks for a file relative to the current working
    // directory and not in the compiled-in resources. If it cannot be loaded, no error is raised.
    MainWindow->setWindowIcon(QIcon(QStringLiteral("icon.ico")));
    // With nesting, docks in one area can be split both side by side and one above the other.
    // Without it, an area holds a single row or column of docks, apart from tabs.
    MainWindow->setDockNestingEnabled(true);

    // ---- Actions -------------------------------------------------------
    actionSetContestfolder = newAction(MainWindow, "actionSetContestfolder");
    actionNewContest = newAction(MainWindow, "actionNewContest");
    actionOpen = newAction(MainWindow, "actionOpen");
    actionSave = newAction(MainWindow, "actionSave");
    // Saving starts greyed out. A disabled action also ignores its shortcut, so Ctrl+S does
    // nothing until the action is enabled.
    actionSave->setEnabled(false);
    actionSave_as = newAction(MainWindow, "actionSave_as");
    actionClear_all_QSO = newAction(MainWindow, "actionClear_all_QSO");
    actionSave_and_exit = newAction(MainWindow, "actionSave_and_exit");

    actionADIF = newAction(MainWindow, "actionADIF");
    actionCambrillo = newAction(MainWindow, "actionCambrillo");
    actionSaveMapImage = newAction(MainWindow, "actionSaveMapImage");
    actionQSOImport_Merge = newAction(MainWindow, "actionQSOImport_Merge");

    actionContest_log_submit_now = newAction(MainWindow, "actionContest_log_submit_now");
    // The last two arguments are checkable and the starting state: this one starts off, the next
    // one on. These states are set before the slots are connected at the end of setupUi(), so a
    // slot connected there by name does not run for them. Code that depends on a starting state
    // has to read it with isChecked().
    actionSubmitLogbyEndofContest = newAction(MainWindow, "actionSubmitLogbyEndofContest", true, false);
    actionOnline_Backup = newAction(MainWindow, "actionOnline_Backup", true, true);
    actionLog_upload_test = newAction(MainWindow, "actionLog_upload_test");

    actionMap = newAction(MainWindow, "actionMap", true);
    actiontimedock = newAction(MainWindow, "actiontimedock", true);
    actionStatsdock = newAction(MainWindow, "actionStatsdock", true);
    actionPartialDock = newAction(MainWindow, "actionPartialDock", true);
    actionCWdock = newAction(MainWindow, "actionCWdock", true);
    actionQSO_Filter = newAction(MainWindow, "actionQSO_Filter", true);
    actionsavegeometry = newAction(MainWindow, "actionsavegeometry");
    actionDockallWindows = newAction(MainWindow, "actionDockallWindows");
    action_View_OE_Prefix = newAction(MainWindow, "action_View_OE_Prefix", true, true);
    actionRST_directentry = newAction(MainWindow, "actionRST_directentry", true, false);

    actionfontsmall = newAction(MainWindow, "actionfontsmall", true, false);
    actionfontnormal = newAction(MainWindow, "actionfontnormal", true, true);
    actionfontbig = newAction(MainWindow, "actionfontbig", true, false);
    actionfontgiant = newAction(MainWindow, "actionfontgiant", true, false);
    // Ties the four font sizes together: checking one unchecks the one checked before, and
    // clicking the checked one leaves it on. Just actionfontnormal is created checked, which gives
    // the group its starting choice. A further size has to be added here as well as to the menu,
    // or it could be checked alongside another.
    actionGroup_fontsize = new QActionGroup(MainWindow);
    actionGroup_fontsize->setObjectName(QString::fromUtf8("actionGroup_fontsize"));
    actionGroup_fontsize->setExclusive(true);
    actionGroup_fontsize->addAction(actionfontsmall);
    actionGroup_fontsize->addAction(actionfontnormal);
    actionGroup_fontsize->addAction(actionfontbig);
    actionGroup_fontsize->addAction(actionfontgiant);

    actionCATSettings = newAction(MainWindow, "actionCATSettings");
    action_CAT_flRigconnect = newAction(MainWindow, "action_CAT_flRigconnect", true);
    actionCW_Keyer_Setup = newAction(MainWindow, "actionCW_Keyer_Setup");
    actionCW_MessagesDialog = newAction(MainWindow, "actionCW_MessagesDialog");
    actionWinKeyer_Autostart = newAction(MainWindow, "actionWinKeyer_Autostart", true);
    action_UseSystemtimeforQSO = newAction(MainWindow, "action_UseSystemtimeforQSO", true, true);
    actionStationOperatorSettings = newAction(MainWindow, "actionStationOperatorSettings");

    actionHelp = newAction(MainWindow, "actionHelp");
    actionShowKeyboardShortcuts = newAction(MainWindow, "actionShowKeyboardShortcuts");
    actionAbout = newAction(MainWindow, "actionAbout");
    actionLoadOECalllist = newAction(MainWindow, "actionLoadOECalllist");
    actionKELMO_Contest_Ausschreibung = newAction(MainWindow, "actionKELMO_Contest_Ausschreibung");
    action_ViewListofExchanges = newAction(MainWindow, "action_ViewListofExchanges");
    actionShowSubmittedLogs = newAction(MainWindow, "actionShowSubmittedLogs");

    action_MenuAutoupdate = newAction(MainWindow, "action_MenuAutoupdate");

    // ---- Central widget ------------------------------------------------
    centralwidget = new QWidget(MainWindow);
    centralwidget->setObjectName(QString::fromUtf8("centralwidget"));
    // Stacks the search bar, the QSO list and the entry form from top to bottom in the order they
    // are added. Passing centralwidget to the constructor installs the layout on it.
    verticalLayout_central = new QVBoxLayout(centralwidget);
    verticalLayout_central->setObjectName(QString::fromUtf8("verticalLayout_central"));

    // QSO search bar
    groupBox_QSO_Filter = new QGroupBox(centralwidget);
    groupBox_QSO_Filter->setObjectName(QString::fromUtf8("groupBox_QSO_Filter"));
    groupBox_QSO_Filter->setCheckable(false);
    horizontalLayout_QSO_Filter = new QHBoxLayout(groupBox_QSO_Filter);
    horizontalLayout_QSO_Filter->setObjectName(QString::fromUtf8("horizontalLayout_QSO_Filter"));
    lineEdit_QSO_Filter = newLineEdit(groupBox_QSO_Filter, "lineEdit_QSO_Filter");
    // This is a hint for input methods such as on-screen keyboards. It does not convert what is
    // typed on a physical keyboard, so code that compares this text has to handle lower case
    // itself.
    lineEdit_QSO_Filter->setInputMethodHints(Qt::ImhUppercaseOnly);
    horizontalLayout_QSO_Filter->addWidget(lineEdit_QSO_Filter);
    pushButton_QSO_Filter_clear = newButton(groupBox_QSO_Filter, "pushButton_QSO_Filter_clear");
    horizontalLayout_QSO_Filter->addWidget(pushButton_QSO_Filter_clear);
    horizontalSpacer_QSO_Filter = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // A spacer item is not a QObject and has no parent. addItem() hands it to the layout, which
    // deletes it.
    horizontalLayout_QSO_Filter->addItem(horizontalSpacer_QSO_Filter);
    verticalLayout_central->addWidget(groupBox_QSO_Filter);

    // QSO list
    treeWidget = new QTreeWidget(centralwidget);
    treeWidget->setObjectName(QString::fromUtf8("treeWidget"));
    // The column count has to match the header texts in retranslateUi(), which fill columns 0 to
    // 11. Code that addresses columns by number depends on the same order.
    treeWidget->setColumnCount(12);
    {
        QSizePolicy policy = treeWidget->sizePolicy();
        // The list is the one widget in the vertical layout with a stretch factor, so it takes the
        // spare height when the window grows, while the search bar and the entry form stay near
        // the height they ask for.
        policy.setVerticalStretch(10);
        treeWidget->setSizePolicy(policy);
    }
    treeWidget->setFont(pointFont(12));
    treeWidget->setAlternatingRowColors(true);
    treeWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeWidget->header()->setDefaultSectionSize(45);
    treeWidget->header()->setMinimumSectionSize(25);
    // Without this the last column would be widened to fill the rest of the header, whatever width
    // it was given. Turned off, it keeps its own width like the others.
    treeWidget->header()->setStretchLastSection(false);
    for (int column = 2; column <= 7; ++column)
        treeWidget->headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    verticalLayout_central->addWidget(treeWidget);

    // ---- Entry form ----------------------------------------------------
    groupBox = new QGroupBox(centralwidget);
    groupBox->setObjectName(QString::fromUtf8("groupBox"));
    // Controls in the entry form that set no font of their own take these 14 points from the group
    // box, lineEdit_QSOcomment being one. Most of the others override it below, for example with
    // 12 points for captions and 18 for the call sign.
    groupBox->setFont(pointFont(14));
    gridLayout_entry = new QGridLayout(groupBox);
    gridLayout_entry->setObjectName(QString::fromUtf8("gridLayout_entry"));

    const QFont captionFont = pointFont(12);

    // Row 0, column 0: UTC
    verticalLayout_UTC = new QVBoxLayout();
    verticalLayout_UTC->setObjectName(QString::fromUtf8("verticalLayout_UTC"));
    label_7 = newLabel(groupBox, "label_7", captionFont);
    verticalLayout_UTC->addWidget(label_7);
    timeQSO = new QTimeEdit(groupBox);
    timeQSO->setObjectName(QString::fromUtf8("timeQSO"));
    // The time starts read-only to the user because the field is disabled. A disabled widget is
    // skipped by the Tab key but keeps its place in the focus chain, so enabling it later needs no
    // change to the order.
    timeQSO->setEnabled(false);
    timeQSO->setFont(consolasFont(14));
    // Strong focus means by Tab and by click, but not by the mouse wheel, which a spin box would
    // otherwise accept as a way to take the focus.
    timeQSO->setFocusPolicy(Qt::StrongFocus);
    timeQSO->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The time spec makes the value read back from dateTime() a UTC time; with the default it
    // would count as local time. The format on the next line shows hours and minutes only, so
    // seconds cannot be edited in this field.
    timeQSO->setTimeSpec(Qt::UTC);
    timeQSO->setDisplayFormat(QString::fromUtf8("HH:mm"));
    timeQSO->setCurrentSection(QDateTimeEdit::HourSection);
    verticalLayout_UTC->addWidget(timeQSO);
    gridLayout_entry->addLayout(verticalLayout_UTC, 0, 0);

    // Row 0, column 1: call sign
    verticalLayout_call = new QVBoxLayout();
    verticalLayout_call->setObjectName(QString::fromUtf8("verticalLayout_call"));
    label_call_name = newLabel(groupBox, "label_call_name", captionFont);
    verticalLayout_call->addWidget(label_call_name);
    lineEdit_Othercall = newLineEdit(groupBox, "lineEdit_Othercall");
    setHorizontalStretch(lineEdit_Othercall, 10);
    lineEdit_Othercall->setFont(consolasFont(18));
    // The limit holds for pasted text and for setText() too: longer text is cut off, not rejected.
    lineEdit_Othercall->setMaxLength(24);
    verticalLayout_call->addWidget(lineEdit_Othercall);
    gridLayout_entry->addLayout(verticalLayout_call, 0, 1);

    // Row 0, column 2: received exchange
    verticalLayout_district = new QVBoxLayout();
    verticalLayout_district->setObjectName(QString::fromUtf8("verticalLayout_district"));
    label_qsodist = newLabel(groupBox, "label_qsodist", captionFont);
    verticalLayout_district->addWidget(label_qsodist);
    lineEdit_districtdirect = newLineEdit(groupBox, "lineEdit_districtdirect");
    setHorizontalStretch(lineEdit_districtdirect, 10);
    lineEdit_districtdirect->setFont(consolasFont(18));
    lineEdit_districtdirect->setMaxLength(6);
    verticalLayout_district->addWidget(lineEdit_districtdirect);
    gridLayout_entry->addLayout(verticalLayout_district, 0, 2);

    // Row 0, column 3: RST received (list or direct entry)
    verticalLayout_RSTR = new QVBoxLayout();
    verticalLayout_RSTR->setObjectName(QString::fromUtf8("verticalLayout_RSTR"));
    label_exchange_rec1 = newLabel(groupBox, "label_exchange_rec1", captionFont);
    verticalLayout_RSTR->addWidget(label_exchange_rec1);
    horizontalLayout_RSTR = new QHBoxLayout();
    horizontalLayout_RSTR->setObjectName(QString::fromUtf8("horizontalLayout_RSTR"));
    comboBox_QSORSTR = newComboBox(groupBox, "comboBox_QSORSTR");
    // The combo box and the line edit share this row with a stretch of 1 each, so they get equal
    // widths when both are shown. A layout ignores hidden widgets, so hiding one gives the whole
    // row to the other and no width has to be adjusted.
    setHorizontalStretch(comboBox_QSORSTR, 1);
    comboBox_QSORSTR->setFont(pointFont(12));
    horizontalLayout_RSTR->addWidget(comboBox_QSORSTR);
    lineEdit_QSORSTR = newLineEdit(groupBox, "lineEdit_QSORSTR");
    setHorizontalStretch(lineEdit_QSORSTR, 1);
    lineEdit_QSORSTR->setFont(consolasFont(18));
    // Three characters are just enough for the "599" that retranslateUi() puts in. A longer
    // default text would be cut to three.
    lineEdit_QSORSTR->setMaxLength(3);
    horizontalLayout_RSTR->addWidget(lineEdit_QSORSTR);
    verticalLayout_RSTR->addLayout(horizontalLayout_RSTR);
    gridLayout_entry->addLayout(verticalLayout_RSTR, 0, 3);

    // Row 0, column 4: own exchange
    verticalLayout_myexchange = new QVBoxLayout();
    verticalLayout_myexchange->setObjectName(QString::fromUtf8("verticalLayout_myexchange"));
    label_myexchange_marker = newLabel(groupBox, "label_myexchange_marker", captionFont);
    verticalLayout_myexchange->addWidget(label_myexchange_marker);
    label_my_exec = newLabel(groupBox, "label_my_exec", pointFont(24, true), Qt::AlignCenter);
    verticalLayout_myexchange->addWidget(label_my_exec);
    gridLayout_entry->addLayout(verticalLayout_myexchange, 0, 4);

    // Row 0, column 5: log buttons (the hidden one carries the keypad Enter)
    verticalLayout_logbuttons = new QVBoxLayout();
    verticalLayout_logbuttons->setObjectName(QString::fromUtf8("verticalLayout_logbuttons"));
    pushButton_logQSO = newButton(groupBox, "pushButton_logQSO");
    // Only the width is limited. QWIDGETSIZE_MAX is Qt's value for "no maximum", so the height
    // stays free for the two-line caption. Without the limit the button could spread over its
    // column.
    pushButton_logQSO->setMaximumSize(QSize(140, QWIDGETSIZE_MAX));
    pushButton_logQSO->setFont(pointFont(12));
    {
        QIcon icon;
        // The ":/" path points into the compiled-in resources. If it is not found the icon is
        // empty and the button still shows its text. One image for the normal state is enough, as
        // Qt derives the greyed-out version from it.
        icon.addFile(QString::fromUtf8(":/icon/GUI/agt_action_success.png"), QSize(), QIcon::Normal, QIcon::Off);
        pushButton_logQSO->setIcon(icon);
    }
    verticalLayout_logbuttons->addWidget(pushButton_logQSO);
    pushButton_Enter_hidden = newButton(groupBox, "pushButton_Enter_hidden");
    verticalLayout_logbuttons->addWidget(pushButton_Enter_hidden);
    gridLayout_entry->addLayout(verticalLayout_logbuttons, 0, 5);

    // Row 1, column 0: frequency from CAT
    verticalLayout_frequency = new QVBoxLayout();
    verticalLayout_frequency->setObjectName(QString::fromUtf8("verticalLayout_frequency"));
    label_Frequ = newLabel(groupBox, "label_Frequ", captionFont);
    verticalLayout_frequency->addWidget(label_Frequ);
    label_CATfrequency = newLabel(groupBox, "label_CATfrequency", consolasFont(14));
    // The sunken frame makes the label look like an input field, although the user cannot type
    // into it.
    label_CATfrequency->setFrameShape(QFrame::Panel);
    label_CATfrequency->setFrameShadow(QFrame::Sunken);
    verticalLayout_frequency->addWidget(label_CATfrequency);
    gridLayout_entry->addLayout(verticalLayout_frequency, 1, 0);

    // Row 1, column 1: band and mode side by side
    gridLayout_bandmode = new QGridLayout();
    // A grid instead of two separate columns keeps each caption directly above its box: captions
    // in row 0, combo boxes in row 1. The pair fills a single cell of the outer grid, below the
    // call sign.
    gridLayout_bandmode->setObjectName(QString::fromUtf8("gridLayout_bandmode"));
    label_9 = newLabel(groupBox, "label_9", captionFont);
    gridLayout_bandmode->addWidget(label_9, 0, 0);
    label_10 = newLabel(groupBox, "label_10", captionFont);
    gridLayout_bandmode->addWidget(label_10, 0, 1);
    comboBox_QSOband = newComboBox(groupBox, "comboBox_QSOband");
    comboBox_QSOband->setFont(pointFont(12));
    // The box is resized whenever its entries change. By default Qt measures them only at first
    // show, so entries filled in later could end up cut off.
    comboBox_QSOband->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    gridLayout_bandmode->addWidget(comboBox_QSOband, 1, 0);
    comboBox_QSOmode = newComboBox(groupBox, "comboBox_QSOmode");
    comboBox_QSOmode->setFont(pointFont(12));
    comboBox_QSOmode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    gridLayout_bandmode->addWidget(comboBox_QSOmode, 1, 1);
    gridLayout_entry->addLayout(gridLayout_bandmode, 1, 1);

    // Row 1, column 2: comment
    verticalLayout_comment = new QVBoxLayout();
    verticalLayout_comment->setObjectName(QString::fromUtf8("verticalLayout_comment"));
    label_17 = newLabel(groupBox, "label_17", captionFont);
    verticalLayout_comment->addWidget(label_17);
    lineEdit_QSOcomment = newLineEdit(groupBox, "lineEdit_QSOcomment");
    setHorizontalStretch(lineEdit_QSOcomment, 10);
    verticalLayout_comment->addWidget(lineEdit_QSOcomment);
    gridLayout_entry->addLayout(verticalLayout_comment, 1, 2);

    // Row 1, column 3: RST sent (list or direct entry)
    verticalLayout_RSTS = new QVBoxLayout();
    verticalLayout_RSTS->setObjectName(QString::fromUtf8("verticalLayout_RSTS"));
    label_exchange_send1 = newLabel(groupBox, "label_exchange_send1", captionFont);
    verticalLayout_RSTS->addWidget(label_exchange_send1);
    horizontalLayout_RSTS = new QHBoxLayout();
    horizontalLayout_RSTS->setObjectName(QString::fromUtf8("horizontalLayout_RSTS"));
    comboBox_QSORSTS = newComboBox(groupBox, "comboBox_QSORSTS");
    setHorizontalStretch(comboBox_QSORSTS, 1);
    comboBox_QSORSTS->setFont(pointFont(12));
    horizontalLayout_RSTS->addWidget(comboBox_QSORSTS);
    lineEdit_QSORSTS = newLineEdit(groupBox, "lineEdit_QSORSTS");
    setHorizontalStretch(lineEdit_QSORSTS, 1);
    lineEdit_QSORSTS->setFont(consolasFont(18));
    lineEdit_QSORSTS->setMaxLength(3);
    horizontalLayout_RSTS->addWidget(lineEdit_QSORSTS);
    verticalLayout_RSTS->addLayout(horizontalLayout_RSTS);
    gridLayout_entry->addLayout(verticalLayout_RSTS, 1, 3);

    // Row 1, column 4: operator
    verticalLayout_operator = new QVBoxLayout();
    verticalLayout_operator->setObjectName(QString::fromUtf8("verticalLayout_operator"));
    label_operator = newLabel(groupBox, "label_operator", captionFont, Qt::AlignCenter);
    verticalLayout_operator->addWidget(label_operator);
    comboBox_operator = newComboBox(groupBox, "comboBox_operator");
    comboBox_operator->setFont(pointFont(12));
    comboBox_operator->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    verticalLayout_operator->addWidget(comboBox_operator);
    gridLayout_entry->addLayout(verticalLayout_operator, 1, 4);

    // Row 1, column 5: clear button
    verticalLayout_clear = new QVBoxLayout();
    verticalLayout_clear->setObjectName(QString::fromUtf8("verticalLayout_clear"));
    pushButton_clear = newButton(groupBox, "pushButton_clear");
    pushButton_clear->setMaximumSize(QSize(140, QWIDGETSIZE_MAX));
    pushButton_clear->setFont(pointFont(12));
    verticalLayout_clear->addWidget(pushButton_clear);
    gridLayout_entry->addLayout(verticalLayout_clear, 1, 5);

    // The input columns share the spare width.
    gridLayout_entry->setColumnStretch(1, 10);
    // These column stretches are needed because the stretch factors of the line edits sit inside
    // nested layouts and do not reach the outer grid. The weights are 10, 10 and 1, so columns 1
    // and 2 grow alike and column 3 by about a tenth as much. Columns 0, 4 and 5 have no weight
    // and stay near their preferred width.
    gridLayout_entry->setColumnStretch(2, 10);
    gridLayout_entry->setColumnStretch(3, 1);

    verticalLayout_central->addWidget(groupBox);

    // The window takes ownership of the widget here and would delete a central widget set earlier.
    MainWindow->setCentralWidget(centralwidget);

    // ---- Menu bar and status bar ---------------------------------------
    menubar = new QMenuBar(MainWindow);
    menubar->setObjectName(QString::fromUtf8("menubar"));
    // This is only a starting size; the main window's own layout stretches the menu bar across the
    // window when it is shown.
    menubar->setGeometry(QRect(0, 0, 1117, 22));
    menuContest = new QMenu(menubar);
    menuContest->setObjectName(QString::fromUtf8("menuContest"));
    menuExport = new QMenu(menubar);
    menuExport->setObjectName(QString::fromUtf8("menuExport"));
    menuLog_einreichen = new QMenu(menubar);
    menuLog_einreichen->setObjectName(QString::fromUtf8("menuLog_einreichen"));
    menuView = new QMenu(menubar);
    menuView->setObjectName(QString::fromUtf8("menuView"));
    // Its parent is the view menu and not the menu bar, as it opens as a submenu there. The parent
    // alone does not make a menu appear: each one is attached further down through its
    // menuAction().
    menuSchriftgr_e_setzen = new QMenu(menuView);
    menuSchriftgr_e_setzen->setObjectName(QString::fromUtf8("menuSchriftgr_e_setzen"));
    menuCAT_und_CW_Keyer = new QMenu(menubar);
    menuCAT_und_CW_Keyer->setObjectName(QString::fromUtf8("menuCAT_und_CW_Keyer"));
    menuHelp = new QMenu(menubar);
    menuHelp->setObjectName(QString::fromUtf8("menuHelp"));
    menuUPDATE_VERFUEGBAR = new QMenu(menubar);
    menuUPDATE_VERFUEGBAR->setObjectName(QString::fromUtf8("menuUPDATE_VERFUEGBAR"));
    MainWindow->setMenuBar(menubar);

    statusbar = new QStatusBar(MainWindow);
    statusbar->setObjectName(QString::fromUtf8("statusbar"));
    MainWindow->setStatusBar(statusbar);

    // ---- Dock "Statistik" ----------------------------------------------
    dockWidget_stats = newDock(MainWindow, "dockWidget_stats");
    dockWidgetContents_stats = newDockContents(dockWidget_stats, "dockWidgetContents_stats");
    gridLayout_stats = new QGridLayout(dockWidgetContents_stats);
    gridLayout_stats->setObjectName(QString::fromUtf8("gridLayout_stats"));
    label_score = newLabel(dockWidgetContents_stats, "label_score", pointFont(12), Qt::AlignCenter);
    {
        // A fixed vertical policy keeps the score at the height of its text, so the tab widget
        // below it gets the remaining height of the dock.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(label_score->sizePolicy().hasHeightForWidth());
        label_score->setSizePolicy(policy);
    }
    gridLayout_stats->addWidget(label_score, 0, 0);

    tabWidget_statisticsdock = new QTabWidget(dockWidgetContents_stats);
    tabWidget_statisticsdock->setObjectName(QString::fromUtf8("tabWidget_statisticsdock"));

    // Tab "Tabellen"
    tab_0 = new QWidget();
    tab_0->setObjectName(QString::fromUtf8("tab_0"));
    verticalLayout_tab_0 = new QVBoxLayout(tab_0);
    verticalLayout_tab_0->setObjectName(QString::fromUtf8("verticalLayout_tab_0"));
    // consolasFont() without arguments leaves the size open, so this table follows the font size
    // of its parent, while the two tables below are fixed at 9 points.
    tableWidget_stats = newStatsTable(tab_0, "tableWidget_stats", consolasFont());
    verticalLayout_tab_0->addWidget(tableWidget_stats);
    tableWidget_stats_oe = newStatsTable(tab_0, "tableWidget_stats_oe", consolasFont(9));
    reduceTableChrome(tableWidget_stats_oe);
    // Rows that do not fit cannot be reached with a scroll bar here. The table relies on the
    // content-based size hint from newStatsTable() to get enough height for its rows.
    tableWidget_stats_oe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Undoes part of newStatsTable(), which hides both headers, so this table alone shows row
    // captions. The call therefore has to come after the helper.
    tableWidget_stats_oe->verticalHeader()->setVisible(true);
    verticalLayout_tab_0->addWidget(tableWidget_stats_oe);
    label_multicalls = newLabel(tab_0, "label_multicalls", Qt::AlignCenter);
    verticalLayout_tab_0->addWidget(label_multicalls);
    tableWidget_stats_callmultis = newStatsTable(tab_0, "tableWidget_stats_callmultis", consolasFont(9));
    reduceTableChrome(tableWidget_stats_callmultis);
    verticalLayout_tab_0->addWidget(tableWidget_stats_callmultis);
    verticalSpacer_tab_0 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_tab_0->addItem(verticalSpacer_tab_0);
    // addTab() reparents the page to the tab widget. The title is left empty here and filled in by
    // retranslateUi(), which finds the tab by its page pointer.
    tabWidget_statisticsdock->addTab(tab_0, QString());

    // Tab "Details"
    tab_1 = new QWidget();
    tab_1->setObjectName(QString::fromUtf8("tab_1"));
    verticalLayout_tab_1 = new QVBoxLayout(tab_1);
    verticalLayout_tab_1->setObjectName(QString::fromUtf8("verticalLayout_tab_1"));
    label_zefaresults = newLabel(tab_1, "label_zefaresults", consolasFont(12));
    label_zefaresults->setWordWrap(true);
    verticalLayout_tab_1->addWidget(label_zefaresults);
    progressBar_CW_QSO = new QProgressBar(tab_1);
    progressBar_CW_QSO->setObjectName(QString::fromUtf8("progressBar_CW_QSO"));
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(progressBar_CW_QSO->sizePolicy().hasHeightForWidth());
        progressBar_CW_QSO->setSizePolicy(policy);
    }
    // With the default range of 0 to 100, the value 24 together with the format "%p% CW" from
    // retranslateUi() reads "24% CW" until a real value is set.
    progressBar_CW_QSO->setValue(24);
    verticalLayout_tab_1->addWidget(progressBar_CW_QSO);
    label_mixed_status = newLabel(tab_1, "label_mixed_status", Qt::AlignCenter);
    verticalLayout_tab_1->addWidget(label_mixed_status);
    verticalSpacer_tab_1 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_tab_1->addItem(verticalSpacer_tab_1);
    tabWidget_statisticsdock->addTab(tab_1, QString());

    // Tab "Raten"
    tab = new QWidget();
    tab->setObjectName(QString::fromUtf8("tab"));
    verticalLayout_tab = new QVBoxLayout(tab);
    verticalLayout_tab->setObjectName(QString::fromUtf8("verticalLayout_tab"));
    horizontalLayout_rate = new QHBoxLayout();
    horizontalLayout_rate->setObjectName(QString::fromUtf8("horizontalLayout_rate"));
    progressBar_Rate_Min_since_lst_QSO = new QProgressBar(tab);
    progressBar_Rate_Min_since_lst_QSO->setObjectName(QString::fromUtf8("progressBar_Rate_Min_since_lst_QSO"));
    // The range is 0 to 300, and setValue() ignores values outside it: passing 301 would leave the
    // bar at its last value. Code that feeds the bar should limit the number first.
    progressBar_Rate_Min_since_lst_QSO->setMaximum(300);
    progressBar_Rate_Min_since_lst_QSO->setValue(1);
    progressBar_Rate_Min_since_lst_QSO->setTextVisible(false);
    horizontalLayout_rate->addWidget(progressBar_Rate_Min_since_lst_QSO);
    label_Rate_Min_since_lst_QSO = newLabel(tab, "label_Rate_Min_since_lst_QSO");
    horizontalLayout_rate->addWidget(label_Rate_Min_since_lst_QSO);
    verticalLayout_tab->addLayout(horizontalLayout_rate);
    label = newLabel(tab, "label", Qt::AlignCenter);
    verticalLayout_tab->addWidget(label);
    line_3 = new QFrame(tab);
    line_3->setObjectName(QString::fromUtf8("line_3"));
    line_3->setFrameShape(QFrame::HLine);
    line_3->setFrameShadow(QFrame::Sunken);
    verticalLayout_tab->addWidget(line_3);
    label_QSO_charts = newLabel(tab, "label_QSO_charts", Qt::AlignCenter);
    {
        // An ignored policy means the label's size hint does not count, so a large pixmap in it
        // cannot force the dock or the window to grow, and the user can still make them smaller.
        // The label gets whatever room is left, so an image has to be scaled to the label's actual
        // size. label_map uses the same policy.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        policy.setHeightForWidth(label_QSO_charts->sizePolicy().hasHeightForWidth());
        label_QSO_charts->setSizePolicy(policy);
    }
    verticalLayout_tab->addWidget(label_QSO_charts);
    verticalSpacer_tab = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_tab->addItem(verticalSpacer_tab);
    tabWidget_statisticsdock->addTab(tab, QString());

    gridLayout_stats->addWidget(tabWidget_statisticsdock, 1, 0);
    // This dock goes to the right-hand area; the others go to the top area, where they line up in
    // the order of their addDockWidget() calls. Moving one of those calls changes the default
    // arrangement.
    MainWindow->addDockWidget(Qt::RightDockWidgetArea, dockWidget_stats);

    // ---- Dock "Karte" --------------------------------------------------
    dockWidget_map = newDock(MainWindow, "dockWidget_map");
    dockWidgetContents_map = newDockContents(dockWidget_map, "dockWidgetContents_map");
    verticalLayout_map = new QVBoxLayout(dockWidgetContents_map);
    verticalLayout_map->setObjectName(QString::fromUtf8("verticalLayout_map"));
    label_map = newLabel(dockWidgetContents_map, "label_map", Qt::AlignCenter);
    {
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        policy.setHeightForWidth(label_map->sizePolicy().hasHeightForWidth());
        label_map->setSizePolicy(policy);
    }
    verticalLayout_map->addWidget(label_map);
    MainWindow->addDockWidget(Qt::TopDockWidgetArea, dockWidget_map);

    // ---- Dock "Teilrufzeichen" -----------------------------------------
    dockWidget_partialcalls = newDock(MainWindow, "dockWidget_partialcalls");
    dockWidgetContents_partialcalls = newDockContents(dockWidget_partialcalls, "dockWidgetContents_partialcalls");
    verticalLayout_partialcalls = new QVBoxLayout(dockWidgetContents_partialcalls);
    verticalLayout_partialcalls->setObjectName(QString::fromUtf8("verticalLayout_partialcalls"));
    verticalLayout_partialcalls->setSpacing(0);
    // Zero margins and zero spacing let the list fill the dock to its edges; otherwise the style
    // would leave a border around it.
    verticalLayout_partialcalls->setContentsMargins(0, 0, 0, 0);
    listWidget_partialcallsigns = new QListWidget(dockWidgetContents_partialcalls);
    listWidget_partialcallsigns->setObjectName(QString::fromUtf8("listWidget_partialcallsigns"));
    {
        QPalette palette;
        // The fourth number is the alpha value: 30 of 255 is about 12 percent, so the green is
        // only a light tint. The active and inactive groups get the same brush, so the list does
        // not change colour when the window loses the focus. Only the disabled state turns grey.
        QBrush activeBase(QColor(125, 255, 39, 30));
        activeBase.setStyle(Qt::SolidPattern);
        palette.setBrush(QPalette::Active, QPalette::Base, activeBase);
        palette.setBrush(QPalette::Inactive, QPalette::Base, activeBase);
        QBrush disabledBase(QColor(240, 240, 240, 255));
        disabledBase.setStyle(Qt::SolidPattern);
        palette.setBrush(QPalette::Disabled, QPalette::Base, disabledBase);
        listWidget_partialcallsigns->setPalette(palette);
    }
    listWidget_partialcallsigns->setSpacing(0);
    verticalLayout_partialcalls->addWidget(listWidget_partialcallsigns);
    MainWindow->addDockWidget(Qt::TopDockWidgetArea, dockWidget_partialcalls);

    // ---- Dock "Uhrzeit und Info" ---------------------------------------
    dockWidget_clock = newDock(MainWindow, "dockWidget_clock");
    dockWidgetContents_clock = newDockContents(dockWidget_clock, "dockWidgetContents_clock");
    gridLayout_clock = new QGridLayout(dockWidgetContents_clock);
    gridLayout_clock->setObjectName(QString::fromUtf8("gridLayout_clock"));
    label_contestname = newLabel(dockWidgetContents_clock, "label_contestname", Qt::AlignCenter);
    gridLayout_clock->addWidget(label_contestname, 0, 0);
    label_clockdock = newLabel(dockWidgetContents_clock, "label_clockdock", consolasFont(30, true), Qt::AlignCenter);
    // The label opens no context menu itself. Qt passes the request on to the parent widget
    // instead of dropping it.
    label_clockdock->setContextMenuPolicy(Qt::NoContextMenu);
    gridLayout_clock->addWidget(label_clockdock, 1, 0);
    label_8 = newLabel(dockWidgetContents_clock, "label_8", Qt::AlignCenter);
    gridLayout_clock->addWidget(label_8, 2, 0);
    label_contesttimer = newLabel(dockWidgetContents_clock, "label_contesttimer", pointFont(12), Qt::AlignCenter);
    gridLayout_clock->addWidget(label_contesttimer, 3, 0);
    MainWindow->addDockWidget(Qt::TopDockWidgetArea, dockWidget_clock);

    // ---- Dock "CW Keyer" -----------------------------------------------
    dockWidget_CATCW = newDock(MainWindow, "dockWidget_CATCW");
    dockWidgetContents_CATCW = newDockContents(dockWidget_CATCW, "dockWidgetContents_CATCW");
    gridLayout_CATCW = new QGridLayout(dockWidgetContents_CATCW);
    gridLayout_CATCW->setObjectName(QString::fromUtf8("gridLayout_CATCW"));
    pushButton_CW_F1 = newButton(dockWidgetContents_CATCW, "pushButton_CW_F1");
    // The buttons fill a grid of two columns in reading order: button n sits in row (n - 1) / 2
    // and column (n - 1) % 2. F5 gives 4 / 2 = 2 and column 0, and F7 gives row 3, column 0, which
    // leaves row 3, column 1 for the stop button.
    gridLayout_CATCW->addWidget(pushButton_CW_F1, 0, 0);
    pushButton_CW_F2 = newButton(dockWidgetContents_CATCW, "pushButton_CW_F2");
    gridLayout_CATCW->addWidget(pushButton_CW_F2, 0, 1);
    pushButton_CW_F3 = newButton(dockWidgetContents_CATCW, "pushButton_CW_F3");
    gridLayout_CATCW->addWidget(pushButton_CW_F3, 1, 0);
    pushButton_CW_F4 = newButton(dockWidgetContents_CATCW, "pushButton_CW_F4");
    gridLayout_CATCW->addWidget(pushButton_CW_F4, 1, 1);
    pushButton_CW_F5 = newButton(dockWidgetContents_CATCW, "pushButton_CW_F5");
    gridLayout_CATCW->addWidget(pushButton_CW_F5, 2, 0);
    pushButton_CW_F6 = newButton(dockWidgetContents_CATCW, "pushButton_CW_F6");
    gridLayout_CATCW->addWidget(pushButton_CW_F6, 2, 1);
    pushButton_CW_F7 = newButton(dockWidgetContents_CATCW, "pushButton_CW_F7");
    gridLayout_CATCW->addWidget(pushButton_CW_F7, 3, 0);
    pushButton_CWstop = newButton(dockWidgetContents_CATCW, "pushButton_CWstop");
    gridLayout_CATCW->addWidget(pushButton_CWstop, 3, 1);

    horizontalLayout_CWmessage = new QHBoxLayout();
    horizontalLayout_CWmessage->setObjectName(QString::fromUtf8("horizontalLayout_CWmessage"));
    spinBox_CWWPM = new QSpinBox(dockWidgetContents_CATCW);
    spinBox_CWWPM->setObjectName(QString::fromUtf8("spinBox_CWWPM"));
    spinBox_CWWPM->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    // The limits come before the value because setValue() clamps to the range in force at that
    // moment. The starting value 25 lies inside 5 to 99 and is kept as it is.
    spinBox_CWWPM->setMinimum(5);
    spinBox_CWWPM->setMaximum(99);
    spinBox_CWWPM->setValue(25);
    horizontalLayout_CWmessage->addWidget(spinBox_CWWPM);
    label_wpm = newLabel(dockWidgetContents_CATCW, "label_wpm");
    horizontalLayout_CWmessage->addWidget(label_wpm);
    comboBox_CW_Run_SNP = newComboBox(dockWidgetContents_CATCW, "comboBox_CW_Run_SNP");
    horizontalLayout_CWmessage->addWidget(comboBox_CW_Run_SNP);
    lineEdit_CW_message_direkt = newLineEdit(dockWidgetContents_CATCW, "lineEdit_CW_message_direkt");
    lineEdit_CW_message_direkt->setClearButtonEnabled(true);
    // The stretch of 1 gives the text field the spare width of the row; the speed box, its label
    // and the combo box have none and stay compact.
    horizontalLayout_CWmessage->addWidget(lineEdit_CW_message_direkt, 1);
    // The last two arguments are the row and column span: the message row takes one row and both
    // button columns. Without the span it would be squeezed into the left column and push the
    // buttons apart.
    gridLayout_CATCW->addLayout(horizontalLayout_CWmessage, 4, 0, 1, 2);
    MainWindow->addDockWidget(Qt::TopDockWidgetArea, dockWidget_CATCW);

    // ---- Menus ---------------------------------------------------------
    menubar->addAction(menuContest->menuAction());
    // The order of these calls is the order of the menus from left to right. Attaching the menus
    // also brings their shortcuts to life, since a QAction reacts to its keys only once it belongs
    // to a visible widget or to a menu reachable from one.
    menubar->addAction(menuExport->menuAction());
    menubar->addAction(menuLog_einreichen->menuAction());
    menubar->addAction(menuView->menuAction());
    menubar->addAction(menuCAT_und_CW_Keyer->menuAction());
    menubar->addAction(menuHelp->menuAction());
    menubar->addAction(menuUPDATE_VERFUEGBAR->menuAction());

    menuContest->addAction(actionSetContestfolder);
    menuContest->addSeparator();
    menuContest->addAction(actionNewContest);
    menuContest->addAction(actionOpen);
    menuContest->addAction(actionSave);
    menuContest->addAction(actionSave_as);
    menuContest->addAction(actionClear_all_QSO);
    menuContest->addSeparator();
    menuContest->addAction(actionSave_and_exit);

    menuExport->addAction(actionADIF);
    menuExport->addAction(actionCambrillo);
    menuExport->addSeparator();
    menuExport->addAction(actionSaveMapImage);
    menuExport->addAction(actionQSOImport_Merge);

    menuLog_einreichen->addAction(actionContest_log_submit_now);
    menuLog_einreichen->addAction(actionSubmitLogbyEndofContest);
    menuLog_einreichen->addSeparator();
    menuLog_einreichen->addAction(actionOnline_Backup);
    menuLog_einreichen->addAction(actionLog_upload_test);

    menuView->addAction(actionMap);
    menuView->addAction(actiontimedock);
    menuView->addAction(actionStatsdock);
    menuView->addAction(actionPartialDock);
    menuView->addAction(actionCWdock);
    menuView->addAction(actionQSO_Filter);
    menuView->addSeparator();
    // The submenu is inserted as an action like the entries around it, so its place in the list is
    // the place of this call.
    menuView->addAction(menuSchriftgr_e_setzen->menuAction());
    menuView->addSeparator();
    menuView->addAction(actionsavegeometry);
    menuView->addAction(actionDockallWindows);
    menuView->addSeparator();
    menuView->addAction(action_View_OE_Prefix);
    menuView->addAction(actionRST_directentry);

    // The menu only displays these actions; that just one of them can be checked comes from
    // actionGroup_fontsize.
    menuSchriftgr_e_setzen->addAction(actionfontsmall);
    menuSchriftgr_e_setzen->addAction(actionfontnormal);
    menuSchriftgr_e_setzen->addAction(actionfontbig);
    menuSchriftgr_e_setzen->addAction(actionfontgiant);

    menuCAT_und_CW_Keyer->addAction(actionCATSettings);
    menuCAT_und_CW_Keyer->addAction(action_CAT_flRigconnect);
    menuCAT_und_CW_Keyer->addSeparator();
    menuCAT_und_CW_Keyer->addAction(actionCW_Keyer_Setup);
    menuCAT_und_CW_Keyer->addAction(actionCW_MessagesDialog);
    menuCAT_und_CW_Keyer->addAction(actionWinKeyer_Autostart);
    menuCAT_und_CW_Keyer->addSeparator();
    menuCAT_und_CW_Keyer->addAction(action_UseSystemtimeforQSO);
    menuCAT_und_CW_Keyer->addSeparator();
    menuCAT_und_CW_Keyer->addAction(actionStationOperatorSettings);

    menuHelp->addAction(actionHelp);
    menuHelp->addAction(actionShowKeyboardShortcuts);
    menuHelp->addAction(actionAbout);
    menuHelp->addSeparator();
    menuHelp->addAction(actionLoadOECalllist);
    menuHelp->addAction(actionKELMO_Contest_Ausschreibung);
    menuHelp->addAction(action_ViewListofExchanges);
    menuHelp->addAction(actionShowSubmittedLogs);

    menuUPDATE_VERFUEGBAR->addAction(action_MenuAutoupdate);

    // ---- Focus order ---------------------------------------------------
    QWidget *const focusChain[] = {
        lineEdit_Othercall,
        lineEdit_districtdirect,
        lineEdit_QSORSTR,
        lineEdit_QSOcomment,
        lineEdit_QSORSTS,
        pushButton_logQSO,
        comboBox_QSOband,
        comboBox_QSOmode,
        comboBox_operator,
        pushButton_clear,
        pushButton_Enter_hidden,
        treeWidget,
        comboBox_QSORSTR,
        lineEdit_QSO_Filter,
        comboBox_QSORSTS,
        listWidget_partialcallsigns,
        pushButton_QSO_Filter_clear,
        timeQSO,
        tableWidget_stats_oe,
        tableWidget_stats,
        tabWidget_statisticsdock,
        tableWidget_stats_callmultis,
        pushButton_CW_F1,
        pushButton_CW_F2,
        pushButton_CW_F3,
        pushButton_CW_F4,
        pushButton_CW_F5,
        pushButton_CW_F6,
        pushButton_CW_F7,
        pushButton_CWstop,
        spinBox_CWWPM,
        comboBox_CW_Run_SNP,
        lineEdit_CW_message_direkt,
    };
    // The length is computed from the array, so a widget can be added to or removed from the chain
    // without touching the loop.
    const int chainLength = int(sizeof(focusChain) / sizeof(focusChain[0]));
    // Links each widget to its successor, so 33 widgets need 32 calls and the condition i + 1 <
    // chainLength stops before reading past the end. The links must be made from front to back,
    // because each call moves the second widget behind the first. setTabOrder() also requires both
    // widgets to be in the same window, so this has to wait until the docks have been added.
    for (int i = 0; i + 1 < chainLength; ++i)
        QWidget::setTabOrder(focusChain[i], focusChain[i + 1]);

    // setTabOrder() ignores widgets without focus, so the partial-call list
    // only gives up its focus once it sits in the chain.
    listWidget_partialcallsigns->setFocusPolicy(Qt::NoFocus);

    // Called after the whole tree exists, as it uses the members without checking them for null,
    // and before the slots are connected, so that filling in the starting texts does not trigger
    // slots connected by name.
    retranslateUi(MainWindow);

    // Index 0 is the page added first, tab_0. Changing the order of the addTab() calls would
    // change which page opens at start.
    tabWidget_statisticsdock->setCurrentIndex(0);

    // Looks for slots of the window named on_<object name>_<signal> and connects them to the child
    // objects with those names. It sees only children that exist and are named by now, so it stays
    // last. A slot that matches must not also be connected by hand, or it would run twice per
    // signal.
    QMetaObject::connectSlotsByName(MainWindow);
}

// Can be run again after a language change, but it sets contents as well as captions: the search
// text and the QSO comment are cleared, both RST fields return to "599", and labels with live
// values such as the score, the frequency and the clock return to their starting texts. By then
// the slots are connected, so text changes made here reach them too. A caller has to restore the
// live values afterwards.
void Ui_MainWindow::retranslateUi(QMainWindow *MainWindow)
{
    // Looks a text up in the "MainWindow" context of the installed translations and returns the
    // text itself if there is no entry. The German string is therefore both the lookup key and the
    // fallback, and changing even one character of it detaches an existing translation.
    const auto tr = [](const char *text) {
        return QCoreApplication::translate("MainWindow", text);
    };

    MainWindow->setWindowTitle(tr("BrisolvaneZEFA"));

    // Actions
    actionSetContestfolder->setText(tr("Aktuellen Speicherordner festlegen..."));
    actionNewContest->setText(tr("Neue Übung starten ..."));
    actionOpen->setText(tr("Öffnen ..."));
    actionSave->setText(tr("Speichern"));
    // Shortcuts pass through translation as well. A translated string must still be a key sequence
    // that QKeySequence can parse, or the shortcut is lost.
    actionSave->setShortcut(QKeySequence(tr("Ctrl+S")));
    actionSave_as->setText(tr("Speichern als..."));
    actionClear_all_QSO->setText(tr("Alle QSO löschen ..."));
    actionSave_and_exit->setText(tr("Einstellungen speichern und beenden"));

    actionADIF->setText(tr("ADIF speichern ..."));
    actionCambrillo->setText(tr("ZEFA Log speichern..."));
    actionSaveMapImage->setText(tr("Kartengrafik speichern..."));
    actionQSOImport_Merge->setText(tr("QSO Importieren (von 2. Station) ..."));

    actionContest_log_submit_now->setText(tr("Aktuellen Stand hochladen"));
    actionSubmitLogbyEndofContest->setText(tr("Nach Abschluss automatisch hochladen"));
    actionOnline_Backup->setText(tr("Online Log Backup"));
    actionLog_upload_test->setText(tr("Log Upload zu KELMO testen"));

    actionMap->setText(tr("Karte"));
    actionMap->setShortcut(QKeySequence(tr("F8")));
    actiontimedock->setText(tr("Uhrzeit"));
    actiontimedock->setShortcut(QKeySequence(tr("F9")));
    actionStatsdock->setText(tr("Statistikfenster"));
    actionStatsdock->setShortcut(QKeySequence(tr("F10")));
    actionPartialDock->setText(tr("Teilrufzeichen"));
    actionPartialDock->setShortcut(QKeySequence(tr("F12")));
    actionCWdock->setText(tr("CW Makros"));
    actionQSO_Filter->setText(tr("QSO Suche"));
    actionQSO_Filter->setShortcut(QKeySequence(tr("Ctrl+F")));
    actionsavegeometry->setText(tr("Ansicht Einstellungen speichern"));
    actionDockallWindows->setText(tr("Alle Fenster eindocken"));
    action_View_OE_Prefix->setText(tr("OE Prefix setzen"));
    actionRST_directentry->setText(tr("RST als Zahl eingeben"));

    actionfontsmall->setText(tr("Klein"));
    actionfontnormal->setText(tr("Normal"));
    actionfontbig->setText(tr("Groß"));
    actionfontgiant->setText(tr("Riesig"));

    actionCATSettings->setText(tr("CAT (flrig) Einstellungen ..."));
    action_CAT_flRigconnect->setText(tr("flRig verbinden (CAT)"));
    actionCW_Keyer_Setup->setText(tr("CW Keyer einstellen ..."));
    actionCW_MessagesDialog->setText(tr("CW Makros definieren ..."));
    actionWinKeyer_Autostart->setText(tr("Gewählten Keyer verbinden"));
    action_UseSystemtimeforQSO->setText(tr("Aktuelles Datum und Zeit verwenden"));
    actionStationOperatorSettings->setText(tr("Operator und Stationseinstellungen..."));

    actionHelp->setText(tr("Hilfe"));
    actionShowKeyboardShortcuts->setText(tr("Tastaturkürzel ..."));
    actionAbout->setText(tr("Über ..."));
    actionLoadOECalllist->setText(tr("OE Rufzeichen Liste aktualisieren"));
    actionKELMO_Contest_Ausschreibung->setText(tr("KELMO ZEFA Ausschreibung und Regeln"));
    action_ViewListofExchanges->setText(tr("Liste der gültigen Exchanges zeigen"));
    actionShowSubmittedLogs->setText(tr("Eingesendete Logs zeigen"));

    action_MenuAutoupdate->setText(tr("Neue Programmversion laden..."));

    // QSO search bar
    groupBox_QSO_Filter->setTitle(tr("QSO Suche"));
    lineEdit_QSO_Filter->setText(QString());
    pushButton_QSO_Filter_clear->setText(tr("Alle QSO zeigen"));

    // QSO list header
    QTreeWidgetItem *header = treeWidget->headerItem();
    // These indices run from 0 to 11 and match the 12 columns created in setupUi(), which also
    // left-aligns the captions of columns 2 to 7.
    header->setText(0, tr("ID"));
    header->setText(1, tr("UTC"));
    header->setText(2, tr("Rufzeichen"));
    header->setText(3, tr("Band / QRG"));
    header->setText(4, tr("Mode"));
    header->setText(5, tr("RST-S"));
    header->setText(6, tr("RST-R"));
    header->setText(7, tr("Exchange"));
    header->setText(8, tr("Kommentar"));
    header->setText(9, tr("Op"));
    header->setText(10, tr("Dupe"));
    header->setText(11, tr("QSL pls"));

    // Entry form
    groupBox->setTitle(tr("Rufzeichen"));
    label_7->setText(tr("UTC"));
    label_call_name->setText(tr("Rufzeichen"));
    label_qsodist->setText(tr("Bezirk"));
    label_exchange_rec1->setText(tr("RST-erhalten"));
    lineEdit_QSORSTR->setText(tr("599"));
    label_myexchange_marker->setText(tr("Mein Bezirk"));
    label_my_exec->setToolTip(tr("Wird in Einstellungen gesetzt"));
    label_my_exec->setText(tr("--"));
    pushButton_logQSO->setToolTip(tr("Logge QSO [Return]"));
    pushButton_logQSO->setText(tr("Log\nQSO"));
    // Set after the text on purpose: setText() on a button drops its shortcut or replaces it with
    // one taken from an "&" in the caption. The same order is kept for the two other buttons with
    // shortcuts.
    pushButton_logQSO->setShortcut(QKeySequence(tr("Return")));
    pushButton_Enter_hidden->setText(tr("pushButton_Enter_hidden"));
    // Qt treats the main Return key and the keypad's Enter key as different keys, and
    // setShortcut() holds one sequence per button. That is why the second button exists.
    pushButton_Enter_hidden->setShortcut(QKeySequence(tr("Enter")));
    label_Frequ->setText(tr("Frequ. kHz"));
    label_CATfrequency->setToolTip(tr("CAT via flrig"));
    label_CATfrequency->setText(tr("3600"));
    label_9->setText(tr("Band"));
    label_10->setText(tr("Mode"));
    label_17->setText(tr("Kommentar / Name"));
    lineEdit_QSOcomment->setText(QString());
    label_exchange_send1->setText(tr("RST-gegeben"));
    lineEdit_QSORSTS->setText(tr("599"));
    label_operator->setText(tr("Operator"));
    comboBox_operator->setToolTip(tr("Active operator"));
    pushButton_clear->setToolTip(tr("Eingaben löschen Alt + W"));
    pushButton_clear->setText(tr("Eingaben\nlöschen"));
    pushButton_clear->setShortcut(QKeySequence(tr("Alt+W")));

    // Menus
    menuContest->setTitle(tr("Menü"));
    menuExport->setTitle(tr("Export/Import"));
    menuLog_einreichen->setTitle(tr("Log einreichen"));
    menuView->setTitle(tr("Ansicht"));
    menuSchriftgr_e_setzen->setTitle(tr("Schriftgröße setzen"));
    menuCAT_und_CW_Keyer->setTitle(tr("Einstellungen"));
    // The trailing space is part of the lookup key, so this title is translated separately from
    // the "Hilfe" entry inside the menu.
    menuHelp->setTitle(tr("Hilfe "));
    menuUPDATE_VERFUEGBAR->setTitle(tr("UPDATE VERFÜGBAR!!!"));

    // Dock "Statistik"
    dockWidget_stats->setWindowTitle(tr("Statistik"));
    label_score->setText(tr("TextLabel"));
    label_multicalls->setText(tr("Stationen von Organisationen \n im öffentlichen Interesse"));
    // The tab is found through its page, not a fixed number, so the titles stay right if tabs are
    // reordered. For a page that is not in the tab widget, indexOf() returns -1 and setTabText()
    // does nothing.
    tabWidget_statisticsdock->setTabText(tabWidget_statisticsdock->indexOf(tab_0), tr("Tabellen"));
    label_zefaresults->setText(tr("TextLabel"));
    progressBar_CW_QSO->setFormat(tr("%p% CW"));
    label_mixed_status->setText(tr("TextLabel"));
    tabWidget_statisticsdock->setTabText(tabWidget_statisticsdock->indexOf(tab_1), tr("Details"));
    progressBar_Rate_Min_since_lst_QSO->setFormat(tr("min"));
    label_Rate_Min_since_lst_QSO->setText(tr("0m 0s"));
    label->setText(tr("Zeit seit letztem QSO"));
    label_QSO_charts->setText(tr("TextLabel"));
    tabWidget_statisticsdock->setTabText(tabWidget_statisticsdock->indexOf(tab), tr("Raten"));

    // Dock "Karte"
    dockWidget_map->setWindowTitle(tr("Karte"));
    label_map->setText(tr("Keine Statistik verfügbar"));

    // Dock "Teilrufzeichen"
    dockWidget_partialcalls->setWindowTitle(tr("Teilrufzeichen"));

    // Dock "Uhrzeit und Info"
    dockWidget_clock->setWindowTitle(tr("Uhrzeit und Info"));
    label_contestname->setText(tr("TextLabel"));
    label_clockdock->setText(tr("00:00"));
    label_8->setText(tr("UTC"));
    label_contesttimer->setText(tr("Verbleibende Zeit"));

    // Dock "CW Keyer"
    dockWidget_CATCW->setWindowTitle(tr("CW Keyer"));
    pushButton_CW_F1->setText(tr("F1"));
    pushButton_CW_F2->setText(tr("F2"));
    pushButton_CW_F3->setText(tr("F3"));
    pushButton_CW_F4->setText(tr("F4"));
    pushButton_CW_F5->setText(tr("F5"));
    pushButton_CW_F6->setText(tr("F6"));
    pushButton_CW_F7->setText(tr("F7"));
    pushButton_CWstop->setText(tr("Stop"));
    label_wpm->setText(tr("WPM"));
    // A placeholder is shown only while the field is empty and is not part of text(), so it cannot
    // be mistaken for a typed message. Unlike the setText() calls above, setting it again leaves
    // existing input alone.
    lineEdit_CW_message_direkt->setPlaceholderText(tr("CW Keyboard Eingabe"));
}
