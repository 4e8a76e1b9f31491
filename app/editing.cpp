// Editing and deleting contacts.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::menu_clearallqso() {}

void BrisolvaneZEFA::menu_clearallqso_noakn()
{
    QSOdict.clear();
    ui->treeWidget->clear();
    ui->treeWidget->scrollToBottom();
}

void BrisolvaneZEFA::QSO_Edit_Item() {}
void BrisolvaneZEFA::UI_Context_QSOItem_menu(const QPoint &) {}
