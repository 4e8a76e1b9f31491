// The district map's operations of the window: the evaluation panel does the work.
#include "BrisolvaneZEFA.h"
#include "parts/EvaluationPanel.h"

void BrisolvaneZEFA::UI_updatemap_dock(const QString &savefilename) { evaluationView->updateMap(savefilename); }
void BrisolvaneZEFA::UI_Context_Menu_ChangeColour(const QPoint &) { evaluationView->changeColours(); }
void BrisolvaneZEFA::menu_savemapfile() { evaluationView->saveMapFile(); }
void BrisolvaneZEFA::UI_Contextmenu_MapDock(const QPoint &pos) { evaluationView->mapContextMenu(pos); }
void BrisolvaneZEFA::UI_Signal_Ret_Updatemap(const QImage &image) { evaluationView->mapDrawn(image); }
void BrisolvaneZEFA::mapDockResized() { evaluationView->mapDockResized(); }
