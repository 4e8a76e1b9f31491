// The QSO list: search filter and column menu.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::UI_Action_QSO_Filter() {}
void BrisolvaneZEFA::UI_Action_QSO_Filter_clear() {}
void BrisolvaneZEFA::UI_Helper_QSO_Filter() {}
void BrisolvaneZEFA::UI_Context_QSOListHeader(const QPoint &) {}
void BrisolvaneZEFA::UI_update_calllistdock() {}
