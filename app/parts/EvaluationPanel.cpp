// The evaluation of the log as the window shows it: the statistics tables, the score, the
// rates and the district map. The evaluation follows the log one announced change at a time;
// the tables are coloured from it, the map is drawn on a worker thread.
#include "parts/EvaluationPanel.h"
#include "contest/ContestDefinition.h"
#include "contest/ReferenceLists.h"
#include "contest/UtilParameters.h"
#include "core/AppSettings.h"
#include "core/Now.h"
#include "dialogs/Dialog_Set_Colours.h"
#include "dialogs/MessageBox.h"
#include "evaluation/MapUpdater.h"
#include "evaluation/Rates.h"
#include "evaluation/Statistics.h"
#include "logfile/QsoLog.h"

#include <QComboBox>
#include <QDebug>
#include <QDockWidget>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace {

// Sizes columns and rows to the cells' present content, so it must run after the cells and headers
// are set; cells filled in later are not measured.
void makeReadOnlyAndFit(QTableWidget *table)
{
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// A count of zero or less gives an empty list.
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
        // A null string means that the text has no tooltip.
        if (!tip.isNull())
            item->setToolTip(tip);
        // Integer division and remainder turn the running index into a position: with 5 columns,
        // index 7 lands in row 1, column 2. This needs `columns` to be at least 1, which
        // buildTables checks before it calls. The table takes ownership of the item and deletes
        // the one it replaces.
        table->setItem(i / columns, i % columns, item);
    }
}

// A cell is only touched when its colour changes: every set background repaints the cell,
// and after one logged contact at most a few cells change.
void setBackgroundIfChanged(QTableWidgetItem *item, const QColor &colour)
{
    const QBrush brush(colour);
    // An item that was never painted has a brush without a pattern, which differs from a solid
    // brush even of the same colour, so the first painting always sets it.
    if (item->background() != brush)
        item->setBackground(brush);
}

// Carries out the decision made for one cell. Unchanged leaves whatever colour the cell has, while
// Default actively puts it back to the base colour, which is how a cell loses the colour of a
// contact that was deleted.
void paint(QTableWidgetItem *item, const Statistics::CellPaint &p, const QStringList &colours, const QColor &base)
{
    switch (p.kind) {
    case Statistics::CellPaint::Unchanged:
        break;
    case Statistics::CellPaint::Default:
        setBackgroundIfChanged(item, base);
        break;
    case Statistics::CellPaint::Colour:
        // at() needs an index within the list; show() paints only when the list has at least three
        // colours.
        setBackgroundIfChanged(item, QColor(colours.at(p.colourIndex)));
        break;
    }
}

// The cell's own text is the key that `decide` looks up, so the tables must already hold their
// codes when they are painted. The row is passed too because the region table repeats the same
// texts in each row. Positions without an item, such as the rest of a last row that is not full,
// are skipped.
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
    // clear() drops items and header labels but keeps the dimensions, so both counts are set anew.
    // The previous content is gone afterwards and the caller has to build the table again.
    table->clear();
    table->setColumnCount(columnCount);
    table->setRowCount(1);
    table->setHorizontalHeaderLabels({headerLabel});
    table->setItem(0, 0, new QTableWidgetItem(sample));
    // The width is read only after this call, when the first column has adapted to both the sample
    // and its header label.
    table->resizeColumnsToContents();
    return Statistics::fittingColumns(table->horizontalHeader()->width(), table->columnWidth(0));
}

} // namespace

EvaluationPanel::EvaluationPanel(const Widgets &widgets, const Context &context, QObject *parent)
    : QObject(parent), w(widgets), ctx(context)
{
    connect(&ctx.log, &QsoLog::appended, this, &EvaluationPanel::appended);
    connect(&ctx.log, &QsoLog::changed, this, &EvaluationPanel::changed);
    connect(&ctx.log, &QsoLog::removed, this, &EvaluationPanel::removed);
    // A reset is only noted here. The full count waits until currentEvaluation() is next called,
    // so several resets in a row cost one count.
    connect(&ctx.log, &QsoLog::reset, this, [this] { evaluatedRevision = kNotCounted; });
    w.districts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w.districts, &QWidget::customContextMenuRequested, this, &EvaluationPanel::statsContextMenu);
    w.map->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w.map, &QWidget::customContextMenuRequested, this, &EvaluationPanel::mapContextMenu);
}

EvaluationPanel::~EvaluationPanel()
{
    // Destroying a QThread that still runs aborts the program, so the panel blocks until the
    // drawing ends. The pointer is a QPointer and turns null by itself once a finished worker has
    // been deleted.
    if (mapWorker)
        mapWorker->wait();
}

