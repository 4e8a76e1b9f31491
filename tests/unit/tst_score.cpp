// The score: scoring contacts and their keys, the multipliers, the overview text, the
// score caption and the CW share.
#include "contest/UtilParameters.h"
#include "evaluation/Score.h"
#include "evaluation/Statistics.h"
#include "logfile/QsoKeys.h"

#include "unit/EvaluationFixture.h"

#include <QtTest>

namespace {
// The position gives the segment number used in keys and statistics: 0500-0800 is "1", 1400-1700
// is "2", and a contact outside both gets "0".
const QVector<TimeSegment> kTimes = {{"0500", "0800"}, {"1400", "1700"}};
const QString kPad(25, ' ');

using EvaluationFixture::exchanges;

const QStringList kMulticalls = {"OE3XYZ", "OE0XKM"};

// "HHMM call band mode exchange", on the exercise day.
QSOrecord rec(const QString &line)
{
    // Fields are split at single spaces, so a double space would shift them, and at(4) requires
    // all five to be there.
    const QStringList p = line.split(' ');
    // The counter runs on across all logs of the test run. Ids are therefore unique, but a log's
    // first record need not have id 0.
    static int id = 0;
    return {QString::number(id++), "2024-10-26 " + p.at(0) + "00", p.at(1), p.at(2), p.at(3), "59", "59", p.at(4),
            "", "", "", ""};
}

QVector<QSOrecord> makeLog(const QStringList &lines)
{
    QVector<QSOrecord> l;
    for (const QString &line : lines)
        l << rec(line);
    return l;
}

// The score as the refresh computes it: the statistics pass first, then the score.
Score::Result score(const QVector<QSOrecord> &records, const QString &contest = "ZEFA 80/40m",
                    const QString &offgrid = "False")
{
    BandTable bands;
    const ExchangeList ex = exchanges();
    Score::Inputs in;
    in.contestname = contest;
    in.contesttimes = kTimes;
    in.offgrid = offgrid;
    // compute() takes the worked districts as input and does not collect them itself. Skipping
    // this step leaves the score without districts and total, as missingWorkedListsGiveNoScore()
    // shows.
    in.workeddistrictsdict = Statistics::collectWorked(records, ex, kMulticalls, bands).workeddistrictsdict();
    return Score::compute(records, ex, kMulticalls, in, bands);
}
} // namespace

class TestScore : public QObject
{
    Q_OBJECT

private slots:
    void summaryOfSmallLog()
    {
        // Six records give five scoring contacts, since the second repeats band, mode and segment
        // of the first. The contact at 0900 still scores although it lies outside the segments and
        // its exchange is unknown. Three districts, four regions, one multiplier station and 2 for
        // off-grid make 10, so the total is 5 * 10 = 50.
        const QVector<QSOrecord> records = makeLog({
            "0530 OE1AAA 80 CW AM",
            "0540 OE1AAA 80 CW AM", // same key: not counted again
            "0550 OE1AAA 80 SSB AM",
            "0600 OE2BBB 40 SSB W1",
            "1500 OE3XYZ/P 40 CW W2",
            "0900 OE4CCC 80 SSB XX", // outside the segments, exchange unknown
        });
        const Score::Result r = score(records, "ZEFA 80/40m", "True");
        QCOMPARE(*r.total(), 5 * (4 + 3 + 2 + 1));
        QCOMPARE(Score::scoreLabelText(r), QString("6 QSO | 50 Punkte"));
        // Rows appear in descending text order, not in the order worked: SSB precedes CW on 80
        // although CW came first. Each name is filled to ten characters and each count to five, so
        // the colons line up.
        const QString expected = "\n"
                                 "Übersicht    | Multi" + kPad + "\n"
                                 "_____________|______" + kPad + "\n"
                                 "Bezirke      | 3" + kPad + "\n"
                                 "Bundesländer | 4" + kPad + "\n"
                                 "St. öff. Int.| 1" + kPad + "\n"
                                 "Notstrommulti| 2" + kPad + "\n"
                                 "Wertungs QSO | 5\n"
                                 "\n====================\n"
                                 "Von 0500-0800 UTC: \n"
                                 "Band Mode | Anz. QSO\n"
                                 "80 | SSB  :    1\n"
                                 "80 | CW   :    1\n"
                                 "40 | SSB  :    1\n"
                                 "Von 1400-1700 UTC: \n"
                                 "Band Mode | Anz. QSO\n"
                                 "40 | CW   :    1\n"
                                 "Außerhalb Zeit(en):\n"
                                 "80 | SSB  :    1\n";
        QCOMPARE(Score::summaryText(r, kTimes), expected);
    }

    void contestWithoutPoints()
    {
        const Score::Result r = score(makeLog({"0530 OE1AAA 2m FM AM", "0531 OE1AAA 2m FM AM", "0532 OE2BBB 160 SSB AM"}),
                                      "ZEFA QO-100 VHF UHF");
        QVERIFY(!r.withPoints);
        QCOMPARE(Score::scoreLabelText(r), QString("3 QSO"));
        // The two texts count differently: the caption gives all 3 records, the status only the 2
        // that are not repeats.
        QCOMPARE(Score::statusText(r), QString("QSO: 2"));
        // Rows of band 160 sort after those of band 2m.
        QCOMPARE(Score::summaryText(r, kTimes), QString("\n====================\n"
                                                        "Von 0500-0800 UTC: \n"
                                                        "Band Mode | Anz. QSO\n"
                                                        "2m | FM   :    1\n"
                                                        "160 | SSB :    1\n"));
    }

