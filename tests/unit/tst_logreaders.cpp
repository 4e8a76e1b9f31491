// Reading submitted logs: our own contest-log and ADIF writers read back, ADIF as other
// programs write it, warnings with their lines, fatal faults and truncated files.
#include "logfile/ContestLog.h"
#include "logfile/LogExportutils.h"
#include "server/logcheck/LogReader.h"

#include <QTextCodec>
#include <QtTest>

using namespace LogCheck;

namespace {
// The values go by position in the order of the record's fields, and all are texts, so two swapped
// arguments compile and land in the wrong field.
QSOrecord rec(const QString &id, const QString &time, const QString &call, const QString &band, const QString &mode,
              const QString &rsts, const QString &rstr, const QString &exch, const QString &op)
{
    return {id, time, call, band, mode, rsts, rstr, exch, QString(), op, QStringLiteral("False"), QString()};
}

// The station settings both writers take their header from. Tests change single entries of the
// returned copy, so each call builds a new object.
ordered_json station(const QString &category = QStringLiteral("MIX"))
{
    ordered_json c = ordered_json::object();
    // The writers turn this call into different texts: the contest log reads back as OE1ABC/P, the
    // ADIF as OE1ABCP.
    c["Stationcall"] = "oe1abc-p";
    // Comes back as the exchange sent in each contact and as the location in the contest log's
    // header.
    c["Mydistrict"] = "WI";
    c["QTH"] = "JN88DF";
    c["ChecklogTrue"] = "False";
    c["Gender"] = "OM";
    c["OffgridTrue"] = "True";
    c["Power"] = "Low-Power bis 100 W";
    c["Category"] = category.toStdString();
    // The umlaut is the one character of the header that tells the encodings apart; windows1252
    // looks for its single byte.
    c["Name"] = "Anna Müller";
    c["Contestdefinitionfile"] = "ZEFA_40m_80m.contest";
    return c;
}

// A clean log of the ZEFA 80/40m day: both segments, both bands, SSB and CW.
QSOStore cleanStore()
{
    QSOStore s;
    const QString d = QStringLiteral("2026-10-26 ");
    // The band field holds either a band name or "f" and a frequency in Hz: f3563400.0 reads back
    // as band 80, f7074000.0 as band 40. CW and SSB have two contacts each, which the category
    // warnings count.
    const QList<QSOrecord> recs = {
        rec("1", d + "050512", "OE3XYZ", "80", "CW", "599", "579", "AM", "OE1ABC"),
        rec("2", d + "051000", "OE5ABC", "40", "SSB", "59", "57", "LL", "OE1ABC"),
        rec("3", d + "141500", "OE6DEF/P", "f3563400.0", "SSB", "59", "59", "GU", "OE1ABC"),
        rec("4", d + "143000", "OE8K", "f7074000.0", "CW", "599", "599", "KL", "OE1ABC"),
    };
    for (const QSOrecord &r : recs)
        s.insert(r.at(0), r);
    return s;
}

// Gives the bytes of a submitted contest log as the program's own writer makes them, so the tests
// follow the writer's real column layout.
QByteArray cabrilloOf(const QSOStore &store, const ordered_json &config, const QString &contest = QStringLiteral("ZEFA 80/40m"))
{
    ContestLog::Input in;
    in.config = config;
    in.contestname = contest;
    // An arbitrary number that is passed through and not worked out from the contacts, so reading
    // 77 back shows that the header line itself was read.
    in.claimedScore = 77;
    in.version = QStringLiteral("1.20");
    in.platformId = QStringLiteral("linux");
    return ExportText::textFile(ContestLog::build(in, store).lines);
}

QStringList warningTexts(const ReadResult &r)
{
    QStringList texts;
    for (const LogIssue &w : r.warnings)
        texts << QString::number(w.line) + QStringLiteral(": ") + w.text;
    return texts;
}
} // namespace

