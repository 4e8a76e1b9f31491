/*
 * Shows the log as a table and lays a sorted, searchable view over it. The model's rows are the
 * log's places; it turns the log's announcements into row signals and keeps search texts, a search
 * index and time ranks, built when needed and dropped when records change. The proxy holds two
 * mirrored lists, m_shown from place to model row and m_place from model row to place, with -1 for
 * a row not shown. Rows below m_ordered stand by shown time; rows logged later follow in log order
 * until orderAll takes them in. Caches must be up to date before a signal goes out, since the
 * proxy reads them while answering it.
 */
#include "logfile/QsoListModel.h"

#include "logfile/ListRules.h"

#include <QBrush>
#include <QVarLengthArray>

#include <algorithm>
#include <numeric>

namespace {
// The shown time of a time stamp (QsoText::displayForm), built without allocating: the list
// is ordered by it, and ordering a big log compares it a million times.
using TimeText = QVarLengthArray<QChar, 24>;
// Must give the same text as QsoText::displayForm, or the order would not match what is shown. The
// longest form, date, blank and "14:30", has 16 characters and so fits the 24 held without
// allocation.
void shownTime(const QString &stamp, const QString &contestDate, TimeText &out)
{
    out.clear();
    const QStringRef date = stamp.leftRef(10);
    if (date != contestDate) {
        out.append(date.constData(), date.size());
        out.append(QLatin1Char(' '));
    }
    const QStringRef hh = stamp.midRef(11, 2);
    const QStringRef mm = stamp.midRef(13, 2);
    out.append(hh.constData(), hh.size());
    out.append(QLatin1Char(':'));
    out.append(mm.constData(), mm.size());
}
} // namespace

namespace {
// Rows put into the search index in one idle slice (a few milliseconds).
constexpr int kIndexSlice = 500;
} // namespace

