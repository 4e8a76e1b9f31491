#include "logfile/QsoListModel.h"

#include "logfile/ListRules.h"

#include <QBrush>
#include <QVarLengthArray>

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
    connect(&log, &QsoLog::appended, this, [this] { endInsertRows(); });
    connect(&log, &QsoLog::changed, this, [this](const QString &, int position) {
        invalidateMarks();
        emit dataChanged(index(position, 0), index(position, QsoField::Count - 1));
    });
    connect(&log, &QsoLog::aboutToRemove, this, [this](const QString &, int position) {
        invalidateMarks();
        beginRemoveRows(QModelIndex(), position, position);
    });
    connect(&log, &QsoLog::removed, this, [this](const QString &, int position) {
        if (position < m_ordered)
            --m_ordered;
        endRemoveRows();
    });
    connect(&log, &QsoLog::aboutToReset, this, [this] {
        invalidateMarks();
        beginResetModel();
    });
    connect(&log, &QsoLog::reset, this, [this] {
        m_ordered = m_log.size();
        endResetModel();
    });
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
    // The time column's order changed for these rows, not its text.
    emit dataChanged(index(first, QsoField::Time), index(m_log.size() - 1, QsoField::Time));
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
    const QStringList terms = ListRules::searchTerms(text);
    // An empty term matches every record, as an empty search does.
    bool any = false;
    for (const QString &t : terms)
        any = any || !t.isEmpty();
    m_terms = any ? terms : QStringList();
    invalidateFilter();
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
    return ListRules::matchesSearch(m_model->displayRecord(sourceRow), m_terms);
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
    if (!tailA) {
        const QVector<QSOrecord> &records = m_model->records();
        TimeText ta;
        TimeText tb;
        shownTime(records.at(a).at(QsoField::Time), m_model->contestDate(), ta);
        shownTime(records.at(b).at(QsoField::Time), m_model->contestDate(), tb);
        const int c = QStringView(ta.constData(), ta.size()).compare(QStringView(tb.constData(), tb.size()));
        if (c != 0)
            return c < 0;
    }
    return a < b;
}
