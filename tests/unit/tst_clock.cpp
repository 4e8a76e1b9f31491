/*
 * Checks how the contest clock turns a time of day and a list of segments into a countdown label,
 * a running flag and the segments whose end actions are due. The walk cases go straight to
 * Clock::walkSegments, which gets all it needs as arguments. ContestClock::tick keeps a memory
 * between calls, so its tests feed one object in time order and look at what fires and what does
 * not. The expected labels follow the same rounding as countdownAmount, which is tested first.
 */
#include "evaluation/ContestClock.h"

#include <QtTest>

namespace {
// "0500-0800,1400-1700" -> segments
QVector<TimeSegment> segments(const QString &text)
{
    QVector<TimeSegment> list;
    // An empty text gives an empty list because empty parts are skipped. Bounds pass through
    // unchecked, so faulty ones such as "2500" reach the code under test.
    for (const QString &pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list.append({pair.section(QLatin1Char('-'), 0, 0), pair.section(QLatin1Char('-'), 1, 1)});
    return list;
}

const QString defaultSegments = QStringLiteral("0500-0800,1400-1700");
const QString contestName = QStringLiteral("ZEFA 80/40m");
// Stands for a walk that sets no label. walk() puts it in place of the empty optional so that both
// outcomes fit one text column.
const QString unchanged = QStringLiteral("<unchanged>");

QDateTime utc(const QString &text)
{
    // fromString() yields local time. setTimeSpec() keeps the digits and changes just their
    // meaning to UTC, so the results do not depend on the machine's time zone.
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    t.setTimeSpec(Qt::UTC);
    return t;
}
} // namespace

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void countdownAmount_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // From 60 s on the text is the whole minutes plus one, even on an exact multiple: 120 / 60
        // + 1 = 3. Below that it is the whole seconds, cut and not rounded: 59.9 gives 59.
        QTest::newRow("60 s") << 60.0 << "2 min";
        QTest::newRow("119 s") << 119.0 << "2 min";
        QTest::newRow("120 s") << 120.0 << "3 min";
        QTest::newRow("59.9 s") << 59.9 << "59 sek";
        QTest::newRow("0.5 s") << 0.5 << "0 sek";
        QTest::newRow("3660 s") << 3660.0 << "62 min";
    }
    void countdownAmount()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(Clock::countdownAmount(seconds), text);
    }

    void walk_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QVector<int>>("endActions");
        QTest::addColumn<bool>("error");

        const QString d = defaultSegments;
        const QVector<int> none;
        QTest::newRow("half a minute before start") << d << QTime(4, 59, 30) << "Zeit bis Beginn: 30 sek" << false << none << false;
        QTest::newRow("an hour before start") << d << QTime(4, 0, 0) << "Zeit bis Beginn: 61 min" << false << none << false;
        // The start itself is not inside: at 05:00:00 the count already runs to 14:00, 540 minutes
        // away, plus one. A millisecond later the segment runs.
        QTest::newRow("exactly at start") << d << QTime(5, 0, 0) << "Zeit bis Beginn: 541 min" << false << none << false;
        QTest::newRow("just after start") << d << QTime(5, 0, 0, 1) << "Zeit verbleibend: 180 min" << true << none << false;
        QTest::newRow("90 s left") << d << QTime(7, 58, 30) << "Zeit verbleibend: 2 min" << true << none << false;
        QTest::newRow("30 s left") << d << QTime(7, 59, 30) << "Zeit verbleibend: 30 sek" << true << none << false;
        // The stop is outside too, so at 08:00:00 the count goes to 14:00: 360 + 1.
        QTest::newRow("exactly at stop") << d << QTime(8, 0, 0) << "Zeit bis Beginn: 361 min" << false << none << false;
        QTest::newRow("between segments") << d << QTime(10, 0, 0) << "Zeit bis Beginn: 241 min" << false << none << false;
        QTest::newRow("second segment runs") << d << QTime(16, 0, 0) << "Zeit verbleibend: 61 min" << true << none << false;
        QTest::newRow("after the last") << d << QTime(18, 0, 0) << "ZEFA 80/40m beendet" << false << none << false;
        // End of the first segment: its actions are due, the next start still counts down.
        QTest::newRow("end of first segment") << d << QTime(8, 1, 0, 500) << "Zeit bis Beginn: 359 min" << false
                                              << QVector<int>{0} << false;
        QTest::newRow("end of last segment") << d << QTime(17, 1, 0, 500) << "ZEFA 80/40m beendet" << false
                                             << QVector<int>{1} << false;
        // With a single segment the walk that reports its end sets no label, so the one shown
        // before stays.
        QTest::newRow("end of only segment keeps label") << "0500-0800" << QTime(8, 1, 0, 500) << unchanged << false
                                                         << QVector<int>{0} << false;
        QTest::newRow("59.9 s after end") << "0500-0800" << QTime(8, 0, 59, 900) << "ZEFA 80/40m beendet" << false
                                          << none << false;
        QTest::newRow("late tick 75 s after end") << "0500-0800" << QTime(8, 1, 15) << unchanged << false
                                                  << QVector<int>{0} << false;
        // End actions are due from 60 s to 120 s after the stop, both included; 59.9 s is too
        // early and 121 s too late.
        QTest::newRow("120 s after end") << "0500-0800" << QTime(8, 2, 0) << unchanged << false << QVector<int>{0} << false;
        QTest::newRow("121 s after end") << "0500-0800" << QTime(8, 2, 1) << "ZEFA 80/40m beendet" << false << none << false;
        QTest::newRow("no segments") << "" << QTime(6, 0, 0) << unchanged << false << none << false;
        // A segment whose stop lies before its start does not run on either side of midnight, and
        // its end fires nothing. The count goes to 22:00 as to any start: 1260 + 1 minutes from
        // 01:00.
        QTest::newRow("across midnight, late evening") << "2200-0200" << QTime(23, 0, 0) << "ZEFA 80/40m beendet" << false
                                                       << none << false;
        QTest::newRow("across midnight, after midnight") << "2200-0200" << QTime(1, 0, 0) << "Zeit bis Beginn: 1261 min"
                                                         << false << none << false;
        QTest::newRow("across midnight, after its stop") << "2200-0200" << QTime(2, 1, 0, 500)
                                                         << "Zeit bis Beginn: 1199 min" << false << none << false;
        // The fault is reported, but the label that the first segment led to is kept. When the
        // first segment is the faulty one, as in "hour 25", no label is set.
        QTest::newRow("bad second segment") << "0500-0800,5:00-1700" << QTime(10, 0, 0) << "ZEFA 80/40m beendet" << false
                                            << none << true;
        QTest::newRow("ends at 2400, running") << "1700-2400" << QTime(23, 59, 30) << "Zeit verbleibend: 30 sek" << true
                                               << none << false;
        QTest::newRow("hour 25") << "2500-0100" << QTime(10, 0, 0) << unchanged << false << none << true;
        QTest::newRow("2401") << "0500-2401" << QTime(10, 0, 0) << unchanged << false << none << true;
        QTest::newRow("letters") << "05a0-0800" << QTime(10, 0, 0) << unchanged << false << none << true;
    }
    void walk()
    {
        QFETCH(QString, list);
        QFETCH(QTime, now);
        QFETCH(QString, label);
        QFETCH(bool, running);
        QFETCH(QVector<int>, endActions);
        QFETCH(bool, error);

        const Clock::Walk w = Clock::walkSegments(now, segments(list), contestName);
        QCOMPARE(w.label.value_or(unchanged), label);
        QCOMPARE(w.running, running);
        QCOMPARE(w.endActions, endActions);
        QCOMPARE(!w.error.isEmpty(), error);
    }

    void walkSkipsEndActionsAlreadyDone()
    {
        // The time is 61.5 s after the stop and would fire segment 0, but the last argument names
        // it as done. The label is worked out all the same.
        const Clock::Walk w = Clock::walkSegments(QTime(8, 1, 1, 500), segments(defaultSegments), contestName, {0});
        QVERIFY(w.endActions.isEmpty());
        QCOMPARE(*w.label, QString("Zeit bis Beginn: 359 min"));
    }

    // Each tick is "yyyy-MM-dd HH:mm:ss.zzz" UTC; `fired` lists the segment indices whose end
    // actions each tick returns ("-" for none).
    void endActionsOncePerSegmentEnd_data()
    {
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("on time, then the next second")
            << QStringList{"2024-05-04 08:01:00.500", "2024-05-04 08:01:01.500"} << QStringList{"0", "-"};
        QTest::newRow("late tick")
            << QStringList{"2024-05-04 08:00:30.000", "2024-05-04 08:01:15.000", "2024-05-04 08:01:16.000"}
            << QStringList{"-", "0", "-"};
        // No tick falls in the second from 60 to 61 s; the action still fires, as the window is
        // wider than one tick.
        QTest::newRow("ticks straddle the 60 to 61 s second")
            << QStringList{"2024-05-04 08:00:59.900", "2024-05-04 08:01:01.200"} << QStringList{"-", "0"};
        QTest::newRow("two ticks in the same second")
            << QStringList{"2024-05-04 08:01:00.100", "2024-05-04 08:01:00.900"} << QStringList{"0", "-"};
        QTest::newRow("from exactly 60 s") << QStringList{"2024-05-04 08:01:00.000"} << QStringList{"0"};
        QTest::newRow("too late") << QStringList{"2024-05-04 08:02:01.000"} << QStringList{"-"};
        QTest::newRow("both segments")
            << QStringList{"2024-05-04 08:01:00.500", "2024-05-04 17:01:00.500", "2024-05-04 17:01:01.500"}
            << QStringList{"0", "1", "-"};
        // What has been done is remembered per date, so the same index fires again a day later.
        QTest::newRow("again on the next day")
            << QStringList{"2024-05-04 08:01:00.500", "2024-05-05 08:01:00.500"} << QStringList{"0", "0"};
    }
    void endActionsOncePerSegmentEnd()
    {
        QFETCH(QStringList, ticks);
        QFETCH(QStringList, fired);
        // One clock sees all ticks of a row, because its memory of finished ends is under test.
        // ticks and fired must have the same length.
        ContestClock clock;
        const QVector<TimeSegment> list = segments(defaultSegments);
        for (int i = 0; i < ticks.size(); ++i) {
            const Clock::Walk w = clock.tick(utc(ticks[i]), list, contestName);
            const QVector<int> expected = fired[i] == "-" ? QVector<int>{} : QVector<int>{fired[i].toInt()};
            QVERIFY2(w.endActions == expected, qPrintable(ticks[i]));
        }
    }

    void segmentEndingAt2400FiresAfterMidnight()
    {
        ContestClock clock;
        const QVector<TimeSegment> list = segments("1700-2400");
        QVERIFY(clock.tick(utc("2024-05-04 23:59:59.000"), list, contestName).endActions.isEmpty());
        // The stop is midnight, so the minute after it belongs to the next date. The clock has to
        // tie 00:01:00.500 back to the segment of the day before, and must still remember that one
        // second later.
        QCOMPARE(clock.tick(utc("2024-05-05 00:01:00.500"), list, contestName).endActions, QVector<int>{0});
        QVERIFY(clock.tick(utc("2024-05-05 00:01:01.500"), list, contestName).endActions.isEmpty());
    }

    void equalSegmentsShareOneEnd()
    {
        ContestClock clock;
        const Clock::Walk w = clock.tick(utc("2024-05-04 08:01:00.500"), segments("0500-0800,0500-0800"), contestName);
        // Two entries with the same end fire once, under the lower index, so the actions are not
        // done twice.
        QCOMPARE(w.endActions, QVector<int>{0});
    }

    void clockTakesUtcOfAnyTimeSpec()
    {
        ContestClock clock;
        // The same instant, written as 10:01:00.500 with an offset of two hours. It fires segment
        // 0 if tick() converts to UTC before comparing with the segments.
        const QDateTime local = utc("2024-05-04 08:01:00.500").toOffsetFromUtc(7200);
        QCOMPARE(clock.tick(local, segments(defaultSegments), contestName).endActions, QVector<int>{0});
    }

    void decisions_data()
    {
        QTest::addColumn<QString>("localDate");
        QTest::addColumn<QString>("contestdate");
        QTest::addColumn<int>("counter");
        QTest::addColumn<bool>("onlineBackup");
        QTest::addColumn<bool>("submitChecked");
        QTest::addColumn<bool>("backup");
        QTest::addColumn<bool>("submit");
        QTest::newRow("contest day, 601 s") << "2024-05-04" << "2024-05-04" << 601 << true << true << true << true;
        // More than 600 is needed: 601 is due, 600 is not. Submission depends on neither the
        // counter nor the backup switch.
        QTest::newRow("contest day, 600 s") << "2024-05-04" << "2024-05-04" << 600 << true << true << false << true;
        QTest::newRow("backup switched off") << "2024-05-04" << "2024-05-04" << 5000 << false << true << false << true;
        QTest::newRow("submission not asked for") << "2024-05-04" << "2024-05-04" << 0 << true << false << false << false;
        QTest::newRow("other day") << "2024-05-05" << "2024-05-04" << 5000 << true << true << false << false;
        QTest::newRow("no exercise date") << "2024-05-04" << "" << 5000 << true << true << false << false;
    }
    void decisions()
    {
        QFETCH(QString, localDate);
        QFETCH(QString, contestdate);
        QFETCH(int, counter);
        QFETCH(bool, onlineBackup);
        QFETCH(bool, submitChecked);
        QFETCH(bool, backup);
        QFETCH(bool, submit);
        const bool day = Clock::isContestDay(localDate, contestdate);
        QCOMPARE(Clock::backupDue(day, counter, onlineBackup), backup);
        QCOMPARE(Clock::submitAtSegmentEnd(day, submitChecked), submit);
    }

    // One tick a second over a whole day counts only the seconds strictly inside the segments.
    void backupSecondsOverADay()
    {
        const QVector<TimeSegment> list = segments(defaultSegments + ",2200-0200");
        int counted = 0;
        for (int s = 0; s < 24 * 3600; ++s)
            if (Clock::walkSegments(QTime(0, 0).addSecs(s), list, contestName).running)
                ++counted;
        // From 05:00:01 to 07:59:59 there are 10,799 seconds, since both bounds are outside. Two
        // such segments give 21,598, and the one across midnight adds nothing.
        QCOMPARE(counted, 2 * (3 * 3600 - 1));
    }
};

QTEST_APPLESS_MAIN(TestClock)
#include "tst_clock.moc"
