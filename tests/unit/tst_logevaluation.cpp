// The evaluation kept one change at a time: after every append, edit, delete and reset it
// equals the whole-log evaluation of the log as it then is.
#include "contest/UtilParameters.h"
#include "evaluation/LogEvaluation.h"
#include "evaluation/Rates.h"
#include "evaluation/Score.h"
#include "evaluation/Statistics.h"
#include "logfile/EntryRules.h"

#include <QRandomGenerator>
#include "unit/EvaluationFixture.h"

#include <QtTest>

namespace {
const QVector<TimeSegment> kTimes = {{"0500", "0800"}, {"1400", "1700"}};
const QStringList kBands = {"80", "40", "160"};
const QStringList kMulticalls = {"OE0XKM", "OE3XYZ"};

using EvaluationFixture::exchanges;

// "HHMM call band mode exchange" with the given id, on the exercise day; "-" for an empty mode.
QSOrecord rec(int id, const QString &line)
{
    const QStringList p = line.split(' ');
    const QString mode = p.at(3) == QLatin1String("-") ? QString() : p.at(3);
    return {QString::number(id), "2024-10-26 " + p.at(0) + "00", p.at(1), p.at(2), mode, "59", "59", p.at(4),
            "", "", "", ""};
}

Score::Inputs inputs(const QHash<QString, QStringList> &worked)
{
    Score::Inputs in;
    in.contestname = QStringLiteral("ZEFA 80/40m");
    in.contesttimes = kTimes;
    in.workeddistrictsdict = worked;
    in.offgrid = QStringLiteral("True");
    return in;
}

template <typename T>
QString differs(const char *what, const T &incremental, const T &whole)
{
    if (incremental == whole)
        return QString();
    QString a, b;
    QDebug(&a) << incremental;
    QDebug(&b) << whole;
    return QStringLiteral("%1: incremental %2, whole log %3").arg(QLatin1String(what), a, b);
}

QString paintText(const Statistics::CellPaint &p)
{
    return QStringLiteral("%1/%2").arg(int(p.kind)).arg(p.colourIndex);
}

// Everything the window shows from the evaluation, as texts, so that the first difference
// can be named.
QStringList shown(const Statistics::WorkedTables &worked, const Score::Result &score, const QStringList &keys,
                  const Rates::HourCounts &hours)
{
    QStringList out;
    out << "codes80 " + worked.codes80().list().join(',') << "codes40 " + worked.codes40().list().join(',')
        << "calls80 " + worked.calls80().list().join(',') << "calls40 " + worked.calls40().list().join(',');
    QStringList cells;
    for (const QString &code : {"AM", "W1", "W2", "WI", "XX"})
        cells << code + '=' + paintText(worked.districtCell(code));
    for (const QString &call : {"OE0XKM", "OE3XYZ", "OE1AAA"})
        cells << call + '=' + paintText(worked.stationCell(call));
    for (int row = 0; row < 3; ++row)
        for (const QString &region : Statistics::regionCellTexts())
            cells << QString::number(row) + region + '=' + paintText(worked.regionCell(row, region));
    out << "cells " + cells.join(' ');
    out << "keys " + keys.join(',');
    out << QStringLiteral("records %1 scoring %2 cw %3 districts %4 regions %5 multis %6 offgrid %7 total %8")
               .arg(score.records)
               .arg(score.scoring)
               .arg(score.cw)
               .arg(score.districts.value_or(-1))
               .arg(score.regions)
               .arg(score.multiStations)
               .arg(score.offgrid)
               .arg(score.total().value_or(-1));
    out << "summary " + Score::summaryText(score, kTimes);
    QStringList perHour;
    for (auto it = hours.perHour.cbegin(); it != hours.perHour.cend(); ++it) {
        QStringList bands;
        for (int n : hours.perHourBand.value(it.key()))
            bands << QString::number(n);
        perHour << it.key() + ':' + QString::number(it.value()) + '/' + bands.join('+');
    }
    out << "hours " + perHour.join(' ') + QStringLiteral(" (%1 band vectors)").arg(hours.perHourBand.size());
    return out;
}

// The first difference between the evaluation and the whole-log functions over `log`, or an
// empty text when there is none.
QString compareWithWholeLog(const LogEvaluation &ev, const QVector<QSOrecord> &log, BandTable &bandTable)
{
    const ExchangeList ex = exchanges();
    const Statistics::WorkedTables worked = Statistics::collectWorked(log, ex, kMulticalls, bandTable);
    const Score::Result score = Score::compute(log, ex, kMulticalls, inputs(worked.workeddistrictsdict()), bandTable);
    const Rates::HourCounts hours = Rates::countPerHour(log, kBands, bandTable);

    const QStringList whole = shown(worked, score, score.keys, hours);
    const QStringList incremental =
        shown(ev.worked(), ev.score(inputs(ev.worked().workeddistrictsdict())), ev.keys(), ev.hours());
    for (int i = 0; i < whole.size(); ++i) {
        if (incremental.at(i) != whole.at(i))
            return QStringLiteral("incremental %1\n   whole log %2").arg(incremental.at(i), whole.at(i));
    }
    QString d = differs("key set", ev.keySet(), score.keySet);
    if (d.isEmpty())
        d = differs("hours", ev.hours().perHourBand, hours.perHourBand);
    if (!d.isEmpty())
        return d;

    // A record counts its key exactly when the log's dupe rule leaves it unflagged.
    const QStringList flags = EntryRules::dupeFlags(log, kTimes, bandTable);
    for (int i = 0; i < log.size(); ++i) {
        const QString id = log.at(i).value(QsoField::Id);
        if (ev.counts(id) != flags.at(i).isEmpty())
            return QStringLiteral("record %1 counts %2, its dupe flag is \"%3\"").arg(id).arg(ev.counts(id)).arg(flags.at(i));
    }
    if (ev.size() != log.size())
        return QStringLiteral("size %1, log %2").arg(ev.size()).arg(log.size());
    if (ev.records() != log)
        return QStringLiteral("records differ from the log");
    return QString();
}

// Random contacts from small pools, so dupes, shared multipliers and shared codes are common.
class Generator
{
public:
    explicit Generator(quint32 seed) : m_random(seed) {}

