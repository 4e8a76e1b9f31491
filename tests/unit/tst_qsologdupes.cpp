// The log's dupe flags renewed per change equal those of the whole-log rule.
#include "contest/UtilParameters.h"
#include "logfile/EntryRules.h"
#include "logfile/QsoLog.h"

#include <QtTest>

namespace {
// Times in these pairs are HHMM texts. The end of the first segment, 0800, is what the records at
// 075900, 080000 and 080100 are set around.
const QVector<TimeSegment> kSegments = {{"0500", "0800"}, {"1400", "1700"}};
// One segment that overlaps both of the others, so switching to it regroups records whose own
// fields did not change. Record 4 at 150000 sits right at its end.
const QVector<TimeSegment> kOtherSegments = {{"0700", "1500"}};

// The time is six digits, joined to one fixed date, so records differ in segment by clock time
// alone.
QSOrecord rec(const QString &id, const QString &hhmmss, const QString &call, const QString &band = "80")
{
    return {id, "2024-05-01 " + hhmmss, call, band, "SSB", "59", "59", "WI", "", "", "", ""};
}

// Two pairs of dupes, the same call on another band and in the other segment, one just
// before the end of the first segment.
void fill(QsoLog &log)
{
    // Records 5 and 6 are inserted out of time order, so log order and time order differ: 6 at
    // 073000 comes after 5 at 075900.
    log.insert("0", rec("0", "070000", "OE1ABC"));
    log.insert("1", rec("1", "071000", "OE1ABC"));
    log.insert("2", rec("2", "071500", "OE1ABC", "40"));
    log.insert("3", rec("3", "072000", "OE3XYZ"));
    log.insert("4", rec("4", "150000", "OE1ABC"));
    log.insert("5", rec("5", "075900", "OE1ABC"));
    log.insert("6", rec("6", "073000", "OE3XYZ"));
}

// The list follows log order, so index i here, in records() and in the result of
// EntryRules::dupeFlags means the same record.
QStringList flagsOf(const QsoLog &log)
{
    QStringList out;
    for (const QSOrecord &r : log.records())
        out << r.at(QsoField::Dupe);
    return out;
}
} // namespace

class TestQsoLogDupes : public QObject
{
    Q_OBJECT
private slots:
    void perChangeEqualsWholeLog_data()
    {
        // Each change is "field id text" (call, band, time), "del id", "add id hhmmss call band",
        // "find id call" (a change nobody announces) or "segments" (other time segments); the
        // flags are renewed after each entry, whose changes are separated by "; ".
        QTest::addColumn<QStringList>("changes");
        // Record 3 joins the OE1ABC group on 80 and leaves 6 as the only OE3XYZ, so one edit
        // touches two groups.
        QTest::newRow("call made a dupe") << QStringList{"call 3 OE1ABC"};
        QTest::newRow("call of a dupe's first changed") << QStringList{"call 0 OE5NEW"};
        QTest::newRow("call changed and back") << QStringList{"call 1 OE5NEW", "call 1 OE1ABC"};
        QTest::newRow("band made a dupe") << QStringList{"band 2 80"};
        QTest::newRow("band of the first changed") << QStringList{"band 0 40"};
        // 080100 lies a minute past the end of the first segment and 080000 exactly on it, so both
        // calculations must agree about the edge.
        QTest::newRow("time out of the segment over its end") << QStringList{"time 5 080100", "time 0 080000"};
        // Record 4 moves from the second segment to a minute before record 0, though it stands
        // later in the log.
        QTest::newRow("time into the first segment, ahead of the first")
            << QStringList{"time 4 065900"};
        QTest::newRow("first of two dupes deleted") << QStringList{"del 3"};
        QTest::newRow("later of two dupes deleted") << QStringList{"del 6"};
        // After both entries record 5 is the only OE1ABC left on 80 in the first segment.
        QTest::newRow("first of three deleted, then the next") << QStringList{"del 0", "del 1"};
        // Four changes share one renewal here. After the second entry, records 7 (071600) and 3
        // (072000) are the OE3XYZ pair, the later one in the log being the earlier in time.
        QTest::newRow("several changes between renewals")
            << QStringList{"call 3 OE1ABC; del 0; band 2 80; add 7 071600 OE3XYZ 80", "call 3 OE3XYZ; del 6"};
        QTest::newRow("appended dupe, then its first deleted")
            << QStringList{"add 7 074000 OE3XYZ 80", "del 3", "del 6"};
        QTest::newRow("a change nobody announced")
            << QStringList{"find 3 OE1ABC; call 4 OE3XYZ", "call 6 OE1ABC", "find 1 OE3XYZ"};
        QTest::newRow("other segments") << QStringList{"segments", "call 5 OE9ZZZ"};
    }

