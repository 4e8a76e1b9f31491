#pragma once
// The widgets of the main window that the log file tests use, found by their object names as
// the operator's form names them.
#include "gui/WidgetLookup.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTreeView>

namespace GuiTest {

struct LogFilesForm {
    QAction *actionNewContest = nullptr;
    QAction *actionSave = nullptr;
    QAction *actionSave_as = nullptr;
    QAction *actionSetContestfolder = nullptr;
    QComboBox *comboBox_QSOmode = nullptr;
    QLineEdit *lineEdit_Othercall = nullptr;
    QLineEdit *lineEdit_districtdirect = nullptr;
    QTreeView *treeWidget = nullptr;
    QStringList missing; // the names the window does not have

    explicit LogFilesForm(const QObject *window)
    {
        WidgetLookup find(window);
        ZEFA_FIND(find, actionNewContest);
        ZEFA_FIND(find, actionSave);
        ZEFA_FIND(find, actionSave_as);
        ZEFA_FIND(find, actionSetContestfolder);
        ZEFA_FIND(find, comboBox_QSOmode);
        ZEFA_FIND(find, lineEdit_Othercall);
        ZEFA_FIND(find, lineEdit_districtdirect);
        ZEFA_FIND(find, treeWidget);
        missing = find.missing;
    }

    // The rows the list shows.
    int rows() const { return treeWidget->model()->rowCount(); }
};

} // namespace GuiTest
