/*
 * Keeps the score tally, the worked tables and the hourly counts in step with the log by adding or
 * taking back one record at a time. add, remove and replace all go through count, which feeds the
 * three together, so they cover the same records. A record keeps its position in m_byPosition, and
 * m_positionOf finds it by id; both have to change along with the counts. A slot must hold its
 * record while that record is counted, since the tally is given m_recordAt to look records up by
 * position.
 */
#include "evaluation/LogEvaluation.h"

#include "contest/UtilParameters.h"
#include "logfile/QsoKeys.h"

// Hands its own key lists to the other constructor. They are declared before m_keys and m_tally
// and so exist by the time the tally receives them; reordering the members would break that.
LogEvaluation::LogEvaluation(const ExchangeList &exchanges, const QStringList &multicalls,
                             const QVector<TimeSegment> &contesttimes, const QStringList &bands, BandTable &bandTable)
    : LogEvaluation(exchanges, multicalls, contesttimes, bands, bandTable, m_ownKeys, m_ownKeySet)
{
}

LogEvaluation::LogEvaluation(const ExchangeList &exchanges, const QStringList &multicalls,
                             const QVector<TimeSegment> &contesttimes, const QStringList &bands, BandTable &bandTable,
                             QStringList &keys, QSet<QString> &keySet)
    : m_exchanges(exchanges),
      m_bands(bands),
      m_contesttimes(contesttimes),
      m_bandTable(bandTable),
      m_keys(keys),
      m_keySet(keySet),
      m_tally(exchanges, multicalls, contesttimes, keys, keySet),
      m_worked(exchanges, multicalls),
      m_recordAt([this](qint64 position) { return recordAt(position); })
{
}

const QSOrecord *LogEvaluation::recordAt(qint64 position) const
{
    // An empty record marks a deleted slot and is reported as null, like a position out of range.
    if (position < 0 || position >= m_byPosition.size() || m_byPosition.at(int(position)).isEmpty())
        return nullptr;
    return &m_byPosition.at(int(position));
}

void LogEvaluation::count(const QSOrecord &record, qint64 position, bool add)
{
    if (add) {
        m_tally.add(record, position, m_bandTable, m_recordAt);
        m_worked.add(record, position, m_exchanges, m_bandTable);
        Rates::addToCounts(m_hours, record, m_bands, m_bandTable);
    } else {
        m_tally.remove(record, position, m_bandTable, m_recordAt);
        m_worked.remove(record, position, m_exchanges, m_bandTable);
        Rates::removeFromCounts(m_hours, record, m_bands, m_bandTable);
    }
}

void LogEvaluation::add(const QSOrecord &record)
{
    const QString id = record.value(QsoField::Id);
    const auto held = m_positionOf.constFind(id);
    if (held != m_positionOf.constEnd()) {
        replace(m_byPosition.at(int(*held)), record);
        return;
    }
    const qint64 position = m_byPosition.size();
    m_byPosition.append(record);
    m_positionOf.insert(id, position);
    count(record, position, true);
}

bool LogEvaluation::remove(const QSOrecord &record)
{
    const auto held = m_positionOf.find(record.value(QsoField::Id));
    if (held == m_positionOf.end())
        return false;
    const qint64 position = *held;
    m_positionOf.erase(held);
    // Taken back while the record is still held: a later record of its key is found by its
    // own position, never by this one.
    const QSOrecord counted = m_byPosition.at(int(position));
    count(counted, position, false);
    m_byPosition[int(position)] = QSOrecord();
    return true;
}

void LogEvaluation::replace(const QSOrecord &old, const QSOrecord &now)
{
    // The id is copied first: add passes a reference to the very slot that is overwritten below,
    // and oldId is still needed after that.
    const QString oldId = old.value(QsoField::Id);
    const auto held = m_positionOf.constFind(oldId);
    if (held == m_positionOf.constEnd()) {
        add(now);
        return;
    }
    const qint64 position = *held;
    const QSOrecord counted = m_byPosition.at(int(position));
    count(counted, position, false);
    m_byPosition[int(position)] = now;
    const QString newId = now.value(QsoField::Id);
    if (newId != oldId) {
        m_positionOf.remove(oldId);
        m_positionOf.insert(newId, position);
    }
    // Counted only once the slot holds the new contents, so that a lookup by position finds them.
    count(now, position, true);
}

void LogEvaluation::reset(const QVector<QSOrecord> &records)
{
    m_tally.clear();
    m_worked.clear();
    m_hours = Rates::HourCounts();
    m_byPosition.clear();
    m_positionOf.clear();
    m_byPosition.reserve(records.size());
    m_positionOf.reserve(records.size());
    // Going through add means that an id repeated in the list replaces the earlier record in its
    // place.
    for (const QSOrecord &r : records)
        add(r);
}

QVector<QSOrecord> LogEvaluation::records() const
{
    QVector<QSOrecord> list;
    list.reserve(size());
    for (const QSOrecord &r : m_byPosition) {
        if (!r.isEmpty())
            list.append(r);
    }
    return list;
}

const QSOrecord *LogEvaluation::record(const QString &id) const
{
    const auto held = m_positionOf.constFind(id);
    return held == m_positionOf.constEnd() ? nullptr : &m_byPosition.at(int(*held));
}

bool LogEvaluation::counts(const QString &id) const
{
    const auto held = m_positionOf.constFind(id);
    if (held == m_positionOf.constEnd())
        return false;
    const QSOrecord &r = m_byPosition.at(int(*held));
    // The key is built again from the held record; the tally then tells whether this position is
    // the one that counts for it.
    return m_tally.counts(QsoKeys::recordKey(r, m_contesttimes, m_bandTable).key, *held);
}
