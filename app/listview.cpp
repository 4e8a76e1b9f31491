// The QSO list: search filter, column menu and the partial-call dock.
#include "BrisolvaneZEFA.h"
#include "logfile/ListRules.h"

#include <QBrush>
#include <QHeaderView>
#include <QMenu>

#include <algorithm>

void BrisolvaneZEFA::UI_Action_QSO_Filter()
{
    QTreeWidget *tree = ui->treeWidget;
    tree->setUpdatesEnabled(false);
    tree->clear();
    const QStringList terms = ListRules::searchTerms(ui->lineEdit_QSO_Filter->text());
    QList<QTreeWidgetItem *> items;
    for (const QSOrecord &r : QSOdict.records()) {
        const QSOrecord shown = UI_Helper_QSO_timeformat(r);
        if (ListRules::matchesSearch(shown, terms))
            items.append(new QTreeWidgetItem(shown));
    }
    addRowsSortedByTime(items);
    tree->setUpdatesEnabled(true);
    UI_Helper_Treeview_MarkErrors();
}

void BrisolvaneZEFA::addRowsSortedByTime(const QList<QTreeWidgetItem *> &rowsInLogOrder)
{
    // Sorted here rather than by the view: the view compares through its item data and takes
    // several times as long on a big log. Plain text order, stable: equal times keep the
    // log's order.
    QVector<QPair<QString, QTreeWidgetItem *>> keyed;
    keyed.reserve(rowsInLogOrder.size());
    for (QTreeWidgetItem *item : rowsInLogOrder)
        keyed.append(qMakePair(item->text(QsoField::Time), item));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const QPair<QString, QTreeWidgetItem *> &a, const QPair<QString, QTreeWidgetItem *> &b) {
                         return QString::compare(a.first, b.first) < 0;
                     });
    QList<QTreeWidgetItem *> sorted;
    sorted.reserve(keyed.size());
    for (const auto &k : qAsConst(keyed))
        sorted.append(k.second);
    ui->treeWidget->addTopLevelItems(sorted);
}

void BrisolvaneZEFA::UI_Action_QSO_Filter_clear()
{
    ui->treeWidget->clear();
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
    QTreeWidget *tree = ui->treeWidget;
    if (column == -1) {
        for (int i = 0; i < tree->columnCount(); ++i) {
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
    if (column < 0 || column >= tree->columnCount() || column == QsoField::Callsign)
        return;
    tree->hideColumn(column);
}

void BrisolvaneZEFA::sizeUnsavedColumns()
{
    if (columnsSized || !prefs.QsoTreeviewHeaderWidthlist.isEmpty() || ui->treeWidget->topLevelItemCount() == 0)
        return;
    columnsSized = true;
    QTreeWidget *tree = ui->treeWidget;
    fittedColumnWidths.resize(tree->columnCount());
    for (int i = 1; i < tree->columnCount(); ++i) {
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
        ui->lineEdit_Othercall->text(), QSOdict.records(), calllist.calls, hamradiobands);
    for (const QString &line : lines.worked) {
        auto *item = new QListWidgetItem(line, list);
        item->setForeground(QBrush(Qt::black));
        item->setBackground(QBrush(Qt::yellow));
    }
    list->addItems(lines.known);
    list->setUpdatesEnabled(true);
}
