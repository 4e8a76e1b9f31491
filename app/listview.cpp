// The QSO list: search filter, column menu and the partial-call dock.
#include "BrisolvaneZEFA.h"
#include "logfile/ListRules.h"

#include <QBrush>
#include <QHeaderView>
#include <QMenu>


void BrisolvaneZEFA::UI_Action_QSO_Filter()
{
    // The search, then the whole list ordered by time, as a rebuild from the log shows it.
    qsoListProxy->setSearchText(ui->lineEdit_QSO_Filter->text());
    qsoListProxy->orderAll();
    UI_Helper_Treeview_MarkErrors();
}

void BrisolvaneZEFA::UI_Action_QSO_Filter_clear()
{
    ui->lineEdit_QSO_Filter->setText(QString());
    UI_Action_QSO_Filter();
}

void BrisolvaneZEFA::UI_Helper_QSO_Filter()
{
    if (ui->groupBox_QSO_Filter->isHidden()) {
        ui->groupBox_QSO_Filter->show();
        ui->actionQSO_Filter->setChecked(true);
        ui->lineEdit_QSO_Filter->setFocus();
    } else {
        ui->groupBox_QSO_Filter->hide();
        ui->actionQSO_Filter->setChecked(false);
        UI_Action_QSO_Filter_clear();
        ui->lineEdit_Othercall->setFocus();
    }
}

void BrisolvaneZEFA::UI_Context_QSOListHeader(const QPoint &pos)
{
    QHeaderView *header = ui->treeWidget->header();
    const int column = header->logicalIndexAt(pos);
    QMenu menu(this);
    QAction *hide = menu.addAction(QStringLiteral("Verstecke Spalte "));
    QAction *showAll = menu.addAction(QStringLiteral("Alle Spalten einblenden "));
    QAction *chosen = menu.exec(header->mapToGlobal(pos));
    if (chosen == hide)
        UI_Context_QSOlist_hide_column(column < 0 ? -2 : column);
    else if (chosen == showAll)
        UI_Context_QSOlist_hide_column();
}

void BrisolvaneZEFA::UI_Context_QSOlist_hide_column(int column)
{
    QTreeView *tree = ui->treeWidget;
    const int columns = tree->header()->count();
    if (column == -1) {
        for (int i = 0; i < columns; ++i) {
            // A hidden column (also one restored hidden at start, which shows again with the
            // header's default width) comes back fitted to its contents.
            const bool hidden = tree->isColumnHidden(i) || tree->columnWidth(i) == 0;
            tree->showColumn(i);
            if (hidden)
                tree->resizeColumnToContents(i);
        }
        tree->hideColumn(0);
        return;
    }
    // The call sign can never be hidden; a point beside every column hides nothing.
    if (column < 0 || column >= columns || column == QsoField::Callsign)
        return;
    tree->hideColumn(column);
}

void BrisolvaneZEFA::sizeUnsavedColumns()
{
    if (columnsSized || !prefs.QsoTreeviewHeaderWidthlist.isEmpty() || qsoListProxy->rowCount() == 0)
        return;
    columnsSized = true;
    QTreeView *tree = ui->treeWidget;
    const int columns = tree->header()->count();
    fittedColumnWidths.resize(columns);
    for (int i = 1; i < columns; ++i) {
        if (!tree->isColumnHidden(i)) {
            tree->resizeColumnToContents(i);
            fittedColumnWidths[i] = tree->columnWidth(i);
        }
    }
}

void BrisolvaneZEFA::UI_update_calllistdock()
{
    QListWidget *list = ui->listWidget_partialcallsigns;
    list->setUpdatesEnabled(false);
    list->clear();
    const ListRules::PartialCallLines lines = ListRules::partialCallLines(
        ui->lineEdit_Othercall->text(), QSOdict, workedCalls, calllist.calls, hamradiobands);
    for (const QString &line : lines.worked) {
        auto *item = new QListWidgetItem(line, list);
        item->setForeground(QBrush(Qt::black));
        item->setBackground(QBrush(Qt::yellow));
    }
    list->addItems(lines.known);
    list->setUpdatesEnabled(true);
}