// Ties the model to the log: the announcement before a change opens the row operation, the one
// after it mends the caches and closes it. The search index is filled meanwhile in slices by a
// timer with no delay, so the event loop can run between two slices.
QsoListModel::QsoListModel(QsoLog &log, QObject *parent)
    : QAbstractTableModel(parent), m_log(log), m_indexTimer(new QTimer(this))
{
    m_indexTimer->setSingleShot(true);
    m_indexTimer->setInterval(0);
    connect(m_indexTimer, &QTimer::timeout, this, [this] {
        // Each slice starts the single-shot timer again until the index is complete: 1200 rows
        // take three slices, ending at rows 500, 1000 and 1200.
        indexSearchTexts(std::min(m_log.size(), m_indexedRows + kIndexSlice));
        indexSoon();
    });
    indexSoon();
    // Whatever the log holds at the start is ordered by time; rows appended from now on lie beyond
    // this mark and stay at the end.
    m_ordered = log.size();
    connect(&log, &QsoLog::aboutToAppend, this, [this](int position) {
        invalidateMarks();
        beginInsertRows(QModelIndex(), position, position);
    });
    connect(&log, &QsoLog::appended, this, [this](const QString &, int position) {
        // An empty list means that no text has been built yet and needs no entry. Otherwise a null
        // text keeps the list in step with the log's places.
        if (!m_searchTexts.isEmpty())
            m_searchTexts.insert(position, QString());
        // With all rows before it indexed, the new one can join at once. If the index is still
        // behind, the row is left to the timer.
        if (position == m_indexedRows) {
            m_searchIndex.append(searchText(position), position);
            ++m_indexedRows;
        } else if (position < m_indexedRows) {
            // Taken in among the indexed rows, which moved: the index is built anew.
            m_searchIndex.clear();
            m_indexedRows = 0;
        }
        indexSoon();
        endInsertRows();
    });
    connect(&log, &QsoLog::changed, this, [this](const QString &, int position) {
        invalidateMarks();
        if (position < m_searchTexts.size()) {
            const bool indexed = position < m_indexedRows;
            // The index must be given the old text to take the row out, so this comes before the
            // text is dropped. The new text is then built from the changed record and put in.
            if (indexed)
                m_searchIndex.remove(m_searchTexts.at(position), position);
            m_searchTexts[position] = QString();
            if (indexed)
                m_searchIndex.insert(searchText(position), position);
        }
        // Only a new time moves the row among the ordered ones.
        if (position < m_rankedStamps.size() && m_rankedStamps.at(position) != m_log.records().at(position).value(QsoField::Time)) {
            m_ranks.clear();
            m_rankedStamps.clear();
        }
        emit dataChanged(index(position, 0), index(position, QsoField::Count - 1));
    });
    connect(&log, &QsoLog::aboutToRemove, this, [this](const QString &, int position) {
        invalidateMarks();
        beginRemoveRows(QModelIndex(), position, position);
    });
    connect(&log, &QsoLog::removed, this, [this](const QString &, int position) {
        // A row from the ordered part leaves that part one shorter, which also keeps m_ordered
        // equal to the size of a filled rank list.
        if (position < m_ordered)
            --m_ordered;
        if (position < m_indexedRows) {
            // The removed row's text is still needed here; it leaves m_searchTexts only in the
            // next step.
            m_searchIndex.removeAndClose(m_searchTexts.at(position), position);
            --m_indexedRows;
        }
        if (position < m_searchTexts.size())
            m_searchTexts.remove(position);
        // The other rows keep their order; the places after it move up one.
        if (position < m_ranks.size()) {
            // Closing the gap spares a new sort. Ranks 2, 0, 1 without the last row become 2, 0
            // and then 1, 0.
            const int gone = m_ranks.at(position);
            m_ranks.remove(position);
            m_rankedStamps.remove(position);
            for (int &rank : m_ranks) {
                if (rank > gone)
                    --rank;
            }
        }
        endRemoveRows();
    });
    connect(&log, &QsoLog::aboutToReset, this, [this] {
        invalidateMarks();
        beginResetModel();
    });
    connect(&log, &QsoLog::reset, this, [this] {
        // After a reset the whole log counts as ordered. The caches are emptied before the model
        // reports the end of the reset, because views and the proxy may ask for rows right then.
        m_ordered = m_log.size();
        invalidateRows();
        endResetModel();
    });
}

// Drops what was derived from the records' texts and starts the indexing afresh. The marks and
// m_ordered are not touched: the callers see to those.
void QsoListModel::invalidateRows()
{
    m_searchTexts.clear();
    m_searchIndex.clear();
    m_indexedRows = 0;
    indexSoon();
    m_ranks.clear();
    m_rankedStamps.clear();
}

const QStringList &QsoListModel::headerTexts()
{
    // The order must follow QsoField, as headerData picks a text by column number.
    static const QStringList texts = {QStringLiteral("ID"),       QStringLiteral("UTC"),       QStringLiteral("Rufzeichen"),
                                      QStringLiteral("Band / QRG"), QStringLiteral("Mode"),     QStringLiteral("RST-S"),
                                      QStringLiteral("RST-R"),    QStringLiteral("Exchange"),  QStringLiteral("Kommentar"),
                                      QStringLiteral("Op"),       QStringLiteral("Dupe"),      QStringLiteral("QSL pls")};
    return texts;
}

int QsoListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_log.size(); }

int QsoListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : QsoField::Count; }

// Gives one cell the form displayForm gives it, without copying and converting the whole record
// for each cell drawn.
QString QsoListModel::displayText(int row, int column) const
{
    const QSOrecord &r = m_log.records().at(row);
    const QString text = r.value(column);
    if (column == QsoField::Time) {
        TimeText shown;
        shownTime(text, m_contestDate, shown);
        return QString(shown.constData(), shown.size());
    }
    if (column == QsoField::Band) {
        double hz = 0;
        if (QsoText::frequencyOfField(text, &hz))
            return QString::number(hz / 1000.0, 'f', 2) + QStringLiteral(" kHz");
    }
    return text;
}

