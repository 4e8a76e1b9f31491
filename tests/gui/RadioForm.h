/*
 * Resolves the widgets in one pass at construction and reports nothing itself: startRadioWindow
 * builds it right after the window and compares missing with an empty list before it shows the
 * window. The pointers do not own their widgets, so a form has to be rebuilt for each new window;
 * the test's cleanup drops it before the window goes.
 */
#pragma once
// The widgets of the main window that the radio and keyer tests use, found by their object
// names as the operator's form names them.
#include "gui/WidgetLookup.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStringList>

namespace GuiTest {

struct RadioForm {
    QAction *actionRST_directentry = nullptr;
    QAction *actionWinKeyer_Autostart = nullptr;
    QAction *action_CAT_flRigconnect = nullptr;
    QComboBox *comboBox_CW_Run_SNP = nullptr;
    QComboBox *comboBox_QSORSTS = nullptr;
    QComboBox *comboBox_QSOband = nullptr;
    QComboBox *comboBox_QSOmode = nullptr;
    QDockWidget *dockWidget_CATCW = nullptr;
    QLabel *label_CATfrequency = nullptr;
    QLineEdit *lineEdit_CW_message_direkt = nullptr;
    QLineEdit *lineEdit_Othercall = nullptr;
    QLineEdit *lineEdit_QSORSTS = nullptr;
    QLineEdit *lineEdit_districtdirect = nullptr;
    QPushButton *pushButton_CW_F1 = nullptr;
    QPushButton *pushButton_CW_F2 = nullptr;
    QPushButton *pushButton_CW_F3 = nullptr;
    QPushButton *pushButton_CW_F5 = nullptr;
    QPushButton *pushButton_CW_F7 = nullptr;
    QSpinBox *spinBox_CWWPM = nullptr;
    QStatusBar *statusbar = nullptr;
    QStringList missing; // the names the window does not have

    // The window must not be null, since the first lookup already calls findChild on it, and its
    // widgets must exist by now, because nothing is searched for again later.
    explicit RadioForm(const QObject *window)
    {
        WidgetLookup find(window);
        // A member declared above without a line in this list would stay null and not show up in
        // missing.
        ZEFA_FIND(find, actionRST_directentry);
        ZEFA_FIND(find, actionWinKeyer_Autostart);
        ZEFA_FIND(find, action_CAT_flRigconnect);
        ZEFA_FIND(find, comboBox_CW_Run_SNP);
        ZEFA_FIND(find, comboBox_QSORSTS);
        ZEFA_FIND(find, comboBox_QSOband);
        ZEFA_FIND(find, comboBox_QSOmode);
        ZEFA_FIND(find, dockWidget_CATCW);
        ZEFA_FIND(find, label_CATfrequency);
        ZEFA_FIND(find, lineEdit_CW_message_direkt);
        ZEFA_FIND(find, lineEdit_Othercall);
        ZEFA_FIND(find, lineEdit_QSORSTS);
        ZEFA_FIND(find, lineEdit_districtdirect);
        ZEFA_FIND(find, pushButton_CW_F1);
        ZEFA_FIND(find, pushButton_CW_F2);
        ZEFA_FIND(find, pushButton_CW_F3);
        ZEFA_FIND(find, pushButton_CW_F5);
        ZEFA_FIND(find, pushButton_CW_F7);
        ZEFA_FIND(find, spinBox_CWWPM);
        ZEFA_FIND(find, statusbar);
        // Names stand in lookup order: with statusbar and label_CATfrequency both absent, the list
        // reads label_CATfrequency, statusbar.
        missing = find.missing;
    }
};

} // namespace GuiTest