// Most tests here build the bytes of a log, pass them to readLog with the shared catalog and
// compare contacts, header and warnings. The catalog is filled once and then only read, so the
// tests do not depend on their order.
class TestLogReaders : public QObject
{
    Q_OBJECT
    ContestCatalog catalog;

private slots:
    // Qt Test runs this once before the others and skips them all if it fails, so a broken contest
    // definition shows up here and not as many unrelated failures.
    void initTestCase()
    {
        QStringList problems;
        catalog = ContestCatalog::load(QStringLiteral(ZEFA_SOURCE_DATA_DIR), &problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // Names are found regardless of case and of doubled spaces; the next line finds one with
        // an underscore in place of the space, as the definition files are named.
        QVERIFY(catalog.find(QStringLiteral("zefa  80/40M")));
        QVERIFY(catalog.find(QStringLiteral("ZOLT_Kurzwelle")));
        QVERIFY(catalog.find(QStringLiteral("ZEFA 80/40m"))->exchanges.contains(QStringLiteral("WI")));
    }

    void cabrilloRoundTrip()
    {
        const QSOStore store = cleanStore();
        const ReadResult r = readLog(cabrilloOf(store, station()), catalog);
        QVERIFY2(r.ok, qPrintable(r.fatal));
        QCOMPARE(r.format, LogFormat::Cabrillo);
        // Complete means the end tag was found; without it the contacts are still read, with a
        // warning.
        QVERIFY(r.complete);
        QCOMPARE(r.contest->name(), QStringLiteral("ZEFA 80/40m"));
        QCOMPARE(r.header.call, QStringLiteral("OE1ABC/P"));
        QCOMPARE(r.header.categoryOperator, QStringLiteral("SINGLE-OP"));
        // The header joins power class and category in one text; categoryMode() takes the MIX out
        // of it again.
        QCOMPARE(r.header.category, QStringLiteral("LOW-POWER MIX"));
        QCOMPARE(r.header.categoryMode(), QStringLiteral("MIX"));
        QVERIFY(r.header.offgrid());
        QCOMPARE(r.header.claimedScore, std::optional<int>(77));
        QCOMPARE(r.header.location, QStringLiteral("WI"));
        QCOMPARE(r.header.name, QStringLiteral("Anna Müller"));
        QCOMPARE(r.header.operators, QStringList{QStringLiteral("OE1ABC")});
        // The warnings test plants its faults in this same log, so it must give no warning of its
        // own.
        QCOMPARE(warningTexts(r), QStringList());
        // The contest log carries whole minutes and whole kHz: 050512 comes back as 050500.
        QCOMPARE(r.qsos.size(), 4);
        // Written sorted by time: the store's order here, after 13 header lines.
        const QStringList expected = {
            "2026-10-26 050500|OE3XYZ|80|CW|599|579|WI|AM",    "2026-10-26 051000|OE5ABC|40|SSB|59|57|WI|LL",
            "2026-10-26 141500|OE6DEF/P|80|SSB|59|59|WI|GU", "2026-10-26 143000|OE8K|40|CW|599|599|WI|KL"};
        for (int i = 0; i < 4; ++i) {
            const ReadQso &q = r.qsos.at(i);
            QCOMPARE(QStringList({q.time(), q.call, q.band, q.mode, q.rstSent, q.rstReceived, q.exchangeSent, q.exchangeReceived})
                         .join(QLatin1Char('|')),
                     expected.at(i));
            QCOMPARE(q.ownCall, QStringLiteral("OE1ABC/P"));
        }
        QCOMPARE(r.qsos.first().line, 14);
        // The minute field is a plain count, so differences are minutes: 0510 less 0505 is 5.
        QCOMPARE(r.qsos.at(1).minute - r.qsos.first().minute, 5);
        // The store had 3563400 Hz; written as 3563 kHz, the 400 Hz are lost. The ADIF round trip
        // below keeps them.
        QCOMPARE(r.qsos.at(2).frequencyHz, 3563000.0);
    }

    void adifRoundTrip()
    {
        // ADIF names no contest: the upload says which, or the contacts' day and bands do.
        ordered_json config = station();
        config["Contestdefinitionfile"] = "ZOLT_Kurzwelle.contest";
        QSOStore store;
        store.insert("1", rec("1", "2027-03-20 060512", "OE3XYZ", "20", "CW", "599", "579", "AM", "OE1ABC"));
        // The exchange is in lower case here and must be read as "LL". Its operator differs from
        // the first contact's, so the operator has to be read per contact.
        store.insert("2", rec("2", "2027-03-20 070000", "OE5ABC", "f3563400.0", "SSB", "59", "57", "ll", "OE2DEF"));
        // Ä, ü and ß take two bytes each in UTF-8, so a length counted in characters differs from
        // one in bytes, and a writer and reader that disagree would cut the field or run into the
        // next tag.
        QSOrecord umlaut = rec("3", "2027-03-20 080000", QStringLiteral("OE9Ä"), "40", "SSB", "59", "59", "BZ", "OE2DEF");
        umlaut[QsoField::Comment] = QStringLiteral("Grüße");
        store.insert("3", umlaut);
        const QByteArray bytes = ExportText::textFile(Loggenerator::exportadif(config, store));
        // The first pass names the contest, the second leaves it empty so that it must be found
        // from the contacts. Both have to give the same result.
        for (const QString &contest : {QStringLiteral("ZOLT Kurzwelle"), QString()}) {
            ReadOptions options;
            options.contest = contest;
            const ReadResult r = readLog(bytes, catalog, options);
            QVERIFY2(r.ok, qPrintable(r.fatal));
            QCOMPARE(r.format, LogFormat::Adif);
            QVERIFY(r.complete);
            QCOMPARE(r.contest->name(), QStringLiteral("ZOLT Kurzwelle"));
            QCOMPARE(r.header.call, QStringLiteral("OE1ABCP"));
            QCOMPARE(r.header.createdBy, QStringLiteral("BrisolvaneZEFA"));
            QCOMPARE(r.qsos.size(), 3);
            // The 12 seconds are lost in writing, not in reading: adifOfOthers shows that a
            // six-digit time keeps its seconds.
            QCOMPARE(r.qsos.at(0).time(), QStringLiteral("2027-03-20 060500"));
            // A contact's line is where its record stands, here after four lines of header.
            QCOMPARE(r.qsos.at(0).line, 5);
            QCOMPARE(r.qsos.at(1).band, QStringLiteral("80"));
            // The record was stored with a frequency alone; it keeps the full value and gets band
            // 80 from it.
            QCOMPARE(r.qsos.at(1).frequencyHz, 3563400.0);
            QCOMPARE(r.qsos.at(1).exchangeReceived, QStringLiteral("LL"));
            QCOMPARE(r.qsos.at(1).exchangeSent, QStringLiteral("WI"));
            QCOMPARE(r.qsos.at(1).operatorCall, QStringLiteral("OE2DEF"));
            QCOMPARE(r.qsos.at(2).call, QStringLiteral("OE9Ä"));
            QCOMPARE(r.qsos.at(2).exchangeReceived, QStringLiteral("BZ"));
            QCOMPARE(warningTexts(r), QStringList());
        }
    }

    void exchangePattern()
    {
        // TIVOR takes a locator by its pattern as well as by its list.
        const QByteArray adif = "<CALL:5>OE7AB <QSO_DATE:8>20260912 <TIME_ON:4>0805 <BAND:2>2m <MODE:2>FM <RST_SENT:2>59 "
                                "<RST_RCVD:2>59 <SRX_STRING:6>JN47QG <EOR>\n<CALL:5>OE7AC <QSO_DATE:8>20260912 <TIME_ON:4>0806 "
                                "<BAND:2>2m <MODE:2>FM <RST_SENT:2>59 <RST_RCVD:2>59 <SRX_STRING:4>XX99 <EOR>";
        ReadOptions options;
        options.contest = QStringLiteral("TIVOR Tirol-Vorarlberg");
        // The records name no station of their own, so the call has to come from the upload or the
        // read would be fatal.
        options.call = QStringLiteral("OE7XX");
        const ReadResult r = readLog(adif, catalog, options);
        QVERIFY2(r.ok, qPrintable(r.fatal));
        // JN47QG passes and XX99 does not: the first two letters of a locator end at R. The
        // warning says Locator where the ZEFA contest says Bezirk, so the word depends on the
        // contest.
        QCOMPARE(warningTexts(r), QStringList{QStringLiteral("2: Locator „XX99“ unbekannt")});
    }

    // ADIF as other programs write it: each row a whole file and what its one contact reads as.
    void adifOfOthers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected"); // call|time|band|mode|rstr|exchange received|own call
        QTest::addColumn<QString>("warning");  // one expected warning, or empty for none
        // The common end of several rows: valid CW reports, a known district and the end tag, so
        // that only the part before it varies.
        const QByteArray tail = "<rst_sent:3>599 <rst_rcvd:3>579 <srx_string:2>AM <eor>\n";
        // A file that starts with a tag has no header. The six-digit time must keep its 12
        // seconds.
        QTest::newRow("lower case, no header") << QByteArray("<call:6>OE3XYZ <qso_date:8>20261026 <time_on:6>050512 "
                                                             "<band:3>80m <mode:2>CW <station_callsign:6>OE1ABC ")
                                                      + tail
                                               << "OE3XYZ|2026-10-26 050512|80|CW|579|AM|OE1ABC" << "";
        // The date follows the time, tags touch each other and some lengths carry a type letter.
        // There is no BAND field, so 7.074000 MHz must give band 40, and the four-digit time 1415
        // becomes 141500.
        QTest::newRow("any order, extra fields, typed length")
            << QByteArray("header text\n<ADIF_VER:5>3.1.4\n<PROGRAMID:5>Other<eoh>\n<MODE:3>SSB<RST_RCVD:2>57"
                          "<APP_X_FOO:3:S>bar<FREQ:8:N>7.074000<CALL:6>oe5abc<TIME_ON:4>1415<QSO_DATE:8:D>20261026"
                          "<STATION_CALLSIGN:6>OE1ABC<RST_SENT:2>59<SRX_STRING:2>ll<CONTEST_ID:11>ZEFA 80/40m<EoR>")
            << "OE5ABC|2026-10-26 141500|40|SSB|57|LL|OE1ABC" << "";
        // "Grüße" has 5 characters but 7 bytes; taking 7 characters would swallow the start of the
        // next tag. The literal is split before the "e" because a hex escape would otherwise take
        // it in as another digit.
        QTest::newRow("length counted in bytes")
            << QByteArray("<EOH><CALL:6>OE3XYZ<QSO_DATE:8>20261026<TIME_ON:4>0505<BAND:3>80M<MODE:2>CW"
                          "<COMMENT:7>Gr\xc3\xbc\xc3\x9f" "e<RST_SENT:3>599<RST_RCVD:3>579<SRX_STRING:2>AM"
                          "<STATION_CALLSIGN:6>OE1ABC<EOR>")
            << "OE3XYZ|2026-10-26 050500|80|CW|579|AM|OE1ABC" << "";
        QTest::newRow("band from frequency, CRLF")
            << QByteArray("x\r\n<EOH>\r\n<CALL:6>OE3XYZ <QSO_DATE:8>20261026 <TIME_ON:4>0505\r\n<FREQ:5>3.563 <MODE:3>USB "
                          "<RST_SENT:2>59 <RST_RCVD:2>55 <NOTES:5>am wi <STATION_CALLSIGN:6>OE1ABC <EOR>\r\n")
            << "OE3XYZ|2026-10-26 050500|80|USB|55|AM|OE1ABC"
            << "3: Betriebsart USB gehört nicht zu diesem Wettbewerb";
        // The upload's call is given in lower case and must come out as OE7UPL.
        QTest::newRow("no station call: the upload's") << QByteArray("<CALL:6>OE3XYZ <QSO_DATE:8>20261026 <TIME_ON:4>0505 "
                                                                     "<BAND:3>80m <MODE:2>CW ")
                                                              + tail
                                                       << "OE3XYZ|2026-10-26 050500|80|CW|579|AM|OE7UPL" << "";
        // This is one second before the Unix epoch. A count of minutes that rounds toward zero
        // would move it into 1970, so the row checks date and seconds as well as the warning.
        QTest::newRow("a time before 1970, seconds kept")
            << QByteArray("<CALL:6>OE3XYZ <QSO_DATE:8>19691231 <TIME_ON:6>235959 <BAND:3>80m <MODE:2>CW ") + tail
            << "OE3XYZ|1969-12-31 235959|80|CW|579|AM|OE7UPL"
            << QStringLiteral("1: QSO außerhalb der Wettbewerbszeit (1969-12-31 2359 UTC)");
        // The record has all its fields, so it is kept and the doubt goes into a warning.
        QTest::newRow("last record without end tag")
            << QByteArray("<CALL:6>OE3XYZ <QSO_DATE:8>20261026 <TIME_ON:4>0505 <BAND:3>80m <MODE:2>CW <RST_SENT:3>599 "
                          "<RST_RCVD:3>579 <SRX_STRING:2>AM\n")
            << "OE3XYZ|2026-10-26 050500|80|CW|579|AM|OE7UPL"
            << QStringLiteral("1: Letzter Datensatz ohne <EOR> – die Datei ist womöglich unvollständig");
    }

