// Dupe flags of the whole log and the error marks of the QSO list: the list panel does the work.
#include "BrisolvaneZEFA.h"
#include "parts/QsoListPanel.h"

void BrisolvaneZEFA::QSO_Update_DUPE_state() { qsoList->updateDupeFlags(); }
void BrisolvaneZEFA::UI_Helper_Treeview_MarkErrors() { qsoList->markErrors(); }
