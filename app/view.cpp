// View settings, docks, font profiles, help and about.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::menu_showmap() {}
void BrisolvaneZEFA::menu_showmapstats() {}
void BrisolvaneZEFA::menu_timedock() {}
void BrisolvaneZEFA::menu_showpartial_widget() {}
void BrisolvaneZEFA::menu_cwdock() {}
void BrisolvaneZEFA::UI_Helper_savewindowgeometry() {}
void BrisolvaneZEFA::UI_Setfontsizesmall() {}
void BrisolvaneZEFA::UI_Setfontsizenormal() {}
void BrisolvaneZEFA::UI_Setfontsizebig() {}
void BrisolvaneZEFA::UI_Setfontsizegiant() {}
void BrisolvaneZEFA::UI_Updatefontsize() {}
void BrisolvaneZEFA::menu_view_dockallwindows() {}
void BrisolvaneZEFA::UI_Helper_dockwind_status() {}
void BrisolvaneZEFA::menu_showhelp() {}
void BrisolvaneZEFA::menu_aboutbox() {}
