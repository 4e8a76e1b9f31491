// The rates' operations of the window: the evaluation panel does the work.
#include "BrisolvaneZEFA.h"
#include "parts/EvaluationPanel.h"

void BrisolvaneZEFA::UI_Helper_Update_QSO_Rates() { evaluationView->showPause(); }
void BrisolvaneZEFA::UI_Helper_Create_Rate_Chart() { evaluationView->drawRateChart(); }
