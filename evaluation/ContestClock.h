#pragma once
// The contest clock: what one clock tick makes of the current UTC time and the contest
// time segments (countdown text, backup seconds, the actions due after a segment's end),
// and the decisions about the online backup and the submission at the end.
#include "contest/ContestDefinition.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTime>
#include <QVector>
#include <optional>

namespace Clock {

inline QString startsInText() { return QStringLiteral("Zeit bis Beginn: "); }
inline QString remainingText() { return QStringLiteral("Zeit verbleibend: "); }
inline QString endedSuffix() { return QStringLiteral(" beendet"); }
inline QString submitLogText() { return QStringLiteral("Today is contest. Let's submit the log 60 sek after end"); }
inline QString walkFailureText() { return QStringLiteral("UI Update thread"); }

// The end-of-segment actions are due from this many seconds after a segment's end ...
constexpr double endActionsFrom = 60.0;
// ... up to this many; a tick later than that has missed them.
constexpr double endActionsUntil = 120.0;

// The amount shown for a countdown of `seconds`: below 60 the whole seconds and " sek"
// (59.9 -> "59 sek"), else the whole minutes plus one and " min" (60 and 119 -> "2 min").
QString countdownAmount(double seconds);

// What the walk over the segments leaves for one tick.
struct Walk {
    std::optional<QString> label; // the countdown label's new text; nullopt leaves it as it is
    bool running = false;         // a segment runs: count one backup second, run the backup check
    QVector<int> endActions;      // indices of the segments whose end-of-segment actions are due
    QString error;                // the walk stopped here; what it found before still applies
};

// Walks the segments in list order at the UTC time of day `now` (with milliseconds).
// A segment that has not begun yet, or that runs, ends the walk with its countdown; a
// segment that is over shows "<contestname> beendet" unless its end-of-segment actions
// fall due in this tick (between endActionsFrom and endActionsUntil seconds after its end
// and not in `endActionsDone`), in which case it leaves the label alone.
Walk walkSegments(const QTime &now, const QVector<TimeSegment> &segments, const QString &contestname,
                  const QSet<int> &endActionsDone = {});

// The contest day: the local date "YYYY-MM-DD" equals the configured exercise date.
bool isContestDay(const QString &localDate, const QString &contestdate);

// The online backup uploads when it is the contest day, more than 600 running seconds were
// counted since the last one and the online backup is switched on.
bool backupDue(bool contestDay, int autosaveTimer, bool onlineBackup);

// The end of a segment submits the log on the contest day when the operator asked for it.
bool submitAtSegmentEnd(bool contestDay, bool submitByEndOfContest);

} // namespace Clock

// The walk together with the memory of which segment ends have had their actions, so that
// they run once per segment and UTC date even when a tick comes late or two ticks fall
// into the same second.
class ContestClock
{
public:
    // The walk at `utcNow`; the segments returned in endActions are remembered as done.
    Clock::Walk tick(const QDateTime &utcNow, const QVector<TimeSegment> &segments, const QString &contestname);

    // "YYYY-MM-DD|start-stop" of a segment end on a UTC date.
    static QString endKey(const QDate &utcDate, const TimeSegment &segment);

private:
    QSet<QString> m_endActionsDone;
};
