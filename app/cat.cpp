// The radio link through flrig.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::UI_Helper_CurrentBandChanged() {}
void BrisolvaneZEFA::menu_CAT_settings() {}
void BrisolvaneZEFA::UI_Helper_CAT_communication() {}