// --- the evaluation ---

QString EvaluationPanel::evaluationInputs() const
{
    // Builds a text that stands for everything the evaluation was set up with besides the log;
    // comparing two such texts tells whether the counts still fit. The two lists enter by their
    // entry counts: with bands 80 and 40, 100 districts and 12 stations, the key ends in
    // "|80,40|100|12".
    const ContestDefinition &contest = ctx.contest;
    QString key = contest.contestfilename + QLatin1Char('|') + contest.contestname;
    for (const TimeSegment &t : contest.contesttimes)
        key += QLatin1Char('|') + t.start + QLatin1Char('-') + t.stop;
    key += QLatin1Char('|') + contest.bands.join(QLatin1Char(','));
    key += QStringLiteral("|%1|%2").arg(ctx.districts.size()).arg(ctx.calls.multicalls.size());
    return key;
}

void EvaluationPanel::recount()
{
    // The contest's segments, bands and lists are given to the constructor, so a change of any of
    // them needs a new object and not just a reset of the old one. This invalidates references
    // that currentEvaluation() returned earlier.
    evaluation = std::make_unique<LogEvaluation>(ctx.districts, ctx.calls.multicalls, ctx.contest.contesttimes,
                                                 ctx.contest.bands, ctx.bands, ctx.scoringKeys, ctx.scoringKeySet);
    evaluation->reset(ctx.log.records());
    // Revision and inputs are noted together with the count. follows() and currentEvaluation()
    // compare against both, and leaving one out would cause a full count at each read.
    evaluatedRevision = ctx.log.revision();
    evaluatedFor = evaluationInputs();
}

// For example, a change takes the log from revision 7 to 8. An evaluation that stands at 7 can
// take that change alone; one that stands at 6 has missed a step and must not, because its counts
// would then carry the new revision without the missed contact.
bool EvaluationPanel::follows() const
{
    // It takes the latest change alone when it counted the log as it was just before, for the
    // contest and lists of now; otherwise it is counted anew when it is next read.
    return evaluation && evaluatedRevision == ctx.log.store().changedFrom() && evaluatedFor == evaluationInputs();
}

void EvaluationPanel::appended(const QString &, int position)
{
    if (!follows())
        return;
    // `position` indexes the log as it is after the change, so the new record can be read there
    // directly.
    evaluation->add(ctx.log.records().at(position));
    evaluatedRevision = ctx.log.revision();
}

void EvaluationPanel::changed(const QString &id, int position)
{
    if (!follows())
        return;
    const QSOrecord &now = ctx.log.records().at(position);
    // The log already holds the new version, so the old one has to come from the evaluation's own
    // records. It is handed over as a copy, which stays intact while replace() alters the stored
    // records. An id the evaluation does not know is counted as a new contact.
    if (const QSOrecord *was = evaluation->record(id))
        evaluation->replace(QSOrecord(*was), now);
    else
        evaluation->add(now);
    evaluatedRevision = ctx.log.revision();
}

void EvaluationPanel::removed(const QString &id, int)
{
    if (!follows())
        return;
    // The contact has already left the log, so a record with just its id is passed to say which
    // one to take out.
    evaluation->remove(QSOrecord{id});
    evaluatedRevision = ctx.log.revision();
}

// Every reader should come through here, since this is where a stale evaluation gets noticed. The
// reference holds only until the next recount, which replaces the object, so callers should not
// store it.
LogEvaluation &EvaluationPanel::currentEvaluation()
{
    // A reset of the log, a change nobody announced or another contest: the whole log is
    // counted again.
    if (!evaluation || evaluatedRevision != ctx.log.revision() || evaluatedFor != evaluationInputs())
        recount();
    return *evaluation;
}

void EvaluationPanel::recountAndShow()
{
    recount();
    show();
}

void EvaluationPanel::showAgain()
{
    show();
}

void EvaluationPanel::showAfterAppend()
{
    // Another contest or other lists: the whole log is counted again.
    if (!evaluation || evaluatedFor != evaluationInputs()) {
        recountAndShow();
        return;
    }
    show();
}