    void multipliers_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("offgrid");
        // The five numbers are districts, regions, multiplier stations, off-grid and scoring
        // contacts, in the order multipliers() reads them by index.
        QTest::addColumn<QList<int>>("dRmon"); // D, R, M, O, N

        // 3.56 MHz counts as 80, while 3.9 MHz is out of band. The second still brings its two
        // regions, making 4, but no district, and as a band of its own it makes a second scoring
        // contact.
        QTest::newRow("frequency records") << QStringList{"0530 OE1AAA f3560000.0 SSB AM", "0531 OE1AAA f3900000.0 SSB AM"}
                                           << "False" << QList<int>{1, 4, 0, 0, 2};
        // The exchange is matched with its case, so "am" is as unknown as "ZZ". Without a known
        // exchange even a multiplier station earns no multiplier, though both contacts score.
        QTest::newRow("exchange not in list") << QStringList{"0530 OE3XYZ 80 SSB ZZ", "0531 OE3XYZ 40 SSB am"} << ""
                                              << QList<int>{0, 0, 0, 0, 2};
        // For the multiplier, a suffix and the case of the call are ignored: OE3XYZ/P and oe3xyz
        // on 80 count once, and OE0XKM/M makes the second.
        QTest::newRow("multiplier station with /P")
            << QStringList{"0530 OE3XYZ/P 80 SSB AM", "0600 oe3xyz 80 CW AM", "0601 OE0XKM/M 40 CW WI"} << "False"
            << QList<int>{2, 4, 2, 0, 3};
        // Contacts outside the segments share segment 0, so the second one is a repeat, while the
        // first earns its multipliers as usual.
        QTest::newRow("outside segments") << QStringList{"0900 OE1AAA 80 SSB AM", "0901 OE1AAA 80 SSB AM"} << "False"
                                          << QList<int>{1, 2, 0, 0, 1};
        // W1 counts on 80 and again on 40, and W2 on 40 adds the third district. It adds no
        // region, as those of W1 are already counted on 40.
        QTest::newRow("districts per band group, regions per band")
            << QStringList{"0530 OE1AAA 80 SSB W1", "0531 OE1AAA 40 SSB W1", "0532 OE2BBB 40 SSB W2"} << "True"
            << QList<int>{3, 4, 0, 2, 3};
        QTest::newRow("other bands count regions, not districts")
            << QStringList{"0530 OE1AAA 20 SSB AM", "0531 OE1AAA 15 SSB AM"} << "false" << QList<int>{0, 4, 0, 0, 2};
    }

    void multipliers()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, offgrid);
        QFETCH(QList<int>, dRmon);
        const Score::Result r = score(makeLog(lines), "ZEFA 80/40m", offgrid);
        QCOMPARE(*r.districts, dRmon.at(0));
        QCOMPARE(r.regions, dRmon.at(1));
        QCOMPARE(r.multiStations, dRmon.at(2));
        QCOMPARE(r.offgrid, dRmon.at(3));
        QCOMPARE(r.scoring, dRmon.at(4));
        // With no multiplier at all the product is 0 even if contacts score, as in the row with
        // unknown exchanges.
        QCOMPARE(*r.total(), r.scoring * (dRmon.at(0) + dRmon.at(1) + dRmon.at(2) + dRmon.at(3)));
    }

    void outOfBandRowIsNotCut()
    {
        const Score::Result r = score(makeLog({"0530 OE1AAA f3900000.0 SSB AM"}));
        // The row name has 17 characters, more than the ten of the column, and must push the colon
        // to the right instead of losing its end.
        QVERIFY(Score::summaryText(r, kTimes).endsWith("Band Mode | Anz. QSO\nOUT OF BAND | SSB:    1\n"));
    }

    void dupeKeys()
    {
        const Score::Result r = score(makeLog({
            "0530 OE3XYZ 80 CW AM",
            "0700 OE3XYZ 80 CW WI", // same band, mode and segment
            "0701 OE3XYZ 80 SSB AM",
            "0702 OE3XYZ 40 CW AM",
            "1500 OE3XYZ 80 CW AM",
            "0900 OE3XYZ/P 80 CW AM",
            "0901 OE3XYZ/P 80 CW AM",
        }));
        // A key joins call, mode, band and segment. The exchange is not part of it, so the 0700
        // contact with WI repeats the one at 0530. The suffix is kept, unlike in the multiplier,
        // so OE3XYZ/P has a key of its own.
        const QStringList keys = {"OE3XYZCW801", "OE3XYZSSB801", "OE3XYZCW401", "OE3XYZCW802", "OE3XYZ/PCW800"};
        QCOMPARE(r.keys, keys);
        QCOMPARE(r.keySet, QSet<QString>(keys.cbegin(), keys.cend()));
        // CW is counted over the five keys, not the seven records: all but the SSB key make 4.
        QCOMPARE(r.cw, 4);
        QCOMPARE(r.records, 7);
        QCOMPARE(QsoKeys::dupeKey("OE3XYZ", "CW", "80", "1"), QString("OE3XYZCW801"));
        // Both levels keep the order of first appearance.
        QCOMPARE(r.stats.segments(), QStringList({"1", "2", "0"}));
        QCOMPARE(r.stats.rows("1"), QStringList({"80 | CW", "80 | SSB", "40 | CW"}));
        QCOMPARE(r.stats.value("1", "80 | CW"), 1);
        QCOMPARE(r.stats.value("0", "80 | CW"), 1);
    }

    void emptyLog()
    {
        const Score::Result r = score({});
        QCOMPARE(r.scoring, 0);
        QCOMPARE(*r.total(), 0);
        QCOMPARE(Score::scoreLabelText(r), QString("0 QSO | 0 Punkte"));
        // The text ends right after the separator, as no segment heading is written for a segment
        // without contacts.
        QVERIFY(Score::summaryText(r, kTimes).endsWith("Wertungs QSO | 0\n\n====================\n"));
        // Both calls pass 0 of 0, so the category alone decides: SSB without CW hides both parts,
        // MIX only the bar.
        QCOMPARE(Score::cwShare(r.cw, r.scoring, QString("SSB")).visibility, Score::CwShare::HideBoth);
        QCOMPARE(Score::cwShare(r.cw, r.scoring, QString("MIX")).visibility, Score::CwShare::HideBar);
    }

    void missingWorkedListsGiveNoScore()
    {
        BandTable bands;
        Score::Inputs in;
        in.contestname = "ZEFA 80/40m";
        in.contesttimes = kTimes;
        // The worked districts were never filled in, so the district count is absent rather than
        // 0, and with it the total.
        const Score::Result r = Score::compute(makeLog({"0530 OE1AAA 80 CW AM"}), exchanges(), kMulticalls, in, bands);
        QVERIFY(!r.districts);
        QVERIFY(!r.total());
        QCOMPARE(r.keys, QStringList({"OE1AAACW801"})); // the dupe keys still follow the log
    }

    void cwShare_data()
    {
        QTest::addColumn<int>("cw");
        QTest::addColumn<int>("scoring");
        QTest::addColumn<QString>("category"); // "-" for none
        QTest::addColumn<int>("visibility");
        QTest::addColumn<int>("ratio");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("label");

        // Plain ints fit the int column, so the enum needs no meta-type declaration.
        const int show = Score::CwShare::ShowBoth, hideBoth = Score::CwShare::HideBoth, hideBar = Score::CwShare::HideBar;
        QTest::newRow("9 of 100") << 9 << 100 << "MIX" << show << 9 << "orange" << "";
        QTest::newRow("10 of 100") << 10 << 100 << "MIX" << show << 10 << "lightgreen" << "Mix Einreichung möglich";
        // The share is cut to a whole percent: 19 of 200 is 9.5 and becomes 9, which stays below
        // the limit of 10 for the green bar and its label.
        QTest::newRow("rounded down") << 19 << 200 << "CW" << show << 9 << "orange" << "";
        QTest::newRow("CW category, no CW") << 0 << 50 << "CW" << show << 0 << "orange" << "";
        // One CW contact or more makes the bar appear in the SSB category too; 3 of 7 is 42.8
        // percent, cut to 42.
        QTest::newRow("SSB category with CW") << 3 << 7 << "SSB" << show << 42 << "lightgreen" << "Mix Einreichung möglich";
        QTest::newRow("SSB category, no CW") << 0 << 7 << "SSB" << hideBoth << 0 << "" << "";
        QTest::newRow("no category") << 3 << 7 << "-" << hideBar << 0 << "" << "";
        QTest::newRow("MIX without contacts") << 0 << 0 << "MIX" << hideBar << 0 << "" << "";
    }

    void cwShare()
    {
        QFETCH(int, cw);
        QFETCH(int, scoring);
        QFETCH(QString, category);
        QFETCH(int, visibility);
        QFETCH(int, ratio);
        QFETCH(QString, colour);
        QFETCH(QString, label);
        // "-" becomes an absent category, which a plain string column could not express; an empty
        // string would still be a category.
        const Score::CwShare s =
            Score::cwShare(cw, scoring, category == "-" ? std::nullopt : std::optional<QString>(category));
        QCOMPARE(int(s.visibility), visibility);
        // When something is hidden, ratio, style and label are not compared; the table holds mere
        // fillers for them.
        if (s.visibility != Score::CwShare::ShowBoth)
            return;
        QCOMPARE(s.ratio, ratio);
        QCOMPARE(s.styleSheet,
                 "QProgressBar::chunk{background : " + colour + ";}QProgressBar{text-align: center;}");
        QCOMPARE(s.label, label);
    }
};

QTEST_GUILESS_MAIN(TestScore)
#include "tst_score.moc"
