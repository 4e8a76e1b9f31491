/*
 * Checks the rules that clean typed calls and exchanges, choose captions and reports, find
 * duplicate contacts and mark cells in the contact list. Data comes in two shapes: rec() builds a
 * stored record with a raw band field such as "f3650000.0", and row() builds the display form,
 * where a frequency reads "3650.00 kHz". Duplicates rest on one key made of call, mode, band and
 * time window, and dupeFlagsAgreeWithTheScore() holds the stored flags, the score and the live
 * check to the same result. Band tables and stores are built inside each test, so the tests can
 * run in any order.
 */
#include "core/CallSign.h"
#include "evaluation/Score.h"
#include "logfile/EntryRules.h"

#include <QtTest>

using namespace EntryRules;

// Needed so that these types can travel through the QVariant-based test tables, in addColumn() and
// QFETCH.
Q_DECLARE_METATYPE(EntryRules::CaptionColour)
Q_DECLARE_METATYPE(QVector<EntryRules::CellMark>)

namespace {
// The position of a window goes into the duplicate key, counted from 1. The end minute still
// belongs to its window, so 0800 is inside the first and 0801 is outside.
const QVector<TimeSegment> kSegments = {{"0500", "0800"}, {"1400", "1700"}};

// The time becomes one field of date and hhmmss, so "0530" is stored as "2024-05-01 053000". The
// dupe field starts empty.
QSOrecord rec(const QString &id, const QString &hhmm, const QString &call, const QString &band,
              const QString &mode = "SSB", const QString &exchange = "AM")
{
    return {id, "2024-05-01 " + hhmm + "00", call, band, mode, "59", "59", exchange, "", "", "", ""};
}

// A list row in display form with the given call, band, exchange and dupe cells.
QStringList row(const QString &call, const QString &band, const QString &exchange, const QString &dupe = "")
{
    // The positions matter: call is column 2, band 3, exchange 7 and dupe 10, the numbers that the
    // expected marks in errorMarks_data() use.
    return {"0", "07:15", call, band, "SSB", "59", "59", exchange, "", "", dupe, ""};
}

ExchangeList amAu()
{
    // The first value of an entry is the caption that exchangeCaption() expects for an exact code.
    ExchangeList l;
    l.insert("AM", {"AMSTETTEN", "OE 3"});
    l.insert("AU", {"AUSSERFERN", "OE 7"});
    return l;
}
} // namespace

