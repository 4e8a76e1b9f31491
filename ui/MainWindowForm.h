// The main window's layout comes from the Designer form MainWindow.ui (compiled into
// ui_MainWindow.h). finishMainWindowForm() adds the little the form cannot say; call it
// right after setupUi().

#ifndef BRISOLVANEZEFA_UI_MAINWINDOWFORM_H
#define BRISOLVANEZEFA_UI_MAINWINDOWFORM_H

#include "ui_MainWindow.h"

// - Consolas is not installed everywhere: the widgets that ask for it get the monospace
//   style hint, so the fallback font stays monospaced (a form has no style hint).
// - Line edits and combo boxes whose size policy the form sets (for a stretch) keep the
//   control type of their class; a form's size policy would reset it.
// - The partial-call list never takes the focus. It gets Qt::NoFocus only now, after the
//   form's tab order: setTabOrder() skips widgets without focus, and the chain around the
//   list would come out different.
void finishMainWindowForm(Ui_MainWindow &ui);

#endif // BRISOLVANEZEFA_UI_MAINWINDOWFORM_H
