#pragma once
// The station network's actions in the main window, found by their object names.
#include "gui/WidgetLookup.h"

#include <QAction>
#include <QStringList>

namespace GuiTest {

struct StationNetForm {
    QAction *actionStationNetSettings = nullptr;
    QAction *actionStationNetConnect = nullptr;
    QAction *actionStationNetDisconnect = nullptr;
    QStringList missing; // the names the window does not have

    explicit StationNetForm(const QObject *window)
    {
        WidgetLookup find(window);
        ZEFA_FIND(find, actionStationNetSettings);
        ZEFA_FIND(find, actionStationNetConnect);
        ZEFA_FIND(find, actionStationNetDisconnect);
        missing = find.missing;
    }
};

} // namespace GuiTest
