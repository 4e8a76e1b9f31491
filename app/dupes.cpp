// Dupe flags of the whole log and the error marks of the QSO list.
#include "BrisolvaneZEFA.h"

#include "logfile/EntryRules.h"

#include <QBrush>

void BrisolvaneZEFA::QSO_Update_DUPE_state()
{
    EntryRules::updateDupeState(QSOdict, contest.contesttimes, hamradiobands);
}

void BrisolvaneZEFA::UI_Helper_Treeview_MarkErrors()
{
    QTreeWidget *tree = ui->treeWidget;
    QList<QTreeWidgetItem *> rows;
    rows.reserve(tree->topLevelItemCount());
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        rows.append(tree->topLevelItem(row));
    markErrorsOfRows(rows);
}

void BrisolvaneZEFA::markErrorsOfRows(const QList<QTreeWidgetItem *> &rows)
{
    const EntryRules::ErrorMarker marker(contest.bands, districtlist, contest.execregex, hamradiobands);
    const int columns = ui->treeWidget->columnCount();
    QStringList texts;
    for (int c = 0; c < columns; ++c)
        texts.append(QString());
    for (QTreeWidgetItem *item : rows) {
        for (int c : EntryRules::ErrorMarker::columnsRead()) {
            if (c < columns)
                texts[c] = item->text(c);
        }
        // Only changes reach the view; most rows keep their marks from refresh to refresh.
        for (const EntryRules::CellMark &mark : marker.marks(texts)) {
            const QBrush brush(mark.colour);
            if (item->background(mark.column) != brush)
                item->setBackground(mark.column, brush);
            if (!mark.toolTip.isEmpty() && item->toolTip(mark.column) != mark.toolTip)
                item->setToolTip(mark.column, mark.toolTip);
        }
    }
}