QSOrecord QsoListModel::displayRecord(int row) const
{
    return QsoText::displayForm(m_log.records().at(row), m_contestDate);
}

// Keeps the marks of one row, the last one asked for, since a view asks cell by cell for colour
// and tool tip. Whatever changes a record, the row numbers or the marker must call
// invalidateMarks, or old marks would be shown.
const QVector<EntryRules::CellMark> &QsoListModel::marksOf(int row) const
{
    if (m_markRow != row) {
        m_marks.clear();
        if (m_marker) {
            QStringList texts;
            for (int c = 0; c < QsoField::Count; ++c)
                texts.append(QString());
            // Only the columns the marker reads are filled in; the others stay empty texts, so
            // that the list still has one entry for each column.
            for (int c : EntryRules::ErrorMarker::columnsRead())
                texts[c] = displayText(row, c);
            m_marks = m_marker->marks(texts);
        }
        m_markRow = row;
    }
    return m_marks;
}

QVariant QsoListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_log.size() || index.column() >= QsoField::Count)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::BackgroundRole:
        // The first mark of the column decides the colour. The tool tip below instead takes the
        // first mark that has a text.
        for (const EntryRules::CellMark &mark : marksOf(index.row())) {
            if (mark.column == index.column())
                return QBrush(mark.colour);
        }
        return QVariant();
    case Qt::ToolTipRole:
        for (const EntryRules::CellMark &mark : marksOf(index.row())) {
            if (mark.column == index.column() && !mark.toolTip.isEmpty())
                return mark.toolTip;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant QsoListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= QsoField::Count)
        return QVariant();
    if (role == Qt::DisplayRole)
        return headerTexts().at(section);
    // Call sign to exchange, columns 2 to 7, get left-aligned headings; the other columns keep the
    // view's default.
    if (role == Qt::TextAlignmentRole && section >= QsoField::Callsign && section <= QsoField::Exchange)
        return int(Qt::AlignLeading | Qt::AlignVCenter);
    return QVariant();
}

// The date decides whether a row shows its date, and with that its search text and its rank, so
// everything is reset. An unchanged date returns early, as a reset would cost the views their
// selection.
void QsoListModel::setContestDate(const QString &date)
{
    if (date == m_contestDate)
        return;
    beginResetModel();
    m_contestDate = date;
    invalidateMarks();
    m_ordered = m_log.size();
    invalidateRows();
    endResetModel();
}

void QsoListModel::setErrorMarker(std::shared_ptr<const EntryRules::ErrorMarker> marker)
{
    m_marker = std::move(marker);
    invalidateMarks();
    // An empty log has no last row to name. Naming just the two roles tells the proxy that no text
    // changed, so it neither searches nor sorts again.
    if (m_log.size() > 0)
        emit dataChanged(index(0, 0), index(m_log.size() - 1, QsoField::Count - 1),
                         {Qt::BackgroundRole, Qt::ToolTipRole});
}

// Takes the rows logged since the last ordering into the time order. With 100 rows ordered and 103
// in the log, rows 100 to 102 are reported. The mark and the ranks change before the signal,
// because the proxy answers it by asking for the new ranks.
void QsoListModel::orderAll()
{
    if (m_ordered >= m_log.size())
        return;
    const int first = m_ordered;
    m_ordered = m_log.size();
    m_ranks.clear();
    m_rankedStamps.clear();
    // The time column's order changed for these rows, not its text.
    emit dataChanged(index(first, QsoField::Time), index(m_log.size() - 1, QsoField::Time));
}

// Builds a row's text at its first use; a null text means not built yet. A list whose size differs
// from the log's is replaced by one of null texts. The reference lasts only until the list changes
// again.
const QString &QsoListModel::searchText(int row) const
{
    if (m_searchTexts.size() != m_log.size())
        m_searchTexts = QVector<QString>(m_log.size());
    QString &text = m_searchTexts[row];
    if (text.isNull())
        text = ListRules::searchText(displayRecord(row));
    return text;
}

