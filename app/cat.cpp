// The radio link's operations of the window: the radio panel does the work.
#include "BrisolvaneZEFA.h"
#include "parts/RadioPanel.h"

void BrisolvaneZEFA::UI_Helper_CurrentBandChanged()
{
    UI_Callsign_input_event(); // dupes depend on the band
    radio->followRadioAgain();
}

void BrisolvaneZEFA::UI_Helper_CurrentModeChanged()
{
    UI_Callsign_input_event();
    radio->followRadioAgain();
}

void BrisolvaneZEFA::menu_CAT_settings() { radio->radioSettingsDialog(); }
void BrisolvaneZEFA::UI_Helper_CAT_communication() { radio->toggleRadioLink(); }
void BrisolvaneZEFA::UI_Signal_CAT_Freq_Mode(const QPair<double, QString> &result) { radio->showReading(result); }
