#pragma once
// The score of the exercise: scoring contacts, multipliers, the result overview and the
// share of CW contacts.
#include "contest/ContestDefinition.h"
#include "contest/ReferenceLists.h"
#include "logfile/QSOrecord.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class BandTable;

namespace Score {

// Counts per time segment and per "band | mode" text; both levels keep the order in which
// their entries first appeared.
class SegmentCounts
{
public:
    void add(const QString &segment, const QString &bandMode);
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

// The score key of one contact (a rule of the log, QsoText::dupeKey).
using QsoText::dupeKey;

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
