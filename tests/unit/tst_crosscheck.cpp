// The cross-check by a table of small exercises: each judgement, the window's edges, dupes
// across bands, clock offsets, check logs, a call sent twice, penalties and rulings; and the
// results and reports it publishes. The logs go through the logger's contest-log writer and
// the server's reader.
#include "logfile/ContestLog.h"
#include "server/logcheck/CrossCheck.h"
#include "server/logcheck/Reports.h"

#include <QTemporaryDir>

#include <QtTest>

using namespace LogCheck;

namespace {
// "OE1AAA WI [CHECK | category]: HHMM CALL BAND MODE EXCH, ..." on the ZEFA 80/40m day 2026-10-26.
QByteArray logText(const QString &sketch)
{
    // The first colon ends the head, and times are written HHMM without one, so the body keeps its
    // text intact. The head is split at single spaces and needs at least call and district; a
    // missing district would make h.at(1) assert or read out of range.
    const QString head = sketch.section(QLatin1Char(':'), 0, 0).trimmed();
    const QString body = sketch.section(QLatin1Char(':'), 1).trimmed();
    const QStringList h = head.split(QLatin1Char(' '));
    ordered_json c = ordered_json::object();
    c["Stationcall"] = h.at(0).toStdString();
    c["Mydistrict"] = h.at(1).toStdString();
    // The third word does double duty: the literal CHECK makes a check log, anything else is taken
    // as the category. A log can't have both, so a check log is written with the category MIX, as
    // is one without a third word. Flags are the strings "True" and "False", not JSON booleans.
    c["ChecklogTrue"] = h.size() > 2 && h.at(2) == QLatin1String("CHECK") ? "True" : "False";
    c["Gender"] = "OM";
    c["OffgridTrue"] = "False";
    c["Power"] = "Low-Power bis 100 W";
    c["Category"] = (h.size() > 2 && h.at(2) != QLatin1String("CHECK") ? h.at(2) : QStringLiteral("MIX")).toStdString();
    QSOStore store;
    int id = 0;
    for (const QString &item : body.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // An item must have exactly the order time, call, band, mode, exchange, with single spaces
        // between them, since the parts are taken by index. "0510 OE3BBB 80 SSB AM" therefore has
        // mode SSB and exchange AM, although AM also occurs as a mode in another sketch.
        const QStringList p = item.trimmed().split(QLatin1Char(' '));
        const QString rst = p.at(3) == QLatin1String("CW") ? QStringLiteral("599") : QStringLiteral("59");
        // Ids count from 1 in the order of the sketch, which need not be the order in time. One of
        // the rows below lists 0801 before 0800 on purpose and expects them judged the other way
        // round.
        const QString sid = QString::number(++id);
        // The sketch gives whole minutes, so "00" is appended as seconds: 0510 is stored as
        // "2026-10-26 051000". The same report is used for sent and received, 599 for CW and 59
        // for the other modes, so reports never differ between two sketches of one contact in the
        // same mode.
        store.insert(sid, {sid, "2026-10-26 " + p.at(0) + "00", p.at(1), p.at(2), p.at(3), rst, rst, p.at(4), "", h.at(0),
                           "False", ""});
    }
    ContestLog::Input in;
    in.config = c;
    in.contestname = QStringLiteral("ZEFA 80/40m");
    in.version = QStringLiteral("1.20");
    in.platformId = QStringLiteral("linux");
    return ExportText::textFile(ContestLog::build(in, store).lines);
}

// The letters are what the expected strings of the tests are written in. Rulings get two
// characters, R+ and R-, so that a ruled contact can't be mistaken for one the check judged by
// itself.
QString code(QsoStatus s)
{
    switch (s) {
    case QsoStatus::Confirmed: return "C";
    case QsoStatus::Unverified: return "U";
    case QsoStatus::Unique: return "Q";
    case QsoStatus::NotInLog: return "N";
    case QsoStatus::BustedCall: return "B";
    case QsoStatus::BustedExchange: return "X";
    case QsoStatus::Dupe: return "D";
    case QsoStatus::OutOfTime: return "T";
    case QsoStatus::Invalid: return "I";
    case QsoStatus::RuledConfirmed: return "R+";
    case QsoStatus::RuledRemoved: return "R-";
    }
    // The switch has no default, which lets a compiler warn when a new status has no case. Such a
    // status would show up as "?" and fail the comparison.
    return "?";
}

// "OE1AAA C N | OE3BBB C": each station's judgements in its log's order (time order here).
QString summary(const CheckResult &r)
{
    // The stations are taken in the order of the result, which the expected strings show to be by
    // call and not by submission. Comparing the one joined string thus checks the order of
    // stations, the order of contacts and each status together.
    QStringList parts;
    for (const StationResult &s : r.stations) {
        QStringList codes{s.call};
        for (const CheckedQso &q : s.qsos)
            codes << code(q.status);
        parts << codes.join(' ');
    }
    return parts.join(QStringLiteral(" | "));
}
} // namespace

