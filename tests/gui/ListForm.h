#pragma once
// The widgets of the main window that the contact list tests use, found by their object
// names as the operator's form names them: the list and its search bar, and the fields and
// actions those tests type into or trigger around it.
#include "gui/WidgetLookup.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTreeView>

namespace GuiTest {

struct ListForm {
    QAction *actionClear_all_QSO = nullptr;
    QAction *actionQSO_Filter = nullptr;
    QAction *action_UseSystemtimeforQSO = nullptr;
    QAction *actionsavegeometry = nullptr;
    QGroupBox *groupBox_QSO_Filter = nullptr;
    QLineEdit *lineEdit_Othercall = nullptr;
    QLineEdit *lineEdit_QSO_Filter = nullptr;
    QLineEdit *lineEdit_districtdirect = nullptr;
    QListWidget *listWidget_partialcallsigns = nullptr;
    QPushButton *pushButton_QSO_Filter_clear = nullptr;
    QTimeEdit *timeQSO = nullptr;
    QTreeView *treeWidget = nullptr;
    QStringList missing; // the names the window does not have

    explicit ListForm(const QObject *window)
    {
        WidgetLookup find(window);
        ZEFA_FIND(find, actionClear_all_QSO);
        ZEFA_FIND(find, actionQSO_Filter);
        ZEFA_FIND(find, action_UseSystemtimeforQSO);
        ZEFA_FIND(find, actionsavegeometry);
        ZEFA_FIND(find, groupBox_QSO_Filter);
        ZEFA_FIND(find, lineEdit_Othercall);
        ZEFA_FIND(find, lineEdit_QSO_Filter);
        ZEFA_FIND(find, lineEdit_districtdirect);
        ZEFA_FIND(find, listWidget_partialcallsigns);
        ZEFA_FIND(find, pushButton_QSO_Filter_clear);
        ZEFA_FIND(find, timeQSO);
        ZEFA_FIND(find, treeWidget);
        missing = find.missing;
    }
};

} // namespace GuiTest
