// The score's operation of the window: the evaluation panel does the work.
#include "BrisolvaneZEFA.h"
#include "parts/EvaluationPanel.h"

void BrisolvaneZEFA::calculate_score_zefa() { evaluationView->showScore(); }