// The tests share the catalog and the contest found in it, both set up once and then only read. A
// typical test turns sketches into read logs, passes them to crossCheck and compares the short
// summary or single fields of a station. Stations are addressed by index in the result, so adding
// a log to a test can shift these indexes.
class TestCrossCheck : public QObject
{
    Q_OBJECT
    ContestCatalog catalog;
    const ContestInfo *zefa = nullptr;

    // A log that fails to read is reported as a warning but stays in the list, so positions still
    // correspond to the sketches. The test itself then fails at its comparison, with the reader's
    // message above it in the output.
    QVector<ReadResult> readAll(const QStringList &sketches)
    {
        QVector<ReadResult> logs;
        for (const QString &sketch : sketches) {
            logs << readLog(logText(sketch), catalog);
            if (!logs.last().ok)
                qWarning() << logs.last().fatal;
        }
        return logs;
    }

private slots:
    // Qt Test runs this once before the other test functions and skips them when it fails. The
    // check of the pointer here is what allows them to dereference zefa without testing it again.
    void initTestCase()
    {
        catalog = ContestCatalog::load(QStringLiteral(ZEFA_SOURCE_DATA_DIR));
        zefa = catalog.find(QStringLiteral("ZEFA 80/40m"));
        QVERIFY(zefa);
    }