    void adifOfOthers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFETCH(QString, warning);
        ReadOptions options;
        options.contest = QStringLiteral("ZEFA 80/40m");
        // Used by the rows without STATION_CALLSIGN; in the others the call in the log wins over
        // it.
        options.call = QStringLiteral("oe7upl");
        const ReadResult r = readLog(bytes, catalog, options);
        QVERIFY2(r.ok, qPrintable(r.fatal));
        QCOMPARE(r.qsos.size(), 1);
        const ReadQso &q = r.qsos.first();
        QCOMPARE(QStringList({q.call, q.time(), q.band, q.mode, q.rstReceived, q.exchangeReceived, r.header.call}).join(QLatin1Char('|')),
                 expected);
        // An empty warning column means that the list must be empty, not that warnings are
        // ignored.
        QCOMPARE(warningTexts(r), warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    // The logs of one exercise read with one pool hold each text once: a call worked by two
    // stations is one text in memory, not one per contact.
    void exerciseSharesTexts()
    {
        // The options hold a pointer to the pool, so it must live as long as the reads that use
        // it.
        TextPool texts;
        ReadOptions options;
        options.contest = QStringLiteral("ZEFA 80/40m");
        options.texts = &texts;
        const ReadResult a = readLog(cabrilloOf(cleanStore(), station()), catalog, options);
        // Another station sends the same four contacts in the other format, so the two logs share
        // the worked calls and exchanges but not the own call.
        ordered_json other = station();
        other["Stationcall"] = "OE2XYZ";
        const QByteArray adif = ExportText::textFile(Loggenerator::exportadif(other, cleanStore()));
        const ReadResult b = readLog(adif, catalog, options);
        QVERIFY2(a.ok && b.ok, qPrintable(a.fatal + b.fatal));
        // The loop below uses one index for both logs, so the counts must agree first.
        QCOMPARE(a.qsos.size(), b.qsos.size());
        for (int i = 0; i < a.qsos.size(); ++i) {
            QCOMPARE(b.qsos.at(i).call, a.qsos.at(i).call);
            // Equal text is not enough here: equal addresses show that both strings share one
            // buffer. constData() is needed for this, as data() on a non-const string may detach
            // it and give it a buffer of its own.
            QCOMPARE(b.qsos.at(i).call.constData(), a.qsos.at(i).call.constData());
            QCOMPARE(b.qsos.at(i).exchangeReceived.constData(), a.qsos.at(i).exchangeReceived.constData());
        }
        QCOMPARE(a.qsos.at(1).ownCall.constData(), a.qsos.at(0).ownCall.constData());
        // Without a pool the texts are shared within the log only.
        const ReadResult alone = readLog(adif, catalog, {QStringLiteral("ZEFA 80/40m"), QString(), nullptr});
        QVERIFY(alone.ok);
        QCOMPARE(alone.qsos.first().call, a.qsos.first().call);
        // The first log is still alive, so its buffer cannot have been freed and given out again;
        // a different address does mean a separate text.
        QVERIFY(alone.qsos.first().call.constData() != a.qsos.first().call.constData());
    }

    // One fault put into the clean contest log: the warning it gives, with its line.
    void warnings_data()
    {
        // This text must stand in the written log exactly, with its column spaces.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("warning");
        // Line 14 is the first contact: OE3XYZ on 80 in CW at 0505; line 15 OE5ABC on 40 in SSB.
        QTest::newRow("unknown district") << "579 AM\n" << "579 XQ\n" << QStringLiteral("14: Bezirk „XQ“ unbekannt");
        // CW needs three digits, so "59" is a fault there though it is valid in SSB. The space
        // after it keeps the column width.
        QTest::newRow("bad report") << "OE3XYZ         579" << "OE3XYZ         59 " << "14: Ungültiger Rapport erhalten „59“ in CW";
        // The first digit of a report, readability, goes up to 5, so 69 is out of range although
        // it has the two digits SSB needs.
        QTest::newRow("report out of range") << "WI OE5ABC         57 " << "WI OE5ABC         69 "
                                             << QStringLiteral("15: Ungültiger Rapport erhalten „69“ in SSB");
        // 0905 lies between the morning and the afternoon contacts, on the right day.
        QTest::newRow("outside the contest time") << "2026-10-26 0505" << "2026-10-26 0905"
                                                  << QStringLiteral("14: QSO außerhalb der Wettbewerbszeit (2026-10-26 0905 UTC)");
        // The hour is right and the day is not, so the date must be checked along with the time of
        // day.
        QTest::newRow("another day") << "2026-10-26 0505" << "2026-10-25 0505"
                                     << QStringLiteral("14: QSO außerhalb der Wettbewerbszeit (2026-10-25 0505 UTC)");
        // A contact stored with the band name 80 is written as 3500 kHz. 14000 is one digit
        // longer, so one space goes to keep the columns.
        QTest::newRow("band of another contest") << "QSO:  3500 CW" << "QSO: 14000 CW"
                                                 << QStringLiteral("14: Band 20 gehört nicht zu diesem Wettbewerb");
        // 13 header lines and 4 contacts make 17, the last line left, and that is where the
        // warning points.
        QTest::newRow("missing end tag") << "\nEND-OF-LOG:" << ""
                                         << QStringLiteral("17: END-OF-LOG: fehlt – die Datei ist womöglich unvollständig");
        QTest::newRow("category SSB with CW") << "LOW-POWER MIX" << "LOW-POWER SSB"
                                              << QStringLiteral("0: Kategorie SSB, aber 2 QSO in CW");
        QTest::newRow("category CW with phone") << "LOW-POWER MIX" << "LOW-POWER CW"
                                                << QStringLiteral("0: Kategorie CW, aber 2 QSO in Telefonie");
        QTest::newRow("single operator, two named") << "OPERATORS: OE1ABC" << "OPERATORS: OE1ABC OE2DEF"
                                                    << QStringLiteral("0: Kategorie SINGLE-OP, aber mehrere Operatoren: OE1ABC OE2DEF");
        QTest::newRow("newcomer without licence date") << "LOW-POWER MIX" << "LOW-POWER NEWCOMER"
                                                       << QStringLiteral("0: Kategorie NEWCOMER ohne LICENSE-DATE");
        QTest::newRow("category of no contest") << "LOW-POWER MIX" << "LOW-POWER FM"
                                                << QStringLiteral("0: Kategorie „LOW-POWER FM“ ist in diesem Wettbewerb nicht vorgesehen");
        // The line ends after the own call. It is skipped with a warning, while the read succeeds
        // and the other contacts stay.
        QTest::newRow("unreadable contact") << "0510 1 OE1ABC/P       59  WI OE5ABC         57  LL" << "0510 1 OE1ABC/P"
                                            << QStringLiteral("15: QSO-Zeile nicht lesbar, übergangen");
    }

    void warnings()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, warning);
        QString text = QString::fromUtf8(cabrilloOf(cleanStore(), station()));
        // If the writer's layout changes, the replacement would find nothing and the log would
        // stay without a fault; this reports that directly and prints the log.
        QVERIFY2(text.contains(from), qPrintable(text));
        text.replace(from, to);
        const ReadResult r = readLog(text.toUtf8(), catalog);
        QVERIFY2(r.ok, qPrintable(r.fatal));
        QCOMPARE(warningTexts(r), warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    // The share is tested on both sides of the limit: 1 CW contact of 20 is 5 % and brings the
    // warning, 2 of 20 are exactly 10 % and are enough.
    void mixNeedsTenPercentCw()
    {
        QSOStore store;
        for (int i = 0; i < 20; ++i)
            store.insert(QString::number(i), rec(QString::number(i), QStringLiteral("2026-10-26 0510%1").arg(i, 2, 10, QLatin1Char('0')),
                                                 QStringLiteral("OE3A%1").arg(QChar('A' + i)), "80", i == 0 ? "CW" : "SSB",
                                                 i == 0 ? "599" : "59", i == 0 ? "599" : "59", "AM", "OE1ABC"));
        ReadResult r = readLog(cabrilloOf(store, station()), catalog);
        QCOMPARE(warningTexts(r), QStringList{QStringLiteral("0: Kategorie MIX verlangt mindestens 10 % CW-QSO, im Log sind es 5 %")});
        // The id "1" is already in the store, so this replaces the SSB contact and the total stays
        // 20. As an added contact it would be 2 of 21, below 10 %.
        store.insert("1", rec("1", "2026-10-26 051001", "OE3AB", "80", "CW", "599", "599", "AM", "OE1ABC"));
        r = readLog(cabrilloOf(store, station()), catalog);
        QCOMPARE(warningTexts(r), QStringList());
    }

    void fatal_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("contest"); // the upload's contest
        QTest::addColumn<QString>("reason");
        const QByteArray cab = cabrilloOf(cleanStore(), station());
        // White space alone counts as empty.
        QTest::newRow("empty") << QByteArray(" \n") << "" << "Die Datei ist leer";
        // The length 8 is given because the data contains zero bytes, at which the constructor
        // would otherwise stop. The literal is split after \x7f since the "E" is a hex digit too.
        QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x00\x00", 8) << "" << "Keine Textdatei: die Datei enthält Binärdaten";
        // It begins with "<" as a headerless ADIF does, so that character alone must not make it
        // one.
        QTest::newRow("html") << QByteArray("<html><body>hello</body></html>") << ""
                              << "Kein Log: weder ein Cabrillo-Log (START-OF-LOG:) noch ADIF";
        // The replacement works in place, so it is done on a copy and the rows after this one
        // still get the intact log.
        QTest::newRow("unknown contest") << QByteArray(cab).replace("CONTEST: ZEFA 80/40m", "CONTEST: CQ WW")
                                         << "" << QStringLiteral("Unbekannter Wettbewerb „CQ WW“");
        // The contest named in the log is not overridden by the upload's choice; a conflict ends
        // the read.
        QTest::newRow("wrong contest") << cab << "ZOLT Kurzwelle"
                                       << QStringLiteral("Das Log gehört zum Wettbewerb „ZEFA 80/40m“, nicht zu „ZOLT Kurzwelle“");
        // The tag stays and its value goes. The options in fatal() set no call, so nothing can
        // fill the gap.
        QTest::newRow("no call") << QByteArray(cab).replace("CALLSIGN: OE1ABC/P", "CALLSIGN:") << ""
                                 << "Das Rufzeichen der Station fehlt (CALLSIGN bzw. STATION_CALLSIGN)";
        // Without a contest name the day has to decide, and no contest of the catalog matches this
        // one.
        QTest::newRow("ADIF of no known day")
            << QByteArray("<CALL:6>OE3XYZ <QSO_DATE:8>20260101 <TIME_ON:4>0505 <BAND:3>80m <MODE:2>CW "
                          "<STATION_CALLSIGN:6>OE1ABC <EOR>")
            << "" << "Wettbewerb nicht erkennbar: das Log nennt keinen (CONTEST bzw. CONTEST_ID)";
    }

