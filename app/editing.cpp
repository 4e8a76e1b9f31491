// Editing and deleting contacts: the list panel does the work.
#include "BrisolvaneZEFA.h"
#include "parts/QsoListPanel.h"

// Each operation goes straight to the list panel. Deleting everything has two forms: one passes a
// message on and returns the panel's answer, the other clears at once and returns true in every
// case.
bool BrisolvaneZEFA::menu_clearallqso(const QString &message) { return qsoList->deleteAll(message); }

bool BrisolvaneZEFA::menu_clearallqso_noakn()
{
    qsoList->clear();
    return true;
}

QModelIndex BrisolvaneZEFA::rowOfId(const QString &id) const { return qsoList->rowOfId(id); }
void BrisolvaneZEFA::refreshListAfterChange() { qsoList->refreshAfterChange(); }
void BrisolvaneZEFA::QSO_Edit_Item(const QModelIndex &item) { qsoList->editRow(item); }
void BrisolvaneZEFA::QSO_Del_Item(const QModelIndex &QSOitem) { qsoList->deleteRow(QSOitem); }
void BrisolvaneZEFA::UI_Context_QSOItem_menu(const QPoint &pos) { qsoList->rowMenu(pos); }
