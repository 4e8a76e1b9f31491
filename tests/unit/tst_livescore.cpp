// The live score document, read back by the log server's own reader of score posts, and the
// rules of when and from which position it is posted.
#include "contest/UtilParameters.h"
#include "evaluation/LiveScore.h"
#include "evaluation/Statistics.h"
#include "server/board/ScorePost.h"

#include <QtTest>

namespace {
// Two segments of the day. The same contact counts again in the second one, which the expected
// score below relies on.
const QVector<TimeSegment> kTimes = {{"0500", "0800"}, {"1400", "1700"}};
const QStringList kMulticalls = {"OE3XYZ"};

ExchangeList exchanges()
{
    ExchangeList l;
    l.insert("AM", {"AMSTETTEN", "OE 3"});
    l.insert("W1", {"Westbezirk 1", "OE 9"});
    return l;
}

// "HHMM call band mode exchange" on the exercise day.
QVector<QSOrecord> makeLog(const QStringList &lines)
{
    // Each line needs its five words in the fixed order. The time gets "00" as seconds, so "0600"
    // becomes "2026-10-26 060000".
    QVector<QSOrecord> l;
    int id = 0;
    for (const QString &line : lines) {
        const QStringList p = line.split(' ');
        l << QSOrecord{QString::number(id++), "2026-10-26 " + p.at(0) + "00", p.at(1), p.at(2), p.at(3), "59", "59",
                       p.at(4), "", "", "", ""};
    }
    return l;
}

// The worked districts have to be collected before the score is computed. With withWorked false
// they stay unset, which is how the tests get a score that cannot be computed.
Score::Result score(const QVector<QSOrecord> &records, const QString &contest, bool withWorked = true)
{
    BandTable bands;
    const ExchangeList ex = exchanges();
    Score::Inputs in;
    in.contestname = contest;
    in.contesttimes = kTimes;
    in.offgrid = "True";
    if (withWorked)
        in.workeddistrictsdict = Statistics::collectWorked(records, ex, kMulticalls, bands).workeddistrictsdict();
    return Score::compute(records, ex, kMulticalls, in, bands);
}

using Counts = QMap<QString, int>; // "kind band mode" -> value
// Turns the breakdown into a map, so that comparing it fails on a missing line, an extra line or a
// wrong value, but not on the order.
Counts counts(const Board::ScorePost &post)
{
    Counts c;
    for (const Board::BreakdownLine &l : post.breakdown)
        c[l.kind + ' ' + l.band + ' ' + l.mode] = l.value;
    return c;
}
} // namespace