    void fatal()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, contest);
        QFETCH(QString, reason);
        ReadOptions options;
        options.contest = contest;
        const ReadResult r = readLog(bytes, catalog, options);
        QVERIFY(!r.ok);
        QCOMPARE(r.fatal, reason);
    }

    // A file cut at any byte is read up to the cut: never a contact that was not whole, and
    // a warning that the end is missing.
    void truncated()
    {
        ordered_json config = station();
        const QByteArray cab = cabrilloOf(cleanStore(), config);
        QByteArray adif = ExportText::textFile(Loggenerator::exportadif(config, cleanStore()));
        for (const QByteArray &whole : {cab, adif}) {
            ReadOptions options;
            // A cut ADIF may lose its station call, and it names no contest, so both are given
            // here; otherwise a short cut could be fatal instead of incomplete.
            options.contest = QStringLiteral("ZEFA 80/40m");
            options.call = QStringLiteral("OE1ABC");
            const ReadResult full = readLog(whole, catalog, options);
            QVERIFY(full.ok && full.complete);
            // Cuts start inside the first contact, so the header is whole in each of them.
            const int firstQso = whole.indexOf(whole.startsWith("START") ? "QSO:" : "<STATION_CALLSIGN");
            // The last cut tried takes away two bytes: a file that lost nothing but a closing line
            // end would still be whole.
            for (int cut = firstQso + 1; cut < whole.size() - 1; ++cut) {
                const ReadResult r = readLog(whole.left(cut), catalog, options);
                QVERIFY2(r.ok, qPrintable(r.fatal));
                // ADIF has no end mark of its own: a file cut right after a record's end tag
                // is a whole, shorter log.
                if (!whole.left(cut).trimmed().endsWith("<EOR>")) {
                    QVERIFY2(!r.complete, qPrintable(QString::number(cut)));
                    QVERIFY(!r.warnings.isEmpty());
                }
                QVERIFY(r.qsos.size() <= full.qsos.size());
                for (int i = 0; i < r.qsos.size(); ++i) {
                    // A contact read from a cut file is the whole contact, or its line is the
                    // one the cut went through (a Cabrillo line cut in its report or exchange).
                    const ReadQso &a = r.qsos.at(i), &b = full.qsos.at(i);
                    // Call and time must be right in whatever contact is returned, so one cut
                    // within them has to be dropped and not returned shortened.
                    QCOMPARE(a.call, b.call);
                    QCOMPARE(a.time(), b.time());
                    // A shorter report or exchange is allowed in the last contact alone, as the
                    // cut can go through just one.
                    if (a.exchangeReceived != b.exchangeReceived || a.rstReceived != b.rstReceived)
                        QCOMPARE(i, r.qsos.size() - 1);
                }
            }
        }
    }

    void windows1252()
    {
        // The logger on Windows writes its contest log in the ANSI code page with CR LF.
        QString text = QString::fromUtf8(cabrilloOf(cleanStore(), station())).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        const QByteArray bytes = QTextCodec::codecForName("Windows-1252")->fromUnicode(text);
        // Makes sure the test data is what it should be: the byte FC cannot occur in valid UTF-8,
        // so the reader has to notice this and decode it differently.
        QVERIFY(bytes.contains("M\xfcller"));
        const ReadResult r = readLog(bytes, catalog);
        QVERIFY2(r.ok, qPrintable(r.fatal));
        QCOMPARE(r.header.name, QStringLiteral("Anna Müller"));
        QCOMPARE(r.qsos.size(), 4);
        // Also covers the line ends: a CR left on the last field would turn "AM" into an unknown
        // district.
        QCOMPARE(warningTexts(r), QStringList());
    }

    void bandsAndReports_data()
    {
        QTest::addColumn<QString>("text");
        // Zero stands for no frequency given.
        QTest::addColumn<double>("hz");
        QTest::addColumn<QString>("band");
        QTest::newRow("80m") << "80m" << 0.0 << "80";
        QTest::newRow("2M") << "2M" << 0.0 << "2m";
        QTest::newRow("70CM") << "70CM" << 0.0 << "70cm";
        // Above the short-wave bands a contest log names the band in GHz instead of giving kHz.
        QTest::newRow("cabrillo 2.3G") << "2.3G" << 0.0 << "13cm";
        QTest::newRow("cabrillo 1800") << "1800" << 0.0 << "160";
        // A small number is a band name and not a frequency in kHz, unlike 1800 in the row before.
        QTest::newRow("band name 17") << "17" << 0.0 << "17";
        QTest::newRow("frequency wins over nothing") << "" << 7074000.0 << "40";
        // The two disagree, as 3563000 Hz lies in band 80; the text decides.
        QTest::newRow("band text wins") << "40m" << 3563000.0 << "40";
        // The final "m" is taken off here as it is from "80m", which gives back the logger's own
        // text.
        QTest::newRow("our out of band") << "OUT OF BANDm" << 0.0 << "OUT OF BAND";
        // A band that is not known keeps its text as given, with the "m".
        QTest::newRow("unknown") << "11m" << 0.0 << "11m";
    }

    void bandsAndReports()
    {
        QFETCH(QString, text);
        QFETCH(double, hz);
        QFETCH(QString, band);
        QCOMPARE(bandOf(text, hz), band);
    }

    void reports()
    {
        // The bounds have three digits for phone as well: 59 passes and 60 fails against 599, so
        // the last digit of the bound plays no part there.
        QVERIFY(isValidReport("59", "SSB", 111, 599));
        QVERIFY(isValidReport("11", "FM", 111, 599));
        QVERIFY(!isValidReport("599", "SSB", 111, 599));
        QVERIFY(!isValidReport("60", "SSB", 111, 599));
        QVERIFY(isValidReport("599", "CW", 111, 599));
        QVERIFY(!isValidReport("59", "CW", 111, 599));
        // A report with a letter is refused even though its length is right.
        QVERIFY(!isValidReport("5x9", "CW", 111, 599));
        QVERIFY(!isValidReport("", "CW", 111, 599));
        // The voice modes fall into one class regardless of case, so USB, SSB and DV match each
        // other; FM stays a class of its own.
        QCOMPARE(matchMode("usb"), QStringLiteral("PH"));
        QCOMPARE(matchMode("SSB"), matchMode("DV"));
        QCOMPARE(matchMode("FM"), QStringLiteral("FM"));
    }
};

QTEST_GUILESS_MAIN(TestLogReaders)
#include "tst_logreaders.moc"