// Continues where the last call stopped, so rows enter the index once and in rising order. A
// target already passed changes nothing.
void QsoListModel::indexSearchTexts(int upTo) const
{
    for (int row = m_indexedRows; row < upTo; ++row)
        m_searchIndex.append(searchText(row), row);
    m_indexedRows = std::max(m_indexedRows, upTo);
}

// Does nothing while a slice is pending or when the index is complete, so it may be called after
// any change.
void QsoListModel::indexSoon()
{
    if (!searchIndexed() && !m_indexTimer->isActive())
        m_indexTimer->start();
}

// Finds the rows holding all terms. Terms of three or more characters are looked up in the index
// and the shortest list of rows is kept; the other terms are then checked in the texts of those
// rows. With "oe3" and "cw", the rows for "oe3" are fetched and checked for "cw". If all terms are
// shorter than three characters, the whole log is checked.
QVector<int> QsoListModel::rowsMatching(const QStringList &terms) const
{
    const QVector<int> *candidates = nullptr;
    int lookedUp = -1;
    for (int i = 0; i < terms.size(); ++i) {
        if (terms.at(i).size() < 3)
            continue;
        // The search cannot wait for the timer: rows not yet indexed would be missing from the
        // result.
        indexSearchTexts(m_log.size());
        const QVector<int> &rows = m_searchIndex.candidates(terms.at(i));
        if (!candidates || rows.size() < candidates->size()) {
            candidates = &rows;
            lookedUp = i;
        }
    }
    // A term of three characters is one piece: the rows the index names for it hold it.
    QStringList toCheck;
    for (int i = 0; i < terms.size(); ++i) {
        // A looked-up term longer than three characters is still checked, because the index alone
        // does not settle it. Empty terms match anything and are left out.
        if (!terms.at(i).isEmpty() && !(i == lookedUp && terms.at(i).size() == 3))
            toCheck.append(terms.at(i));
    }
    if (candidates && toCheck.isEmpty())
        return *candidates;
    QVector<int> rows;
    const auto look = [&](int row) {
        if (ListRules::matchesSearchText(searchText(row), toCheck))
            rows.append(row);
    };
    if (candidates) {
        for (int row : *candidates)
            look(row);
    } else {
        for (int row = 0; row < m_log.size(); ++row)
            look(row);
    }
    return rows;
}

// Gives each ordered row its place by shown time. A list of the right size is taken as valid, so
// whoever makes it wrong must clear it. Times 14:30, 14:10, 14:20 put the rows in the order 1, 2,
// 0, which gives the ranks 2, 0, 1.
const QVector<int> &QsoListModel::ranks() const
{
    if (m_ranks.size() == m_ordered)
        return m_ranks;
    const QVector<QSOrecord> &records = m_log.records();
    // The raw stamps are kept beside the ranks so that a later change of a record can be tested
    // for a new time.
    m_rankedStamps.resize(m_ordered);
    for (int row = 0; row < m_ordered; ++row)
        m_rankedStamps[row] = records.at(row).value(QsoField::Time);
    // Each row's shown time once; the ordering compares them a million times at 50 000 rows.
    QVector<QString> shown(m_ordered);
    TimeText text;
    for (int row = 0; row < m_ordered; ++row) {
        shownTime(m_rankedStamps.at(row), m_contestDate, text);
        shown[row] = QString(text.constData(), text.size());
    }
    auto before = [&](int left, int right) { return shown.at(left) < shown.at(right); };
    QVector<int> rows(m_ordered);
    std::iota(rows.begin(), rows.end(), 0);
    // A log is mostly in time order already: then every row keeps its place.
    bool inOrder = true;
    for (int row = 1; row < m_ordered && inOrder; ++row)
        inOrder = !before(row, row - 1);
    // The sort is stable: contacts of the same minute keep the order in which they were logged.
    if (!inOrder)
        std::stable_sort(rows.begin(), rows.end(), before);
    m_ranks.resize(m_ordered);
    // Turns the list around, from the row at each place to the place of each row.
    for (int place = 0; place < m_ordered; ++place)
        m_ranks[rows.at(place)] = place;
    return m_ranks;
}

