// The contest-log and ADIF writers against golden files, their rules by table, and an
// independent ADIF reader (adif-parser-ts under node) reading back what we write.
#include "contest/UtilParameters.h"
#include "logfile/ContestLog.h"
#include "logfile/LogExportutils.h"
#include "logfile/NativeLog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Fills the twelve strings of a record in the order the QsoField indices read them; the eleventh,
// just before qsl, is fixed to "False" and has no parameter. A record built here must keep this
// order, because the exporters and the tests pick fields by position.
QSOrecord rec(const QString &id, const QString &time, const QString &call, const QString &band, const QString &mode,
              const QString &rsts, const QString &rstr, const QString &exch, const QString &comment, const QString &op,
              const QString &qsl)
{
    return {id, time, call, band, mode, rsts, rstr, exch, comment, op, QStringLiteral("False"), qsl};
}

// Edge cases in one log: out-of-band frequency, two records at one time inserted against id
// order, a call longer than its column, a six-digit kHz value, 13 cm, an unknown band,
// umlauts in a comment, QSL flags.
QSOStore fixtureStore()
{
    QSOStore s;
    const QString d = QStringLiteral("2024-09-07 ");
    // The list is out of time order on purpose: OE4Z at 000500 comes last but is the earliest
    // contact. The ids have gaps (no 2, 3 or 8), so nothing may take an id for a position.
    const QList<QSOrecord> recs = {
        rec("1", d + "053012", "OE3XYZ", "80", "CW", "599", "599", "L3", "", "OE1ABC", "False"),
        rec("10", d + "143000", "OE5ABC", "40", "SSB", "59", "57", "w1", QStringLiteral("Grüße"), "OE2DEF", "PLS"),
        rec("9", d + "143000", "OE6LONGCALL/P/MM", "f3563400.0", "AM", "59", "59", "G1", "", "OE1ABC", "True"),
        rec("4", d + "060000", "OE8K", "f145500000.0", "FM", "59", "59", "K1", "", "", ""),
        rec("5", d + "061500", "OE9X", "13cm", "DV", "59", "59", "B1", "", "OE1ABC", "False"),
        rec("6", d + "062000", "OE7Q", "17", "CW", "599", "599", "S1", "", "OE1ABC", "False"),
        rec("7", d + "000500", "OE4Z", "f5000000.0", "CW", "599", "599", "V1", "", "OE1ABC", "False"),
    };
    // The key is the record's own first field, so id and key agree.
    for (const QSOrecord &r : recs)
        s.insert(r.at(0), r);
    return s;
}

// A complete configuration that each test copies and then changes by one or two keys. Several
// values are awkward on purpose: a lower-case call with a hyphen, an empty name, an address with
// umlauts and a slash, and a description with a line break in it. Changing a value here also
// changes what the golden files must contain.
ordered_json fixtureConfig()
{
    ordered_json c = ordered_json::object();
    c["Stationcall"] = "oe1abc-p";
    c["Mydistrict"] = "W1";
    c["QTH"] = "JN88DF";
    c["ChecklogTrue"] = "False";
    c["Gender"] = "YL";
    c["OffgridTrue"] = "True";
    c["Power"] = "Low-Power bis 100 W";
    c["Category"] = "SSB";
    c["Licencedate"] = "2023-01-01";
    c["Name"] = "";
    c["Adresse"] = "Hauptstraße 12, 1010 Wien, Österreich, Stiege 3/Tür 4";
    c["Stationdescription"] = "Notfunkstation im Feuerwehrhaus, Antenne Dipol 2x20m,\nStromversorgung aus Akku und "
                              "Solarpanel. Betrieb mit zwei Stationen, ein Operator pro Band, Log am PC.";
    c["Contestdefinitionfile"] = "ZEFA_40m_80m.contest";
    return c;
}

