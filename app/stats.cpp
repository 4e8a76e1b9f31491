// Statistics tables and the evaluation refresh.
#include "BrisolvaneZEFA.h"

#include "evaluation/Statistics.h"

#include <QDebug>
#include <QInputDialog>
#include <QMenu>
#include <QTableWidget>
#include <algorithm>
#include <exception>
#include <functional>

namespace {

void makeReadOnlyAndFit(QTableWidget *table)
{
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QStringList repeated(const QString &text, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

// Fills `table` row by row with one cell per text, `columns` cells per row.
void fillRowByRow(QTableWidget *table, const QStringList &texts, int columns,
                  const std::function<QString(const QString &)> &toolTip)
{
    table->setColumnCount(columns);
    table->setRowCount(Statistics::tableRows(texts.size(), columns));
    for (int i = 0; i < texts.size(); ++i) {
        auto *item = new QTableWidgetItem(texts.at(i));
        const QString tip = toolTip(texts.at(i));
        if (!tip.isNull())
            item->setToolTip(tip);
        table->setItem(i / columns, i % columns, item);
    }
}

// A cell is only touched when its colour changes: every set background repaints the cell,
// and after one logged contact at most a few cells change.
void setBackgroundIfChanged(QTableWidgetItem *item, const QColor &colour)
{
    const QBrush brush(colour);
    if (item->background() != brush)
        item->setBackground(brush);
}

void paint(QTableWidgetItem *item, const Statistics::CellPaint &p, const QStringList &colours, const QColor &base)
{
    switch (p.kind) {
    case Statistics::CellPaint::Unchanged:
        break;
    case Statistics::CellPaint::Default:
        setBackgroundIfChanged(item, base);
        break;
    case Statistics::CellPaint::Colour:
        setBackgroundIfChanged(item, QColor(colours.at(p.colourIndex)));
        break;
    }
}

template <typename Decide>
void paintTable(QTableWidget *table, const QStringList &colours, const QColor &base, Decide decide)
{
    for (int row = 0; row < table->rowCount(); ++row)
        for (int col = 0; col < table->columnCount(); ++col)
            if (QTableWidgetItem *item = table->item(row, col))
                paint(item, decide(row, item->text()), colours, base);
}

// Places one sample cell into a cleared table and measures how many such cells fit beside
// each other.
int measureColumns(QTableWidget *table, int columnCount, const QString &headerLabel, const QString &sample)
{
    table->clear();
    table->setColumnCount(columnCount);
    table->setRowCount(1);
    table->setHorizontalHeaderLabels({headerLabel});
    table->setItem(0, 0, new QTableWidgetItem(sample));
    table->resizeColumnsToContents();
    return Statistics::fittingColumns(table->horizontalHeader()->width(), table->columnWidth(0));
}

} // namespace

void BrisolvaneZEFA::UI_Create_stats_table()
{
    if (statstable_exch_columns < 1 || multiplier_col_max < 1) {
        qWarning() << "Stats tables not built: column counts" << statstable_exch_columns << multiplier_col_max;
        return;
    }

    QTableWidget *districts = ui->tableWidget_stats;
    districts->clearContents();
    districts->clear();
    fillRowByRow(districts, oedistrictsdict.codes(), statstable_exch_columns, [this](const QString &code) {
        const ExchangeEntry *e = oedistrictsdict.find(code);
        return e ? e->name : QString();
    });
    districts->setHorizontalHeaderLabels(repeated(QStringLiteral("  "), statstable_exch_columns));
    makeReadOnlyAndFit(districts);

    QTableWidget *regions = ui->tableWidget_stats_oe;
    const QStringList regionTexts = Statistics::regionCellTexts();
    regions->setColumnCount(regionTexts.size());
    regions->setRowCount(ui->comboBox_QSOband->count());
    regions->setVerticalHeaderLabels(contest.bands);
    regions->setHorizontalHeaderLabels(repeated(QString(), regionTexts.size()));
    for (int row = 0; row < regions->rowCount(); ++row)
        for (int col = 0; col < regionTexts.size(); ++col)
            regions->setItem(row, col, new QTableWidgetItem(regionTexts.at(col)));
    makeReadOnlyAndFit(regions);

    QStringList &multicalls = calllist.multicalls;
    std::sort(multicalls.begin(), multicalls.end());
    if (!multicalls.isEmpty()) {
        QTableWidget *stations = ui->tableWidget_stats_callmultis;
        stations->clear();
        fillRowByRow(stations, multicalls, multiplier_col_max, [this](const QString &call) {
            const auto it = calllist.knownoecalls.constFind(call);
            return it == calllist.knownoecalls.constEnd() ? QString() : *it;
        });
        makeReadOnlyAndFit(stations);
        stations->show();
        ui->label_multicalls->show();
    } else {
        ui->tableWidget_stats_callmultis->hide();
        ui->label_multicalls->hide();
    }
    UI_adjust_height_statstables();
}

QString BrisolvaneZEFA::evaluationInputs() const
{
    QString key = contest.contestfilename + QLatin1Char('|') + contest.contestname;
    for (const TimeSegment &t : contest.contesttimes)
        key += QLatin1Char('|') + t.start + QLatin1Char('-') + t.stop;
    key += QLatin1Char('|') + contest.bands.join(QLatin1Char(','));
    key += QStringLiteral("|%1|%2").arg(oedistrictsdict.size()).arg(calllist.multicalls.size());
    return key;
}

void BrisolvaneZEFA::recountEvaluation()
{
    evaluation = std::make_unique<LogEvaluation>(oedistrictsdict, calllist.multicalls, contest.contesttimes,
                                                 contest.bands, hamradiobands, qso_mode_band_timespan,
                                                 qso_mode_band_timespan_set);
    evaluation->reset(QSOdict.records());
    evaluatedRevision = QSOdict.revision();
    evaluatedFor = evaluationInputs();
}

bool BrisolvaneZEFA::evaluationFollows() const
{
    // It takes the latest change alone when it counted the log as it was just before, for the
    // contest and lists of now; otherwise it is counted anew when it is next read.
    return evaluation && evaluatedRevision == QSOdict.store().changedFrom() && evaluatedFor == evaluationInputs();
}

void BrisolvaneZEFA::evaluationAppended(const QString &, int position)
{
    if (!evaluationFollows())
        return;
    evaluation->add(QSOdict.records().at(position));
    evaluatedRevision = QSOdict.revision();
}

void BrisolvaneZEFA::evaluationChanged(const QString &id, int position)
{
    if (!evaluationFollows())
        return;
    const QSOrecord &now = QSOdict.records().at(position);
    if (const QSOrecord *was = evaluation->record(id))
        evaluation->replace(QSOrecord(*was), now);
    else
        evaluation->add(now);
    evaluatedRevision = QSOdict.revision();
}

void BrisolvaneZEFA::evaluationRemoved(const QString &id, int)
{
    if (!evaluationFollows())
        return;
    evaluation->remove(QSOrecord{id});
    evaluatedRevision = QSOdict.revision();
}

LogEvaluation &BrisolvaneZEFA::currentEvaluation()
{
    // A reset of the log, a change nobody announced or another contest: the whole log is
    // counted again.
    if (!evaluation || evaluatedRevision != QSOdict.revision() || evaluatedFor != evaluationInputs())
        recountEvaluation();
    return *evaluation;
}

void BrisolvaneZEFA::UI_Update_Statstable()
{
    recountEvaluation();
    showEvaluation();
}

void BrisolvaneZEFA::showEvaluationAgain()
{
    showEvaluation();
}

void BrisolvaneZEFA::refreshAfterAppend()
{
    // Another contest or other lists: the whole log is counted again.
    if (!evaluation || evaluatedFor != evaluationInputs()) {
        UI_Update_Statstable();
        return;
    }
    showEvaluation();
}

void BrisolvaneZEFA::showEvaluation()
{
    workeddistrictsdict.clear();
    LogEvaluation &counted = currentEvaluation();

    bool ok = colourlist.size() >= 3; // group 80, group 40, both
    if (ok) {
        try {
            const QColor base = defaultbackgroundcolour;
            const Statistics::WorkedTables &worked = counted.worked();
            paintTable(ui->tableWidget_stats_oe, colourlist, base,
                       [&](int row, const QString &text) { return worked.regionCell(row, text); });
            paintTable(ui->tableWidget_stats, colourlist, base,
                       [&](int, const QString &text) { return worked.districtCell(text); });
            paintTable(ui->tableWidget_stats_callmultis, colourlist, base,
                       [&](int, const QString &text) { return worked.stationCell(text); });
            workeddistrictsdict = worked.workeddistrictsdict();
        } catch (const std::exception &) {
            ok = false;
        }
    }
    if (!ok)
        qInfo() << "Statstable update failed";

    UI_updatemap_dock(QString());
    UI_Helper_Treeview_MarkErrors();
    calculate_score_zefa();
    QTimer::singleShot(0, this, &BrisolvaneZEFA::UI_Helper_Create_Rate_Chart);
}

void BrisolvaneZEFA::UI_Helper_Statstable_Resize()
{
    UI_update_lock_statstable = true;
    const int exchColumns =
        measureColumns(ui->tableWidget_stats, 1, QStringLiteral("  "), QStringLiteral("AM"));
    const int multiColumns =
        measureColumns(ui->tableWidget_stats_callmultis, 50, QStringLiteral("      "), QStringLiteral("OE1ABC"));
    if (exchColumns < 1 || multiColumns < 1) {
        qWarning() << "Determination of stats tables failed";
        statstable_exch_columns = 5;
        multiplier_col_max = 3;
    } else {
        statstable_exch_columns = exchColumns;
        multiplier_col_max = multiColumns;
        UI_Create_stats_table();
        showEvaluationAgain();
        UI_Helper_Create_Rate_Chart();
    }
    UI_update_lock_statstable = false;
}

void BrisolvaneZEFA::UI_Contextmenu_Stats_table(const QPoint &pos)
{
    QMenu menu(this);
    QAction *columns = menu.addAction(QStringLiteral("Setze Anzahl Spalten"));
    QAction *fit = menu.addAction(QStringLiteral("Automatisch Anpassen"));
    QAction *colours = menu.addAction(QStringLiteral("Farben ändern..."));
    QAction *chosen = menu.exec(ui->tableWidget_stats->viewport()->mapToGlobal(pos));
    if (chosen == columns)
        UI_Stats_table_setcolumns(pos);
    else if (chosen == fit)
        UI_Helper_Statstable_Resize();
    else if (chosen == colours)
        UI_Context_Menu_ChangeColour(pos);
}

void BrisolvaneZEFA::UI_Stats_table_setcolumns(const QPoint &)
{
    const int preset = statstable_exch_columns;
    bool ok = false;
    const int chosen = QInputDialog::getInt(this, QStringLiteral("Anzahl Spalten wählen"),
                                            QStringLiteral("Zwischen 5 und 25"), preset, 5, 25, 1, &ok);
    statstable_exch_columns = ok ? chosen : preset;
    UI_Create_stats_table();
    showEvaluationAgain();
}

void BrisolvaneZEFA::UI_adjust_height_statstables()
{
    // The tables keep the sizes their size policies give them.
}
