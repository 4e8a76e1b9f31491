#pragma once
// The score of the exercise: scoring contacts, multipliers, the result overview and the
// share of CW contacts.
#include "contest/ContestDefinition.h"
#include "contest/ReferenceLists.h"
#include "evaluation/Statistics.h"
#include "logfile/QSOrecord.h"
#include "logfile/QsoKeys.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class BandTable;

namespace Score {

// Counts per time segment and per "band | mode" text; both levels keep the order in which
// their entries first appeared.
class SegmentCounts
{
public:
    // Adds `count` to the row (1 by default), creating the segment and the row as needed.
    void add(const QString &segment, const QString &bandMode, int count = 1);
    void clear();

    QStringList segments() const;
    QStringList rows(const QString &segment) const;
    int value(const QString &segment, const QString &bandMode) const;
    bool isEmpty() const { return m_segments.isEmpty(); }

private:
    struct Segment {
        QString name;
        QVector<QPair<QString, int>> rows;
        QHash<QString, int> rowIndex;
    };
    QVector<Segment> m_segments;
    QHash<QString, int> m_segmentIndex;
};

struct Inputs {
    QString contestname;
    QVector<TimeSegment> contesttimes;
    // The worked codes per band group ("80" and "40") of the statistics refresh.
    QHash<QString, QStringList> workeddistrictsdict;
    QString offgrid; // OffgridTrue of the station configuration ("" when missing)
};

struct Result {
    QStringList keys;       // call + mode + band + segment of each scoring contact, in log order
    QSet<QString> keySet;   // the same keys as a set
    SegmentCounts stats;    // scoring contacts per segment and "band | mode"
    int records = 0;        // every record of the log, dupes included
    int scoring = 0;        // N
    int cw = 0;             // scoring contacts in mode "CW"
    std::optional<int> districts; // D; none when a group list of worked codes is missing
    int regions = 0;        // R: 2 per distinct region and band
    int multiStations = 0;  // M: distinct multiplier station and band
    int offgrid = 0;        // O: 2 on emergency power
    bool withPoints = false; // the contest awards points

    // N x (R + D + O + M); none without D.
    std::optional<int> total() const;
};

// The counting behind the score, one record at a time: adding the records of a log one by
// one, in its order, gives exactly what one walk over the whole log gives, so a contact
// appended to the log is counted without walking the log again. Removing a record (with the
// position it was added at) gives what the log without it gives: the first record of a key
// is the one that counts it, and when that one goes the next record of the key takes over.
// The scoring keys go to lists the caller owns (the main window keeps them for the live
// dupe check).
class Tally
{
public:
    // The record added at a log position; null for a position that holds none. A remove or
    // an add before the first record of a key asks for the record that counts the key.
    using RecordAt = std::function<const QSOrecord *(qint64 position)>;

    // Clears `keys` and `keySet`; the tally keeps them in log order from then on.
    // `exchanges` must outlive the tally.
    Tally(const ExchangeList &exchanges, const QStringList &multicalls, const QVector<TimeSegment> &contesttimes,
          QStringList &keys, QSet<QString> &keySet);

    // Counts one record after every record so far (key by QsoKeys::recordKey; frequency
    // records get their band from `bands`). True when the record is a scoring contact, that
    // is its key is new.
    bool add(const QSOrecord &record, BandTable &bands);
    // Counts one record at its log position. True when it is now the first of its key.
    bool add(const QSOrecord &record, qint64 position, BandTable &bands, const RecordAt &recordAt);
    // Takes back what add() of the same record at the same position counted.
    void remove(const QSOrecord &record, qint64 position, BandTable &bands, const RecordAt &recordAt);
    // Back to no records (the caller's key lists too).
    void clear();

    int records() const { return m_records; }
    // Whether the record at `position` with this key counts it (is not a dupe of an earlier one).
    bool counts(const QString &key, qint64 position) const { return m_keyOrder.first(key) == position; }

    // The counts so far; Result::keys and keySet stay empty (they are the caller's lists).
    Result result(const Inputs &in) const;

private:
    void mirror(const QString &key, const Statistics::OrderedSet::Move &move);
    // The segment row and CW count of the record that counts a key.
    void countFirst(const QSOrecord &record, const QsoKeys::RecordKey &k, qint64 position, bool add);
    // The region and multiplier-station pairs of a record with a valid exchange.
    void countPairs(const QSOrecord &record, const QString &band, bool add);

    const ExchangeList &m_exchanges;
    QSet<QString> m_multis;
    QVector<TimeSegment> m_contesttimes;
    QStringList &m_keys;
    QSet<QString> &m_keySet;
    Statistics::OrderedSet m_keyOrder;
    // The segments and their rows by the positions of the records that count a key.
    Statistics::OrderedSet m_segments;
    QHash<QString, Statistics::OrderedSet> m_segmentRows;
    Statistics::CountedSet<QString> m_regionPairs;
    Statistics::CountedSet<QPair<QString, QString>> m_multiPairs;
    int m_records = 0;
    int m_cw = 0;
    qint64 m_next = 0;
};

// Walks the log in its order. Frequency records get their band from `bands`.
Result compute(const QVector<QSOrecord> &records, const ExchangeList &exchanges, const QStringList &multicalls,
               const Inputs &in, BandTable &bands);

// The overview shown under "Details": the multiplier table (contests with points), the rule
// and one block of counts per time segment. Needs D when the contest awards points.
QString summaryText(const Result &r, const QVector<TimeSegment> &contesttimes);

// The score caption: "57 QSO | 1496 Punkte", or "57 QSO" for a contest without points.
QString scoreLabelText(const Result &r);

// The status bar text of a contest without points: "QSO: " + N.
QString statusText(const Result &r);
constexpr int statusTimeoutMs = 15000;

// The CW share bar and its caption.
struct CwShare {
    enum Visibility {
        ShowBoth, // bar and caption shown with the values below
        HideBoth, // neither is shown
        HideBar   // the share cannot be computed: the bar is hidden, the caption is left alone
    };
    Visibility visibility = HideBar;
    int ratio = 0;
    QString styleSheet;
    QString label;
};

// `category` is the Category of the station configuration, none when it is missing.
CwShare cwShare(int cw, int scoring, const std::optional<QString> &category);

} // namespace Score
