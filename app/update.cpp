// Program updates.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::UI_Helper_ApplicationUpdateCheck()
{
    Utils_Check_LinuxWindowComposer();
}
void BrisolvaneZEFA::UI_Helper_ApplicationUpdate() {}