QModelIndex QsoListModel::indexOfId(const QString &id, int column) const
{
    const int row = m_log.position(id);
    return row < 0 ? QModelIndex() : index(row, column);
}

// Follows the model's signals by hand, since a row there may be shown at another place or not at
// all. Removal is handled in two steps: the places go while the model still has the rows, the row
// numbers are corrected once they are gone.
QsoListProxy::QsoListProxy(QsoListModel *model, QObject *parent) : QAbstractProxyModel(parent), m_model(model)
{
    setSourceModel(model);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { sourceRowsInserted(first, last); });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { sourceRowsAboutToBeRemoved(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { sourceRowsRemoved(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this, &QsoListProxy::sourceDataChanged);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset the old row numbers mean nothing. The new list is not built here but at
        // the first question, by ensureShown.
        m_stale = true;
        m_shown.clear();
        m_place.clear();
        endResetModel();
    });
}

// Builds both lists after a reset. No signal is needed, because the views have learned no row
// count since then. The functions that answer from m_shown or m_place call this first, as both are
// empty while stale.
void QsoListProxy::ensureShown() const
{
    if (!m_stale)
        return;
    m_stale = false;
    m_shown = shownRows();
    m_place.fill(-1, m_model->rowCount());
    for (int i = 0; i < m_shown.size(); ++i)
        m_place[m_shown.at(i)] = i;
}

void QsoListProxy::setSearchText(const QString &text)
{
    QStringList terms = ListRules::searchTerms(text);
    // An empty term matches every record, as an empty search does.
    bool any = false;
    for (const QString &t : terms)
        any = any || !t.isEmpty();
    // If all terms are empty the list is emptied, so that shownRows takes its short way without a
    // search.
    if (!any)
        terms.clear();
    if (terms == m_terms)
        return;
    m_terms = terms;
    // While stale there is no layout to change; ensureShown will use the new terms.
    if (!m_stale)
        layOut(shownRows());
}

void QsoListProxy::orderAll() { m_model->orderAll(); }

QModelIndex QsoListProxy::indexOfId(const QString &id, int column) const
{
    return mapFromSource(m_model->indexOfId(id, column));
}

// Works out the model rows to show, in display order. Without a search each row's place is known
// directly: its rank in the ordered part, its own number after it.
QVector<int> QsoListProxy::shownRows() const
{
    const int count = m_model->rowCount();
    const int ordered = m_model->orderedRows();
    QVector<int> rows;
    if (m_terms.isEmpty()) {
        rows.resize(count);
        for (int row = 0; row < ordered; ++row)
            rows[m_model->timeRank(row)] = row;
        for (int row = ordered; row < count; ++row)
            rows[row] = row;
        return rows;
    }
    rows = m_model->rowsMatching(m_terms);
    // Ordered rows by their place in time, then the rows logged since, in the log's order.
    const auto key = [&](int row) { return row < ordered ? m_model->timeRank(row) : row; };
    // Few hits are sorted; many are dropped into a table of all places and read out in order,
    // which needs no comparisons. In a log of 1600 rows, up to 99 hits are sorted. No two rows
    // share a place, so no entry of the table is overwritten.
    if (rows.size() < count / 16) {
        std::sort(rows.begin(), rows.end(), [&](int a, int b) { return key(a) < key(b); });
        return rows;
    }
    QVector<int> byPlace(count, -1);
    for (int row : qAsConst(rows))
        byPlace[key(row)] = row;
    rows.clear();
    for (int row : qAsConst(byPlace)) {
        if (row >= 0)
            rows.append(row);
    }
    return rows;
}

