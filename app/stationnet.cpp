// The station network's operations of the window: the station network panel does the work.
#include "BrisolvaneZEFA.h"
#include "parts/StationNetPanel.h"
#include "net/StationNetLink.h"

// Connects the station network panel to the window and forwards the window's network operations to
// it. The panel receives the widgets it works on and a set of callbacks, through which its changes
// reach the duplicate flags, the log files, the contact list and the evaluation. Most forwarders
// use stationNet without a check, so this setup has to run before them.
void BrisolvaneZEFA::setUpStationNetPanel()
{
    StationNetPanel::Widgets widgets;
    widgets.menu = ui->menuCAT_und_CW_Keyer;
    widgets.band = ui->comboBox_QSOband;
    widgets.mode = ui->comboBox_QSOmode;
    widgets.operatorBox = ui->comboBox_operator;
    widgets.list = ui->treeWidget;
    widgets.statusBar = ui->statusbar;
    widgets.dialogParent = this;
    StationNetPanel::Context context{QSOdict, settings, prefs, contest};
    // The scope is built at each call, so it reflects the configuration and contest of that
    // moment. The file name is cut at its first dot: "ZEFA_40_80.csv" gives "ZEFA_40_80".
    context.scope = [this] {
        return StationNet::Scope{configText(ConfigKey::Stationcall), configText(ConfigKey::Contestdate),
                                 contest.contestfilename.section(QLatin1Char('.'), 0, 0)};
    };
    context.dupesFollow = [this] { QSO_Update_DUPE_state(); };
    context.filesFollow = [this](bool fromNetwork, const std::function<void()> &meanwhile) {
        saveChangedLog(fromNetwork ? LogChange::FromNetwork : LogChange::Changed, meanwhile);
    };
    // True rebuilds the whole list, false only refreshes it after a change.
    context.listFollows = [this](bool whole) { whole ? rebuildQsoList() : refreshListAfterChange(); };
    context.evaluationFollows = [this] { showEvaluationAgain(); };
    context.writeFailed = [this](const QString &path, const QString &error) { reportWrite(path, false, error); };
    stationNet = new StationNetPanel(widgets, context, this);
}

void BrisolvaneZEFA::menu_stationnet_settings() { stationNet->settingsDialog(); }
bool BrisolvaneZEFA::stationNetOn() const { return stationNet && stationNet->isOn(); }
// Without a panel the next id comes from the log itself, so contacts can be numbered before the
// network is set up.
QString BrisolvaneZEFA::stationNetNextId() const { return stationNet ? stationNet->nextId() : QSOdict.nextId(); }
void BrisolvaneZEFA::stationNetLogged(const QSOrecord &record) { stationNet->logged(record); }
void BrisolvaneZEFA::stationNetEdited(const QSOrecord &record) { stationNet->edited(record); }
void BrisolvaneZEFA::stationNetDeleted(const QString &id) { stationNet->deleted(id); }
void BrisolvaneZEFA::stationNetDeletedAll(const QStringList &ids) { stationNet->deletedAll(ids); }
void BrisolvaneZEFA::stationNetImported() { stationNet->imported(); }
void BrisolvaneZEFA::stationNetSaveState() { stationNet->saveState(); }
void BrisolvaneZEFA::stationNetWriteState() { stationNet->writeState(); }
void BrisolvaneZEFA::stationNetLeaveExercise() { stationNet->leaveExercise(); }
void BrisolvaneZEFA::stationNetFollowExercise() { stationNet->followExercise(); }
