// The live score for the scoreboards: its part, given what it reads of the window.
#include "BrisolvaneZEFA.h"
#include "parts/LiveScorePanel.h"
#include "parts/StationNetPanel.h"
#include "net/StationNetLink.h"
#include "net/Transfers.h"

#include <QStatusBar>

void BrisolvaneZEFA::createLiveScorePanel()
{
    LiveScorePanel::Widgets widgets;
    widgets.dialogParent = this;
    widgets.statusBar = statusBar();
    widgets.settingsAction = ui->actionLiveScoreSettings;
    // Only while the station network runs does one position post for the station.
    const auto runningNet = [this]() -> const StationNet::Node * { return stationNet ? stationNet->runningNode() : nullptr; };
    liveScore = new LiveScorePanel(widgets, {contest, configdict, settings, runningNet}, transfers->manager(), this);
}