// Brings the view to the given rows. The two numbers name the model rows whose texts changed, with
// a negative first for none. An unchanged order needs at most a repaint; otherwise the layout
// changes and the persistent indexes move along.
void QsoListProxy::layOut(const QVector<int> &rows, int first, int last)
{
    if (rows == m_shown) {
        // The same rows in the same places: only the changed rows' texts are new.
        int top = -1;
        int bottom = -1;
        if (first >= 0) {
            for (int row = first; row <= last; ++row) {
                const int place = m_place.at(row);
                if (place < 0)
                    continue;
                // The changed rows may lie scattered, so the span from the topmost to the lowest
                // one shown is reported, with the rows between them.
                top = top < 0 ? place : std::min(top, place);
                bottom = std::max(bottom, place);
            }
        }
        if (top >= 0)
            emit dataChanged(index(top, 0), index(bottom, columnCount() - 1));
        return;
    }
    // Must come before the persistent indexes are read: views store their selection as such
    // indexes in answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<int> place(m_model->rowCount(), -1);
    for (int i = 0; i < rows.size(); ++i)
        place[rows.at(i)] = i;
    // Selection and current row stay with their records; a record no longer shown loses them.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from) {
        // Goes from the old place to the model row and on to the new place, so m_shown must still
        // be the old list here.
        const int now = place.at(m_shown.at(index.row()));
        to.append(now < 0 ? QModelIndex() : createIndex(now, index.column()));
    }
    m_shown = rows;
    m_place = place;
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// First makes room in both lists for the new row numbers, then shows the new rows. A row taken in
// at 3 turns the numbers 3, 4 and so on into 4, 5 and so on, while nothing moves on the screen
// yet.
void QsoListProxy::sourceRowsInserted(int first, int last)
{
    if (m_stale)
        return;
    const int count = last - first + 1;
    for (int &row : m_shown) {
        if (row >= first)
            row += count;
    }
    // Keeps one entry for each model row; the new ones count as not shown until they get a place
    // below.
    m_place.insert(first, count, -1);
    if (last != m_model->rowCount() - 1 || first < m_model->orderedRows()) {
        // Taken in among the others: the whole list is laid out again.
        layOut(shownRows());
        return;
    }
    // Logged at the end: shown at the end, in the order logged, when the search takes it.
    QVector<int> rows;
    if (m_terms.isEmpty()) {
        for (int row = first; row <= last; ++row)
            rows.append(row);
    } else {
        for (int row = first; row <= last; ++row) {
            if (ListRules::matchesSearchText(m_model->searchText(row), m_terms))
                rows.append(row);
        }
    }
    // The search takes none of the new rows: their places stay -1 and the views hear nothing.
    if (rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), m_shown.size(), m_shown.size() + rows.size() - 1);
    for (int row : qAsConst(rows)) {
        m_place[row] = m_shown.size();
        m_shown.append(row);
    }
    endInsertRows();
}

// Runs while the model still has the rows, so the indexes of views can still be mapped.
// Neighbouring model rows may be shown far apart, so each is removed by a signal of its own.
void QsoListProxy::sourceRowsAboutToBeRemoved(int first, int last)
{
    if (m_stale)
        return;
    for (int row = last; row >= first; --row) {
        const int place = m_place.at(row);
        if (place < 0)
            continue;
        beginRemoveRows(QModelIndex(), place, place);
        m_shown.remove(place);
        m_place[row] = -1;
        // The rows shown below the gap moved up one place; m_place must say so before the removal
        // is reported as done.
        for (int i = place; i < m_shown.size(); ++i)
            m_place[m_shown.at(i)] = i;
        endRemoveRows();
    }
}

// Corrects the numbers after the model has dropped the rows; the removed ones have already left
// m_shown. With row 4 gone, the shown rows 6, 2, 5 become 5, 2, 4.
void QsoListProxy::sourceRowsRemoved(int first, int last)
{
    if (m_stale)
        return;
    // The rows after them moved up in the model; their order among each other stays.
    const int count = last - first + 1;
    for (int &row : m_shown) {
        if (row > last)
            row -= count;
    }
    m_place.remove(first, count);
}

