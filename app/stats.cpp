// The evaluation's operations of the window: the evaluation panel does the work.
#include "BrisolvaneZEFA.h"
#include "parts/LiveScorePanel.h"
#include "parts/EvaluationPanel.h"

#include <QStatusBar>

// Connects the evaluation panel to the window's tables, labels, map and contest data, and forwards
// the evaluation operations to it. Configuration values are handed over as callbacks, so the panel
// reads them when it needs them. Each score the panel announces comes back through its scored
// signal and is passed on from here. The forwarders use evaluationView unchecked and therefore
// need this setup first.
void BrisolvaneZEFA::setUpEvaluationPanel()
{
    Ui_MainWindow &u = *ui;
    EvaluationPanel::Widgets widgets;
    widgets.districts = u.tableWidget_stats;
    widgets.regions = u.tableWidget_stats_oe;
    widgets.stations = u.tableWidget_stats_callmultis;
    widgets.stationsCaption = u.label_multicalls;
    widgets.band = u.comboBox_QSOband;
    widgets.score = u.label_score;
    widgets.results = u.label_zefaresults;
    widgets.cwShare = u.progressBar_CW_QSO;
    widgets.cwShareCaption = u.label_mixed_status;
    widgets.pause = u.progressBar_Rate_Min_since_lst_QSO;
    widgets.pauseCaption = u.label_Rate_Min_since_lst_QSO;
    widgets.chartPages = u.tabWidget_statisticsdock;
    widgets.chart = u.label_QSO_charts;
    widgets.mapDock = u.dockWidget_map;
    widgets.map = u.label_map;
    widgets.statusBar = statusBar();
    widgets.dialogParent = this;
    EvaluationPanel::Context context{
        prefs,
        settings,
        contest,
        oedistrictsdict,
        calllist,
        hamradiobands,
        qso_mode_band_timespan,
        qso_mode_band_timespan_set,
        QSOdict,
        [this] { return configText(ConfigKey::OffgridTrue); },
        [this]() -> std::optional<QString> {
            // The object test comes first because configdict may not hold an object yet. Returning
            // nullopt keeps a missing category distinct from one that is present with empty text.
            if (configdict.is_object() && StationConfig::contains(configdict, ConfigKey::Category))
                return configText(ConfigKey::Category);
            return std::nullopt;
        },
        [this] { UI_Helper_Treeview_MarkErrors(); },
    };
    evaluationView = new EvaluationPanel(widgets, context, this);
    // The submission and the live score take each new score.
    connect(evaluationView, &EvaluationPanel::scored, this, [this](const Score::Result &result, int claimed) {
        // The claimed score is stored whether or not a live score exists; liveScore is tested at
        // every signal, so it may be created after this connection is made.
        claimed_score = claimed;
        if (liveScore)
            liveScore->setResult(result);
    });
}

void BrisolvaneZEFA::UI_Create_stats_table() { evaluationView->buildTables(); }
void BrisolvaneZEFA::UI_Update_Statstable() { evaluationView->recountAndShow(); }
void BrisolvaneZEFA::refreshAfterAppend() { evaluationView->showAfterAppend(); }
void BrisolvaneZEFA::showEvaluationAgain() { evaluationView->showAgain(); }
void BrisolvaneZEFA::UI_Contextmenu_Stats_table(const QPoint &pos) { evaluationView->statsContextMenu(pos); }
// The position is ignored; the parameter only lets the method match a signal that supplies one.
void BrisolvaneZEFA::UI_Stats_table_setcolumns(const QPoint &) { evaluationView->chooseColumns(); }
void BrisolvaneZEFA::UI_Helper_Statstable_Resize() { evaluationView->fitColumns(); }
void BrisolvaneZEFA::UI_adjust_height_statstables() { evaluationView->adjustTableHeights(); }