void EvaluationPanel::show()
{
    // Emptied first, so that the map and the score do not work with codes from an earlier display
    // if painting fails below.
    worked.clear();
    LogEvaluation &counted = currentEvaluation();
    const QStringList &colourlist = ctx.prefs.ColourBandList;

    // paint() indexes this list, so a shorter one skips the colouring altogether.
    bool ok = colourlist.size() >= 3; // group 80, group 40, both
    if (ok) {
        try {
            const QColor base = baseColour;
            const Statistics::WorkedTables &tables = counted.worked();
            paintTable(w.regions, colourlist, base,
                       [&](int row, const QString &text) { return tables.regionCell(row, text); });
            paintTable(w.districts, colourlist, base,
                       [&](int, const QString &text) { return tables.districtCell(text); });
            paintTable(w.stations, colourlist, base,
                       [&](int, const QString &text) { return tables.stationCell(text); });
            // Taken over only after all three tables were painted without an exception; until then
            // `worked` stays empty.
            worked = tables.workeddistrictsdict();
        } catch (const std::exception &) {
            ok = false;
        }
    }
    if (!ok)
        qInfo() << "Statstable update failed";

    // Reads `worked`, so it has to follow the painting. The empty name means that nothing is
    // exported. A failure above does not stop the map, the error marks, the score or the chart.
    updateMap(QString());
    if (ctx.markListErrors)
        ctx.markListErrors();
    showScore();
    // Runs once control is back in the event loop, so the caller does not wait for the chart. With
    // the panel as context object, the call is dropped if the panel is destroyed before that.
    QTimer::singleShot(0, this, &EvaluationPanel::drawRateChart);
}

// --- the statistics tables ---

void EvaluationPanel::buildTables()
{
    const int districtColumns = ctx.prefs.statstableexchcolumns;
    // The counts are used as divisors when cells are placed, so zero must not get through.
    if (districtColumns < 1 || multiplierColumns < 1) {
        qWarning() << "Stats tables not built: column counts" << districtColumns << multiplierColumns;
        return;
    }

    QTableWidget *districts = w.districts;
    districts->clearContents();
    districts->clear();
    fillRowByRow(districts, ctx.districts.codes(), districtColumns, [this](const QString &code) {
        const ExchangeEntry *e = ctx.districts.find(code);
        // A code without an entry yields a null string and so no tooltip.
        return e ? e->name : QString();
    });
    districts->setHorizontalHeaderLabels(repeated(QStringLiteral("  "), districtColumns));
    makeReadOnlyAndFit(districts);

    QTableWidget *regions = w.regions;
    const QStringList regionTexts = Statistics::regionCellTexts();
    regions->setColumnCount(regionTexts.size());
    // The rows are counted from the band box but labelled from the contest's bands. Both have to
    // list the same bands in the same order for each row to carry its own label.
    regions->setRowCount(w.band->count());
    regions->setVerticalHeaderLabels(ctx.contest.bands);
    regions->setHorizontalHeaderLabels(repeated(QString(), regionTexts.size()));
    for (int row = 0; row < regions->rowCount(); ++row)
        for (int col = 0; col < regionTexts.size(); ++col)
            regions->setItem(row, col, new QTableWidgetItem(regionTexts.at(col)));
    makeReadOnlyAndFit(regions);

    QStringList &multicalls = ctx.calls.multicalls;
    // Sorts the shared list itself, not a copy, so other users of the list see the new order too.
    // The evaluation is not recounted for this, as its key holds only the number of stations.
    std::sort(multicalls.begin(), multicalls.end());
    if (!multicalls.isEmpty()) {
        QTableWidget *stations = w.stations;
        stations->clear();
        fillRowByRow(stations, multicalls, multiplierColumns, [this](const QString &call) {
            const auto it = ctx.calls.knownoecalls.constFind(call);
            return it == ctx.calls.knownoecalls.constEnd() ? QString() : *it;
        });
        makeReadOnlyAndFit(stations);
        stations->show();
        w.stationsCaption->show();
    } else {
        w.stations->hide();
        w.stationsCaption->hide();
    }
    adjustTableHeights();
}

void EvaluationPanel::fitColumns()
{
    // Clearing and refilling the tables can resize the dock, which would come back here through
    // statsDockResized() and start another fit inside this one.
    fitLock = true;
    const int exchColumns = measureColumns(w.districts, 1, QStringLiteral("  "), QStringLiteral("AM"));
    const int multiColumns = measureColumns(w.stations, 50, QStringLiteral("      "), QStringLiteral("OE1ABC"));
    if (exchColumns < 1 || multiColumns < 1) {
        qWarning() << "Determination of stats tables failed";
        ctx.prefs.statstableexchcolumns = 5;
        multiplierColumns = 3;
    } else {
        ctx.prefs.statstableexchcolumns = exchColumns;
        multiplierColumns = multiColumns;
        // Measuring has wiped both tables, so the cells are created first and coloured after that.
        buildTables();
        showAgain();
        drawRateChart();
    }
    fitLock = false;
}

