// Logging after the fact with the exercise date and a running time.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::UI_Helper_UseSystemTimeforQSO() {}