    int below(int n) { return int(m_random.bounded(quint32(n))); }
    template <typename T>
    T pick(const QList<T> &from) { return from.at(below(from.size())); }

    QString call()
    {
        // "OE1ABCCW" with no mode has the key of "OE1ABC" in CW: two records of one key
        // whose segment rows differ.
        return pick<QString>({"OE1AAA", "OE1AAA", "OE3XYZ", "OE3XYZ/P", "oe3xyz", "OE0XKM", "OE0XKM/M", "OE5EEE",
                              "OE9ZZZ", "DL1ABC", "OE1ABC", "OE1ABCCW"});
    }
    QString band()
    {
        return pick<QString>({"80", "80", "40", "40", "160", "2m", "70cm", "13cm", "20", "f3560000.0",
                              "f7050000.0", "f3900000.0", "fnone"});
    }
    QString mode() { return pick<QString>({"CW", "CW", "SSB", "SSB", "FM", ""}); }
    QString exchange() { return pick<QString>({"AM", "W1", "W2", "WI", "W1", "XX", ""}); }
    QString time()
    {
        // In both segments, between them, after them and around midnight.
        const QString hour = pick<QString>({"05", "06", "07", "09", "14", "15", "16", "18", "23", "00"});
        return QStringLiteral("2024-10-2%1 %2%3%4")
            .arg(below(2) + 6)
            .arg(hour)
            .arg(below(60), 2, 10, QLatin1Char('0'))
            .arg(below(60), 2, 10, QLatin1Char('0'));
    }

    QSOrecord record(int id)
    {
        return {QString::number(id), time(), call(), band(), mode(), "59", "59", exchange(), "", "OP", "", ""};
    }

    // One to three fields changed, or the key fields of another record taken over (a dupe made).
    QSOrecord edited(const QSOrecord &r, const QVector<QSOrecord> &log)
    {
        QSOrecord e = r;
        if (below(4) == 0) {
            const QSOrecord &other = log.at(below(log.size()));
            for (int f : {QsoField::Time, QsoField::Callsign, QsoField::Band, QsoField::Mode})
                e[f] = other.at(f);
            return e;
        }
        for (int n = below(3) + 1; n > 0; --n) {
            switch (below(5)) {
            case 0: e[QsoField::Callsign] = call(); break;
            case 1: e[QsoField::Band] = band(); break;
            case 2: e[QsoField::Mode] = mode(); break;
            case 3: e[QsoField::Exchange] = exchange(); break;
            default: e[QsoField::Time] = time(); break;
            }
        }
        return e;
    }

private:
    QRandomGenerator m_random;
};
} // namespace