void EvaluationPanel::statsDockResized()
{
    if (!fitLock)
        fitColumns();
}

void EvaluationPanel::statsContextMenu(const QPoint &pos)
{
    QMenu menu(w.dialogParent);
    QAction *columns = menu.addAction(QStringLiteral("Setze Anzahl Spalten"));
    QAction *fit = menu.addAction(QStringLiteral("Automatisch Anpassen"));
    QAction *colours = menu.addAction(QStringLiteral("Farben ändern..."));
    // exec() returns null when the menu is closed without a choice, and null matches none of the
    // actions.
    QAction *chosen = menu.exec(w.districts->viewport()->mapToGlobal(pos));
    if (chosen == columns)
        chooseColumns();
    else if (chosen == fit)
        fitColumns();
    else if (chosen == colours)
        changeColours();
}

void EvaluationPanel::chooseColumns()
{
    const int preset = ctx.prefs.statstableexchcolumns;
    bool ok = false;
    const int chosen = QInputDialog::getInt(w.dialogParent, QStringLiteral("Anzahl Spalten wählen"),
                                            QStringLiteral("Zwischen 5 und 25"), preset, 5, 25, 1, &ok);
    // A fitted count may lie outside the dialog's range. With 30 columns the dialog opens at 25,
    // and cancelling still keeps 30.
    ctx.prefs.statstableexchcolumns = ok ? chosen : preset;
    buildTables();
    showAgain();
}

void EvaluationPanel::adjustTableHeights()
{
    // The tables keep the sizes their size policies give them.
}

// --- score and rates ---

void EvaluationPanel::showScore()
{
    Score::Inputs in;
    in.contestname = ctx.contest.contestname;
    in.contesttimes = ctx.contest.contesttimes;
    // These are the codes of the last show(), so the score matches the colours in the tables.
    in.workeddistrictsdict = worked;
    in.offgrid = ctx.offgrid ? ctx.offgrid() : QString();
    const Score::Result r = currentEvaluation().score(in);
    segments = r.stats;

    // Without a total, `claimed` and both labels keep their previous values.
    if (r.withPoints) {
        if (const std::optional<int> total = r.total()) {
            claimed = *total;
            w.score->setText(Score::scoreLabelText(r));
            w.results->setText(Score::summaryText(r, ctx.contest.contesttimes));
        } else {
            // Without the worked codes of both band groups there is no score to show.
            qWarning() << "Score not calculated: the worked exchanges per band group are missing";
        }
    } else {
        // A contest without points never leaves an earlier contest's score for the log.
        claimed = 0;
        w.statusBar->showMessage(Score::statusText(r), Score::statusTimeoutMs);
        w.score->setText(Score::scoreLabelText(r));
        w.results->setText(Score::summaryText(r, ctx.contest.contesttimes));
    }
    // Emitted in all cases, also when no total could be formed; `claimed` is then the value still
    // in force.
    emit scored(r, claimed);

    const std::optional<QString> category = ctx.category ? ctx.category() : std::nullopt;
    const Score::CwShare share = Score::cwShare(r.cw, r.scoring, category);
    switch (share.visibility) {
    case Score::CwShare::ShowBoth:
        w.cwShare->setValue(share.ratio);
        w.cwShare->setStyleSheet(share.styleSheet);
        w.cwShareCaption->setText(share.label);
        w.cwShare->show();
        w.cwShareCaption->show();
        break;
    case Score::CwShare::HideBoth:
        w.cwShare->hide();
        w.cwShareCaption->hide();
        break;
    // The caption is left as it was, both its text and whether it shows.
    case Score::CwShare::HideBar:
        w.cwShare->hide();
        break;
    }
}

void EvaluationPanel::showPause()
{
    // Before the first contact there is no time to measure from.
    if (!lastContact.isValid())
        return;
    // Milliseconds are divided as a double to keep fractions: 90500 ms become 90.5 seconds.
    const Rates::PauseBar bar = Rates::pauseBar(lastContact.msecsTo(Now::utc()) / 1000.0);
    // A value outside 0..300 leaves the bar as it is.
    w.pause->setValue(bar.value);
    w.pauseCaption->setText(bar.label);
    w.pause->setStyleSheet(bar.styleSheet);
}

