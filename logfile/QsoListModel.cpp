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

QsoListModel::QsoListModel(QsoLog &log, QObject *parent) : QAbstractTableModel(parent), m_log(log)
{
    m_ordered = log.size();
    connect(&log, &QsoLog::aboutToAppend, this, [this](int position) {
        invalidateMarks();
        beginInsertRows(QModelIndex(), position, position);
    });
    connect(&log, &QsoLog::appended, this, [this](const QString &, int position) {
        if (!m_searchTexts.isEmpty())
            m_searchTexts.insert(position, QString());
        endInsertRows();
    });
    connect(&log, &QsoLog::changed, this, [this](const QString &, int position) {
        invalidateMarks();
        if (position < m_searchTexts.size())
            m_searchTexts[position] = QString();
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
        if (position < m_ordered)
            --m_ordered;
        if (position < m_searchTexts.size())
            m_searchTexts.remove(position);
        // The other rows keep their order: their places keep comparing right.
        if (position < m_ranks.size()) {
            m_ranks.remove(position);
            m_rankedStamps.remove(position);
        }
        endRemoveRows();
    });
    connect(&log, &QsoLog::aboutToReset, this, [this] {
        invalidateMarks();
        beginResetModel();
    });
    connect(&log, &QsoLog::reset, this, [this] {
        m_ordered = m_log.size();
        invalidateRows();
        endResetModel();
    });
}

void QsoListModel::invalidateRows()
{
    m_searchTexts.clear();
    m_ranks.clear();
    m_rankedStamps.clear();
}

const QStringList &QsoListModel::headerTexts()
{
    static const QStringList texts = {QStringLiteral("ID"),       QStringLiteral("UTC"),       QStringLiteral("Rufzeichen"),
                                      QStringLiteral("Band / QRG"), QStringLiteral("Mode"),     QStringLiteral("RST-S"),
                                      QStringLiteral("RST-R"),    QStringLiteral("Exchange"),  QStringLiteral("Kommentar"),
                                      QStringLiteral("Op"),       QStringLiteral("Dupe"),      QStringLiteral("QSL pls")};
    return texts;
}

int QsoListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_log.size(); }

int QsoListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : QsoField::Count; }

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

const QVector<EntryRules::CellMark> &QsoListModel::marksOf(int row) const
{
    if (m_markRow != row) {
        m_marks.clear();
        if (m_marker) {
            QStringList texts;
            for (int c = 0; c < QsoField::Count; ++c)
                texts.append(QString());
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
    if (role == Qt::TextAlignmentRole && section >= QsoField::Callsign && section <= QsoField::Exchange)
        return int(Qt::AlignLeading | Qt::AlignVCenter);
    return QVariant();
}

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
    if (m_log.size() > 0)
        emit dataChanged(index(0, 0), index(m_log.size() - 1, QsoField::Count - 1),
                         {Qt::BackgroundRole, Qt::ToolTipRole});
}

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

const QString &QsoListModel::searchText(int row) const
{
    if (m_searchTexts.size() != m_log.size())
        m_searchTexts = QVector<QString>(m_log.size());
    QString &text = m_searchTexts[row];
    if (text.isNull())
        text = ListRules::searchText(displayRecord(row));
    return text;
}

const QVector<int> &QsoListModel::ranks() const
{
    if (m_ranks.size() == m_ordered)
        return m_ranks;
    const QVector<QSOrecord> &records = m_log.records();
    m_rankedStamps.resize(m_ordered);
    for (int row = 0; row < m_ordered; ++row)
        m_rankedStamps[row] = records.at(row).value(QsoField::Time);
    TimeText a;
    TimeText b;
    auto before = [&](int left, int right) {
        shownTime(m_rankedStamps.at(left), m_contestDate, a);
        shownTime(m_rankedStamps.at(right), m_contestDate, b);
        return QStringView(a.constData(), a.size()).compare(QStringView(b.constData(), b.size())) < 0;
    };
    QVector<int> rows(m_ordered);
    std::iota(rows.begin(), rows.end(), 0);
    // A log is mostly in time order already: then every row keeps its place.
    bool inOrder = true;
    for (int row = 1; row < m_ordered && inOrder; ++row)
        inOrder = !before(row, row - 1);
    if (!inOrder)
        std::stable_sort(rows.begin(), rows.end(), before);
    m_ranks.resize(m_ordered);
    for (int place = 0; place < m_ordered; ++place)
        m_ranks[rows.at(place)] = place;
    return m_ranks;
}

QModelIndex QsoListModel::indexOfId(const QString &id, int column) const
{
    const int row = m_log.position(id);
    return row < 0 ? QModelIndex() : index(row, column);
}

QsoListProxy::QsoListProxy(QsoListModel *model, QObject *parent) : QSortFilterProxyModel(parent), m_model(model)
{
    setSourceModel(model);
    setDynamicSortFilter(true);
    sort(QsoField::Time, Qt::AscendingOrder);
}

void QsoListProxy::setSearchText(const QString &text)
{
    QStringList terms = ListRules::searchTerms(text);
    // An empty term matches every record, as an empty search does.
    bool any = false;
    for (const QString &t : terms)
        any = any || !t.isEmpty();
    if (!any)
        terms.clear();
    if (terms == m_terms)
        return;
    m_terms = terms;
    // The rows are chosen and ordered anew in one pass: taking rows out and putting them back
    // range by range costs the view a pass over every row for each range.
    invalidate();
}

void QsoListProxy::orderAll() { m_model->orderAll(); }

QModelIndex QsoListProxy::indexOfId(const QString &id, int column) const
{
    return mapFromSource(m_model->indexOfId(id, column));
}

bool QsoListProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (m_terms.isEmpty())
        return true;
    return ListRules::matchesSearchText(m_model->searchText(sourceRow), m_terms);
}

bool QsoListProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int a = left.row();
    const int b = right.row();
    const int ordered = m_model->orderedRows();
    const bool tailA = a >= ordered;
    const bool tailB = b >= ordered;
    if (tailA != tailB)
        return tailB;
    if (!tailA)
        return m_model->timeRank(a) < m_model->timeRank(b);
    return a < b;
}