class TestEntryRules : public QObject
{
    Q_OBJECT
private slots:
    void callCleaning_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("newCursor");
        QTest::addColumn<bool>("focusExchange");
        QTest::newRow("lower case") << "oe1abc" << 6 << "OE1ABC" << 6 << false;
        QTest::newRow("dash is slash") << "OE1ABC-P" << 8 << "OE1ABC/P" << 8 << false;
        QTest::newRow("every dash") << "OE--1" << 3 << "OE//1" << 3 << false;
        // A removed character does not pull the cursor back. The position is only limited to the
        // new length: 4 stays 4 here, and in the next row 7 becomes 6.
        QTest::newRow("dot in the middle") << "OE1.ABC" << 4 << "OE1ABC" << 4 << false;
        QTest::newRow("comma at the end") << "OE1ABC," << 7 << "OE1ABC" << 6 << false;
        QTest::newRow("umlaut") << "ÖE1ÄBC" << 6 << "E1BC" << 4 << false;
        // A blank is never kept in a call. It is removed and asks for the focus to move to the
        // exchange field, even when typed in the middle.
        QTest::newRow("blank moves on") << "OE1ABC " << 7 << "OE1ABC" << 6 << true;
        QTest::newRow("blank inside") << "OE1 ABC" << 4 << "OE1ABC" << 4 << true;
        // The "?" stands exactly at the cursor, right after the letter just typed, so the letter
        // takes its place. A "?" behind the cursor was typed on purpose and stays, as in the two
        // rows that follow the next one.
        QTest::newRow("typed before ?") << "OE1AB?C" << 5 << "OE1ABC" << 5 << false;
        QTest::newRow("lower case before ?") << "OE1Ab?C" << 5 << "OE1ABC" << 5 << false;
        QTest::newRow("? at the end stays") << "OE1A?" << 5 << "OE1A?" << 5 << false;
        QTest::newRow("? before the cursor stays") << "OE1?C" << 4 << "OE1?C" << 4 << false;
        QTest::newRow("only one ? goes") << "OE1??C" << 4 << "OE1?C" << 4 << false;
        // The dot is removed, which leaves the "?" at index 4 with the cursor still at 5. No
        // letter has taken its place, so it stays.
        QTest::newRow("dot before ? keeps it") << "OE1A.?C" << 5 << "OE1A?C" << 5 << false;
        QTest::newRow("cursor past the end") << "OE1ABC" << 10 << "OE1ABC" << 6 << false;
        QTest::newRow("empty") << "" << 0 << "" << 0 << false;
        // Upper-casing must come before the check for the doubled prefix, as the second "oe" is
        // typed in lower case. The cursor moves back with the two removed letters, from 8 to 6.
        QTest::newRow("whole call over the prefill") << "OEoe1abc" << 8 << "OE1ABC" << 6 << false;
        QTest::newRow("prefill twice, no digit yet") << "OEOE" << 4 << "OEOE" << 4 << false;
        // Both rules apply in turn. Dropping the first OE moves the cursor from 7 to 5, where the
        // "?" now stands, and then the "?" goes. In the opposite order the positions would have to
        // be worked out differently.
        QTest::newRow("over the prefill, then before ?") << "OEOE1AB?C" << 7 << "OE1ABC" << 5 << false;
    }
    void callCleaning()
    {
        QFETCH(QString, typed);
        QFETCH(int, cursor);
        const CallInput in = cleanCallInput(typed, cursor);
        // QTEST compares with the column of that name in the current row, so the expected values
        // need no QFETCH.
        QTEST(in.text, "text");
        QTEST(in.cursor, "newCursor");
        QTEST(in.focusExchange, "focusExchange");
        // A second pass finds nothing more to clean (short of a "?" at the cursor).
        if (!in.text.contains('?'))
            QCOMPARE(cleanCallInput(in.text, in.cursor).text, in.text);
    }

    // The rule both call-sign fields apply (the entry form's and the station settings').
    void doubledPrefill_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("newCursor");
        QTest::newRow("typed over the prefill") << "OEOE1ABC" << 8 << "OE1ABC" << 6;
        QTest::newRow("station call") << "OEOE3TST" << 8 << "OE3TST" << 6;
        QTest::newRow("at the digit") << "OEOE1" << 5 << "OE1" << 3;
        // The cursor moves back by two but not below zero: 1 - 2 gives 0.
        QTest::newRow("cursor inside the prefix") << "OEOE1ABC" << 1 << "OE1ABC" << 0;
        QTest::newRow("cursor after the first copy") << "OEOE1ABC/P" << 2 << "OE1ABC/P" << 0;
        // The first copy is dropped only if a digit directly follows the second. Until then the
        // text could still become something else and is left alone.
        QTest::newRow("no digit yet") << "OEOE" << 4 << "OEOE" << 4;
        QTest::newRow("letter after the prefix twice") << "OEOEX" << 5 << "OEOEX" << 5;
        QTest::newRow("slash after the prefix twice") << "OEOE/1" << 6 << "OEOE/1" << 6;
        // After the second OE comes a letter, not a digit, so nothing is removed, not even one
        // copy.
        QTest::newRow("prefix three times") << "OEOEOE1" << 7 << "OEOEOE1" << 7;
        QTest::newRow("ordinary call") << "OE1ABC" << 6 << "OE1ABC" << 6;
        QTest::newRow("foreign call") << "DL1OE" << 5 << "DL1OE" << 5;
        QTest::newRow("not at the start") << "XOEOE1" << 6 << "XOEOE1" << 6;
        QTest::newRow("prefill alone") << "OE" << 2 << "OE" << 2;
        QTest::newRow("empty") << "" << 0 << "" << 0;
    }
    void doubledPrefill()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        const CallSign::Typed typed = CallSign::withoutDoubledPrefill(text, cursor);
        QTEST(typed.text, "result");
        QTEST(typed.cursor, "newCursor");
    }

    void baseCallAndKeys()
    {
        QCOMPARE(QsoKeys::baseCall("OE1ABC/P"), QString("OE1ABC"));
        // The base call is whatever stands before the first slash, so a call with a leading prefix
        // yields just that prefix.
        QCOMPARE(QsoKeys::baseCall("OE/DL1ABC/P"), QString("OE"));
        QCOMPARE(QsoKeys::baseCall("OE1ABC"), QString("OE1ABC"));
        QCOMPARE(QsoKeys::baseCall("oe3xyz/p"), QString("OE3XYZ"));
        QCOMPARE(QsoKeys::baseCall(""), QString());
        // The live key is the score's key of the same contact.
        QCOMPARE(liveDupeKey("OE3XYZ", "CW", "80", "1"), QString("OE3XYZCW801"));
        // The mode is upper-cased for the key, while the band is used as given: "2m" keeps its
        // small letter in the next line. The key also keeps the whole call with "/P" and not the
        // base call.
        QCOMPARE(liveDupeKey("OE3XYZ", "cw", "80", "1"), QString("OE3XYZCW801"));
        QCOMPARE(liveDupeKey("OE3XYZ/P", "SSB", "2m", "0"), QString("OE3XYZ/PSSB2m0"));
        BandTable bands;
        // 3650000 Hz falls in the 80 m band and 0530 in the first window. The record therefore
        // gets the same key as a contact typed with band 80.
        const QsoKeys::RecordKey k = QsoKeys::recordKey(rec("0", "0530", "OE3XYZ", "f3650000.0", "CW"), kSegments, bands);
        QCOMPARE(k.band, QString("80"));
        QCOMPARE(k.segment, QString("1"));
        QCOMPARE(k.key, liveDupeKey("OE3XYZ", "CW", "80", "1"));
    }

    // The dupe flags, the score and the live check count the same contacts as duplicates.
    void dupeFlagsAgreeWithTheScore()
    {
        // The loops build 6 * 3 * 5 * 2 = 180 records. The five band fields stand for three bands
        // (80, 40 and out of band) and the six times for three windows (first, second and
        // outside). That leaves 3 * 3 * 3 * 2 = 54 different keys, so 54 records stay unflagged.
        QVector<QSOrecord> records;
        const QStringList calls = {"OE1ABC", "OE1ABC/P", "OE2XYZ"};
        const QStringList bandFields = {"80", "40", "f3650000.0", "f7050000.0", "f3900000.0"};
        int id = 0;
        for (const QString &hhmm : {"0530", "0759", "0801", "0900", "1400", "1659"})
            for (const QString &call : calls)
                for (const QString &band : bandFields)
                    for (const QString &mode : {"SSB", "CW"}) {
                        // The id equals the position in the list, as in a log without gaps.
                        records.append(rec(QString::number(id), hhmm, call, band, mode));
                        ++id;
                    }
        BandTable bands;
        const QStringList flags = EntryRules::dupeFlags(records, kSegments, bands);
        Score::Inputs in;
        in.contesttimes = kSegments;
        const Score::Result score = Score::compute(records, ExchangeList(), {}, in, bands);
        QCOMPARE(flags.count(QString()), score.scoring);
        QSet<QString> seen;
        for (int i = 0; i < records.size(); ++i) {
            const QSOrecord &r = records.at(i);
            // The raw field may be a frequency, so it is turned into a band first; liveDupeKey()
            // takes the band as given.
            const QString band = QsoKeys::recordBand(r.at(QsoField::Band), bands);
            const QString live = liveDupeKey(r.at(QsoField::Callsign), r.at(QsoField::Mode), band,
                                             checkQsoInTimesegment(r.at(QsoField::Time), kSegments));
            // Checked before the key is added to the set, otherwise the first contact of each key
            // would count as its own duplicate.
            QCOMPARE(flags.at(i) == "DUPE", seen.contains(live));
            seen.insert(live);
            QVERIFY(score.keySet.contains(live));
        }
    }

    void exchangeTakenFromLog()
    {
        QSOStore log;
        for (const QSOrecord &r : {rec("0", "0600", "OE1ABC/M", "80", "SSB", "WI"), rec("1", "0601", "OE2XYZ/P", "80", "SSB", "SZ"),
                                   rec("2", "0602", "OE1ABC", "40", "SSB", "AM")})
            log.insert(r.at(QsoField::Id), r);
        // One object serves all lookups, so the changes made to the log further down test whether
        // its table is kept up to date.
        LoggedExchanges exchanges;
        // QFAIL inside the lambda leaves only the lambda. Later expectations still run, and one
        // pass can show several failures.
        const auto expect = [&](const QString &call, const std::optional<QString> &exchange) {
            const std::optional<QString> got = exchanges.lookup(log, call);
            if (got != exchange)
                QFAIL(qPrintable(QStringLiteral("%1 gave %2, expected %3")
                                     .arg(call, got.value_or("nothing"), exchange.value_or("nothing"))));
        };
        expect("OE1ABC", "AM");        // the first contact with the call itself
        expect("OE1ABC/M", "WI");      // the whole text comes first in the log
        expect("OE1ABC/QRP", "AM");    // through the base call
        expect("OE2XYZ/P", "SZ");      // the whole text
        expect("OE2XYZ", std::nullopt); // a base call does not find its portable form
        expect("OE1AB", std::nullopt);

        // The table follows the log: appended, edited and removed records.
        log.insert("3", rec("3", "0603", "OE5QQ", "80", "SSB", "LL"));
        expect("OE5QQ", "LL");
        // The record is changed in place, without insert(). The table has to notice this too,
        // although the number of records is the same.
        log.find("2")[0][QsoField::Exchange] = "BN";
        expect("OE1ABC", "BN");
        log.remove("0");
        // The contact with OE1ABC/M is gone, so the lookup falls back to the base call and finds
        // the edited exchange of record 2.
        expect("OE1ABC/M", "BN");
        log.clear();
        expect("OE1ABC", std::nullopt);
    }

    void callCaption()
    {
        const QHash<QString, QString> known = {{"OE1ABC", "Anna Berger"}};
        // The duplicate warning goes before the name, although this call is a known one.
        QCOMPARE(decideCallCaption(true, "OE1ABC", known).caption, (Caption{"DUPE DUPE DUPE", CaptionColour::Orange}));
        QVERIFY(decideCallCaption(true, "OE1ABC", known).isdupe);
        QCOMPARE(decideCallCaption(false, "OE1ABC", known).caption, (Caption{"Anna Berger", CaptionColour::LightGreen}));
        QVERIFY(!decideCallCaption(false, "OE1ABC", known).isdupe);
        // A call that is neither a duplicate nor known gets the field's plain label back, without
        // colour.
        QCOMPARE(decideCallCaption(false, "OE9ZZZ", known).caption, (Caption{"Rufzeichen", CaptionColour::Transparent}));
        QCOMPARE(captionStyleSheet(CaptionColour::Orange), QString("QLabel{background : orange;}"));
        QCOMPARE(captionStyleSheet(CaptionColour::LightGreen), QString("QLabel{background : lightgreen;}"));
        QCOMPARE(captionStyleSheet(CaptionColour::LightGrey), QString("QLabel{background : lightgrey;}"));
        QCOMPARE(captionStyleSheet(CaptionColour::Transparent), QString("QLabel{background : transparent;}"));
    }

    void exchangeCleaning_data()
    {
        QTest::addColumn<QString>("contest");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("focusCall");
        // The contest name selects the permitted characters. In these ZEFA rows only letters stay,
        // and a blank is dropped and moves the focus to the call.
        QTest::newRow("ZEFA letters only") << "ZEFA 80/40m" << "am1" << "AM" << false;
        QTest::newRow("ZEFA blank moves on") << "ZEFA 80/40m" << "a m" << "AM" << true;
        QTest::newRow("ZEFA no dash") << "ZEFA 80/40m" << "a-m" << "AM" << false;
        QTest::newRow("QO-100 2023 letters only") << "ZEFA 2023 QO-100" << "w1" << "W" << false;
        // Digits are kept for this contest but not for the QO-100 contest in the row above, so the
        // shared "QO-100" in the name is not enough to decide.
        QTest::newRow("VHF UHF digits") << "ZEFA QO-100 VHF UHF" << "w1 x" << "W1X" << true;
        QTest::newRow("VHF UHF no dash") << "ZEFA QO-100 VHF UHF" << "w-1" << "W1" << false;
        // Blank and dash belong to the exchange here. A blank therefore stays in the text and must
        // not move the focus.
        QTest::newRow("TIVOR dash and blank") << "TIVOR Tirol-Vorarlberg" << "jn47 ab-" << "JN47 AB-" << false;
        QTest::newRow("ZOLT dash and blank") << "ZOLT Kurzwelle" << "w 1-x." << "W 1-X" << false;
        QTest::newRow("umlaut dropped") << "ZEFA 80/40m" << "äm" << "M" << false;
    }
    void exchangeCleaning()
    {
        QFETCH(QString, contest);
        QFETCH(QString, typed);
        const ExchangeInput in = cleanExchangeInput(typed, contest);
        QTEST(in.text, "text");
        QTEST(in.focusCall, "focusCall");
    }

    void exchangeCaption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern"); // "-" for none
        QTest::addColumn<QString>("caption");
        QTest::addColumn<CaptionColour>("colour");
        // Cases are tried in a fixed order: an exact code, then a part of codes, then the pattern.
        // The two rows named "before the pattern" hold this order, since their pattern would fail.
        QTest::newRow("valid code") << "AM" << "-" << "AMSTETTEN" << CaptionColour::LightGreen;
        QTest::newRow("empty") << "" << "-" << "Bezirk" << CaptionColour::Transparent;
        QTest::newRow("part of codes") << "A" << "-" << "AM,AU" << CaptionColour::LightGrey;
        // A part may stand anywhere in a code, not just at its start. All matching codes are
        // listed, separated by a comma, as for "A".
        QTest::newRow("part of one code") << "U" << "-" << "AU" << CaptionColour::LightGrey;
        QTest::newRow("unknown, no pattern") << "AX" << "-" << "" << CaptionColour::Transparent;
        QTest::newRow("pattern fails") << "AX" << "^A[MU]$" << "Bezirk" << CaptionColour::Orange;
        QTest::newRow("pattern found, any case") << "JN47" << "[a-r]{2}[0-9]{2}" << "Bezirk" << CaptionColour::LightGreen;
        // The pattern may match in the middle of the text. One that must cover the whole exchange
        // needs its own anchors.
        QTest::newRow("pattern found anywhere") << "XJN47" << "JN" << "Bezirk" << CaptionColour::LightGreen;
        QTest::newRow("part of a code before the pattern") << "A" << "^Z$" << "AM,AU" << CaptionColour::LightGrey;
        QTest::newRow("valid code before the pattern") << "AM" << "^Z$" << "AMSTETTEN" << CaptionColour::LightGreen;
        // A pattern that does not compile is shown as neutral, not as a failed match, so orange
        // keeps its meaning of a wrong exchange.
        QTest::newRow("invalid pattern") << "AX" << "([" << "Bezirk" << CaptionColour::Transparent;
    }
    void exchangeCaption()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        // A dash in the table stands for a contest without a pattern. An absent optional and a
        // failing pattern lead to different captions for "AX".
        const std::optional<QString> regex = pattern == "-" ? std::nullopt : std::optional<QString>(pattern);
        const Caption c = decideExchangeCaption(text, {"AM", "AU"}, amAu(), "Bezirk", regex);
        QTEST(c.text, "caption");
        QTEST(c.colour, "colour");
    }

    void reportLists_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("minrst");
        QTest::addColumn<int>("maxrst");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("head"); // the first entries
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("direct");
        // Phone reports have no tone digit, so the limits are divided by ten: 111 to 599 becomes
        // 11 to 59, which is 49 entries. Other modes use all three digits, 599 - 111 + 1 = 489.
        // The highest report comes first.
        QTest::newRow("SSB") << "SSB" << 111 << 599 << 49 << QStringList({"59", "58"}) << "11" << "59";
        QTest::newRow("FM") << "FM" << 111 << 599 << 49 << QStringList({"59"}) << "11" << "59";
        QTest::newRow("AM") << "AM" << 111 << 599 << 49 << QStringList({"59"}) << "11" << "59";
        QTest::newRow("DV") << "DV" << 111 << 599 << 49 << QStringList({"59"}) << "11" << "59";
        QTest::newRow("CW") << "CW" << 111 << 599 << 489 << QStringList({"599", "598"}) << "111" << "599";
        QTest::newRow("RTTY") << "RTTY" << 111 << 599 << 489 << QStringList({"599"}) << "111" << "599";
        // Mode names are compared with their case, so "ssb" falls into the group with three
        // digits.
        QTest::newRow("lower-case ssb is not phone") << "ssb" << 111 << 599 << 489 << QStringList({"599"}) << "111"
                                                     << "599";
        // The direct report is 59 although this list ends at 57. defaultReport() takes the mode
        // alone and knows nothing of the limits.
        QTest::newRow("phone range 311-579") << "SSB" << 311 << 579 << 27 << QStringList({"57", "56"}) << "31" << "59";
        // 11 to 99 becomes 1 to 9 after the division, filled up to two digits.
        QTest::newRow("leading zeros, phone") << "SSB" << 11 << 99 << 9 << QStringList({"09", "08"}) << "01" << "59";
        QTest::newRow("leading zeros") << "CW" << 1 << 5 << 5 << QStringList({"005", "004"}) << "001" << "599";
        // The list is sorted in descending order as text, so "999" stands before "1001". Within
        // equal lengths this is the same as the order by number.
        QTest::newRow("text order") << "CW" << 998 << 1001 << 4 << QStringList({"999", "998", "1001", "1000"})
                                    << "1000" << "599";
        QTest::newRow("empty range") << "CW" << 600 << 599 << 0 << QStringList() << "" << "599";
    }
    void reportLists()
    {
        QFETCH(QString, mode);
        QFETCH(int, minrst);
        QFETCH(int, maxrst);
        QFETCH(QStringList, head);
        const QStringList list = reportList(mode, minrst, maxrst);
        // Cast because QTEST needs the same type as the column, which is int.
        QTEST(int(list.size()), "count");
        QCOMPARE(list.mid(0, head.size()), head);
        QTEST(list.isEmpty() ? QString() : list.last(), "last");
        QTEST(defaultReport(mode), "direct");
    }

    void dupeFlags_data()
    {
        QTest::addColumn<QVector<QSOrecord>>("records");
        QTest::addColumn<QStringList>("flags");
        const QString D = "DUPE";
        // The same call, band and mode count again in the second window.
        QTest::newRow("two windows") << QVector<QSOrecord>{rec("0", "0530", "OE1ABC", "80"), rec("1", "1430", "OE1ABC", "80")}
                                     << QStringList({"", ""});
        QTest::newRow("same window") << QVector<QSOrecord>{rec("0", "0530", "OE1ABC", "80"), rec("1", "0759", "OE1ABC", "80")}
                                     << QStringList({"", D});
        QTest::newRow("end inclusive") << QVector<QSOrecord>{rec("0", "0530", "OE1ABC", "80"), rec("1", "0800", "OE1ABC", "80")}
                                       << QStringList({"", D});
        QTest::newRow("just after the window")
            << QVector<QSOrecord>{rec("0", "0530", "OE1ABC", "80"), rec("1", "0801", "OE1ABC", "80")} << QStringList({"", ""});
        // Times outside all windows share one window of their own, so two such contacts are
        // duplicates even hours apart.
        QTest::newRow("both outside") << QVector<QSOrecord>{rec("0", "0900", "OE1ABC", "80"), rec("1", "2300", "OE1ABC", "80")}
                                      << QStringList({"", D});
        QTest::newRow("frequency and band")
            << QVector<QSOrecord>{rec("0", "0530", "OE1ABC", "80"), rec("1", "0600", "OE1ABC", "f3650000.0")}
            << QStringList({"", D});
        QTest::newRow("frequency on another band")
            << QVector<QSOrecord>{rec("0", "0530", "OE1ABC", "f7050000.0"), rec("1", "0600", "OE1ABC", "80")}
            << QStringList({"", ""});
        // Frequencies that belong to no band share one key part, however far apart they are. An
        // unreadable frequency is put in the same group.
        QTest::newRow("two out-of-band frequencies")
            << QVector<QSOrecord>{rec("0", "0530", "OE1ABC", "f3900000.0"), rec("1", "0600", "OE1ABC", "f99.0")}
            << QStringList({"", D});
        QTest::newRow("unreadable frequencies are out of band")
            << QVector<QSOrecord>{rec("0", "0530", "OE1ABC", "fxyz"), rec("1", "0600", "OE1ABC", "f3900000.0")}
            << QStringList({"", D});
        QTest::newRow("other mode") << QVector<QSOrecord>{rec("0", "0530", "OE1ABC", "80"), rec("1", "0600", "OE1ABC", "80", "CW")}
                                    << QStringList({"", ""});
        QTest::newRow("portable is another station")
            << QVector<QSOrecord>{rec("0", "0530", "OE1ABC", "80"), rec("1", "0600", "OE1ABC/P", "80")} << QStringList({"", ""});
        // The order of the list decides, not the time or the id. The last record has the earlier
        // time but is flagged, because the same contact stands before it.
        QTest::newRow("later of three") << QVector<QSOrecord>{rec("5", "0600", "OE1ABC", "80"), rec("2", "0530", "OE2XYZ", "80"),
                                                              rec("9", "0530", "OE1ABC", "80")}
                                        << QStringList({"", "", D});
        QTest::newRow("empty log") << QVector<QSOrecord>{} << QStringList();
    }
    void dupeFlags()
    {
        QFETCH(QVector<QSOrecord>, records);
        BandTable bands;
        QTEST(EntryRules::dupeFlags(records, kSegments, bands), "flags");
    }

    void dupeStateOfTheStore()
    {
        BandTable bands;
        QSOStore store;
        store.insert("0", rec("0", "0530", "OE1ABC", "f3650000.0"));
        store.insert("1", rec("1", "0600", "OE1ABC", "80"));
        QSOrecord old = rec("2", "0700", "OE2XYZ", "40");
        // The contact is no duplicate, so the old flag must be cleared. Writing only new flags
        // would leave it standing.
        old[QsoField::Dupe] = "true"; // from an older file
        store.insert("2", old);
        // This record has three fields. By the time its dupe field is read below it must have been
        // extended, since at() must not reach past the end.
        store.insert("3", {"3", "2024-05-01 070000", "OE1ABC"}); // short record
        updateDupeState(store, kSegments, bands);
        QCOMPARE(store.ids(), QStringList({"0", "1", "2", "3"}));
        QCOMPARE(store.value("0").at(QsoField::Band), QString("f3650000.0")); // stays a frequency
        QCOMPARE(store.value("0").at(QsoField::Dupe), QString());
        QCOMPARE(store.value("1").at(QsoField::Dupe), QString("DUPE"));
        QCOMPARE(store.value("2").at(QsoField::Dupe), QString());
        QCOMPARE(store.value("3").at(QsoField::Dupe), QString());
        QCOMPARE(*bands.row("80")->lastFrequency, qint64(0)); // a logged frequency is not the radio's
        // The first ten fields, 0 to 9, must be as before; only the dupe field at position 10 may
        // be written.
        QCOMPARE(store.value("1").mid(0, 10), rec("1", "0600", "OE1ABC", "80").mid(0, 10));

        // Deleting the first of two equal contacts clears the flag of the other one.
        store.remove("0");
        // Removing a record does not touch the flags of others, so they must be worked out again
        // after each deletion.
        updateDupeState(store, kSegments, bands);
        QCOMPARE(store.value("1").at(QsoField::Dupe), QString());
        QCOMPARE(QsoKeys::recordKey(store.value("1"), kSegments, bands).key, QString("OE1ABCSSB801"));
    }

    void callValidity_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("valid");
        QTest::newRow("OE1ABC") << "OE1ABC" << true;
        QTest::newRow("OE3A") << "OE3A" << true;
        QTest::newRow("OE1ABC/P") << "OE1ABC/P" << true;
        // Several digits in a row are accepted, as long as a letter follows them. Without that
        // letter a call is invalid, as in the OE1 and OE12345 rows.
        QTest::newRow("OE2024ABC") << "OE2024ABC" << true;
        QTest::newRow("OE1") << "OE1" << false;
        QTest::newRow("no letter") << "OE12345" << false;
        QTest::newRow("no digit") << "OEABC" << false;
        QTest::newRow("DL1ABC") << "DL1ABC" << false;
        QTest::newRow("OEOE1ABC") << "OEOE1ABC" << false;
        QTest::newRow("empty") << "" << false;
    }
    void callValidity()
    {
        QFETCH(QString, call);
        QTEST(isValidOeCall(call), "valid");
    }

    void errorMarks_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("pattern"); // "-" for none
        QTest::addColumn<QVector<CellMark>>("marks");
        const QColor Y = markYellow(), O = markOrange();
        using M = QVector<CellMark>;
        QTest::newRow("clean") << row("OE1ABC", "80", "AM") << "-" << M{};
        QTest::newRow("frequency in band") << row("OE3A", "3650.00 kHz", "AM") << "-" << M{};
        QTest::newRow("call without final letter") << row("OE1", "80", "AM") << "-" << M{{2, Y, ""}};
        QTest::newRow("not OE") << row("DL1ABC", "80", "AM") << "-" << M{{2, Y, ""}};
        QTest::newRow("OEOE") << row("OEOE1ABC", "80", "AM") << "-" << M{{2, Y, ""}};
        // Band 20 exists but is not among the bands the marker was given, hence yellow with a
        // note. Orange is for a frequency that lies in no band.
        QTest::newRow("band not in the exercise") << row("OE1ABC", "20", "AM") << "-"
                                                  << M{{3, Y, "Band nicht Zulässig in Übung"}};
        // The frequency is first turned into its band, 20, and then gets the same mark as the band
        // typed directly.
        QTest::newRow("14 MHz") << row("OE1ABC", "14100.00 kHz", "AM") << "-"
                                << M{{3, Y, "Band nicht Zulässig in Übung"}};
        QTest::newRow("out of band") << row("OE1ABC", "3900.00 kHz", "AM") << "-" << M{{3, O, "OUT OF BAND"}};
        QTest::newRow("unknown exchange") << row("OE1ABC", "40", "XX") << "-" << M{{7, Y, ""}};
        // With a pattern the list of codes is no longer asked: "jn47" is no code and passes, in
        // either case, while AM in the next row is a code and is marked.
        QTest::newRow("pattern found") << row("OE1ABC", "40", "jn47") << "^[A-R]{2}[0-9]{2}" << M{};
        QTest::newRow("pattern not found") << row("OE1ABC", "40", "AM") << "^[A-R]{2}[0-9]{2}" << M{{7, Y, ""}};
        QTest::newRow("dupe") << row("OE1ABC", "80", "AM", "DUPE") << "-" << M{{10, O, ""}};
        // Older lists hold "true" instead of "DUPE", and the last row shows that capitals count as
        // well.
        QTest::newRow("old true") << row("OE1ABC", "80", "AM", "true") << "-" << M{{10, O, ""}};
        // Marks come in column order, and an empty exchange is marked like an unknown one.
        QTest::newRow("everything") << row("DL1ABC", "3900.00 kHz", "", "TRUE") << "-"
                                    << M{{2, Y, ""}, {3, O, "OUT OF BAND"}, {7, Y, ""}, {10, O, ""}};
    }
    void errorMarks()
    {
        QFETCH(QStringList, cells);
        QFETCH(QString, pattern);
        BandTable bands;
        const std::optional<QString> regex = pattern == "-" ? std::nullopt : std::optional<QString>(pattern);
        const ErrorMarker marker({"80", "40"}, {"AM", "WI"}, regex, bands);
        QTEST(marker.marks(cells), "marks");
        // The list reads only the columns the marker names; the marks must not change.
        QStringList onlyRead;
        // Rebuilds the row with the same number of cells but fills only those in columnsRead(). If
        // marks() starts to use another column, that column must be added there, or the list would
        // pass an empty cell and show other marks.
        for (int c = 0; c < cells.size(); ++c)
            onlyRead << QString();
        for (int c : ErrorMarker::columnsRead())
            if (c < cells.size())
                onlyRead[c] = cells.at(c);
        QTEST(marker.marks(onlyRead), "marks");
    }

    void markColours()
    {
        // The fourth number is the opacity, 100 of 255, so the marks are translucent.
        QCOMPARE(markYellow(), QColor(255, 255, 0, 100));
        QCOMPARE(markOrange(), QColor(254, 174, 78, 100));
    }
};

// QColor is a plain value class, so the colour tests need no GUI application.
QTEST_GUILESS_MAIN(TestEntryRules)
#include "tst_entryrules.moc"
