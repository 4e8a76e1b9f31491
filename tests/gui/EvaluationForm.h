/*
 * Gives a test typed pointers to the window's widgets, filled once by the constructor, with the
 * member name doubling as the object name searched for. A lookup that fails leaves its pointer
 * null and adds the name to missing, so that list has to be checked before a pointer is used. The
 * pointers own nothing and dangle once the window is destroyed.
 */
#pragma once
// The widgets of the main window that the evaluation tests use, found by their object names
// as the operator's form names them.
#include "gui/WidgetLookup.h"

#include <QDockWidget>
#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>

namespace GuiTest {

struct EvaluationForm {
    QDockWidget *dockWidget_map = nullptr;
    QDockWidget *dockWidget_stats = nullptr;
    QLabel *label_QSO_charts = nullptr;
    QLabel *label_Rate_Min_since_lst_QSO = nullptr;
    QLabel *label_map = nullptr;
    QLabel *label_mixed_status = nullptr;
    QLabel *label_multicalls = nullptr;
    QLabel *label_score = nullptr;
    QLabel *label_zefaresults = nullptr;
    QProgressBar *progressBar_CW_QSO = nullptr;
    QProgressBar *progressBar_Rate_Min_since_lst_QSO = nullptr;
    QTabWidget *tabWidget_statisticsdock = nullptr;
    QTableWidget *tableWidget_stats = nullptr;
    QTableWidget *tableWidget_stats_callmultis = nullptr;
    QTableWidget *tableWidget_stats_oe = nullptr;
    QStringList missing; // the names the window does not have

    explicit EvaluationForm(const QObject *window)
    {
        WidgetLookup find(window);
        // Expands to find(dockWidget_map, "dockWidget_map"), so renaming the member also changes
        // the name searched for. An object of that name that is no QDockWidget counts as missing
        // too.
        ZEFA_FIND(find, dockWidget_map);
        ZEFA_FIND(find, dockWidget_stats);
        ZEFA_FIND(find, label_QSO_charts);
        ZEFA_FIND(find, label_Rate_Min_since_lst_QSO);
        ZEFA_FIND(find, label_map);
        ZEFA_FIND(find, label_mixed_status);
        ZEFA_FIND(find, label_multicalls);
        ZEFA_FIND(find, label_score);
        ZEFA_FIND(find, label_zefaresults);
        ZEFA_FIND(find, progressBar_CW_QSO);
        ZEFA_FIND(find, progressBar_Rate_Min_since_lst_QSO);
        ZEFA_FIND(find, tabWidget_statisticsdock);
        ZEFA_FIND(find, tableWidget_stats);
        ZEFA_FIND(find, tableWidget_stats_callmultis);
        ZEFA_FIND(find, tableWidget_stats_oe);
        missing = find.missing;
    }
};

} // namespace GuiTest
