// The live board's data: score posts as the public scoreboards take them, and the board's
// state built from native-log backups and posts, one station at a time.
#include "core/JsonText.h"
#include "server/board/BoardState.h"
#include "server/board/ScorePost.h"

#include <QtTest>

using namespace Board;

namespace {
// This instant lies inside the first contest segment, 0500 to 0800, so a contact at 05:01 is 59
// minutes old and still counts in the hour's rate. Moving it shifts the expected ages, rates and
// future checks below.
const QDateTime kNow = QDateTime(QDate(2026, 10, 26), QTime(6, 0), Qt::UTC);

// The arguments go into the XML unescaped, so a test can pass broken or extra markup. extra lands
// after the timestamp, still inside the root element. The score is fixed at 120, and some tests
// replace that text in the finished bytes.
QByteArray post(const QString &call, const QString &stamp, const QString &extra = QString(),
                const QString &contest = QStringLiteral("ZEFA 80/40m"))
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<dynamicresults><contest>%1</contest><call>%2</call>"
                          "<class ops=\"SINGLE-OP\" mode=\"CW\" power=\"LOW\" bands=\"ALL\" transmitter=\"ONE\" "
                          "assisted=\"NON-ASSISTED\"/><score>120</score><timestamp>%3</timestamp>%4</dynamicresults>")
        .arg(contest, call, stamp, extra)
        .toUtf8();
}

Exercise exercise()
{
    Exercise e;
    e.contest.fileName = QStringLiteral("ZEFA_40m_80m.contest");
    e.contest.def.contestname = QStringLiteral("ZEFA 80/40m");
    e.contest.def.bands = QStringList{"80", "40"};
    e.contest.def.contestmodes = QStringList{"SSB", "CW", "MIX"};
    e.contest.def.contesttimes = {{"0500", "0800"}, {"1400", "1700"}};
    // The board tests expect WI at index 0 and LL at index 2 of the districts, and the region
    // columns OE1, OE3, OE5. Adding or moving a district here means checking those numbers.
    e.contest.exchanges.insert("WI", {"Wien", "OE 1"});
    e.contest.exchanges.insert("AM", {"Amstetten", "OE 3"});
    e.contest.exchanges.insert("LL", {"Linz-Land", "OE 5"});
    e.multicalls = QStringList{"OE3XKM"};
    e.date = QStringLiteral("2026-10-26");
    return e;
}

// A native log: "HHMM call band mode exchange" per contact.
QByteArray backup(const QStringList &lines, const QString &definition = QStringLiteral("ZEFA_40m_80m.contest"),
                  const QString &category = QStringLiteral("SSB"))
{
    // Since each inner list is a pair that starts with a string, the JSON library builds an object
    // here, not an array of arrays. Stationcall stays OE3AAA whichever call a test files the
    // backup under.
    ordered_json config = {{"Stationcall", "OE3AAA"},         {"Contestdate", "2026-10-26"},
                           {"Category", category.toStdString()}, {"Mydistrict", "AM"},
                           {"OffgridTrue", "False"},          {"Contestdefinitionfile", definition.toStdString()}};
    ordered_json qsos = ordered_json::object();
    int id = 0;
    for (const QString &line : lines) {
        const QStringList p = line.split(' ');
        const std::string key = std::to_string(id);
        // Twelve strings make a JSON array, stored under the running number that is also its first
        // entry. "0501 OE1XYZ 80 SSB WI" gives the time "2026-10-26 050100". A line needs all five
        // parts, because p.at() does not accept an index past the end.
        qsos[key] = {key, ("2026-10-26 " + p.at(0) + "00").toStdString(), p.at(1).toStdString(), p.at(2).toStdString(),
                     p.at(3).toStdString(), "59", "59", p.at(4).toStdString(), "", "", "", ""};
        ++id;
    }
    return QByteArray::fromStdString(ordered_json::array({config, qsos}).dump());
}

ordered_json board(BoardState &state, const QDateTime &now = kNow)
{
    return JsonText::parse(state.snapshot(now).json);
}

// The result points into b, so b must outlive it. A call that is not on the board gives nullptr,
// and the tests dereference the result directly, so ask for stations known to be there.
const ordered_json *station(const ordered_json &b, const char *call)
{
    for (const ordered_json &s : b["stations"])
        if (s["call"] == call)
            return &s;
    return nullptr;
}

