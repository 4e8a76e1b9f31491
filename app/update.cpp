// Program updates.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::UI_Helper_ApplicationUpdateCheck() {}
void BrisolvaneZEFA::UI_Helper_ApplicationUpdate() {}