    void judgements_data()
    {
        QTest::addColumn<QStringList>("logs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("confirmed") << QStringList{"OE1AAA WI: 0510 OE3BBB 80 CW AM", "OE3BBB AM: 0511 OE1AAA 80 CW WI"}
                                   << "OE1AAA C | OE3BBB C";
        // The window includes its edge: with the default of 5 minutes, 0510 and 0515 still match,
        // while 0516 in the next row is 6 minutes away and leaves both contacts not in log.
        QTest::newRow("window edge, 5 minutes apart")
            << QStringList{"OE1AAA WI: 0510 OE3BBB 80 CW AM", "OE3BBB AM: 0515 OE1AAA 80 CW WI"} << "OE1AAA C | OE3BBB C";
        QTest::newRow("window edge, 6 minutes apart")
            << QStringList{"OE1AAA WI: 0510 OE3BBB 80 CW AM", "OE3BBB AM: 0516 OE1AAA 80 CW WI"} << "OE1AAA N | OE3BBB N";
        QTest::newRow("another band") << QStringList{"OE1AAA WI: 0510 OE3BBB 80 CW AM", "OE3BBB AM: 0510 OE1AAA 40 CW WI"}
                                      << "OE1AAA N | OE3BBB N";
        // SSB on one side and AM on the other count as the same mode, so differing phone modes
        // don't cost either station the contact.
        QTest::newRow("phone is one mode")
            << QStringList{"OE1AAA WI: 0510 OE3BBB 80 SSB AM", "OE3BBB AM: 0510 OE1AAA 80 AM WI"} << "OE1AAA C | OE3BBB C";
        // OE3BBB must have sent a log for this judgement, otherwise OE1AAA's contact would be
        // unique. Its contact with OE5CCC gives it a log that doesn't contain OE1AAA.
        QTest::newRow("not in log") << QStringList{"OE1AAA WI: 0510 OE3BBB 80 CW AM", "OE3BBB AM: 0600 OE5CCC 80 CW LL",
                                                   "OE5CCC LL: 0600 OE3BBB 80 CW AM"}
                                    << "OE1AAA N | OE3BBB C | OE5CCC C";
        // OE3BBD is one letter from OE3BBB, whose log holds the matching contact. Only the station
        // that copied wrongly loses it; OE3BBB stays confirmed.
        QTest::newRow("busted call") << QStringList{"OE1AAA WI: 0510 OE3BBD 80 CW AM", "OE3BBB AM: 0510 OE1AAA 80 CW WI"}
                                     << "OE1AAA B | OE3BBB C";
        // That the miscopied call belongs to a real participant changes nothing: OE3BBD's own log
        // doesn't have the contact and OE3BBB's does. OE3BBD is judged unique for OE5CCC, which
        // sent no log and is in no other one.
        QTest::newRow("busted call, the logged call has a log")
            << QStringList{"OE1AAA WI: 0510 OE3BBD 80 CW AM", "OE3BBB AM: 0510 OE1AAA 80 CW WI", "OE3BBD AM: 0700 OE5CCC 80 CW LL"}
            << "OE1AAA B | OE3BBB C | OE3BBD Q";
        // OE9XYZ differs from OE3BBB in four letters, more than the two allowed, so the contacts
        // aren't joined. OE9XYZ stands in one log only and is unique; OE3BBB finds no entry for
        // itself in OE1AAA's log.
        QTest::newRow("too far to be a busted call")
            << QStringList{"OE1AAA WI: 0510 OE9XYZ 80 CW AM", "OE3BBB AM: 0510 OE1AAA 80 CW WI"} << "OE1AAA Q | OE3BBB N";
        QTest::newRow("busted exchange") << QStringList{"OE1AAA WI: 0510 OE3BBB 80 CW AN", "OE3BBB AM: 0510 OE1AAA 80 CW WI"}
                                         << "OE1AAA X | OE3BBB C";
        // Neither OE9ZZZ nor OE9YYY sent a log. The first is in one log and so unique; the second
        // is in two, which is enough for unverified even though band, mode and time differ.
        QTest::newRow("unique and unverified")
            << QStringList{"OE1AAA WI: 0510 OE9ZZZ 80 CW AM, 0520 OE9YYY 80 CW AM", "OE3BBB AM: 0530 OE9YYY 40 SSB AM"}
            << "OE1AAA Q U | OE3BBB U";
        // The third contact repeats the first on 80 m within the same segment and is a dupe. The
        // second is on another band and the fourth, at 1410, falls into a later segment, so both
        // count.
        QTest::newRow("dupes across bands and segments")
            << QStringList{"OE1AAA WI: 0510 OE3BBB 80 CW AM, 0520 OE3BBB 40 CW AM, 0530 OE3BBB 80 CW AM, 1410 OE3BBB 80 CW AM",
                           "OE3BBB AM: 0510 OE1AAA 80 CW WI, 0520 OE1AAA 40 CW WI, 0530 OE1AAA 80 CW WI, 1410 OE1AAA 80 CW WI"}
            << "OE1AAA C C D C | OE3BBB C C D C";
        // The last minute of the segment still counts: 0800 is in time and 0801 is not. Both sides
        // of the late contact are judged out of time, although they match each other.
        QTest::newRow("out of contest time")
            << QStringList{"OE1AAA WI: 0801 OE3BBB 80 CW AM, 0800 OE5CCC 80 CW LL",
                           "OE3BBB AM: 0801 OE1AAA 80 CW WI", "OE5CCC LL: 0800 OE1AAA 80 CW WI"}
            << "OE1AAA C T | OE3BBB T | OE5CCC C"; // sorted by time: 0800 first
        QTest::newRow("check log takes part")
            << QStringList{"OE1AAA WI: 0510 OE6DDD 80 CW GU", "OE6DDD GU CHECK: 0510 OE1AAA 80 CW WI"} << "OE1AAA C | OE6DDD C";
        // The second log of OE3BBB replaces the first as a whole; they aren't merged. OE1AAA's
        // contact was only in the first and is now not in log, and OE5CCC, without a log, is
        // unique.
        QTest::newRow("the later of two logs of one call")
            << QStringList{"OE1AAA WI: 0510 OE3BBB 80 CW AM", "OE3BBB AM: 0510 OE1AAA 80 CW WI", "OE3BBB AM: 0600 OE5CCC 80 CW LL"}
            << "OE1AAA N | OE3BBB Q";
        QTest::newRow("portable call finds the station's log")
            << QStringList{"OE1AAA WI: 0510 OE3BBB/P 80 CW AM", "OE3BBB AM: 0510 OE1AAA 80 CW WI"} << "OE1AAA C | OE3BBB C";
        QTest::newRow("band of no contest") << QStringList{"OE1AAA WI: 0510 OE3BBB 20 CW AM", "OE3BBB AM: 0510 OE1AAA 20 CW WI"}
                                            << "OE1AAA I | OE3BBB I";
    }

    void judgements()
    {
        QFETCH(QStringList, logs);
        QFETCH(QString, expected);
        const QVector<ReadResult> read = readAll(logs);
        const CheckResult r = crossCheck(read, *zefa, catalog.multicalls(), CheckSettings::defaults());
        QCOMPARE(summary(r), expected);
    }

    // Two stations logged OE3BBB's district as WL and one logged its call as OE3BBD, and both
    // errors are counted at OE3BBB, the station that was copied. OE8EEE copied it correctly and
    // adds nothing to the maps. OE3BBB's log is handed in last but stands at index 1 of the
    // result.
    void copiedWrong()
    {
        const QVector<ReadResult> read =
            readAll({"OE1AAA WI: 0510 OE3BBD 80 CW AM", "OE5CCC LL: 0512 OE3BBB 80 CW WL, 0600 OE1AAA 40 CW WI",
                     "OE6DDD GU: 0513 OE3BBB 40 CW WL", "OE8EEE KL: 0514 OE3BBB 40 SSB AM",
                     "OE3BBB AM: 0510 OE1AAA 80 CW WI, 0512 OE5CCC 80 CW LL, 0513 OE6DDD 40 CW GU, 0514 OE8EEE 40 SSB KL"});
        const CheckResult r = crossCheck(read, *zefa, catalog.multicalls(), CheckSettings::defaults());
        const StationResult &b = r.stations.at(1);
        QCOMPARE(b.call, QStringLiteral("OE3BBB"));
        QCOMPARE(b.exchangeCopiedAs, (QMap<QString, int>{{"WL", 2}}));
        QCOMPARE(b.callCopiedAs, (QMap<QString, int>{{"OE3BBD", 1}}));
        QCOMPARE(r.stations.at(0).qsos.at(0).correctCall, QStringLiteral("OE3BBB"));
        QCOMPARE(r.stations.at(2).qsos.at(0).correctExchange, QStringLiteral("AM"));
        QCOMPARE(summary(r), QStringLiteral("OE1AAA B | OE3BBB C C C C | OE5CCC X N | OE6DDD X | OE8EEE C"));
    }

    // One station's clock runs 8 minutes fast, another's 4 slow: after the offsets every
    // contact matches; without them most would not.
    void clockOffsets()
    {
        const QStringList calls = {"OE1AAA", "OE3BBB", "OE5CCC", "OE6DDD", "OE8EEE"};
        const QStringList districts = {"WI", "AM", "LL", "GU", "KL"};
        const QVector<int> skew = {0, 8, 0, -4, 0};
        QStringList sketches;
        for (int s = 0; s < calls.size(); ++s) {
            QStringList items;
            for (int o = 0; o < calls.size(); ++o) {
                if (o == s)
                    continue;
                // The pair's number is built from the smaller and the larger index, so both
                // stations get the same true minute before their skew is added. Stations 0 and 1
                // meet at 310 + 7 * 1 = 317, or 0517; OE3BBB, 8 minutes fast, logs 0525. Pairs lie
                // at least 7 minutes apart, and the last, 3 and 4, is at 0723, still within
                // contest time.
                const int minute = 5 * 60 + 10 + 7 * (std::min(s, o) * 5 + std::max(s, o)) + skew.at(s);
                items << QStringLiteral("%1%2 %3 80 CW %4")
                             .arg(minute / 60, 2, 10, QLatin1Char('0'))
                             .arg(minute % 60, 2, 10, QLatin1Char('0'))
                             .arg(calls.at(o), districts.at(o));
            }
            sketches << calls.at(s) + " " + districts.at(s) + ": " + items.join(", ");
        }
        const QVector<ReadResult> read = readAll(sketches);
        const CheckResult r = crossCheck(read, *zefa, catalog.multicalls(), CheckSettings::defaults());
        QCOMPARE(summary(r), QStringLiteral("OE1AAA C C C C | OE3BBB C C C C | OE5CCC C C C C | OE6DDD C C C C | OE8EEE C C C C"));
        QVector<int> offsets;
        for (const StationResult &s : r.stations)
            offsets << s.clockOffset;
        // A fast clock gives a positive offset, so the estimate must equal the skew with its sign.
        // The three stations with right clocks must come out as 0 and not be shifted towards the
        // others.
        QCOMPARE(offsets, skew);
        QCOMPARE(r.stations.at(1).offsetPairs, 4);

        // A ruling replaces the estimate and is named.
        const RulingsReadResult rulings = readRulings(R"({"Rulings": [{"Log": "oe3bbb", "ClockOffset": 0, "Reason": "Uhr geprüft"}]})");
        QVERIFY2(rulings.ok, qPrintable(rulings.error));
        const CheckResult ruled = crossCheck(read, *zefa, catalog.multicalls(), CheckSettings::defaults(), rulings.rulings);
        QCOMPARE(ruled.stations.at(1).clockOffset, 0);
        QCOMPARE(ruled.stations.at(1).rulings,
                 QStringList{QStringLiteral("Entscheidung der Auswertung für OE3BBB: Uhrabweichung 0 min – Uhr geprüft")});
        // With the offset forced to 0, OE3BBB's first contact stays at 0525 while OE1AAA has it at
        // 0517. The 8 minutes exceed the window of 5, so the ruling really takes part in the
        // matching and isn't just shown.
        QCOMPARE(code(ruled.stations.at(1).qsos.at(0).status), QStringLiteral("N"));
    }

    void deterministic()
    {
        QStringList sketches = {"OE1AAA WI: 0510 OE3BBD 80 CW AM, 0511 OE5CCC 80 CW LL, 0512 OE9ZZZ 40 CW AM",
                             "OE3BBB AM: 0510 OE1AAA 80 CW WI, 0513 OE5CCC 80 CW LL",
                             "OE5CCC LL: 0511 OE1AAA 80 CW WI, 0513 OE3BBB 80 CW AN, 0514 OE9ZZZ 40 CW AM"};
        const QVector<ReadResult> a = readAll(sketches);
        // The same logs are handed in back to front. The sketches include a busted call, a busted
        // exchange and an unverified call, judgements that depend on other logs and could change
        // if the order of arrival mattered.
        std::reverse(sketches.begin(), sketches.end());
        const QVector<ReadResult> b = readAll(sketches);
        const CheckResult ra = crossCheck(a, *zefa, catalog.multicalls(), CheckSettings::defaults());
        const CheckResult rb = crossCheck(b, *zefa, catalog.multicalls(), CheckSettings::defaults());
        QCOMPARE(summary(ra), summary(rb));
        QCOMPARE(summary(ra), QStringLiteral("OE1AAA B C U | OE3BBB C C | OE5CCC C X U"));
    }

    void scoresAndPenalties()
    {
        const QVector<ReadResult> read =
            readAll({"OE1AAA WI: 0510 OE3BBD 80 CW AM, 0511 OE5CCC 80 CW LL, 0512 OE3BBB 40 CW AM, 0513 OE9ZZZ 40 CW AM",
                     "OE3BBB AM: 0510 OE1AAA 80 CW WI, 0512 OE1AAA 40 CW WI", "OE5CCC LL: 0511 OE1AAA 80 CW WI"});
        CheckSettings settings;
        const StationResult plain = crossCheck(read, *zefa, catalog.multicalls(), settings).stations.at(0);
        QCOMPARE(plain.claimed.scoring, 4);
        QCOMPARE(plain.claimedTotal, totalOf(plain.claimed));
        QCOMPARE(plain.checked.scoring, 3); // the busted call is gone
        // The checked score is the logger's score of the contacts that count.
        QVector<QSOrecord> counting;
        // The judged contacts and those of the log are walked with one index, which holds only
        // while both lists have the same order. Ids start at 1, hence i + 1.
        for (int i = 0; i < plain.qsos.size(); ++i)
            if (plain.qsos.at(i).counts)
                counting << plain.log->qsos.at(i).record(i + 1);
        QCOMPARE(plain.checkedTotal, totalOf(scoreOf(counting, *zefa, catalog.multicalls(), false)));
        QVERIFY(plain.checkedTotal < plain.claimedTotal);

        // Of the four contacts the busted call is lost as before, and now the unique OE9ZZZ too,
        // which leaves 2 scoring. The busted call also costs one extra contact, so the total is (2
        // - 1) times the sum of regions and districts.
        settings.bustedCallExtraQsos = 1;
        settings.uniqueCounts = false;
        const StationResult strict = crossCheck(read, *zefa, catalog.multicalls(), settings).stations.at(0);
        QCOMPARE(strict.penaltyQsos, 1);
        QCOMPARE(strict.checked.scoring, 2);
        QCOMPARE(strict.checkedTotal, totalOf(strict.checked, 1));
        QCOMPARE(strict.checkedTotal, 1 * (strict.checked.regions + *strict.checked.districts));
    }

    void settingsOfContest()
    {
        // The settings are changed in a copy, so the contest the other tests share keeps its
        // values. The edit distance isn't given in the new object and must keep its default of 2.
        ContestInfo info = *zefa;
        QCOMPARE(CheckSettings::ofContest(info).windowMinutes, 5);
        info.def.contestdict["LogCheck"] = {{"WindowMinutes", 10}, {"BustedCallExtraQsos", 1}, {"UniqueCounts", false}};
        const CheckSettings s = CheckSettings::ofContest(info);
        QCOMPARE(s.windowMinutes, 10);
        QCOMPARE(s.bustedCallExtraQsos, 1);
        QCOMPARE(s.uniqueCounts, false);
        QCOMPARE(s.maxEditDistance, 2);
    }

    void rulings()
    {
        const QVector<ReadResult> read =
            readAll({"OE1AAA WI: 0510 OE3BBB 80 CW AM, 0520 OE5CCC 80 CW LL", "OE3BBB AM: 0510 OE1AAA 80 CW WI"});
        // Line 13 is OE1AAA's first contact, line 14 its second.
        const RulingsReadResult rr = readRulings(R"({"Rulings": [
            {"Log": "OE1AAA", "Line": 13, "Ruling": "remove", "Reason": "Ton unlesbar"},
            {"Log": "OE1AAA", "Line": 14, "Ruling": "confirm"},
            {"Log": "OE7NIX", "Line": 3, "Ruling": "confirm"}]})");
        QVERIFY2(rr.ok, qPrintable(rr.error));
        // Both directions are covered: a contact that matches is removed, and one with OE5CCC,
        // which sent no log, is confirmed. OE3BBB keeps its contact although the other side of it
        // was struck.
        const CheckResult r = crossCheck(read, *zefa, catalog.multicalls(), CheckSettings::defaults(), rr.rulings);
        QCOMPARE(summary(r), QStringLiteral("OE1AAA R- R+ | OE3BBB C"));
        QCOMPARE(r.stations.at(0).rulings,
                 (QStringList{"Entscheidung der Auswertung für OE1AAA, Zeile 13: QSO gestrichen – Ton unlesbar",
                              "Entscheidung der Auswertung für OE1AAA, Zeile 14: QSO gilt"}));
        // A ruling for a call without a log is neither an error nor dropped silently, but listed,
        // so that a mistyped call or line can be noticed.
        QCOMPARE(r.unusedRulings, QStringList{"Entscheidung der Auswertung für OE7NIX, Zeile 3: QSO gilt"});
        // An unknown ruling word makes the whole file unreadable instead of being skipped.
        QVERIFY(!readRulings(R"({"Rulings": [{"Log": "OE1AAA", "Line": 3, "Ruling": "maybe"}]})").ok);
        QVERIFY(!readRulings("not json").ok);
    }

    void rankingAndResults()
    {
        QVector<ReadResult> read = readAll({"OE1AAA WI CW: 0510 OE3BBB 80 CW AM, 0511 OE5CCC 80 CW LL",
                                            "OE3BBB AM CW: 0510 OE1AAA 80 CW WI, 0512 OE5CCC 80 CW LL",
                                            "OE5CCC LL SSB: 0511 OE1AAA 80 CW WI, 0512 OE3BBB 80 CW AM",
                                            "OE6DDD GU CHECK: 0513 OE1AAA 40 CW WI"});
        // A call and a category as an attacker would send them.
        QByteArray evil = logText("OE8EEE KL CW: 0530 OE1AAA 40 CW WI");
        // The header is altered in the finished text, since the replacement needs the exact words
        // the writer produces. If those changed, nothing would be replaced and the rows expected
        // below would not match.
        evil.replace("CALLSIGN: OE8EEE", "CALLSIGN: <script>alert(1)</script>");
        evil.replace("CATEGORY: LOW-POWER CW", "CATEGORY: =cmd|' /C calc'!A0 <b>&amp;");
        read << readLog(evil, catalog);
        QVERIFY(read.last().ok);
        const CheckResult r = crossCheck(read, *zefa, catalog.multicalls(), CheckSettings::defaults());
        QStringList rows;
        for (const RankingRow &row : ranking(r))
            rows << QStringLiteral("%1 %2 %3").arg(row.category, QString::number(row.place), r.stations.at(row.station).call);
        // Categories are sorted, "=" before "L", but the check logs always come last, with place 0
        // as they aren't ranked. The reader has turned call and category into capitals, which is
        // why the later searches in the HTML ignore case.
        QCOMPARE(rows, (QStringList{"=CMD|' /C CALC'!A0 <B>&AMP; 1 <SCRIPT>ALERT(1)</SCRIPT>", "LOW-POWER CW 1 OE1AAA",
                                    "LOW-POWER CW 1 OE3BBB", "LOW-POWER SSB 1 OE5CCC", "Kontroll-Logs 0 OE6DDD"}));
        QCOMPARE(r.stations.at(1).call, QStringLiteral("OE1AAA"));
        QCOMPARE(r.stations.at(1).checkedTotal, r.stations.at(2).checkedTotal); // equal scores share a place

        const QString html = resultsHtml(r);
        QVERIFY(!html.contains("<script>", Qt::CaseInsensitive));
        QVERIFY(!html.contains("<b>", Qt::CaseInsensitive));
        QVERIFY(html.contains("&lt;SCRIPT&gt;ALERT(1)&lt;/SCRIPT&gt;"));
        QVERIFY(html.contains("&lt;B&gt;&amp;AMP;"));
        QVERIFY(html.contains("<h2>LOW-POWER CW</h2>"));
        QVERIFY(html.contains("<h2>Kontroll-Logs</h2>"));

        const QStringList csv = QString::fromUtf8(resultsCsv(r)).split('\n', Qt::SkipEmptyParts);
        // One heading and five stations.
        QCOMPARE(csv.size(), 6);
        QCOMPARE(csv.at(0), QStringLiteral("Kategorie;Platz;Rufzeichen;QSO;QSO gewertet;Punkte beansprucht;Punkte geprüft;"
                                           "Strafabzug QSO;Uhrabweichung min"));
        // Quoted for its ";", and no formula for a spreadsheet.
        QVERIFY2(csv.at(1).startsWith("\"'=CMD|' /C CALC'!A0 <B>&AMP;\";1;<SCRIPT>ALERT(1)</SCRIPT>;1;"), qPrintable(csv.at(1)));
        const StationResult &a = r.stations.at(1);
        // The sketches give the writer no score, so the claimed points in the file are 0, while
        // the checked points are worked out from the contacts.
        QCOMPARE(csv.at(2), QStringLiteral("LOW-POWER CW;1;OE1AAA;2;2;0;%1;0;0").arg(a.checkedTotal));
        QVERIFY(a.checkedTotal > 0);
        // The place 0 of a check log is left empty in the table.
        QCOMPARE(csv.at(5).left(17), QStringLiteral("Kontroll-Logs;;OE"));
    }

    void stationReportTexts()
    {
        const QVector<ReadResult> read =
            readAll({"OE1AAA WI: 0510 OE3BBD 80 CW AM, 0600 OE5CCC 40 CW LL, 0700 OE9ZZZ 80 CW AM",
                     "OE5CCC LL: 0512 OE3BBB 80 CW WL, 0600 OE1AAA 40 CW WI, 0610 OE9ZZZ 40 CW AM",
                     "OE6DDD GU: 0513 OE3BBB 40 CW WL", "OE3BBB AM: 0510 OE1AAA 80 CW WI, 0512 OE5CCC 80 CW LL, 0513 OE6DDD 40 CW GU"});
        const RulingsReadResult rr = readRulings(R"({"Rulings": [{"Log": "OE6DDD", "Line": 13, "Ruling": "confirm", "Reason": "Störung"}]})");
        const CheckResult r = crossCheck(read, *zefa, catalog.multicalls(), CheckSettings::defaults(), rr.rulings);
        QCOMPARE(summary(r), QStringLiteral("OE1AAA B C U | OE3BBB C C C | OE5CCC X C U | OE6DDD R+"));
        // OE3BBB has three contacts but only two pairs for the clock estimate: the one OE1AAA
        // logged under a wrong call isn't used, the two with a wrong exchange are. Two pairs are
        // too few for an estimate, whereas the four in the clock test were enough.
        QCOMPARE(stationReport(r, 1),
                 QStringLiteral("Prüfbericht ZEFA 80/40m – OE3BBB\n\n"
                                "Kategorie: LOW-POWER MIX\n"
                                "QSO im Log: 3, gewertet: 3\n"
                                "Punkte beansprucht: 0, geprüft: %1\n"
                                "Uhrabweichung: nicht schätzbar (nur 2 QSO-Paare mit anderen Logs); Ihre Zeiten wurden "
                                "unverändert verglichen\n\n"
                                "Kein QSO wurde gestrichen oder geändert.\n\n"
                                "Was andere von Ihnen falsch aufgenommen haben:\n"
                                "Ihr Bezirk wurde von 2 Stationen als WL aufgenommen.\n"
                                "Ihr Rufzeichen wurde von 1 Station als OE3BBD aufgenommen.\n")
                     .arg(r.stations.at(1).checkedTotal));
        const QString a = stationReport(r, 0);
        QVERIFY2(a.contains("Uhrabweichung: nicht schätzbar (nur 1 QSO-Paare mit anderen Logs); Ihre Zeiten wurden unverändert verglichen\n"), qPrintable(a));
        QVERIFY2(a.contains("Gestrichene oder geänderte QSO (Zeile der eingereichten Datei, Zeit wie geloggt):\n"
                            "Zeile 13  2026-10-26 0510  OE3BBD  80 CW  AM – Rufzeichen falsch aufgenommen (richtig: OE3BBB)\n\n"),
                 qPrintable(a));
        QVERIFY(a.contains("Ihr Rufzeichen und Ihr Bezirk wurden von allen richtig aufgenommen.\n"));
        QVERIFY(stationReport(r, 2).contains("Zeile 13  2026-10-26 0512  OE3BBB  80 CW  WL – Austausch falsch aufgenommen (gesendet: AM), gestrichen\n"));
        const QString d = stationReport(r, 3);
        QVERIFY2(d.contains("Zeile 13  2026-10-26 0513  OE3BBB  40 CW  WL – durch Entscheidung anerkannt – Entscheidung der Auswertung "
                            "für OE6DDD, Zeile 13: QSO gilt – Störung\n"), qPrintable(d));
        QVERIFY(d.contains("Entscheidungen der Auswertung:\nEntscheidung der Auswertung für OE6DDD, Zeile 13: QSO gilt – Störung\n"));

        // OE3BBD has no log either, but its contact was recognised as a miscopied OE3BBB, so it
        // gets no reverse log.
        QCOMPARE(reverseLogCalls(r), QStringList{"OE9ZZZ"});
        // The lines are seen from OE9ZZZ's side, so sent and received change places: OE1AAA
        // received AM and sent WI, which reads here as AM given and WI received. They are sorted
        // by time, not by the station that logged them.
        QCOMPARE(reverseLog(r, "OE9ZZZ"),
                 QStringLiteral("Gegenlog ZEFA 80/40m – OE9ZZZ\nDiese Station hat kein Log eingereicht. So haben andere Stationen sie "
                                "geloggt (Zeit berichtigt um deren Uhrabweichung):\n\n"
                                "2026-10-26 0610  40 CW  OE5CCC  gegeben 599 AM  erhalten 599 LL\n"
                                "2026-10-26 0700  80 CW  OE1AAA  gegeben 599 AM  erhalten 599 WI\n"));
        QCOMPARE(QString::fromUtf8(reverseLogsCsv(r)).split('\n', Qt::SkipEmptyParts).size(), 3);
    }

    void writesFolder()
    {
        QVector<ReadResult> read = readAll({"OE1AAA WI: 0510 OE3BBB/P 80 CW AM, 0520 OE9ZZZ/P 80 CW AM"});
        QByteArray sneaky = logText("OE3BBB AM: 0510 OE1AAA 80 CW WI");
        // With its call replaced, this log no longer stands for OE3BBB, so OE3BBB/P is now a
        // station without a log and gets a reverse log of its own.
        sneaky.replace("CALLSIGN: OE3BBB", "CALLSIGN: ../../ETC/PASSWD");
        read << readLog(sneaky, catalog);
        const CheckResult r = crossCheck(read, *zefa, catalog.multicalls(), CheckSettings::defaults());
        QTemporaryDir dir;
        const QString folder = dir.filePath("out/2026");
        const WriteReportsResult w = writeReports(r, folder);
        QVERIFY2(w.ok, qPrintable(w.error));
        // Dots and slashes of a call each become an underscore in the file name: the six
        // characters "../../" give six underscores. Without this a call could name a path outside
        // the folder, and even OE3BBB/P would ask for a subfolder.
        QCOMPARE(w.files, (QStringList{"ergebnisse.html", "ergebnisse.csv", "gegenlogs.csv", "pruefberichte/______ETC_PASSWD.txt",
                                       "pruefberichte/OE1AAA.txt", "gegenlogs/OE3BBB_P.txt", "gegenlogs/OE9ZZZ_P.txt"}));
        for (const QString &f : w.files)
            QVERIFY2(QFileInfo(folder + "/" + f).size() > 0, qPrintable(f));
        QFile report(folder + "/pruefberichte/OE1AAA.txt");
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(report.readAll()), stationReport(r, 1));

        // The check command's one call: rulings file, settings, check, reports.
        QFile rulings(dir.filePath("rulings.json"));
        QVERIFY(rulings.open(QIODevice::WriteOnly));
        rulings.write(R"({"Rulings": [{"Log": "OE1AAA", "Line": 13, "Ruling": "remove", "Reason": "Test"}]})");
        // Closing writes the buffered text to disk before checkAndPublish opens the file by its
        // name.
        rulings.close();
        const WriteReportsResult all = checkAndPublish(read, catalog, *zefa, rulings.fileName(), dir.filePath("all"));
        QVERIFY2(all.ok, qPrintable(all.error));
        QFile ruled(dir.filePath("all/pruefberichte/OE1AAA.txt"));
        QVERIFY(ruled.open(QIODevice::ReadOnly));
        // The file is compared as raw bytes, so the umlaut and the dash are spelled out in UTF-8,
        // which also checks the encoding of the report.
        QVERIFY(ruled.readAll().contains("Entscheidung der Auswertung f\xc3\xbcr OE1AAA, Zeile 13: QSO gestrichen \xe2\x80\x93 Test"));
        // A rulings file that was named but can't be read stops the whole run, rather than
        // publishing results without the rulings.
        const WriteReportsResult missing = checkAndPublish(read, catalog, *zefa, dir.filePath("none.json"), dir.filePath("x"));
        QVERIFY(!missing.ok);
        QVERIFY(missing.error.startsWith(QStringLiteral("Entscheidungen nicht lesbar: ")));

        // An ordinary file takes the name of the folder, which makes creating the folder fail on
        // every platform without changing permissions.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const WriteReportsResult failed = writeReports(r, dir.filePath("file"));
        QVERIFY(!failed.ok);
        QVERIFY(failed.error.startsWith(QStringLiteral("Ordner kann nicht angelegt werden: ")));
    }

    void editDistances()
    {
        QCOMPARE(editDistance("OE3BBB", "OE3BBB", 2), 0);
        QCOMPARE(editDistance("OE3BBB", "OE3BBD", 2), 1);
        QCOMPARE(editDistance("OE3BBB", "OE3BB", 2), 1);
        // The real distance is 4, but the result stops at one more than the limit, so 3 here only
        // means "more than 2". The next line reaches the same value through three extra letters.
        QCOMPARE(editDistance("OE3BBB", "OE9XYZ", 2), 3);
        QCOMPARE(editDistance("OE3BBB", "OE3BBBXYZ", 2), 3);
    }
};

QTEST_GUILESS_MAIN(TestCrossCheck)
#include "tst_crosscheck.moc"