// Reads the bytes against the state's own exercise and hands the result over under call. at serves
// as the time of the backup, from which the board counts its minutes. A failed check returns from
// this helper alone; the calling test goes on.
void take(BoardState &state, const QString &call, const QByteArray &bytes, const QDateTime &at = kNow)
{
    BackupReading r = readBackup(state.exercise(), bytes, at);
    QVERIFY2(r.state, qPrintable(r.reason));
    state.setBackup(call, std::move(*r.state));
}
} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one with the same name plus
// _data, once per row. The state tests build their own BoardState, so no station carries over from
// one to the next.
class TestBoard : public QObject
{
    Q_OBJECT
private slots:
    void malformedPostsAreRefusedWithAReason_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not XML") << QByteArray("score=120&call=OE1ABC") << "Kein XML";
        QTest::newRow("empty") << QByteArray() << "Kein XML";
        // These 10,485,760 bytes are no XML either, yet the size must be the reason given, so the
        // size check has to come before parsing.
        QTest::newRow("10 MB") << QByteArray(10 * 1024 * 1024, 'x') << "Zu groß";
        QTest::newRow("cut off") << post("OE1ABC", "2026-10-26 05:59:00").left(120) << "Kein XML";
        QTest::newRow("missing call") << post("", "2026-10-26 05:59:00") << "Rufzeichen fehlt";
        QTest::newRow("call with a blank") << post("OE1 ABC", "2026-10-26 05:59:00") << "Rufzeichen ist ungültig";
        QTest::newRow("next year") << post("OE1ABC", "2027-10-26 05:59:00") << "in der Zukunft";
        QTest::newRow("six minutes ahead") << post("OE1ABC", "2026-10-26 06:06:00") << "in der Zukunft";
        QTest::newRow("timestamp with T") << post("OE1ABC", "2026-10-26T05:59:00") << "nicht von der Form";
        QTest::newRow("other root") << QByteArray("<results><call>OE1ABC</call></results>") << "Kein <dynamicresults>";
        QTest::newRow("entity declared") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaa\">]>"
                                                       "<dynamicresults><call>&a;</call></dynamicresults>")
                                         << "Dokumenttyp";
        QTest::newRow("score not a number")
            << post("OE1ABC", "2026-10-26 05:59:00").replace("<score>120</score>", "<score>viel</score>") << "keine ganze Zahl";
        QTest::newRow("breakdown not a number")
            << post("OE1ABC", "2026-10-26 05:59:00", "<breakdown><qso band=\"80\" mode=\"CW\">x</qso></breakdown>")
            << "keine Zahl";
    }
    void malformedPostsAreRefusedWithAReason()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        const ParsedScorePost parsed = parseScorePost(body, kNow);
        QVERIFY(!parsed.post);
        QVERIFY2(parsed.error.contains(reason), qPrintable(parsed.error));
    }

    void aPostIsReadWithItsBreakdown()
    {
        const ParsedScorePost parsed = parseScorePost(
            post("oe1abc", "2026-10-26 05:59:00",
                 "<qth><stprvoth>wi</stprvoth></qth><breakdown><qso band=\"80\" mode=\"CW\">7</qso>"
                 "<qso band=\"40\" mode=\"CW\">5</qso><mult band=\"total\" mode=\"ALL\">9</mult>"
                 "<mult band=\"80\" mode=\"CW\">4</mult><point band=\"total\" mode=\"ALL\">120</point></breakdown>"),
            kNow);
        QVERIFY2(parsed.post, qPrintable(parsed.error));
        const ScorePost &p = *parsed.post;
        QCOMPARE(p.call, QStringLiteral("OE1ABC"));
        QCOMPARE(p.mode, QStringLiteral("CW"));
        QCOMPARE(p.assisted, QStringLiteral("NON-ASSISTED"));
        QCOMPARE(p.district, QStringLiteral("WI"));
        QCOMPARE(p.score, 120);
        QCOMPARE(p.timestamp, QDateTime(QDate(2026, 10, 26), QTime(5, 59), Qt::UTC));
        // There is no total line for qso, so the bands are added: 7 + 5 = 12.
        QCOMPARE(p.total("qso"), std::optional<int>(12)); // summed
        // Here the total line gives 9, and the 4 listed for band 80 is not added to it.
        QCOMPARE(p.total("mult"), std::optional<int>(9)); // the total line
        QCOMPARE(p.total("none"), std::optional<int>());
        QCOMPARE(postCategory(exercise(), p), QStringLiteral("CW"));
    }

    void backupsOfAnotherExerciseOrUnreadableAreNotShown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("other contest") << backup({"0501 OE1XYZ 80 SSB WI"}, "ZOLT_Kurzwelle.contest") << "anderen Übung (ZOLT";
        QTest::newRow("no contest") << backup({}, "") << "ohne Angabe der Übung";
        // The closing quote in the pattern ties the change to Contestdate; in contact times a
        // blank follows the date.
        QTest::newRow("other date") << backup({}).replace("2026-10-26\"", "2025-10-26\"") << "Datum 2025-10-26";
        QTest::newRow("not JSON") << QByteArray("\x89PNG garbage") << "nicht lesbar";
        QTest::newRow("cut off") << backup({"0501 OE1XYZ 80 SSB WI"}).left(100) << "nicht lesbar";
    }
    void backupsOfAnotherExerciseOrUnreadableAreNotShown()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const BackupReading r = readBackup(exercise(), bytes, kNow);
        QVERIFY(!r.state);
        QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
    }

    void backupsNotShownAreNamedUntilOneIsShown()
    {
        BoardState state(exercise());
        state.setNotShown("OE7CCC", kNow, "Sicherung einer anderen Übung (ZOLT_Kurzwelle.contest)");
        ordered_json b = board(state);
        QCOMPARE(b["stations"].size(), size_t(0));
        QCOMPARE(b["notShown"][0]["call"], "OE7CCC");
        QCOMPARE(b["notShown"][0]["reason"], "Sicherung einer anderen Übung (ZOLT_Kurzwelle.contest)");
        // Showing a backup for the same call must also clear its notShown entry, or the station
        // would appear both as shown and as missing.
        take(state, "OE7CCC", backup({"0501 OE1XYZ 80 SSB WI"}));
        b = board(state);
        QCOMPARE(b["notShown"].size(), size_t(0));
        QCOMPARE(b["stations"][0]["call"], "OE7CCC");
    }

    void aBackupReplacesTheStationsEarlierState()
    {
        BoardState state(exercise());
        // WI on 80 and LL on 40: N = 2, D = 2, R = 2 x 2 = 4, so 2 x 6 = 12 points.
        take(state, "OE3AAA", backup({"0501 OE1XYZ 80 SSB WI", "0505 OE5ABC 40 SSB LL"}), kNow.addSecs(-600));
        take(state, "OE5BBB", backup({"0510 OE1XYZ 40 CW WI"}, "ZEFA_40m_80m.contest", "CW"), kNow.addSecs(-120));
        ordered_json b = board(state);
        QCOMPARE((*station(b, "OE3AAA"))["score"], 12);
        // D + R = 2 + 4 = 6, the factor by which the two contacts are multiplied.
        QCOMPARE((*station(b, "OE3AAA"))["mults"], 6);
        QCOMPARE((*station(b, "OE3AAA"))["minutes"], 10);
        QCOMPARE((*station(b, "OE3AAA"))["rate"], 2);
        QCOMPARE(b["districts"][0]["bands"], ordered_json({"80", "40"})); // WI by both stations
        QCOMPARE(b["districts"][2]["bands"], ordered_json({"40"}));       // LL
        QCOMPARE(b["unreached"], ordered_json({"AM"}));
        QCOMPARE(b["regions"]["columns"], ordered_json({"OE1", "OE3", "OE5"}));
        // Row 1 is band 40, the second of the exercise's bands. OE5BBB worked WI in OE1 and OE3AAA
        // worked LL in OE5, so the columns read 1, 0, 1.
        QCOMPARE(b["regions"]["rows"][1]["stations"], ordered_json({1, 0, 1})); // band 40

        // The later backup of OE3AAA no longer holds LL: nobody has reached it now.
        take(state, "OE3AAA", backup({"0501 OE1XYZ 80 SSB WI", "0530 OE3XKM 80 SSB AM"}));
        b = board(state);
        QCOMPARE(b["districts"][2]["bands"], ordered_json::array());
        QCOMPARE(b["unreached"], ordered_json({"LL"}));
        QCOMPARE(b["regions"]["rows"][1]["stations"], ordered_json({1, 0, 0}));
        QCOMPARE((*station(b, "OE3AAA"))["minutes"], 0);
        // Multiplier station OE3XKM on 80 counts: N = 2, D = 2, R = 4, M = 1.
        QCOMPARE((*station(b, "OE3AAA"))["score"], 14);
        QCOMPARE(state.stations(), 2);
    }

    void theNewerOfBackupAndPostIsShown()
    {
        BoardState state(exercise());
        take(state, "OE3AAA", backup({"0501 OE1XYZ 80 SSB WI"}), kNow.addSecs(-300));
        QString reason;
        ParsedScorePost p = parseScorePost(post("OE3AAA", "2026-10-26 05:58:00"), kNow);
        // The post is stamped 05:58 but received at 05:59, and both are later than the backup of
        // 05:55. The one minute checked below counts from the receipt; the stamp would give two.
        QVERIFY(state.takePost(*p.post, kNow.addSecs(-60), &reason));
        ordered_json s = *station(board(state), "OE3AAA");
        QCOMPARE(s["source"], "Punktestand");
        QCOMPARE(s["score"], 120);
        QCOMPARE(s["category"], "CW");
        QCOMPARE(s["district"], "AM"); // the post names none; the backup's stays
        QCOMPARE(s["minutes"], 1);

        // An older post does not replace the newer one.
        p = parseScorePost(post("OE3AAA", "2026-10-26 05:50:00").replace("120", "5"), kNow);
        QVERIFY(!state.takePost(*p.post, kNow, &reason));
        QVERIFY2(reason.contains("Älter"), qPrintable(reason));
        // Another contest's post is refused.
        p = parseScorePost(post("OE3AAA", "2026-10-26 05:59:00", QString(), "CQ WW DX"), kNow);
        QVERIFY(!state.takePost(*p.post, kNow, &reason));
        QVERIFY2(reason.contains("anderen Bewerbs"), qPrintable(reason));

        // A later backup is shown again.
        take(state, "OE3AAA", backup({"0501 OE1XYZ 80 SSB WI"}), kNow);
        QCOMPARE((*station(board(state), "OE3AAA"))["source"], "Sicherung");
    }

    void rankingPerCategoryByScore()
    {
        BoardState state(exercise());
        take(state, "OE3AAA", backup({"0501 OE1XYZ 80 SSB WI"}));
        take(state, "OE3BBB", backup({"0501 OE1XYZ 80 SSB WI", "0502 OE5ABC 40 SSB LL"}));
        take(state, "OE3CCC", backup({"0501 OE1XYZ 80 CW WI"}, "ZEFA_40m_80m.contest", "CW"));
        const ordered_json r = board(state)["ranking"];
        // Two groups come out although the exercise allows three categories: MIX has no station
        // and gets no entry. CW leads although contestmodes lists SSB first.
        QCOMPARE(r.size(), size_t(2));
        QCOMPARE(r[0]["category"], "CW");
        QCOMPARE(r[1]["category"], "SSB");
        QCOMPARE(r[1]["stations"][0]["call"], "OE3BBB");
        QCOMPARE(r[1]["stations"][1]["call"], "OE3AAA");
    }

    void theSameSnapshotUntilAStationChangesOrTheMinuteTurns()
    {
        BoardState state(exercise());
        take(state, "OE3AAA", backup({"0501 OE1XYZ 80 SSB WI"}));
        const BoardState::Snapshot a = state.snapshot(kNow);
        // At 06:00:59 the same minute still runs and no station has changed, so the tag stays. One
        // second later the ages change and the tag must too, or a client would keep showing the
        // old minutes.
        QCOMPARE(state.snapshot(kNow.addSecs(59)).etag, a.etag);
        const BoardState::Snapshot later = state.snapshot(kNow.addSecs(60));
        QVERIFY(later.etag != a.etag);
        QCOMPARE(JsonText::parse(later.json)["stations"][0]["minutes"], 1);
        take(state, "OE3BBB", backup({}));
        // The instant is the same as for later, so the new station, empty as its log is, must be
        // what changes the tag.
        QVERIFY(state.snapshot(kNow.addSecs(60)).etag != later.etag);
        // The hour's rate follows the clock: the 05:01 contact is out of it after 06:01.
        QCOMPARE(JsonText::parse(state.snapshot(kNow.addSecs(120)).json)["stations"][0]["rate"], 0);
    }
};

QTEST_APPLESS_MAIN(TestBoard)
#include "tst_board.moc"