// The main test follows the whole path: lines of text become records, the records a score, the
// score a document, and the server's parser reads it back. Writer and reader are thus checked
// against each other. The remaining tests cover when a post is due, which position sends it and to
// which addresses.
class TestLiveScore : public QObject
{
    Q_OBJECT
private slots:
    // In the first row, OE3XYZ on 80 CW counts once per segment, which gives 2, and the two SSB
    // contacts make it 4. OE9ZZZ sends the unknown exchange XX, so it counts as a contact but adds
    // no multiplier. In the last row, the contact at 0900 lies outside both segments and still
    // counts, because that contest counts contacts without points.
    void documentIsReadByTheServer_data()
    {
        QTest::addColumn<QString>("contest");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("points");
        QTest::addColumn<Counts>("breakdown");

        // N = 4 (the repeat in segment 1 counts once); D = AM on 80 and 40 = 2, R = OE380,
        // OE340 = 4, M = OE3XYZ on 80 = 1, O = 2: 4 x 9 = 36.
        QTest::newRow("exercise with points")
            << "ZEFA 80/40m"
            << QStringList{"0600 OE3XYZ 80 CW AM", "0610 OE3XYZ 80 CW AM", "0620 OE1ABC 40 SSB AM",
                           "1500 OE3XYZ 80 CW AM", "1510 OE9ZZZ 80 SSB XX"}
            << 36
            << Counts{{"qso 80 CW", 2}, {"qso 40 SSB", 1}, {"qso 80 SSB", 1}, {"qso total ALL", 4},
                      {"mult total ALL", 9}, {"point total ALL", 36}};
        // The two multipliers that do not depend on contacts remain, but 0 x 2 gives no points.
        // There are no lines per band, just the totals.
        QTest::newRow("empty log") << "ZEFA 80/40m" << QStringList{} << 0
                                   << Counts{{"qso total ALL", 0}, {"mult total ALL", 2}, {"point total ALL", 0}};
        // Another contest counts contacts only.
        QTest::newRow("contest without points")
            << "ZOLT Kurzwelle" << QStringList{"0600 OE3XYZ 80 CW AM", "0900 OE1ABC 40 SSB AM"} << 0
            << Counts{{"qso 80 CW", 1}, {"qso 40 SSB", 1}, {"qso total ALL", 2}};
    }
    void documentIsReadByTheServer()
    {
        QFETCH(QString, contest);
        QFETCH(QStringList, log);
        QFETCH(int, points);
        // The alias is needed here: QFETCH is a macro, and the comma in QMap<QString, int> would
        // split its argument.
        QFETCH(Counts, breakdown);

        LiveScore::Station station;
        station.contest = contest;
        station.call = "oe3abc/p";
        station.category = "MIX";
        station.power = "Low-Power bis 100 W";
        station.district = "am";
        station.operators = 2;
        const QDateTime now(QDate(2026, 10, 26), QTime(15, 12, 7), Qt::UTC);
        const QByteArray doc = LiveScore::document(station, score(makeLog(log), contest), now);

        const Board::ParsedScorePost parsed = Board::parseScorePost(doc, now);
        QVERIFY2(parsed.post, qPrintable(parsed.error + '\n' + QString::fromUtf8(doc)));
        const Board::ScorePost &p = *parsed.post;
        QCOMPARE(p.contest, contest);
        QCOMPARE(p.call, QString("OE3ABC/P"));
        QCOMPARE(p.score, points);
        QCOMPARE(p.timestamp, now);
        QVERIFY(doc.contains("<timestamp>2026-10-26 15:12:07</timestamp>"));
        QCOMPARE(p.district, QString("AM"));
        QCOMPARE(QStringList({p.ops, p.mode, p.power, p.bands, p.transmitter, p.assisted}),
                 QStringList({"MULTI-OP", "MIXED", "LOW", "ALL", "ONE", "NON-ASSISTED"}));
        QCOMPARE(counts(p), breakdown);
        // A missing total becomes -1, which no count can equal, so it cannot pass for a total of
        // 0.
        QCOMPARE(p.total("qso").value_or(-1), breakdown.value("qso total ALL"));
    }

    // Text of the sender's own goes out as text: markup in it cannot change the document.
    void markupInTextsIsEscaped()
    {
        LiveScore::Station station;
        station.contest = "ZEFA <80/40m> & \"mehr\"";
        station.call = "OE3<B>";
        const QDateTime now(QDate(2026, 10, 26), QTime(6, 0), Qt::UTC);
        // The score is computed for the plain contest name, while the station carries the one with
        // markup. The parser undoes the escaping, so the original texts have to come back.
        const Board::ParsedScorePost parsed =
            Board::parseScorePost(LiveScore::document(station, score({}, "ZEFA 80/40m"), now), now);
        QVERIFY2(parsed.post, qPrintable(parsed.error));
        QCOMPARE(parsed.post->contest, station.contest);
        QCOMPARE(parsed.post->call, QString("OE3<B>"));
    }

