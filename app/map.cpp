// The district map dock.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::menu_savemapfile() {}
void BrisolvaneZEFA::UI_Contextmenu_MapDock(const QPoint &) {}
