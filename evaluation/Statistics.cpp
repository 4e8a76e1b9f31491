/*
 * Tracks which codes, calls and regions have been worked and turns that into cell colours and
 * ordered code lists. OrderedSet lists each text once, sorted by the lowest log position it holds,
 * and reports list changes as a Move that a copy elsewhere can repeat. WorkedTables reduces a
 * record to a Contribution and counts it into or out of its sets along one path; the cell
 * functions only read those sets. A record must be removed with the content and position it was
 * added with, or its entries stay behind.
 */
#include "evaluation/Statistics.h"

#include "contest/UtilParameters.h"
#include "logfile/QsoKeys.h"

#include <algorithm>

namespace Statistics {

QString bandGroup(const QString &band)
{
    if (band == QLatin1String("80") || band == QLatin1String("160") || band == QLatin1String("2m") ||
        band == QLatin1String("13cm"))
        return group80();
    if (band == QLatin1String("40") || band == QLatin1String("70cm"))
        return group40();
    // A band such as "20" is in neither group; WorkedTables::count then marks the code as worked
    // without entering it in a group list.
    return QString();
}

QString regionKey(const QString &region)
{
    // Blanks go so that a region written "OE 3" matches the "OE3" of regionCellTexts.
    QString r = region;
    r.remove(QLatin1Char(' '));
    return r;
}

bool OrderedSet::insert(const QString &text)
{
    // Asked before add(), which would make the answer true in every case. A repeated insert still
    // adds a position and so raises count().
    const bool present = contains(text);
    add(text, m_next);
    return !present;
}

int OrderedSet::count(const QString &text) const
{
    const auto it = m_positions.constFind(text);
    return it == m_positions.constEnd() ? 0 : int(it->size());
}

qint64 OrderedSet::first(const QString &text) const
{
    const auto it = m_positions.constFind(text);
    // Log positions start at 0, so -1 marks an absent text. front() has a value to return because
    // remove() erases a text together with its last position.
    return it == m_positions.constEnd() ? -1 : it->front();
}

// The list is sorted by first position, and no two texts share one, so both searches halve.
int OrderedSet::insertionIndex(qint64 firstPosition) const
{
    if (m_list.isEmpty() || first(m_list.constLast()) < firstPosition)
        return m_list.size(); // the usual case: a record appended to the log
    // Finds the first entry whose position is not below the one sought. With first positions 0, 4
    // and 9, looking for 6 tests 4, then 9, and gives index 2.
    int lo = 0;
    int hi = m_list.size();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (first(m_list.at(mid)) < firstPosition)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int OrderedSet::indexOf(const QString &text, qint64 firstPosition) const
{
    // A listed text sits where its own first position would be inserted, so the first comparison
    // normally hits. This holds only while the text is still mapped to firstPosition.
    for (int i = insertionIndex(firstPosition); i < m_list.size(); ++i) {
        if (m_list.at(i) == text)
            return i;
        if (first(m_list.at(i)) != firstPosition)
            break;
    }
    return int(m_list.indexOf(text)); // not reached while the list is in order
}

OrderedSet::Move OrderedSet::add(const QString &text, qint64 position)
{
    Move move;
    m_next = std::max(m_next, position + 1);
    auto it = m_positions.find(text);
    if (it == m_positions.end()) {
        Positions p;
        p.append(position);
        move.to = insertionIndex(position);
        m_positions.insert(text, p);
        m_list.insert(move.to, text);
        return move;
    }
    Positions &p = *it;
    const qint64 oldFirst = p.front();
    // Positions are kept ascending; a later one goes to the end and leaves the first position, and
    // with it the list order, as it was.
    if (position > p.back()) {
        p.append(position);
        return move;
    }
    const qint64 *at = std::lower_bound(p.constBegin(), p.constEnd(), position);
    if (at != p.constEnd() && *at == position)
        return move; // held already
    if (position < oldFirst) {
        // Found while the list still knows the text by its old first position.
        move.from = indexOf(text, oldFirst);
        m_list.removeAt(move.from);
    }
    p.insert(int(at - p.constBegin()), position);
    // The new index is searched while the text is out of the list, so it refers to the shortened
    // list. Example: with B at 4 and A at 5, adding A at 3 gives from 1 and to 0.
    if (move.from >= 0) {
        move.to = insertionIndex(position);
        m_list.insert(move.to, text);
    }
    return move;
}

OrderedSet::Move OrderedSet::remove(const QString &text, qint64 position)
{
    Move move;
    auto it = m_positions.find(text);
    if (it == m_positions.end())
        return move;
    Positions &p = *it;
    const qint64 *at = std::lower_bound(p.constBegin(), p.constEnd(), position);
    if (at == p.constEnd() || *at != position)
        return move;
    const qint64 oldFirst = p.front();
    const int index = int(at - p.constBegin());
    // Dropping a later occurrence leaves the list order alone, so the move stays empty.
    if (index != 0) {
        p.remove(index);
        return move;
    }
    // Looked up before the positions change, because the search relies on them. Example: with A at
    // 2 and 7 and B at 4, removing A's 2 gives from 0 and to 1.
    move.from = indexOf(text, oldFirst);
    m_list.removeAt(move.from);
    if (p.size() == 1) {
        m_positions.erase(it);
        return move;
    }
    p.remove(0);
    move.to = insertionIndex(p.front());
    m_list.insert(move.to, text);
    return move;
}

void OrderedSet::clear()
{
    m_list.clear();
    m_positions.clear();
    m_next = 0;
}

QHash<QString, QStringList> WorkedTables::workeddistrictsdict() const
{
    QHash<QString, QStringList> d;
    // Both groups are entered even when their lists are empty, so Score::Tally::result finds a
    // district count of 0 instead of a missing one.
    d.insert(group80(), m_codes80.list());
    d.insert(group40(), m_codes40.list());
    return d;
}

CellPaint WorkedTables::groupPaint(bool in80, bool in40)
{
    if (in80 && in40)
        return CellPaint::colour(2);
    if (in80)
        return CellPaint::colour(0);
    if (in40)
        return CellPaint::colour(1);
    // Reached for an entry worked only on bands outside both groups.
    return CellPaint::unchanged();
}

CellPaint WorkedTables::districtCell(const QString &text) const
{
    // The order matters: text that is no valid code keeps its paint, while a valid code not worked
    // is reset, which also clears a colour left from a removed contact.
    if (!m_validCodes.contains(text))
        return CellPaint::unchanged();
    if (!m_workedCodes.contains(text))
        return CellPaint::defaultBackground();
    return groupPaint(m_codes80.contains(text), m_codes40.contains(text));
}

CellPaint WorkedTables::stationCell(const QString &text) const
{
    if (!m_multicalls.contains(text))
        return CellPaint::unchanged();
    if (!m_workedCalls.contains(text))
        return CellPaint::defaultBackground();
    return groupPaint(m_calls80.contains(text), m_calls40.contains(text));
}

CellPaint WorkedTables::regionCell(int row, const QString &text) const
{
    if (row == 0 && m_regionsRow0.contains(text))
        return CellPaint::colour(0);
    if (row == 1 && m_regionsRow1.contains(text))
        return CellPaint::colour(1);
    return CellPaint::defaultBackground();
}

WorkedTables::WorkedTables(const ExchangeList &exchanges, const QStringList &multicalls)
    : m_validCodes(exchanges.codes().cbegin(), exchanges.codes().cend()),
      m_multicalls(multicalls.cbegin(), multicalls.cend())
{
}

// Returns false for an unknown exchange with `c` only partly filled, so the caller must not use it
// then.
bool WorkedTables::contribution(const QSOrecord &r, const ExchangeList &exchanges, BandTable &bands,
                                Contribution &c) const
{
    c.code = r.value(QsoField::Exchange);
    const ExchangeEntry *entry = exchanges.find(c.code);
    if (!entry)
        return false;
    const QString band = QsoKeys::recordBand(r.value(QsoField::Band), bands);
    c.call = QsoKeys::baseCall(r.value(QsoField::Callsign));
    c.group = bandGroup(band);
    c.multiplier = m_multicalls.contains(c.call);
    c.region = regionKey(entry->region);
    // 2m and 70cm belong to a band group but have no region row: such a contact colours a district
    // cell and no region cell.
    if (band == QLatin1String("80") || band == QLatin1String("160") || band == QLatin1String("13cm"))
        c.regionRow = 0;
    else if (band == QLatin1String("40"))
        c.regionRow = 1;
    else
        c.regionRow = -1;
    return true;
}

void WorkedTables::add(const QSOrecord &r, const ExchangeList &exchanges, BandTable &bands)
{
    add(r, m_next, exchanges, bands);
}

void WorkedTables::add(const QSOrecord &r, qint64 position, const ExchangeList &exchanges, BandTable &bands)
{
    m_next = std::max(m_next, position + 1);
    count(r, position, exchanges, bands, true);
}

void WorkedTables::remove(const QSOrecord &r, qint64 position, const ExchangeList &exchanges, BandTable &bands)
{
    count(r, position, exchanges, bands, false);
}

void WorkedTables::count(const QSOrecord &r, qint64 position, const ExchangeList &exchanges, BandTable &bands,
                         bool add)
{
    // Adding and removing derive the same contribution from the record, so a removal reverses
    // exactly the sets the add touched as long as the exchange list is the same.
    Contribution c;
    if (!contribution(r, exchanges, bands, c))
        return;
    const auto ordered = [&](OrderedSet &set, const QString &text) {
        if (add)
            set.add(text, position);
        else
            set.remove(text, position);
    };
    const auto counted = [&](CountedSet<QString> &set, const QString &text) {
        if (add)
            set.add(text);
        else
            set.remove(text);
    };
    if (c.group == group80()) {
        ordered(m_codes80, c.code);
        // Every call is entered here, multiplier station or not; stationCell filters by
        // m_multicalls.
        ordered(m_calls80, c.call);
    } else if (c.group == group40()) {
        ordered(m_codes40, c.code);
        ordered(m_calls40, c.call);
    }
    counted(m_workedCodes, c.code);
    if (c.multiplier)
        counted(m_workedCalls, c.call);
    if (c.regionRow == 0)
        counted(m_regionsRow0, c.region);
    else if (c.regionRow == 1)
        counted(m_regionsRow1, c.region);
}

// The valid codes and multiplier calls set by the constructor stay, so the tables can be filled
// again.
void WorkedTables::clear()
{
    m_codes80.clear();
    m_codes40.clear();
    m_calls80.clear();
    m_calls40.clear();
    m_workedCodes.clear();
    m_workedCalls.clear();
    m_regionsRow0.clear();
    m_regionsRow1.clear();
    m_next = 0;
}

WorkedTables collectWorked(const QVector<QSOrecord> &records, const ExchangeList &exchanges,
                           const QStringList &multicalls, BandTable &bands)
{
    WorkedTables w(exchanges, multicalls);
    for (const QSOrecord &r : records)
        w.add(r, exchanges, bands);
    return w;
}

QStringList regionCellTexts()
{
    QStringList texts;
    for (int i = 1; i <= 9; ++i)
        texts << QStringLiteral("OE%1").arg(i);
    return texts;
}

int tableRows(int cells, int columns)
{
    if (columns <= 0 || cells <= 0)
        return 0;
    // Rounds up so that a partly filled last row counts: 10 cells in 4 columns give 13 / 4 = 3
    // rows.
    return (cells + columns - 1) / columns;
}

int fittingColumns(int headerWidth, int sampleWidth)
{
    // Of the header width, 4 is set aside first: 104 with samples of 30 leaves 100 and fits 3
    // columns. A result of 0 makes tableRows return 0 as well.
    const int free = headerWidth - 4;
    if (sampleWidth <= 0 || free <= 0)
        return 0;
    return free / sampleWidth;
}

} // namespace Statistics
