/*
 * Works out from a UTC time and the time segments what the countdown label shows and which segment
 * ends have actions due. walkSegments() keeps no state and is told which ends are done;
 * ContestClock::tick() supplies that set from its memory and records the new ones. The three small
 * predicates only combine their arguments.
 */
#include "evaluation/ContestClock.h"

#include <cmath>

namespace Clock {

QString countdownAmount(double seconds)
{
    if (seconds < 60.0)
        return QString::number(qint64(std::trunc(seconds))) + QStringLiteral(" sek");
    return QString::number(qint64(std::trunc(seconds / 60.0)) + 1) + QStringLiteral(" min");
}

Walk walkSegments(const QTime &now, const QVector<TimeSegment> &segments, const QString &contestname,
                  const QSet<int> &endActionsDone)
{
    Walk walk;
    const qint64 nowMs = now.msecsSinceStartOfDay();
    // A segment that ends at 2400 ends at the start of the next day: its actions fall due
    // in the first minutes after midnight, whatever the walk below finds.
    for (int i = 0; i < segments.size(); ++i) {
        // A negative result means an unreadable time. It is passed over here, and the second loop
        // reports it.
        const int start = segmentMinutes(segments[i].start);
        if (start >= 0 && segmentMinutes(segments[i].stop) == 24 * 60) {
            // At 00:01:30 this gives 90 seconds, inside the window. The second loop cannot add the
            // same segment again, because a stop of 2400 is later than any time of day.
            const double elapsed = nowMs / 1000.0;
            if (elapsed >= endActionsFrom && elapsed <= endActionsUntil && !endActionsDone.contains(i))
                walk.endActions.append(i);
        }
    }
    for (int i = 0; i < segments.size(); ++i) {
        const int startMin = segmentMinutes(segments[i].start);
        const int stopMin = segmentMinutes(segments[i].stop);
        if (startMin < 0 || stopMin < 0) {
            walk.error = QStringLiteral("time segment %1 (%2 - %3) is not of the form HHMM")
                             .arg(i + 1)
                             .arg(segments[i].start, segments[i].stop);
            return walk;
        }
        const qint64 start = qint64(startMin) * 60000;
        const qint64 stop = qint64(stopMin) * 60000;
        // The first segment still ahead ends the walk, so the segments have to be listed in order
        // of time.
        if (nowMs < start) {
            walk.label = startsInText() + countdownAmount((start - nowMs) / 1000.0);
            return walk;
        }
        if (start < nowMs && nowMs < stop) {
            walk.running = true;
            walk.label = remainingText() + countdownAmount((stop - nowMs) / 1000.0);
            return walk;
        }
        // For a stop of 1800, 18:01:30 gives 90 and the actions are due; 18:02:30 gives 150 and
        // the label says ended. A later segment may still overwrite that label.
        const double elapsed = (nowMs - stop) / 1000.0;
        if (elapsed >= endActionsFrom && elapsed <= endActionsUntil && !endActionsDone.contains(i))
            walk.endActions.append(i);
        else
            walk.label = contestname + endedSuffix();
    }
    return walk;
}

bool isContestDay(const QString &localDate, const QString &contestdate)
{
    // An unset exercise date never counts as today, even if both texts are empty.
    return !contestdate.isEmpty() && localDate == contestdate;
}

bool backupDue(bool contestDay, int autosaveTimer, bool onlineBackup)
{
    return contestDay && autosaveTimer > 600 && onlineBackup;
}

bool submitAtSegmentEnd(bool contestDay, bool submitByEndOfContest)
{
    return contestDay && submitByEndOfContest;
}

} // namespace Clock

QString ContestClock::endKey(const QDate &utcDate, const TimeSegment &segment)
{
    return utcDate.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('|') + segment.start + QLatin1Char('-')
           + segment.stop;
}

Clock::Walk ContestClock::tick(const QDateTime &utcNow, const QVector<TimeSegment> &segments,
                               const QString &contestname)
{
    // Date and time are taken from this one converted value, so the key and the walk cannot
    // disagree around midnight.
    const QDateTime utc = utcNow.toUTC();
    QSet<int> done;
    // The memory holds keys and the walk wants indices, so the set is rebuilt on each tick and
    // stays right when the list changes.
    for (int i = 0; i < segments.size(); ++i)
        if (m_endActionsDone.contains(endKey(utc.date(), segments[i])))
            done.insert(i);
    Clock::Walk walk = Clock::walkSegments(utc.time(), segments, contestname, done);
    // Two equal segments share one end: its actions run once.
    QVector<int> due;
    for (int i : qAsConst(walk.endActions)) {
        const QString key = endKey(utc.date(), segments[i]);
        if (!m_endActionsDone.contains(key)) {
            // Marked as done before the caller has acted, so a returned action is not offered
            // again if it fails. A 2000-2400 segment is stored under the date after midnight, the
            // same date the lookup above uses.
            m_endActionsDone.insert(key);
            due.append(i);
        }
    }
    walk.endActions = due;
    return walk;
}
