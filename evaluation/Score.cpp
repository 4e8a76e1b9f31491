/*
 * Turns logged contacts into the score, the result overview and the CW share, over a whole log or
 * one record at a time. Tally derives a key for each record; the record at the lowest position of
 * a key is the scoring one and alone feeds the segment rows and the CW count, while region and
 * multiplier-station pairs come from duplicates too. Tally::result joins these counts with the
 * worked codes passed in Inputs, and the text functions format the Result. The caller's key list
 * follows the internal key order move by move, so nothing else may reorder it meanwhile.
 */
#include "evaluation/Score.h"

#include "contest/UtilParameters.h"
#include "evaluation/Statistics.h"
#include "logfile/QsoKeys.h"

#include <algorithm>
#include <functional>

namespace Score {

void SegmentCounts::add(const QString &segment, const QString &bandMode, int count)
{
    auto s = m_segmentIndex.constFind(segment);
    if (s == m_segmentIndex.constEnd()) {
        // The index is stored before the append, while the current size is still the place the new
        // segment will get: with two segments present it is 2.
        s = m_segmentIndex.insert(segment, m_segments.size());
        m_segments.append(Segment{segment, {}, {}});
    }
    // Taken only after the possible append, since growing the vector may move its elements.
    Segment &seg = m_segments[*s];
    auto row = seg.rowIndex.constFind(bandMode);
    if (row == seg.rowIndex.constEnd()) {
        seg.rowIndex.insert(bandMode, seg.rows.size());
        seg.rows.append({bandMode, count});
    } else {
        seg.rows[*row].second += count;
    }
}

void SegmentCounts::clear()
{
    m_segments.clear();
    m_segmentIndex.clear();
}

QStringList SegmentCounts::segments() const
{
    QStringList names;
    for (const Segment &s : m_segments)
        names << s.name;
    return names;
}

QStringList SegmentCounts::rows(const QString &segment) const
{
    QStringList names;
    const auto s = m_segmentIndex.constFind(segment);
    if (s == m_segmentIndex.constEnd())
        return names;
    for (const auto &row : m_segments.at(*s).rows)
        names << row.first;
    return names;
}

int SegmentCounts::value(const QString &segment, const QString &bandMode) const
{
    const auto s = m_segmentIndex.constFind(segment);
    if (s == m_segmentIndex.constEnd())
        return 0;
    const Segment &seg = m_segments.at(*s);
    const auto row = seg.rowIndex.constFind(bandMode);
    return row == seg.rowIndex.constEnd() ? 0 : seg.rows.at(*row).second;
}

std::optional<int> Result::total() const
{
    // A missing district count gives no total, which keeps it distinct from a total of 0. Example:
    // 44 scoring contacts with regions 8, districts 22, offgrid 2 and multiStations 2 give 44 * 34
    // = 1496.
    if (!districts)
        return std::nullopt;
    return scoring * (regions + *districts + offgrid + multiStations);
}

// The key list and key set are held by reference and must live as long as the tally. The
// multiplier calls become a set because they are looked up for each record with a valid exchange.
Tally::Tally(const ExchangeList &exchanges, const QStringList &multicalls, const QVector<TimeSegment> &contesttimes,
             QStringList &keys, QSet<QString> &keySet)
    : m_exchanges(exchanges),
      m_multis(multicalls.cbegin(), multicalls.cend()),
      m_contesttimes(contesttimes),
      m_keys(keys),
      m_keySet(keySet)
{
    m_keys.clear();
    m_keySet.clear();
}

// Repeats on the caller's list the move m_keyOrder has just made; a negative index means that half
// did not happen. The removal comes first because `to` is an index into the list without the old
// entry: from 0 and to 1 turn A, B into B, A.
void Tally::mirror(const QString &key, const Statistics::OrderedSet::Move &move)
{
    if (move.from >= 0 && move.from < m_keys.size())
        m_keys.removeAt(move.from);
    if (move.to >= 0)
        m_keys.insert(std::min(move.to, int(m_keys.size())), key);
}

void Tally::countFirst(const QSOrecord &rec, const QsoKeys::RecordKey &k, qint64 position, bool add)
{
    const QString mode = rec.value(QsoField::Mode);
    const QString row = k.band + QStringLiteral(" | ") + mode;
    const int cw = mode == QLatin1String("CW") ? 1 : 0;
    if (add) {
        // The position goes in with segment and row, so both are ordered by their earliest scoring
        // contact and a row's count is the number of positions it holds.
        m_segments.add(k.segment, position);
        m_segmentRows[k.segment].add(row, position);
        m_cw += cw;
    } else {
        m_segments.remove(k.segment, position);
        const auto rows = m_segmentRows.find(k.segment);
        if (rows != m_segmentRows.end()) {
            rows->remove(row, position);
            // A segment without rows gives up its set; a later add creates it anew through
            // operator[].
            if (rows->size() == 0)
                m_segmentRows.erase(rows);
        }
        m_cw -= cw;
    }
}

void Tally::countPairs(const QSOrecord &rec, const QString &band, bool add)
{
    // Only a valid exchange counts its region and multiplier station.
    const ExchangeEntry *entry = m_exchanges.find(rec.value(QsoField::Exchange));
    // Removal makes the same lookup, so the exchange list must not change between adding and
    // removing a record, or the pairs no longer balance.
    if (!entry)
        return;
    // Region and band form one text: "OE 3" on 40 becomes "OE340", so the same region on another
    // band is a separate pair.
    const QString region = Statistics::regionKey(entry->region) + band;
    const QString base = QsoKeys::baseCall(rec.value(QsoField::Callsign));
    const bool multi = m_multis.contains(base);
    if (add) {
        m_regionPairs.add(region);
        if (multi)
            m_multiPairs.add(qMakePair(base, band));
    } else {
        m_regionPairs.remove(region);
        if (multi)
            m_multiPairs.remove(qMakePair(base, band));
    }
}

bool Tally::add(const QSOrecord &rec, BandTable &bands)
{
    // m_next lies above every position used so far, so this record cannot come before the first of
    // its key and no recordAt is needed.
    return add(rec, m_next, bands, {});
}

bool Tally::add(const QSOrecord &rec, qint64 position, BandTable &bands, const RecordAt &recordAt)
{
    ++m_records;
    m_next = std::max(m_next, position + 1);
    const QsoKeys::RecordKey k = QsoKeys::recordKey(rec, m_contesttimes, bands);
    // Read before m_keyOrder changes, because the cases below compare with the first position as
    // it was without this record.
    const qint64 oldFirst = m_keyOrder.first(k.key);
    mirror(k.key, m_keyOrder.add(k.key, position));
    bool first = false;
    if (oldFirst < 0) {
        first = true;
        m_keySet.insert(k.key);
        countFirst(rec, k, position, true);
    } else if (position < oldFirst) {
        // An edited record moved in before the key's first: it counts the key from now on.
        first = true;
        // With a key first held at 5 and a record added at 2, record 5 gives up its row and CW
        // count here and record 2 takes them over. The key is in m_keySet already.
        if (const QSOrecord *previous = recordAt ? recordAt(oldFirst) : nullptr)
            countFirst(*previous, QsoKeys::recordKey(*previous, m_contesttimes, bands), oldFirst, false);
        countFirst(rec, k, position, true);
    }

    // Runs for duplicates as well, so remove() has to take back a pair whether or not the record
    // was the first of its key.
    countPairs(rec, k.band, true);
    return first;
}

void Tally::remove(const QSOrecord &rec, qint64 position, BandTable &bands, const RecordAt &recordAt)
{
    // The key is computed from the record's content, so an edited record has to be removed with
    // its old content before the new one is added.
    const QsoKeys::RecordKey k = QsoKeys::recordKey(rec, m_contesttimes, bands);
    const qint64 oldFirst = m_keyOrder.first(k.key);
    if (oldFirst < 0)
        return; // never counted
    --m_records;
    mirror(k.key, m_keyOrder.remove(k.key, position));
    if (oldFirst == position) {
        countFirst(rec, k, position, false);
        // Example: a key held at 2 and 5 loses 2; next is 5, record 5 is counted and the key stays
        // in the set. The key leaves the set only when no position remains.
        const qint64 next = m_keyOrder.first(k.key);
        if (next < 0) {
            m_keySet.remove(k.key);
        } else if (const QSOrecord *successor = recordAt ? recordAt(next) : nullptr) {
            // The next record of the key is no longer a dupe: it counts the key now.
            countFirst(*successor, QsoKeys::recordKey(*successor, m_contesttimes, bands), next, true);
        }
    }

    countPairs(rec, k.band, false);
}

void Tally::clear()
{
    m_keys.clear();
    m_keySet.clear();
    m_keyOrder.clear();
    m_segments.clear();
    m_segmentRows.clear();
    m_regionPairs.clear();
    m_multiPairs.clear();
    m_records = 0;
    m_cw = 0;
    m_next = 0;
}

Result Tally::result(const Inputs &in) const
{
    Result r;
    r.records = m_records;
    r.withPoints = ContestRules::scoresWithMultipliers(in.contestname);
    for (const QString &segment : m_segments.list()) {
        const Statistics::OrderedSet rows = m_segmentRows.value(segment);
        // Duplicates do not reach these sets, so each count covers scoring contacts only.
        for (const QString &row : rows.list())
            r.stats.add(segment, row, rows.count(row));
    }
    r.cw = m_cw;
    r.scoring = m_keyOrder.size();
    const auto g80 = in.workeddistrictsdict.constFind(Statistics::group80());
    const auto g40 = in.workeddistrictsdict.constFind(Statistics::group40());
    // Both lists must be present, though they may be empty; otherwise districts stays unset. A
    // code worked in both groups counts twice: lists of 20 and 15 codes give 35.
    if (g80 != in.workeddistrictsdict.constEnd() && g40 != in.workeddistrictsdict.constEnd())
        r.districts = g80->size() + g40->size();
    r.regions = 2 * m_regionPairs.size();
    r.multiStations = m_multiPairs.size();
    r.offgrid = in.offgrid == QLatin1String("True") ? 2 : 0;
    return r;
}

Result compute(const QVector<QSOrecord> &records, const ExchangeList &exchanges, const QStringList &multicalls,
               const Inputs &in, BandTable &bands)
{
    QStringList keys;
    QSet<QString> keySet;
    Tally tally(exchanges, multicalls, in.contesttimes, keys, keySet);
    for (const QSOrecord &rec : records)
        tally.add(rec, bands);
    Result r = tally.result(in);
    // The tally fills these locals by reference, so they are moved out only after the counting is
    // done.
    r.keys = std::move(keys);
    r.keySet = std::move(keySet);
    return r;
}

QString summaryText(const Result &r, const QVector<TimeSegment> &contesttimes)
{
    const QString nl = QStringLiteral("\n");
    QString s;
    if (r.withPoints) {
        const QString pad(25, QLatin1Char(' '));
        s += nl;
        s += QStringLiteral("Übersicht    | Multi") + pad + nl;
        s += QString(13, QLatin1Char('_')) + QLatin1Char('|') + QString(6, QLatin1Char('_')) + pad + nl;
        s += QStringLiteral("Bezirke      | ") + QString::number(r.districts.value_or(0)) + pad + nl;
        s += QStringLiteral("Bundesländer | ") + QString::number(r.regions) + pad + nl;
        s += QStringLiteral("St. öff. Int.| ") + QString::number(r.multiStations) + pad + nl;
        s += QStringLiteral("Notstrommulti| ") + QString::number(r.offgrid) + pad + nl;
        s += QStringLiteral("Wertungs QSO | ") + QString::number(r.scoring) + nl;
    }
    s += QStringLiteral("\n====================\n");

    for (const QString &segment : r.stats.segments()) {
        if (segment == QLatin1String("0")) {
            s += QStringLiteral("Außerhalb Zeit(en):") + nl;
        } else {
            // Segment numbers start at 1 and the vector at 0, so segment "2" reads element 1.
            // value() gives a default segment for an index out of range.
            const TimeSegment t = contesttimes.value(segment.toInt() - 1);
            s += QStringLiteral("Von ") + t.start + QLatin1Char('-') + t.stop + QStringLiteral(" UTC: ") + nl;
            s += QStringLiteral("Band Mode | Anz. QSO") + nl;
        }
        QStringList rows = r.stats.rows(segment);
        // Descending by text, not by number: "80 | SSB", "80 | CW", "40 | CW", then "160 | CW".
        std::sort(rows.begin(), rows.end(), std::greater<QString>());
        for (const QString &row : qAsConst(rows))
            s += row.leftJustified(10, QLatin1Char(' ')) + QStringLiteral(": ") +
                 QString::number(r.stats.value(segment, row)).rightJustified(4, QLatin1Char(' ')) + nl;
    }
    return s;
}

QString scoreLabelText(const Result &r)
{
    // The contact number includes duplicates, while the points rest on scoring contacts; a missing
    // total shows as 0.
    QString text = QString::number(r.records) + QStringLiteral(" QSO");
    if (r.withPoints)
        text += QStringLiteral(" | ") + QString::number(r.total().value_or(0)) + QStringLiteral(" Punkte");
    return text;
}

QString statusText(const Result &r)
{
    return QStringLiteral("QSO: ") + QString::number(r.scoring);
}

CwShare cwShare(int cw, int scoring, const std::optional<QString> &category)
{
    CwShare share;
    if (!category)
        return share; // HideBar
    // In a category other than MIX and CW, a single CW contact is enough to show the bar.
    const bool asked = *category == QLatin1String("MIX") || *category == QLatin1String("CW") || cw > 0;
    if (!asked) {
        share.visibility = CwShare::HideBoth;
        return share;
    }
    // Keeps the division below from dividing by zero while nothing scores yet.
    if (scoring <= 0)
        return share; // HideBar
    share.visibility = CwShare::ShowBoth;
    // Integer division rounds down: 19 of 200 gives 1900 / 200 = 9 and stays orange, 20 of 200
    // gives 10 and turns green. Dividing first would give 0 for any share below 100 %.
    share.ratio = cw * 100 / scoring;
    if (share.ratio >= 10) {
        share.styleSheet = QStringLiteral("QProgressBar::chunk{background : lightgreen;}QProgressBar{text-align: center;}");
        share.label = QStringLiteral("Mix Einreichung möglich");
    } else {
        share.styleSheet = QStringLiteral("QProgressBar::chunk{background : orange;}QProgressBar{text-align: center;}");
    }
    return share;
}

} // namespace Score
