// The new exercise dialog and the working folder.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::menu_contest_set_logfolder() {}
void BrisolvaneZEFA::UI_Helper_New_Contest_Dialog_Launcher() {}