class TestLogEvaluation : public QObject
{
    Q_OBJECT

private slots:
    // Random appends, edits, deletes and the odd reset; after every step the evaluation
    // equals the whole-log functions over the log as it is then.
    void equalsWholeLogAfterEveryChange_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 7u, 2024u, 90210u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }

    void equalsWholeLogAfterEveryChange()
    {
        QFETCH(quint32, seed);
        const ExchangeList ex = exchanges();
        BandTable bandTable;
        LogEvaluation ev(ex, kMulticalls, kTimes, kBands, bandTable);
        QVector<QSOrecord> log;
        Generator gen(seed);
        int nextId = 1;
        int edits = 0, deletes = 0;
        for (int step = 0; step < 600; ++step) {
            QString what;
            const int dice = gen.below(100);
            if (log.isEmpty() || dice < 50) {
                const QSOrecord r = gen.record(nextId++);
                ev.add(r);
                log.append(r);
                what = "append " + r.join('|');
            } else if (dice < 75) {
                const int i = gen.below(log.size());
                const QSOrecord now = gen.edited(log.at(i), log);
                what = "edit " + log.at(i).join('|') + " -> " + now.join('|');
                ev.replace(log.at(i), now);
                log[i] = now;
                ++edits;
            } else if (dice < 98) {
                const int i = gen.below(log.size());
                what = "delete " + log.at(i).join('|');
                QVERIFY(ev.remove(log.at(i)));
                log.remove(i);
                ++deletes;
            } else {
                what = "reset";
                ev.reset(log);
            }
            const QString difference = compareWithWholeLog(ev, log, bandTable);
            if (!difference.isEmpty())
                QFAIL(qPrintable(QStringLiteral("seed %1, step %2 (%3):\n   %4").arg(seed).arg(step).arg(what, difference)));
        }
        // The run went through all kinds of change on a log of a few hundred contacts.
        QVERIFY(log.size() > 100);
        QVERIFY(edits > 50);
        QVERIFY(deletes > 50);
    }

    // The contact that first counted a multiplier (a district, a region, a station of public
    // interest) goes while a later one has the same: the multiplier stays, and the lists of
    // worked codes and calls take the order of the later one.
    void deletingTheFirstOfAMultiplierKeepsIt()
    {
        const ExchangeList ex = exchanges();
        BandTable bandTable;
        LogEvaluation ev(ex, kMulticalls, kTimes, kBands, bandTable);
        QVector<QSOrecord> log = {rec(1, "0530 OE3XYZ/P 80 CW W1"), rec(2, "0540 OE1AAA 80 SSB W2"),
                                  rec(3, "0600 OE3XYZ 80 SSB W1")};
        for (const QSOrecord &r : log)
            ev.add(r);
        QCOMPARE(ev.worked().codes80().list(), QStringList({"W1", "W2"}));
        QCOMPARE(ev.worked().calls80().list(), QStringList({"OE3XYZ", "OE1AAA"}));

        QVERIFY(ev.remove(log.takeFirst()));
        const Score::Result r = ev.score(inputs(ev.worked().workeddistrictsdict()));
        QCOMPARE(r.multiStations, 1);
        QCOMPARE(r.regions, 2);
        QCOMPARE(*r.districts, 2);
        QCOMPARE(ev.worked().codes80().list(), QStringList({"W2", "W1"}));
        QCOMPARE(ev.worked().calls80().list(), QStringList({"OE1AAA", "OE3XYZ"}));
        QCOMPARE(ev.worked().stationCell("OE3XYZ"), Statistics::CellPaint::colour(0));
        QCOMPARE(ev.keys(), QStringList({"OE1AAASSB801", "OE3XYZSSB801"}));
        QCOMPARE(compareWithWholeLog(ev, log, bandTable), QString());

        // The last one goes too: now the multiplier station is gone.
        QVERIFY(ev.remove(log.takeLast()));
        QCOMPARE(ev.score(inputs(ev.worked().workeddistrictsdict())).multiStations, 0);
        QCOMPARE(ev.worked().stationCell("OE3XYZ"), Statistics::CellPaint::defaultBackground());
        QCOMPARE(compareWithWholeLog(ev, log, bandTable), QString());
        QVERIFY(!ev.remove(rec(3, "0600 OE3XYZ 80 SSB W1")));
    }

    // Which record of a key counts it, and so which one is the dupe, after edits of either.
    void editingMovesTheDupe_data()
    {
        QTest::addColumn<QStringList>("lines");   // the log, ids 1, 2, ...
        QTest::addColumn<int>("edited");          // the id edited
        QTest::addColumn<QString>("now");         // its new line
        QTest::addColumn<QList<bool>>("counting"); // per id: counts its key after the edit
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("segmentRows"); // the rows of segment 1 with their counts

        const QStringList twice = {"0530 OE1AAA 80 CW AM", "0600 OE1AAA 80 CW AM"};
        QTest::newRow("the dupe's call corrected: it counts, the first still does")
            << twice << 2 << "0600 OE1BBB 80 CW AM" << QList<bool>{true, true}
            << QStringList{"OE1AAACW801", "OE1BBBCW801"} << "80 | CW=2";
        QTest::newRow("the first's call corrected: the dupe counts from now on")
            << twice << 1 << "0530 OE1CCC 80 CW AM" << QList<bool>{true, true}
            << QStringList{"OE1CCCCW801", "OE1AAACW801"} << "80 | CW=2";
        QTest::newRow("the first made another contact: the second takes its key, in its place")
            << QStringList{"0530 OE1AAA 80 CW AM", "0540 OE2BBB 40 SSB W1", "0600 OE1AAA 80 CW AM"} << 1
            << "0530 OE3CCC 40 SSB AM" << QList<bool>{true, true, true}
            << QStringList{"OE3CCCSSB401", "OE2BBBSSB401", "OE1AAACW801"} << "40 | SSB=2 80 | CW=1";
        QTest::newRow("a later contact edited into a dupe of the first")
            << QStringList{"0530 OE1AAA 80 CW AM", "0600 OE1BBB 80 CW AM"} << 2 << "0600 OE1AAA 80 CW W1"
            << QList<bool>{true, false} << QStringList{"OE1AAACW801"} << "80 | CW=1";
        QTest::newRow("the first edited into a dupe of a later one: it counts, the later one is the dupe")
            << QStringList{"0530 OE1AAA 80 CW AM", "0600 OE1BBB 80 CW AM"} << 1 << "0530 OE1BBB 80 CW AM"
            << QList<bool>{true, false} << QStringList{"OE1BBBCW801"} << "80 | CW=1";
        // One key of two records whose rows differ: the row is the first record's.
        QTest::newRow("the first of a key with another row goes to another key")
            << QStringList{"0530 OE1ABCCW 80 - AM", "0600 OE1ABC 80 CW AM"} << 1 << "0530 OE1ABCCW 40 - AM"
            << QList<bool>{true, true} << QStringList{"OE1ABCCW401", "OE1ABCCW801"} << "40 | =1 80 | CW=1";
    }

    void editingMovesTheDupe()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, edited);
        QFETCH(QString, now);
        QFETCH(QList<bool>, counting);
        QFETCH(QStringList, keys);
        QFETCH(QString, segmentRows);

        const ExchangeList ex = exchanges();
        BandTable bandTable;
        LogEvaluation ev(ex, kMulticalls, kTimes, kBands, bandTable);
        QVector<QSOrecord> log;
        for (int i = 0; i < lines.size(); ++i) {
            log << rec(i + 1, lines.at(i));
            ev.add(log.last());
        }
        const QSOrecord changed = rec(edited, now);
        ev.replace(log.at(edited - 1), changed);
        log[edited - 1] = changed;

        for (int i = 0; i < counting.size(); ++i)
            QVERIFY2(ev.counts(QString::number(i + 1)) == counting.at(i), qPrintable(QString::number(i + 1)));
        QCOMPARE(ev.keys(), keys);
        const Score::Result r = ev.score(inputs(ev.worked().workeddistrictsdict()));
        QStringList rows;
        for (const QString &row : r.stats.rows("1"))
            rows << row + '=' + QString::number(r.stats.value("1", row));
        QCOMPARE(rows.join(' '), segmentRows);
        QCOMPARE(compareWithWholeLog(ev, log, bandTable), QString());

        // Edited back, the log is the first one again.
        const QSOrecord back = rec(edited, lines.at(edited - 1));
        ev.replace(changed, back);
        log[edited - 1] = back;
        QCOMPARE(compareWithWholeLog(ev, log, bandTable), QString());
    }
};

QTEST_GUILESS_MAIN(TestLogEvaluation)
#include "tst_logevaluation.moc"
