// Program updates: the version check at start and the update itself, run by the submission part.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::UI_Helper_ApplicationUpdateCheck()
{
    Utils_Check_LinuxWindowComposer();
    submission->checkVersion();
}

void BrisolvaneZEFA::UI_Helper_ApplicationUpdate() { submission->update(); }
