// The radio link through flrig.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::UI_Helper_CurrentBandChanged()
{
    UI_Callsign_input_event();
}

void BrisolvaneZEFA::UI_Helper_CurrentModeChanged()
{
    UI_Callsign_input_event();
}

void BrisolvaneZEFA::menu_CAT_settings() {}
void BrisolvaneZEFA::UI_Helper_CAT_communication() {}