    // One log goes through all entries of a row in turn, so an error left behind by one renewal
    // can still show up at a later one.
    void perChangeEqualsWholeLog()
    {
        QFETCH(QStringList, changes);
        BandTable &bands = BandTable::shared();
        QVector<TimeSegment> segments = kSegments;
        QsoLog log;
        fill(log);
        // The entries then start from flags already shown to match the whole-log rule.
        log.updateDupeFlags(segments, bands);
        QCOMPARE(flagsOf(log), EntryRules::dupeFlags(log.records(), segments, bands));
        for (const QString &entry : qAsConst(changes)) {
            for (const QString &change : entry.split("; ")) {
                const QStringList w = change.split(' ');
                // value() instead of at(), because "segments" has no second word and gets an empty
                // id.
                const QString &id = w.value(1);
                QSOrecord r = log.value(id);
                if (w.at(0) == "del") {
                    QVERIFY(log.remove(id));
                } else if (w.at(0) == "add") {
                    log.insert(id, rec(id, w.at(2), w.at(3), w.at(4)));
                } else if (w.at(0) == "find") {
                    // Edits the stored record in place instead of going through insert, and
                    // returns an empty list, so the change stays unnamed. The id must be in the
                    // log, as the result of find is dereferenced unchecked.
                    log.transact([&](QSOStore &store) {
                        (*store.find(id))[QsoField::Callsign] = w.at(2);
                        return QStringList();
                    });
                } else if (w.at(0) == "segments") {
                    segments = kOtherSegments;
                } else {
                    // Any word not handled above and other than "call" or "band" ends up as a
                    // time, so a new kind of change needs its own branch before this one.
                    const int field = w.at(0) == "call" ? QsoField::Callsign
                                      : w.at(0) == "band" ? QsoField::Band
                                                          : QsoField::Time;
                    r[field] = field == QsoField::Time ? "2024-05-01 " + w.at(2) : w.at(2);
                    log.insert(id, r);
                }
            }
            const QString &change = entry;
            // Taken after the changes but before the renewal: deleted and added records are then
            // already accounted for, and index i matches the expected list, while the flags are
            // still the old ones.
            const QStringList before = flagsOf(log);
            const QStringList renewed = log.updateDupeFlags(segments, bands);
            const QStringList expected = EntryRules::dupeFlags(log.records(), segments, bands);
            // A mismatch ends the test function here, so the loop below only runs with lists of
            // equal length.
            QVERIFY2(flagsOf(log) == expected, qPrintable(change + ": " + flagsOf(log).join(',') + " | "
                                                          + expected.join(',')));
            // Exactly the records whose flag changed are named, in log order.
            QStringList changed;
            for (int i = 0; i < expected.size(); ++i) {
                if (before.at(i) != expected.at(i))
                    changed << log.records().at(i).at(QsoField::Id);
            }
            QVERIFY2(renewed == changed, qPrintable(change + ": " + renewed.join(',')));
        }
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestQsoLogDupes)
#include "tst_qsologdupes.moc"