// Reads an expected export. The fixture macro is pasted straight in front of "exports/", so it has
// to end in a slash. If the file can't be opened, the returned text names it, and the comparison
// in the calling test fails with that name in its message.
QByteArray golden(const QString &name)
{
    QFile f(QStringLiteral(ZEFA_TEST_FIXTURES "exports/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing golden file ") + name.toUtf8();
}

// Wraps a configuration with fixed values for score, version and platform, so the expected header
// lines don't vary with the machine or build the test runs on.
ContestLog::Input input(const ordered_json &config, const QString &contest = QStringLiteral("ZEFA 80/40m"))
{
    ContestLog::Input in;
    in.config = config;
    in.contestname = contest;
    in.claimedScore = 42;
    in.version = QStringLiteral("1.20");
    in.platformId = QStringLiteral("linux");
    return in;
}
} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data fills the table for
// the slot of the same name without that ending, which then runs once per row and reads its
// columns with QFETCH. The column names and types in both must match.
class TestExportWriters : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row. The band table is shared
    // by the whole process, so its last frequencies are reset here; otherwise an expectation such
    // as band "80" giving 3500 kHz could depend on which test ran before.
    void init() { BandTable::shared().resetLastFrequencies(); }

    void contestLogGolden()
    {
        ordered_json config = fixtureConfig();
        // Shortens the 156-byte description to 130 bytes, ending in "ein Ope". substr counts
        // bytes, which is fine here because this text is plain ASCII; with an umlaut at the cut,
        // half a character could remain.
        config["Stationdescription"] = std::string(config["Stationdescription"].get<std::string>()).substr(0, 130);
        const ContestLog::Output out = ContestLog::build(input(config), fixtureStore());
        QVERIFY(out.ok);
        QCOMPARE(out.qsoCount, 7);
        // OE4Z at 5 MHz is reported, yet it still counts among the 7 contacts and the build stays
        // ok: a problem is a notice, not a reason to drop the record.
        QCOMPARE(out.problems, QStringList{QStringLiteral("QSO Out of Band 2024-09-07 000500 OE4Z")});
        const QByteArray bytes = ExportText::textFile(out.lines);
        // Line breaks stand between lines only, so the last line has none after it.
        QVERIFY(!bytes.endsWith('\n'));
        QCOMPARE(QString::fromUtf8(bytes), QString::fromUtf8(golden(QStringLiteral("contestlog.log"))));
    }

    // Each row replaces one key of fixtureConfig() and names a line that must follow from it. An
    // empty "absent" column means that nothing is checked for absence.
    void headerRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // a line that must be there
        QTest::addColumn<QString>("absent");   // a line prefix that must not
        QTest::newRow("checklog") << "ChecklogTrue" << "True" << "CATEGORY-OPERATOR: CHECKLOG" << "";
        QTest::newRow("OM") << "Gender" << "OM" << "CATEGORY-OVERLAY: OM" << "";
        QTest::newRow("DV is YL") << "Gender" << "DV" << "CATEGORY-OVERLAY: YL" << "";
        // Without a gender the tag stays but ends at its colon; the absent text, with a blank
        // after the colon, rules out both a value and a trailing blank.
        QTest::newRow("no gender") << "Gender" << "" << "CATEGORY-OVERLAY:" << "CATEGORY-OVERLAY: ";
        QTest::newRow("station 0") << "OffgridTrue" << "False" << "CATEGORY-STATION: 0" << "";
        QTest::newRow("high power") << "Power" << QStringLiteral("High-Power über 100 W") << "CATEGORY-POWER: HIGH"
                                    << "";
        // The fixture has a licence date, yet this category must not print it. The newcomer row
        // below is the case where the same date does appear.
        QTest::newRow("state") << "Category" << "Staatsfunkstelle" << "CATEGORY: STAATSFUNKSTELLEN" << "LICENSE-DATE";
        // The umlaut is written out as OE, and the wording differs from the configured value, so
        // this is a mapping and not just a conversion to upper case.
        QTest::newRow("organisation") << "Category" << QStringLiteral("Org.öffentl.Interesse")
                                      << "CATEGORY: ORGANISATION OEFFENT. INTERESSE" << "";
        QTest::newRow("newcomer") << "Category" << "Newcomer" << "CATEGORY: LOW-POWER NEWCOMER\nLICENSE-DATE: 2023-01-01"
                                  << "";
        // 80 letters go in and 75 must come out. The line break that headerRules() adds to the
        // expected text makes this exact: with 76 letters the text would not match.
        QTest::newRow("name cut at 75") << "Name" << QString(80, QLatin1Char('N')) << "NAME: " + QString(75, 'N') << "";
        // An empty description gives no SOAPBOX line at all. The operators line also shows that
        // each operator is listed once and that the empty operator of record 4 adds nothing.
        QTest::newRow("empty description") << "Stationdescription" << "" << "OPERATORS: OE1ABC OE2DEF" << "SOAPBOX";
    }
    void headerRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QFETCH(QString, absent);
        ordered_json config = fixtureConfig();
        config[key.toStdString()] = value.toStdString();
        const ContestLog::Output out = ContestLog::build(input(config), fixtureStore());
        QVERIFY(out.ok);
        const QString text = out.lines.join(QLatin1Char('\n'));
        // The added line break makes the expected text run to the end of its line, so a longer
        // value fails. It also means that an expected line can't be the last one of the log.
        QVERIFY2(text.contains(expected + QLatin1Char('\n')), qPrintable(text));
        if (!absent.isEmpty())
            QVERIFY2(!text.contains(absent), qPrintable(text));
    }

    // Separates optional keys from required ones: without "Name" the build succeeds and leaves its
    // line out, without "Power" it fails, names the key in the error and returns no lines.
    void noOperatorsAndMissingKeys()
    {
        ordered_json config = fixtureConfig();
        config.erase("Email");
        config.erase("Name");
        QSOStore s;
        s.insert("1", rec("1", "2024-09-07 053012", "OE3XYZ", "80", "CW", "599", "599", "L3", "", "", ""));
        const ContestLog::Output out = ContestLog::build(input(config), s);
        QVERIFY(out.ok);
        // The only contact has an empty operator, so no operator is known; the category is then
        // MULTI-OP, and the OPERATORS line stays with a blank after its colon.
        QVERIFY(out.lines.contains(QStringLiteral("CATEGORY-OPERATOR: MULTI-OP")));
        QVERIFY(out.lines.contains(QStringLiteral("OPERATORS: ")));
        QVERIFY(!out.lines.join('\n').contains(QStringLiteral("NAME:")));

        config.erase("Power");
        const ContestLog::Output none = ContestLog::build(input(config), s);
        QVERIFY(!none.ok);
        QVERIFY2(none.error.contains(QStringLiteral("Power")), qPrintable(none.error));
        QVERIFY(none.lines.isEmpty());
    }

    // The digit after the time is what changes between rows: 1 for 0530 and 0959, 2 for 1430, but
    // 1 again at 1430 for the QO-100 contest. The blanks inside the expected strings are column
    // padding and part of the check.
    void qsoLine_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("contest");
        QTest::addColumn<QString>("expected");
        QTest::newRow("morning") << "2024-09-07 053012" << "ZEFA 80/40m"
                                 << "QSO:  3500 CW 2024-09-07 0530 1 OE1ABC         599 W1 OE3XYZ         599 L3";
        QTest::newRow("09 UTC") << "2024-09-07 095959" << "ZEFA 80/40m"
                                << "QSO:  3500 CW 2024-09-07 0959 1 OE1ABC         599 W1 OE3XYZ         599 L3";
        QTest::newRow("afternoon") << "2024-09-07 143000" << "ZEFA 80/40m"
                                   << "QSO:  3500 CW 2024-09-07 1430 2 OE1ABC         599 W1 OE3XYZ         599 L3";
        QTest::newRow("QO-100 always 1") << "2024-09-07 143000" << "ZEFA 2023 QO-100"
                                         << "QSO:  3500 CW 2024-09-07 1430 1 OE1ABC         599 W1 OE3XYZ         599 L3";
    }
    void qsoLine()
    {
        QFETCH(QString, time);
        QFETCH(QString, contest);
        QFETCH(QString, expected);
        const QSOrecord r = rec("1", time, "OE3XYZ", "80", "CW", "599", "599", "L3", "", "OE1ABC", "");
        // Own call and own exchange are passed in as they should appear; the band "80" has to
        // become 3500 by way of the band table.
        QCOMPARE(ContestLog::qsoLine(r, "OE1ABC", "W1", contest), expected);
    }

    void adifGolden_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("file");
        // An empty id list means the whole fixture log.
        QTest::newRow("HF") << "ZEFA_40m_80m.contest" << QStringList() << "log.adi";
        // The two ids cover both kinds of band field: record 1 has a band name, record 9 a
        // frequency in Hz. The ids must exist in fixtureStore().
        QTest::newRow("satellite") << "ZEFA_QO100_2023.contest" << QStringList{"1", "9"} << "log-qo100.adi";
    }
    void adifGolden()
    {
        QFETCH(QString, definition);
        QFETCH(QStringList, ids);
        QFETCH(QString, file);
        ordered_json config = fixtureConfig();
        // The contest definition is the only setting that differs between the two rows, so it is
        // what selects the satellite form of the output.
        config["Contestdefinitionfile"] = definition.toStdString();
        QSOStore store = fixtureStore();
        if (!ids.isEmpty()) {
            QSOStore subset;
            for (const QString &id : ids)
                subset.insert(id, store.value(id));
            store = subset;
        }
        // Checked first, so that a gap in the fixture configuration shows up as such and not as a
        // confusing difference from the golden file.
        QVERIFY(Loggenerator::missingKeys(config).isEmpty());
        const QByteArray bytes = ExportText::textFile(Loggenerator::exportadif(config, store));
        QCOMPARE(QString::fromUtf8(bytes), QString::fromUtf8(golden(file)));
    }

    // The shortest text that still gives the number back, with at least one decimal: 3560000 / 1e6
    // becomes "3.56", while a whole number keeps its ".0", as in "3.0".
    void shortestDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("3.56") << 3560000.0 / 1e6 << "3.56";
        QTest::newRow("3.0") << 3000000.0 / 1e6 << "3.0";
        QTest::newRow("7.074") << 7074000.0 / 1e6 << "7.074";
        QTest::newRow("kHz") << 3563.4 << "3563.4";
        QTest::newRow("Hz") << 3650000.0 << "3650000.0";
    }
    void shortestDecimal()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QsoText::shortestDecimal(value), text);
        // The text must also read back as the same number. QCOMPARE allows doubles a tiny relative
        // difference; the exact digits are pinned by the comparison above.
        QCOMPARE(text.toDouble(), value);
    }

    // Contacts and station texts read from a native log file: records the formats cannot
    // hold are left out by the reader, and what is written stays one line per record with
    // ADIF lengths in characters.
    void exportsFromFileTextStayWhole()
    {
        const QByteArray file = R"([
  {
    "Stationcall": "OE1ABC",
    "Mydistrict": "W1",
    "QTH": "JN88\r\nDF",
    "ChecklogTrue": "False",
    "Gender": "OM",
    "OffgridTrue": "False",
    "Power": "Low-Power bis 100 W",
    "Category": "SSB",
    "Name": "Max\nMuster",
    "Stationdescription": "Zeile eins\rZeile zwei\r\nZeile drei\nEnde\u0007",
    "Contestdefinitionfile": "ZEFA_40m_80m.contest"
  },
  {
    "0": ["0", "2024-09-07 053012", "OE1 ABC\nQSO: 1", "80", "SSB", "59", "59", "W2", "ok \ud83d\ude00", "OE1ABC", "", ""],
    "1": ["1", "2024-09-07 053112", "OE2B", "fnan", "SSB", "59", "59", "W2", "", "OE1ABC", "", ""],
    "2": ["2", "2024-09-07 053212", "OE2C", "f-3500000", "SSB", "59", "59", "W2", "", "OE1ABC", "", ""],
    "3": ["3", "2024-09-07 053312", "OE3XY\r", "f3560000.0", "CW", "599", "599", "W3", "a\tb\u0007c \ud83d\ude00", "OE1ABC", "", ""]
  }
])";
        NativeLog::LogFileContent content;
        QString error;
        QVERIFY2(NativeLog::parseLogFile(file, content, &error), qPrintable(error));
        // The reader drops 1 and 2 because their band fields give no usable frequency. It keeps 0
        // in spite of its call; leaving that one out is up to the exporters.
        QCOMPARE(content.qsos.ids(), QStringList({"0", "3"}));
        QCOMPARE(content.skipped.size(), 2);
        QVERIFY2(content.skipped.at(0).startsWith("QSO \"1\" ") && content.skipped.at(0).contains("fnan"),
                 qPrintable(content.skipped.join("; ")));
        QVERIFY2(content.skipped.at(1).startsWith("QSO \"2\" ") && content.skipped.at(1).contains("f-3500000"),
                 qPrintable(content.skipped.join("; ")));

        // The call read with a line break inside is two words: left out of both and named.
        const QStringList named = {
            QStringLiteral("QSO \"0\" hat kein Rufzeichen aus einem Wort (\"OE1 ABC QSO: 1\") und fehlt im Export")};
        const ContestLog::Output log = ContestLog::build(input(content.config), content.qsos);
        QVERIFY(log.ok);
        QCOMPARE(log.skipped, named);
        QCOMPARE(log.qsoCount, 1);
        // Holds for header and contact lines alike: one list entry has to be one line of the file,
        // or a reader would see extra records.
        for (const QString &line : log.lines)
            QVERIFY2(!line.contains('\n') && !line.contains('\r') && !line.contains('\a'), qPrintable(line));
        const QString text = QString::fromUtf8(ExportText::textFile(log.lines));
        // The call of contact 0 contains "QSO: 1" after a line break; written as it stands, it
        // would look like a second contact.
        QCOMPARE(text.count("\nQSO: "), 1);
        QVERIFY2(!text.contains("OE1 ABC"), qPrintable(text));
        QVERIFY2(text.contains("\nNAME: Max Muster\n"), qPrintable(text));
        // A lone \r, the pair \r\n and a lone \n each become one blank, and the bell character at
        // the end disappears without leaving one.
        QVERIFY2(text.contains("\nSOAPBOX: Zeile eins Zeile zwei Zeile drei Ende\n"), qPrintable(text));
        // f3560000.0 is in Hz and appears as 3560 kHz. The carriage return after OE3XY is gone,
        // and the padding is counted from the five letters that remain.
        QVERIFY2(text.contains("QSO:  3560 CW 2024-09-07 0533 1 OE1ABC         599 W1 OE3XY          599 W3\n"),
                 qPrintable(text));

        QStringList skipped;
        const QStringList adif = Loggenerator::exportadif(content.config, content.qsos, &skipped);
        QCOMPARE(skipped, named);
        // Four header entries come first, then one entry per written record, so index 4 is the
        // first record.
        QCOMPARE(adif.size(), 4 + 1);
        const QString line = adif.at(4);
        QVERIFY2(!line.contains('\n') && !line.contains('\r') && !line.contains('\t'), qPrintable(line));
        QCOMPARE(line.count("<EOR>"), 1);
        // The number in an ADIF tag is the length of the cleaned value: "JN88\r\nDF" becomes "JN88
        // DF", which is 7 characters.
        QVERIFY2(line.contains("<MY_GRIDSQUARE:7>JN88 DF "), qPrintable(line));
        QVERIFY2(line.contains("<CALL:5>OE3XY "), qPrintable(line));
        QVERIFY2(line.contains("<FREQUENCY:4>3.56 "), qPrintable(line));
        // The tab becomes a blank and the bell vanishes, which leaves "a bc " and the emoji. That
        // is 6 characters; counting UTF-8 bytes would give 9, and counting QString units would
        // give 7, because the emoji takes two of them.
        QVERIFY2(line.contains(QString::fromUtf8("<COMMENT:6>a bc \xf0\x9f\x98\x80 ")), qPrintable(line));
    }

    // A call is one field in both exports: blanks around it go, a call that is then empty
    // or still holds a blank of any kind is left out and named; the others are written.
    void callIsOneField_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("written"); // empty: left out
        QTest::newRow("plain") << "OE1ABC/P" << "OE1ABC/P";
        QTest::newRow("line break after it") << "OE1ABC\n" << "OE1ABC";
        QTest::newRow("tab before it") << "\tOE4Z" << "OE4Z";
        QTest::newRow("two words") << "OE1 ABC" << "";
        QTest::newRow("line break inside") << "OE1 ABC\nQSO: 1" << "";
        QTest::newRow("carriage return inside") << "OE3X\rY" << "";
        // Blanks outside ASCII split a call just as a space does, here and in the next row.
        QTest::newRow("no-break space inside") << QString("OE5") + QChar(0x00a0) + "AB" << "";
        QTest::newRow("ideographic space inside") << QString("OE5") + QChar(0x3000) + "AB" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks only") << "  \t" << "";
    }
    void callIsOneField()
    {
        QFETCH(QString, call);
        QFETCH(QString, written);
        QCOMPARE(QsoText::exportCall(call), written);
        QSOStore store;
        // This contact is good in every row, so the exports are never empty and a bad second call
        // must not take its neighbour with it.
        store.insert("1", rec("1", "2024-09-07 053012", "OE3XYZ", "80", "CW", "599", "599", "L3", "", "OE1ABC", ""));
        store.insert("2", rec("2", "2024-09-07 053112", "OE9X", "80", "CW", "599", "599", "L3", "", "OE1ABC", ""));
        (*store.find("2"))[QsoField::Callsign] = call; // as a record changed in place holds it
        // Both exporters must report exactly the message of exportCallProblem(). Its wording is
        // pinned by exportsFromFileTextStayWhole().
        const QStringList named =
            written.isEmpty() ? QStringList{QsoText::exportCallProblem(store.value("2"))} : QStringList();
        const int count = written.isEmpty() ? 1 : 2;

        const ContestLog::Output log = ContestLog::build(input(fixtureConfig()), store);
        QCOMPARE(log.skipped, named);
        QCOMPARE(log.qsoCount, count);
        const QStringList qsoLines = log.lines.filter(QRegularExpression("^QSO: "));
        QCOMPARE(qsoLines.size(), count);
        // "QSO:" and eleven words (the date and the time are two), as a reader splits them.
        for (const QString &line : qsoLines)
            QCOMPARE(line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts).size(), 12);
        // Contact 2 is a minute later than contact 1, so its line is the last. Counting from 0,
        // word 9 is the other station's call, after "QSO:", frequency, mode, date, time, the
        // digit, own call, report and exchange.
        if (!written.isEmpty())
            QCOMPARE(qsoLines.last().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts).at(9), written);

        QStringList skipped;
        const QStringList adif = Loggenerator::exportadif(fixtureConfig(), store, &skipped);
        QCOMPARE(skipped, named);
        QCOMPARE(adif.size(), 4 + count);
        // Loggenerator::field() supplies the tag with its length, as in <CALL:8>OE1ABC/P; the
        // blank after it shows that nothing else is attached to the call.
        if (!written.isEmpty())
            QVERIFY2(adif.last().contains(Loggenerator::field("CALL", written) + ' '), qPrintable(adif.last()));
    }

    // A band field changed in place past the reader still gives no broken number.
    void brokenFrequenciesWriteNoNumber_data()
    {
        QTest::addColumn<QString>("band");
        // Converting text to a double accepts "nan" and "inf", and 1e300 is even a finite number,
        // so a successful conversion alone is not enough to call a value a frequency.
        for (const char *band : {"fnan", "finf", "f-inf", "f-3500000.0", "f0.0", "f1e300", "fabc"})
            QTest::newRow(band) << QString::fromLatin1(band);
    }
    void brokenFrequenciesWriteNoNumber()
    {
        QFETCH(QString, band);
        // A field that gives no frequency comes back unchanged, so the log shows the odd text
        // itself and not a made-up number.
        QCOMPARE(ContestLog::frequencyValue(band), band);
        QSOStore store;
        // Inserted with a good band first and then overwritten, so the broken value does not pass
        // through insert().
        store.insert("0", rec("0", "2024-09-07 053012", "OE3XYZ", "80", "CW", "599", "599", "L3", "", "OE1ABC", ""));
        (*store.find("0"))[QsoField::Band] = band;
        const QString line = Loggenerator::exportadif(fixtureConfig(), store).last();
        // The whole tag must be missing; an empty or zero frequency would also fail.
        QVERIFY2(!line.contains("<FREQUENCY"), qPrintable(line));
    }

    // An independent ADIF reader takes every record and field back as we meant it.
    void adifReadsBackWithIndependentParser()
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        // Without node the test fails instead of being skipped, so a setup without the reader
        // can't pass unnoticed.
        QVERIFY2(!node.isEmpty(), "node is not installed");
        const QString modules = QStringLiteral(ZEFA_NODE_DIR "/node_modules");
        QVERIFY2(QFile::exists(modules + QStringLiteral("/adif-parser-ts/package.json")),
                 qPrintable(QStringLiteral("adif-parser-ts is not in %1 (a full scripts/setup installs it into the "
                                           "build folder; another tree names that folder with "
                                           "-DZEFA_ADIF_READER_DIR=BUILD/node)")
                                .arg(modules)));

        const ordered_json config = fixtureConfig();
        const QSOStore store = fixtureStore();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.adi"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ExportText::textFile(Loggenerator::exportadif(config, store)));
        // Closing flushes the buffer; node opens the file by its path and could otherwise read an
        // incomplete log.
        f.close();

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A script given with -e has no file of its own to search from, so NODE_PATH tells
        // require() where the package is.
        env.insert(QStringLiteral("NODE_PATH"), modules);
        p.setProcessEnvironment(env);
        // With -e there is no script name among the arguments, so process.argv[1] is already the
        // path of the log.
        p.start(node, {QStringLiteral("-e"),
                       QStringLiteral("const {AdifParser}=require('adif-parser-ts');"
                                      "const t=require('fs').readFileSync(process.argv[1],'utf8');"
                                      "process.stdout.write(JSON.stringify(AdifParser.parseAdi(t)));"),
                       path});
        // This is also false if node can't be started, not only after the 30 seconds.
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // Output that is not valid JSON gives an empty object, and the header checks below then
        // fail.
        const QJsonObject parsed = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(parsed.value("header").toObject().value("programid").toString(), QStringLiteral("BrisolvaneZEFA"));
        QCOMPARE(parsed.value("header").toObject().value("adif_ver").toString(), QStringLiteral("3.0.6"));
        const QJsonArray records = parsed.value("records").toArray();
        QCOMPARE(records.size(), store.size());
        // Compares by position, so this also requires the export to keep the order of the store.
        for (int i = 0; i < store.size(); ++i) {
            const QSOrecord &r = store.records().at(i);
            const QJsonObject o = records.at(i).toObject();
            // The hyphen of "oe1abc-p" is gone, but the lower case stays.
            QCOMPARE(o.value("station_callsign").toString(), QStringLiteral("oe1abcp"));
            QCOMPARE(o.value("my_gridsquare").toString(), QStringLiteral("JN88DF"));
            QCOMPARE(o.value("call").toString(), r.at(QsoField::Callsign));
            // "2024-09-07 053012" gives the date 20240907 and, from position 11, the time 0530;
            // the seconds are not exported.
            QCOMPARE(o.value("qso_date").toString(), r.at(QsoField::Time).left(10).remove('-'));
            QCOMPARE(o.value("time_on").toString(), r.at(QsoField::Time).mid(11, 4));
            QCOMPARE(o.value("mode").toString(), r.at(QsoField::Mode));
            QCOMPARE(o.value("rst_sent").toString(), r.at(QsoField::RstSent));
            QCOMPARE(o.value("rst_rcvd").toString(), r.at(QsoField::RstReceived));
            QCOMPARE(o.value("operator").toString(), r.at(QsoField::Operator));
            // A key that is missing from the JSON reads as an empty string, so for an empty
            // comment or operator it makes no difference whether the field was left out or written
            // empty.
            QCOMPARE(o.value("comment").toString(), r.at(QsoField::Comment));
            // Exchanges are written in upper case: the "w1" of record 10 comes back as "W1".
            QCOMPARE(o.value("srx_string").toString(), r.at(QsoField::Exchange).toUpper());
            QCOMPARE(o.value("stx_string").toString(), QStringLiteral("W1"));
            QCOMPARE(o.value("notes").toString(), r.at(QsoField::Exchange).toUpper() + QStringLiteral(" W1"));
            double hz = 0;
            // A frequency such as f3563400.0 is exported in MHz as 3.5634. A band name must give
            // no frequency field, only a band with its unit: "80" becomes "80m", while "13cm"
            // already ends in m and stays as it is.
            if (QsoText::frequencyOfField(r.at(QsoField::Band), &hz)) {
                QCOMPARE(o.value("frequency").toString().toDouble(), hz / 1e6);
            } else {
                QVERIFY(!o.contains("frequency"));
                QCOMPARE(o.value("band").toString(), r.at(QsoField::Band).endsWith('m') ? r.at(QsoField::Band)
                                                                                         : r.at(QsoField::Band) + 'm');
            }
            // "True" and "PLS" both count as a card request and are written as R; "False" and an
            // empty flag give N.
            const bool sent = r.at(QsoField::Qsl) == "True" || r.at(QsoField::Qsl) == "PLS";
            QCOMPARE(o.value("qsl_sent").toString(), sent ? QStringLiteral("R") : QStringLiteral("N"));
        }
    }
};

// Starts a QCoreApplication without the GUI, so the tests run without a display. The moc include
// below is needed because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestExportWriters)
#include "tst_exportwriters.moc"