    // Nothing to send: no call, or a score that cannot be computed.
    void noDocumentWithoutCallOrScore()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // One thing is missing at a time: first the call, with a valid score, then the score, with
        // a valid call. The check in between shows that both together give a document.
        LiveScore::Station station;
        station.contest = "ZEFA 80/40m";
        QVERIFY(LiveScore::document(station, score({}, "ZEFA 80/40m"), now).isEmpty());
        station.call = "OE3ABC";
        QVERIFY(!LiveScore::document(station, score({}, "ZEFA 80/40m"), now).isEmpty());
        QVERIFY(LiveScore::document(station, score({}, "ZEFA 80/40m", false), now).isEmpty());
    }

    // The mode and the power are translated where they are recognised, so "QRP bis 5 W" becomes
    // QRP, and other texts pass unchanged. Zero operators count as a single one, and two positions
    // make the transmitter MULTI.
    void classAttributes_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("power");
        QTest::addColumn<int>("operators");
        QTest::addColumn<int>("positions");
        QTest::addColumn<QStringList>("expected"); // ops, mode, power, transmitter
        QTest::newRow("single op CW QRP") << "CW" << "QRP bis 5 W" << 1 << 1 << QStringList{"SINGLE-OP", "CW", "QRP", "ONE"};
        QTest::newRow("multi op high") << "SSB" << "High-Power" << 3 << 2 << QStringList{"MULTI-OP", "SSB", "HIGH", "MULTI"};
        QTest::newRow("other texts kept") << "Newcomer" << "100 W" << 0 << 1 << QStringList{"SINGLE-OP", "Newcomer", "100 W", "ONE"};
    }
    void classAttributes()
    {
        QFETCH(QString, category);
        QFETCH(QString, power);
        QFETCH(int, operators);
        QFETCH(int, positions);
        QFETCH(QStringList, expected);
        LiveScore::Station s;
        s.category = category;
        s.power = power;
        s.operators = operators;
        s.positions = positions;
        const LiveScore::ClassAttributes c = LiveScore::classAttributes(s);
        QCOMPARE(QStringList({c.ops, c.mode, c.power, c.transmitter}), expected);
    }

    // A change is posted once 120 seconds have passed since the last post: 119 is too soon, 120 is
    // enough. The end of a segment posts at once, even without a change. If the clock was set
    // back, the last post lies in the future; waiting for it would hold up the score for more than
    // an hour, so it is due.
    void due_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("secondsSinceLast"); // -1: never posted
        QTest::addColumn<bool>("segmentEnded");
        QTest::addColumn<bool>("expected");
        QTest::newRow("first change") << true << -1 << false << true;
        QTest::newRow("changed, too soon") << true << 119 << false << false;
        QTest::newRow("changed, two minutes on") << true << 120 << false << true;
        QTest::newRow("unchanged") << false << 600 << false << false;
        QTest::newRow("unchanged at segment end") << false << 5 << true << true;
        QTest::newRow("clock set back") << true << -3600 << false << true;
    }
    void due()
    {
        QFETCH(bool, changed);
        QFETCH(int, secondsSinceLast);
        QFETCH(bool, segmentEnded);
        QFETCH(bool, expected);
        const QDateTime now(QDate(2026, 10, 26), QTime(6, 0), Qt::UTC);
        std::optional<QDateTime> last;
        // Only -1 leaves the time empty. The -3600 of the last row is a real value and puts the
        // last post at 07:00, one hour after now.
        if (secondsSinceLast != -1)
            last = now.addSecs(-secondsSinceLast);
        QCOMPARE(LiveScore::due(changed, last, now, segmentEnded), expected);
    }

    // Each position decides for itself, and for the same names just one of them may say yes. The
    // chosen position posts if it is online; otherwise the first by name does. With A and B online
    // and the absent Z chosen, A posts. The online list leaves out the position itself, so its own
    // name has to be taken into account as well.
    void onePositionPostsForTheStation_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("online"); // the others
        QTest::addColumn<bool>("expected");
        QTest::newRow("alone") << "B" << "" << QStringList{} << true;
        QTest::newRow("first by name") << "A" << "" << QStringList{"C", "B"} << true;
        QTest::newRow("not first by name") << "B" << "" << QStringList{"A"} << false;
        QTest::newRow("chosen and online") << "C" << "C" << QStringList{"A", "B"} << true;
        QTest::newRow("another chosen and online") << "A" << "C" << QStringList{"C"} << false;
        QTest::newRow("chosen is offline: first by name") << "A" << "Z" << QStringList{"B"} << true;
    }
    void onePositionPostsForTheStation()
    {
        QFETCH(QString, own);
        QFETCH(QString, chosen);
        QFETCH(QStringList, online);
        QFETCH(bool, expected);
        QCOMPARE(LiveScore::postsForStation(own, chosen, online), expected);
    }

    // Blanks, line ends and commas separate the addresses. Empty parts are dropped, and a repeated
    // address is kept once, at its first place.
    void addresses()
    {
        QCOMPARE(LiveScore::addresses(" http://a.example/score\n\nhttps://b.example/x, http://a.example/score  "),
                 QStringList({"http://a.example/score", "https://b.example/x"}));
    }
};

QTEST_GUILESS_MAIN(TestLiveScore)
#include "tst_livescore.moc"
