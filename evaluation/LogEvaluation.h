#pragma once
// The evaluation of the log (score, statistics tables, map codes, rates) kept up to date one
// change at a time. Every change of the log is passed on as it happens: a contact appended,
// one edited in its place, one deleted, or the whole log replaced. After each the results
// are exactly those of the whole-log functions (Score::compute, Statistics::collectWorked,
// Rates::countPerHour) over the log as it now is, without walking the log again.
#include "contest/ContestDefinition.h"
#include "contest/ReferenceLists.h"
#include "evaluation/Rates.h"
#include "evaluation/Score.h"
#include "evaluation/Statistics.h"
#include "logfile/QSOrecord.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class BandTable;

class LogEvaluation
{
public:
    // Evaluates by the exchange list, the multiplier calls, the time segments and the
    // contest's bands; `exchanges` and `bandTable` must outlive the evaluation. A change of
    // any of these needs a new evaluation.
    LogEvaluation(const ExchangeList &exchanges, const QStringList &multicalls, const QVector<TimeSegment> &contesttimes,
                  const QStringList &bands, BandTable &bandTable);
    // The same, with the scoring keys kept in lists the caller owns (cleared here; see
    // Score::Tally).
    LogEvaluation(const ExchangeList &exchanges, const QStringList &multicalls, const QVector<TimeSegment> &contesttimes,
                  const QStringList &bands, BandTable &bandTable, QStringList &keys, QSet<QString> &keySet);
    LogEvaluation(const LogEvaluation &) = delete;
    LogEvaluation &operator=(const LogEvaluation &) = delete;

    // A record appended to the log. A record with an id already held replaces that one in
    // its place, as the log store does.
    void add(const QSOrecord &record);
    // The record with the id of `record` left the log; false when none is held. What is
    // taken back is what that record counted when it came, whatever `record` holds now.
    bool remove(const QSOrecord &record);
    // The record with the id of `old` now reads `now`, in the same place of the log; `now`
    // is appended when no record of that id is held.
    void replace(const QSOrecord &old, const QSOrecord &now);
    // The log is now `records`, in this order.
    void reset(const QVector<QSOrecord> &records);

    int size() const { return m_positionOf.size(); }
    bool contains(const QString &id) const { return m_positionOf.contains(id); }
    // The records held, in log order.
    QVector<QSOrecord> records() const;
    // The record held under an id, null for none.
    const QSOrecord *record(const QString &id) const;
    // Where the record of an id stands: positions grow with the order of the log; -1 for none.
    qint64 position(const QString &id) const { return m_positionOf.value(id, -1); }
    // Whether the record of this id counts its key (call, mode, band and time segment): it
    // is no dupe of an earlier record. False for an id not held.
    bool counts(const QString &id) const;

    // The statistics tables and the worked codes per band group.
    const Statistics::WorkedTables &worked() const { return m_worked; }
    // The rate chart's counts.
    const Rates::HourCounts &hours() const { return m_hours; }
    // The scoring keys in log order, and as a set.
    const QStringList &keys() const { return m_keys; }
    const QSet<QString> &keySet() const { return m_keySet; }
    // The score for these inputs (their worked codes as given: the statistics refresh that
    // fills them may have failed). Result::keys and keySet stay empty: see keys().
    Score::Result score(const Score::Inputs &in) const { return m_tally.result(in); }

private:
    void count(const QSOrecord &record, qint64 position, bool add);
    const QSOrecord *recordAt(qint64 position) const;

    const ExchangeList &m_exchanges;
    QStringList m_bands;
    QVector<TimeSegment> m_contesttimes;
    BandTable &m_bandTable;
    QStringList m_ownKeys;
    QSet<QString> m_ownKeySet;
    QStringList &m_keys;
    QSet<QString> &m_keySet;
    Score::Tally m_tally;
    Statistics::WorkedTables m_worked;
    Rates::HourCounts m_hours;
    Score::Tally::RecordAt m_recordAt;
    // Records by log position; a deleted record leaves an empty slot, so the positions of
    // the others (and the orders counted from them) stay as they are.
    QVector<QSOrecord> m_byPosition;
    QHash<QString, qint64> m_positionOf; // id -> position
};
