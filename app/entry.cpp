// The entry form: call sign, exchange and report fields.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::UI_Callsign_input_event() {}

void BrisolvaneZEFA::UI_Helper_Exchange_changed()
{
    UI_update_exchange_label();
}

void BrisolvaneZEFA::UI_Helper_RSTmodechanged() {}

void BrisolvaneZEFA::UI_Helper_RST_directentry() {}

void BrisolvaneZEFA::UI_Helper_OperatorcomboboxResize() {}
