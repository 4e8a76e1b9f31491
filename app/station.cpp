// The station configuration and its dialog.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::save_config() {}
void BrisolvaneZEFA::UI_Helper_StationSettingsDialog() {}