// Chooses the cheapest answer to a change: a repaint for marks, a single-row report for an edit
// that moves nothing, and a new layout for the rest.
void QsoListProxy::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    if (m_stale || !topLeft.isValid())
        return;
    // In Qt an empty list of roles means that any role may have changed, so it counts as changed
    // texts.
    const bool textsChanged = roles.isEmpty() || roles.contains(Qt::DisplayRole);
    if (!textsChanged) {
        // Marks only: they are worked out for the rows being drawn.
        if (!m_shown.isEmpty())
            emit dataChanged(index(0, topLeft.column()), index(m_shown.size() - 1, bottomRight.column()), roles);
        return;
    }
    const int row = topLeft.row();
    if (row == bottomRight.row()) {
        // One changed row (an edit, a new dupe flag): it keeps its place when the search still
        // takes it and its time still lies between its neighbours'.
        const bool taken = m_terms.isEmpty() || ListRules::matchesSearchText(m_model->searchText(row), m_terms);
        const int place = m_place.at(row);
        // Hidden before and still not matching the search: nothing on the screen is touched.
        if (place < 0 && !taken)
            return;
        if (place >= 0 && taken) {
            const int ordered = m_model->orderedRows();
            // The same order as in shownRows. Comparing with the two neighbours is enough, as the
            // other rows keep their order among each other.
            const auto key = [&](int r) { return r < ordered ? m_model->timeRank(r) : r; };
            const bool afterPrevious = place == 0 || key(m_shown.at(place - 1)) < key(row);
            const bool beforeNext = place + 1 == m_shown.size() || key(row) < key(m_shown.at(place + 1));
            if (afterPrevious && beforeNext) {
                emit dataChanged(index(place, 0), index(place, columnCount() - 1));
                return;
            }
        }
    }
    // A changed text may move rows to another time or in or out of the search.
    layOut(shownRows(), row, bottomRight.row());
}

// The index carries no pointer, just row and column; its meaning comes from m_shown at the time it
// is used.
QModelIndex QsoListProxy::index(int row, int column, const QModelIndex &parent) const
{
    ensureShown();
    if (parent.isValid() || row < 0 || row >= m_shown.size() || column < 0 || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex QsoListProxy::parent(const QModelIndex &) const { return QModelIndex(); }

// The table is flat, so a sibling is simply another cell and the given index is not needed.
QModelIndex QsoListProxy::sibling(int row, int column, const QModelIndex &) const { return index(row, column); }

int QsoListProxy::rowCount(const QModelIndex &parent) const
{
    ensureShown();
    return parent.isValid() ? 0 : m_shown.size();
}

int QsoListProxy::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_model->columnCount(); }

// The root has children only while rows are shown; a cell never has any.
bool QsoListProxy::hasChildren(const QModelIndex &parent) const
{
    ensureShown();
    return !parent.isValid() && !m_shown.isEmpty();
}

// An index beyond the shown rows, perhaps kept from a longer list, gives an invalid index instead
// of a read past the end.
QModelIndex QsoListProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    ensureShown();
    if (!proxyIndex.isValid() || proxyIndex.row() >= m_shown.size())
        return QModelIndex();
    return m_model->index(m_shown.at(proxyIndex.row()), proxyIndex.column());
}

// A record the search leaves out has place -1 and gives an invalid index, which indexOfId hands on
// to its caller.
QModelIndex QsoListProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    ensureShown();
    if (!sourceIndex.isValid() || sourceIndex.row() >= m_place.size())
        return QModelIndex();
    const int place = m_place.at(sourceIndex.row());
    return place < 0 ? QModelIndex() : createIndex(place, sourceIndex.column());
}

QVariant QsoListProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The header stays when the search shows no row.
    return m_model->headerData(section, orientation, role);
}
