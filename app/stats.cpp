// Statistics tables and the evaluation refresh.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::UI_Create_stats_table() {}
void BrisolvaneZEFA::UI_Update_Statstable() {}
void BrisolvaneZEFA::UI_Contextmenu_Stats_table(const QPoint &) {}
