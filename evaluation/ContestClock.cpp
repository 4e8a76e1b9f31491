#include "evaluation/ContestClock.h"

#include <cmath>

namespace Clock {

QString countdownAmount(double seconds)
{
    if (seconds < 60.0)
        return QString::number(qint64(std::trunc(seconds))) + QStringLiteral(" sek");
    return QString::number(qint64(std::trunc(seconds / 60.0)) + 1) + QStringLiteral(" min");
}

std::optional<QTime> segmentTime(const QString &hhmm)
{
    if (hhmm.size() != 4)
        return std::nullopt;
    for (const QChar c : hhmm)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const QTime t(hhmm.leftRef(2).toInt(), hhmm.midRef(2).toInt());
    if (!t.isValid())
        return std::nullopt;
    return t;
}

Walk walkSegments(const QTime &now, const QVector<TimeSegment> &segments, const QString &contestname,
                  const QSet<int> &endActionsDone)
{
    Walk walk;
    for (int i = 0; i < segments.size(); ++i) {
        const std::optional<QTime> start = segmentTime(segments[i].start);
        const std::optional<QTime> stop = segmentTime(segments[i].stop);
        if (!start || !stop) {
            walk.error = QStringLiteral("time segment %1 (%2 - %3) is not of the form HHMM")
                             .arg(i + 1)
                             .arg(segments[i].start, segments[i].stop);
            return walk;
        }
        if (now < *start) {
            walk.label = startsInText() + countdownAmount(now.msecsTo(*start) / 1000.0);
            return walk;
        }
        if (*start < now && now < *stop) {
            walk.running = true;
            walk.label = remainingText() + countdownAmount(now.msecsTo(*stop) / 1000.0);
            return walk;
        }
        const double elapsed = stop->msecsTo(now) / 1000.0;
        if (elapsed >= endActionsFrom && elapsed <= endActionsUntil && !endActionsDone.contains(i))
            walk.endActions.append(i);
        else
            walk.label = contestname + endedSuffix();
    }
    return walk;
}

bool isContestDay(const QString &localDate, const QString &contestdate)
{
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
    const QDateTime utc = utcNow.toUTC();
    QSet<int> done;
    for (int i = 0; i < segments.size(); ++i)
        if (m_endActionsDone.contains(endKey(utc.date(), segments[i])))
            done.insert(i);
    Clock::Walk walk = Clock::walkSegments(utc.time(), segments, contestname, done);
    // Two equal segments share one end: its actions run once.
    QVector<int> due;
    for (int i : qAsConst(walk.endActions)) {
        const QString key = endKey(utc.date(), segments[i]);
        if (!m_endActionsDone.contains(key)) {
            m_endActionsDone.insert(key);
            due.append(i);
        }
    }
    walk.endActions = due;
    return walk;
}