void EvaluationPanel::drawRateChart()
{
    const QSize size = Rates::chartSize(w.chartPages->size());
    const QImage image =
        Rates::drawChart(Rates::layoutChart(currentEvaluation().hours(), ctx.prefs.ColourBandList, size));
    // The label takes the room its page leaves it (its size policy ignores the image). A
    // minimum of the chart's size would hold the page at more than the tab had: the next
    // chart would be larger still, until the dock covered the status bar on a laptop screen.
    w.chart->setPixmap(QPixmap::fromImage(image));
}

// --- the map ---

void EvaluationPanel::updateMap(const QString &exportFile)
{
    const QSize size = MapUpdater::imageSize(w.mapDock->width(), w.mapDock->height(), ctx.contest.aspectratio);
    // One map at a time: the lock is set below and released in mapDrawn(), or in the handler if
    // the worker cannot be created. Only a dropped export is logged, since an ordinary redraw
    // comes again with the next show().
    if (mapLock) {
        if (!exportFile.isEmpty())
            qInfo().noquote() << "Map busy, not exported:" << exportFile;
        return;
    }
    try {
        auto *worker = new MapUpdater(ctx.contest.mapfilename, worked, size.width(), size.height(),
                                      ctx.contest.aspectratio, exportFile, ctx.prefs.ColourBandList, this);
        // Queued, so that mapDrawn() runs in the panel's thread, where pixmaps and widgets may be
        // used, and not in the worker that emits the signal.
        connect(worker, &MapUpdater::signal, this, &EvaluationPanel::mapDrawn, Qt::QueuedConnection);
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        mapWorker = worker;
        mapWorkerTemplate = ctx.contest.mapfilename;
        mapWorkerCreated = true;
        mapLock = true;
        worker->start();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Mapthread creation exception" << e.what();
        mapLock = false;
    }
}

void EvaluationPanel::mapDrawn(const QImage &image)
{
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (pixmap.isNull())
        qWarning() << "Update of map failed. Timing or high CPU load" << "empty map image" << image.size();
    else
        w.map->setPixmap(pixmap);
    // Logs the first map from a template and stays silent for redraws from the same one.
    if (!pixmap.isNull() && mapDrawnFrom != mapWorkerTemplate) {
        mapDrawnFrom = mapWorkerTemplate;
        qInfo().noquote() << QStringLiteral("District map drawn from %1 (%2 x %3)")
                                 .arg(mapDrawnFrom)
                                 .arg(image.width())
                                 .arg(image.height());
    }
    // Released for an empty image too; otherwise one failed drawing would block all later maps.
    mapLock = false;
}

void EvaluationPanel::mapDockResized()
{
    if (mapLock)
        return;
    if (!mapWorkerCreated) {
        qWarning() << "Map dock resized before the first map render";
        qWarning() << "Startup timing delay. Eventhandler firing during startup. No big issue";
        return;
    }
    // The image can arrive, and free the lock, shortly before the thread has ended; this covers
    // that gap.
    if (mapWorker && mapWorker->isRunning())
        return;
    updateMap(QString());
}

void EvaluationPanel::saveMapFile()
{
    QString name = FileDialog::getSaveFileName(nullptr, QStringLiteral("Karte abspeichern"), ctx.prefs.defaultSavefolder,
                                                QStringLiteral("Kartengrafik (*.svg);;Kartengrafik (*.png)"));
    if (!name.isEmpty())
        name = MapUpdater::exportFileName(name);
    qInfo().noquote() << "Saving map svg to filename: " + name;
    // An empty name, as after a cancelled dialog, draws nothing. If a map is being drawn,
    // updateMap() drops the export with a log entry.
    if (!name.isEmpty())
        updateMap(name);
}

void EvaluationPanel::mapContextMenu(const QPoint &pos)
{
    QMenu menu(w.dialogParent);
    QAction *colours = menu.addAction(QStringLiteral("Farben ändern..."));
    QAction *save = menu.addAction(QStringLiteral("Kartengrafik speichern ..."));
    // The label has no viewport of its own, unlike the district table, so the position maps from
    // the widget itself.
    QAction *chosen = menu.exec(w.map->mapToGlobal(pos));
    if (chosen == colours)
        changeColours();
    else if (chosen == save)
        saveMapFile();
}

void EvaluationPanel::changeColours()
{
    Dialog_Set_Colours dialog(ctx.contest.bands, ctx.prefs.ColourBandList, w.dialogParent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ctx.prefs.ColourBandList = dialog.colours();
    ZefaSettings::setValue(ctx.settings, SettingsKey::ColourBandList, ctx.prefs.ColourBandList);
    // Repaints everything that uses the list: the table cells, the map and the rate chart.
    showAgain();
}
