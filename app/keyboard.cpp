// Keys of the watched widgets, focus colours, cycling of operator, band and mode.
#include "BrisolvaneZEFA.h"

bool BrisolvaneZEFA::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dockWidget_map && event->type() == QEvent::Resize)
        mapDockResized();
    return QMainWindow::eventFilter(watched, event);
}

void BrisolvaneZEFA::UI_Helper_Toggle_next_Operator() {}
void BrisolvaneZEFA::UI_Helper_Toggle_next_Band() {}
void BrisolvaneZEFA::UI_Helper_Toggle_next_Mode() {}
void BrisolvaneZEFA::menu_help_shortcuts() {}
