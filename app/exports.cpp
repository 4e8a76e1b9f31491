// Contest log and ADIF export.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::menu_export_adif(bool) {}
void BrisolvaneZEFA::menu_export_cabrillo(bool) {}
