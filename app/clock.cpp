// The one-second tick: clock, countdown and periodic tasks.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::UI_Signal_Update() {}
