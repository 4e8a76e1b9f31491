#pragma once
// The widgets of the main window that the evaluation tests use, found by their object names
// as the operator's form names them.
#include <QDockWidget>
#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <type_traits>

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
        const auto find = [&](auto *&widget, const char *name) {
            widget = window->findChild<std::remove_reference_t<decltype(widget)>>(QString::fromLatin1(name));
            if (!widget)
                missing << QString::fromLatin1(name);
        };
#define ZEFA_FIND(name) find(name, #name)
        ZEFA_FIND(dockWidget_map);
        ZEFA_FIND(dockWidget_stats);
        ZEFA_FIND(label_QSO_charts);
        ZEFA_FIND(label_Rate_Min_since_lst_QSO);
        ZEFA_FIND(label_map);
        ZEFA_FIND(label_mixed_status);
        ZEFA_FIND(label_multicalls);
        ZEFA_FIND(label_score);
        ZEFA_FIND(label_zefaresults);
        ZEFA_FIND(progressBar_CW_QSO);
        ZEFA_FIND(progressBar_Rate_Min_since_lst_QSO);
        ZEFA_FIND(tabWidget_statisticsdock);
        ZEFA_FIND(tableWidget_stats);
        ZEFA_FIND(tableWidget_stats_callmultis);
        ZEFA_FIND(tableWidget_stats_oe);
#undef ZEFA_FIND
    }
};

} // namespace GuiTest
