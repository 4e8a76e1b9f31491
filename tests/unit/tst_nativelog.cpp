/*
 * Checks how a contest log is turned into text, read back, merged and saved. Contacts live in a
 * QSOStore; NativeLog writes them either alone, as the autosave, or paired with a configuration,
 * as the log file, and both forms are compared with the JSON library's own output. Damaged files
 * must leave the target untouched, while a single bad record is left out and named. SerialisedLog
 * keeps the written texts up to date between saves and is held against a full serialisation after
 * each change. The rest covers file copies, date rules, atomic writing and the helpers for a new
 * exercise.
 */
#include "contest/NewExercise.h"
#include "core/FileSaver.h"
#include "logfile/NativeLog.h"

#include <QtTest>
#include <ctime>
#include <functional>

namespace {
// Opening for writing is enough to create the file; an existing one would be emptied.
void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}
} // namespace

namespace {
// Builds a complete record of twelve fields, so that insert has nothing to fill in. Callsign is
// field 2, band field 3 and comment field 8; tests that replace text in the serialised form rely
// on the band being "80".
QSOrecord rec(const QString &id, const QString &call = "OE0AAA", const QString &comment = QString())
{
    return {id, "2024-05-01 071530", call, "80", "SSB", "59", "59", "AM", comment, "OE0OP", "", ""};
}
} // namespace

class TestNativeLog : public QObject
{
    Q_OBJECT
private slots:
    void logFileFormatIsExact()
    {
        QSOStore s;
        for (const char *id : {"0", "1", "2"})
            s.insert(id, rec(id, "OE0AAA", id == QLatin1String("1") ? QString::fromUtf8("Grüße") : QString()));
        ordered_json config = ordered_json::object();
        config["Stationcall"] = "OE0TST";
        config["Stationdescription"] = "Antenne ä";
        config["Operatorlist"] = {"OE0AA", "OE0BB"};
        // The inner braces form a pair that starts with a text, so the library builds an object
        // with the key "nested". Its list mixes an integer, a fraction, a boolean and a null to
        // show that unknown settings survive the round trip.
        config["Extra"] = {{"nested", {1, 2.5, true, nullptr}}};
        const QByteArray bytes = NativeLog::serializeLogFile(config, s);
        const QByteArray expectedStart =
            "[\n  {\n    \"Stationcall\": \"OE0TST\",\n    \"Stationdescription\": \"Antenne \\u00e4\",\n";
        QVERIFY2(bytes.startsWith(expectedStart), bytes.left(200).constData());
        QVERIFY(bytes.contains("\n  },\n  {\n    \"0\": [\n      \"0\",\n      \"2024-05-01 071530\",\n"));
        QVERIFY(bytes.contains("\"Gr\\u00fc\\u00dfe\""));
        // The file is pure ASCII. The cast is needed because char may be signed, and bytes from
        // 0x80 up would then be negative and pass the comparison.
        for (char c : bytes)
            QVERIFY(uchar(c) < 0x80);
        NativeLog::LogFileContent back;
        QString error;
        QVERIFY2(NativeLog::parseLogFile(bytes, back, &error), qPrintable(error));
        QCOMPARE(back.qsos.ids(), QStringList({"0", "1", "2"}));
        QCOMPARE(back.qsos.records(), s.records());
        // Comparing the dumped texts also checks the order of the keys.
        QCOMPARE(JsonText::dump(back.config), JsonText::dump(config));
        // The hand-written contacts text is exactly what the JSON library writes.
        ordered_json contacts = ordered_json::object();
        // Rebuilds the contacts through the library: an object keyed by field 0, with each record
        // as a list of texts. This serves as the reference for the hand-written serialiser.
        for (const QSOrecord &r : s.records()) {
            ordered_json fields = ordered_json::array();
            for (const QString &f : r)
                fields.push_back(f.toStdString());
            contacts[r.at(0).toStdString()] = fields;
        }
        QCOMPARE(NativeLog::serializeAutosave(s), JsonText::dump(contacts));
        ordered_json file = ordered_json::array({config, contacts});
        QCOMPARE(bytes, JsonText::dump(file));
        QCOMPARE(NativeLog::serializeAutosave(QSOStore()), JsonText::dump(ordered_json::object()));
        // An empty log still gives a pair, with an empty object as its second element, since the
        // reader insists on two elements.
        QCOMPARE(NativeLog::serializeLogFile(config, QSOStore()), JsonText::dump(ordered_json::array({config, ordered_json::object()})));
    }

    // Every kind of character is escaped exactly as the JSON library does it.
    void escapingMatchesTheLibrary()
    {
        QString all;
        // Covers the control characters, ASCII with quote and backslash, 0x7f, and characters that
        // take two bytes in UTF-8. The line after the loop adds a three-byte character and one
        // that needs a surrogate pair.
        for (ushort c = 1; c < 0x300; ++c)
            all += QChar(c);
        all += QString::fromUtf8("€ 𝄞 \\ \"quoted\"");
        QSOStore s;
        s.insert("0", {"0", "", "", "80", "", "", "", "", "", "", "", ""});
        (*s.find("0"))[1] = all; // past insert, which would clean it
        ordered_json contacts = ordered_json::object();
        ordered_json fields = ordered_json::array();
        for (const QString &f : s.value("0"))
            fields.push_back(f.toStdString());
        contacts["0"] = fields;
        QCOMPARE(NativeLog::serializeAutosave(s), JsonText::dump(contacts));
        QSOStore back;
        QVERIFY(NativeLog::parseAutosave(NativeLog::serializeAutosave(s), back, nullptr));
        // Read back as typed text: one line, no control characters.
        QCOMPARE(back.value("0").value(1), QsoText::singleLine(all));
    }

    void malformedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("asLogFile");
        // A valid file, built in a lambda called on the spot because filling the store takes
        // statements. The "truncated" row cuts it in half.
        const QByteArray good = NativeLog::serializeLogFile(ordered_json::object(), [] {
            QSOStore s;
            s.insert("0", rec("0"));
            return s;
        }());
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("blanks only") << QByteArray("   \n") << false;
        QTest::newRow("truncated") << good.left(good.size() / 2) << true;
        QTest::newRow("truncated autosave") << QByteArray("{\"0\": [\"0\", \"2024") << false;
        QTest::newRow("object instead of pair") << QByteArray("{}") << true;
        QTest::newRow("three elements") << QByteArray("[{}, {}, {}]") << true;
        QTest::newRow("config not an object") << QByteArray("[[], {}]") << true;
        QTest::newRow("autosave is a list") << QByteArray("[1, 2]") << false;
        // The bytes 0xff and 0xfe occur nowhere in UTF-8, so the text is invalid although its JSON
        // structure is complete.
        QTest::newRow("not UTF-8") << QByteArray("{\"0\": [\"\xff\xfe\"]}") << false;
        // A list of 4,000,001 numbers where a pair is expected: about 8 MB that must be refused
        // like the small cases.
        QTest::newRow("huge list") << QByteArray("[" + QByteArray("1,").repeated(4'000'000) + "1]") << true;
        // 100,000 open brackets. A parser that calls itself for each level could run out of stack
        // here instead of reporting an error.
        QTest::newRow("deeply nested") << QByteArray(100'000, '[') << false;
        QTest::newRow("third element") << QByteArray("[{}, {}, 5]") << true;
        // The pair itself is valid; only the trailing x makes the file malformed, so the reader
        // has to look past the closing bracket.
        QTest::newRow("config holds garbage after") << QByteArray("[{\"a\": [1, {\"b\": null}]}, {}] x") << true;
    }
    void malformedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, asLogFile);
        QString error;
        if (asLogFile) {
            NativeLog::LogFileContent out;
            // The target starts with one record, so a failed read that cleared it or filled it in
            // part would show.
            out.qsos.insert("7", rec("7"));
            QVERIFY(!NativeLog::parseLogFile(bytes, out, &error));
            QCOMPARE(out.qsos.ids(), QStringList({"7"})); // untouched on failure
        } else {
            QSOStore out;
            out.insert("7", rec("7"));
            QVERIFY(!NativeLog::parseAutosave(bytes, out, &error));
            QCOMPARE(out.ids(), QStringList({"7"}));
        }
        // Each failure must come with a message, whichever check refused the file.
        QVERIFY(!error.isEmpty());
    }

    // What the program writes it reads back, whatever text an operator pasted.
    void oddTextsRoundTrip()
    {
        // This is the same high half that the emoji below begins with, so in emoji + lone + emoji
        // a stray half stands directly before a real pair. Pairing must take the second of the
        // two.
        const QString lone = QString(QChar(0xd83d));      // high surrogate without its pair
        const QString loneLow = QString(QChar(0xdc00));   // low surrogate without its pair
        const QString emoji = QString::fromUtf8("\xf0\x9f\x93\xbb"); // a radio, one surrogate pair
        const QStringList texts = {"OE1" + lone,
                                   loneLow + "x" + lone,
                                   emoji + lone + emoji,
                                   QString(QChar(0xdc00)) + QString(QChar(0xd800)), // a pair the wrong way round
                                   QString::fromUtf8("Grüße aus Österreich ß"),
                                   "tab\tnewline\ncr\r bell\a nul" + QString(QChar(0)) + "end",
                                   "\"quoted\" and 'single' and \\ backslash",
                                   "z" + QString(QChar(0x7f)) + QString(QChar(0xfeff)) + QString(QChar(0xffff)),
                                   QString(QChar(0xfeff)) + "OE1X"}; // a byte-order mark at the start of a field
        QSOStore s;
        for (int i = 0; i < texts.size(); ++i) {
            const QString id = QString::number(i);
            // The text goes into three fields, callsign, comment and the one after it, so the
            // cleaning is not tested on one field alone.
            s.insert(id, {id, "2024-05-01 071530", texts.at(i), "80", "SSB", "59", "59", "AM", texts.at(i), texts.at(i),
                          "", ""});
        }
        ordered_json config = ordered_json::object();
        config["Stationcall"] = "OE0TST";
        NativeLog::LogFileContent fromLog;
        QSOStore fromAutosave;
        QString error;
        QVERIFY2(NativeLog::parseAutosave(NativeLog::serializeAutosave(s), fromAutosave, &error), qPrintable(error));
        QVERIFY2(NativeLog::parseLogFile(NativeLog::serializeLogFile(config, s), fromLog, &error), qPrintable(error));
        QCOMPARE(fromAutosave.records(), s.records());
        QCOMPARE(fromLog.qsos.records(), s.records());
        // The expected value is computed with the QsoText helpers here. The literal checks after
        // the loop make sure that those helpers themselves do what is wanted.
        for (int i = 0; i < texts.size(); ++i) {
            const QString stored = s.value(QString::number(i)).at(QsoField::Callsign);
            // Unpaired halves become U+FFFD, line breaks and tabs blanks, other control
            // characters go; everything else, pairs included, stays.
            QCOMPARE(stored, QsoText::singleLine(QsoText::validText(texts.at(i))));
            // Valid UTF-16 throughout (behind a letter, since fromUtf8 drops a leading byte-order mark).
            const QByteArray utf8 = "x" + stored.toUtf8();
            QCOMPARE(QString::fromUtf8(utf8.constData(), utf8.size()).mid(1), stored);
        }
        const QString fffd(QChar(QChar::ReplacementCharacter));
        QCOMPARE(s.value("0").at(QsoField::Callsign), "OE1" + fffd);
        QCOMPARE(s.value("2").at(QsoField::Callsign), emoji + fffd + emoji);
        // Low half before high half is no pair, so each becomes its own replacement character.
        QCOMPARE(s.value("3").at(QsoField::Callsign), fffd + fffd);
        QCOMPARE(s.value("4").at(QsoField::Callsign), texts.at(4));
        // Tab, newline and carriage return each become a blank. The carriage return was followed
        // by a blank already, hence two before "bell"; the bell and the NUL vanish, which joins
        // "nul" and "end".
        QCOMPARE(s.value("5").at(QsoField::Callsign), "tab newline cr  bell nulend");
        // 0x7f is removed as a control character, whereas 0xfeff and 0xffff are kept.
        QCOMPARE(s.value("7").at(QsoField::Callsign), "z" + QString(QChar(0xfeff)) + QString(QChar(0xffff)));

        // A text changed in place, past insert, is still written so that it reads back.
        (*s.find("1"))[QsoField::Comment] = lone + "x";
        QVERIFY2(NativeLog::parseAutosave(NativeLog::serializeAutosave(s), fromAutosave, &error), qPrintable(error));
        QCOMPARE(fromAutosave.value("1").at(QsoField::Comment), fffd + "x");
    }

    // One record that cannot be used leaves the others loading; it is named by its key.
    void badRecordsAreLeftOutAndNamed_data()
    {
        QTest::addColumn<QByteArray>("bad");     // the value of key "5"
        QTest::addColumn<QString>("reason");
        // Eleven fields, one short. The pattern \"\"] matches only the end of the list, so the
        // rows below append fields by replacing it. They work on copies, because
        // QByteArray::replace changes the array in place.
        const QByteArray fields11 = "[\"5\",\"2024-05-01 071530\",\"OE0B\",\"80\",\"SSB\",\"59\",\"59\",\"AM\",\"\",\"\",\"\"]";
        QTest::newRow("11 fields") << fields11 << "hat 11 statt 12 Felder";
        // The last empty field becomes three, and 10 + 3 = 13.
        QTest::newRow("13 fields") << QByteArray(fields11).replace("\"\"]", "\"\",\"\",\"\"]") << "hat 13 statt 12 Felder";
        QTest::newRow("empty list") << QByteArray("[]") << "hat 0 statt 12 Felder";
        QTest::newRow("number field") << QByteArray("[\"5\",1,2,3,4,5,6,7,8,9,10,11]") << "kein Text";
        // The null brings the list to twelve elements, so the field count is right and only the
        // type can be the reason for refusal.
        QTest::newRow("null field") << QByteArray(fields11).replace("\"\"]", "\"\",null]") << "kein Text";
        QTest::newRow("list field") << QByteArray(fields11).replace("\"\"]", "\"\",[\"x\",[1]]]") << "kein Text";
        QTest::newRow("object field") << QByteArray(fields11).replace("\"\"]", "\"\",{\"a\":[1]}]") << "kein Text";
        QTest::newRow("text record") << QByteArray("\"OE0B\"") << "keine Liste";
        QTest::newRow("object record") << QByteArray("{\"0\": [\"0\"], \"x\": {}}") << "keine Liste";
        // Twelve proper texts, but field 0 says "7" under the key "5". Key and id must agree.
        QTest::newRow("other id") << QByteArray(fields11).replace("[\"5\"", "[\"7\"").replace("\"\"]", "\"\",\"\"]")
                                  << "Feld 0 die Nummer \"7\"";
        QTest::newRow("key twice") << QByteArray(fields11).replace("[\"5\"", "[\"4\"").replace("\"\"]", "\"\",\"\"]")
                                   << "mehrfach";
        // The band field: a name of the band table or "f" and a positive, finite frequency.
        const QByteArray fields12 = QByteArray(fields11).replace("\"\"]", "\"\",\"\"]");
        // QString's number conversion accepts "nan" and "inf", so a text that converts is not yet
        // a frequency. In the last entry the backslash and n reach the file as a JSON escape, so
        // the band read is 80 with a line break, and the message shows a blank in its place.
        const char *badBands[] = {"fnan", "finf", "f-3500000", "f0.0", "f1e300", "fabc", "f", "", "81", "80m", "80\\n"};
        for (const char *band : badBands)
            QTest::newRow(qPrintable(QStringLiteral("band \"%1\"").arg(QLatin1String(band))))
                << QByteArray(fields12).replace("\"80\"", "\"" + QByteArray(band) + "\"")
                << "keine gültige Frequenz (\"" + QString::fromUtf8(band).replace("\\n", " ") + "\")";
    }
    void badRecordsAreLeftOutAndNamed()
    {
        QFETCH(QByteArray, bad);
        QFETCH(QString, reason);
        QSOStore good;
        // Leaves the key "5" free, and "6" provides the place before which the bad record is
        // inserted.
        for (const char *id : {"3", "4", "6"})
            good.insert(id, rec(id));
        // The bad record sits between good ones; "key twice" gives key "4" a second time.
        QByteArray autosave = NativeLog::serializeAutosave(good);
        const bool twice = QString(QTest::currentDataTag()) == "key twice";
        // Works on the written text, since a store could not hold such a record. It relies on the
        // exact layout, two blanks and then the key, and would insert nothing if that changed.
        autosave.replace("  \"6\": [", (twice ? "  \"4\": " : "  \"5\": ") + bad + ",\n  \"6\": [");
        ordered_json config = ordered_json::object();
        config["Stationcall"] = "OE0TST";
        // Builds the log file from the contacts text, not from a store, so the bad record reaches
        // this reader unchanged too.
        const QByteArray logFile = NativeLog::logFileFromContacts(config, autosave);

        QSOStore fromAutosave;
        QStringList skipped;
        QString error;
        QVERIFY2(NativeLog::parseAutosave(autosave, fromAutosave, &error, &skipped), qPrintable(error + autosave));
        NativeLog::LogFileContent fromLog;
        QVERIFY2(NativeLog::parseLogFile(logFile, fromLog, &error), qPrintable(error));
        QCOMPARE(fromAutosave.ids(), QStringList({"3", "4", "6"}));
        // For "key twice" this also shows which one wins: the first "4" with OE0AAA stays, and the
        // later one with OE0B is left out.
        QCOMPARE(fromAutosave.records(), good.records());
        QCOMPARE(fromLog.qsos.records(), good.records());
        // Both readers must give the same messages for the same contacts.
        QCOMPARE(fromLog.skipped, skipped);
        QCOMPARE(skipped.size(), 1);
        QVERIFY2(skipped.first().startsWith(twice ? "QSO \"4\" " : "QSO \"5\" "), qPrintable(skipped.first()));
        QVERIFY2(skipped.first().contains(reason), qPrintable(skipped.first()));
        QCOMPARE(fromLog.config["Stationcall"].get<std::string>(), std::string("OE0TST"));
    }

    // The store holds only what the file format carries, so every written record reads back.
    void storeKeepsRecordsWritable()
    {
        QSOStore s;
        s.insert("3", QSOrecord());                                   // an empty record
        s.insert("4", {"9", "2024-05-01 071530", "OE0AAA", "40"});   // short, and another id inside
        // insert pads a short record to twelve fields and writes the key into field 0. For "4"
        // below this means that the "9" inside gives way to the key.
        QCOMPARE(s.value("3"), QSOrecord({"3", "", "", "", "", "", "", "", "", "", "", ""}));
        (*s.find("3"))[QsoField::Band] = "80"; // a record without a band is not read back
        QSOStore back;
        QStringList skipped;
        QString error;
        QVERIFY2(NativeLog::parseAutosave(NativeLog::serializeAutosave(s), back, &error, &skipped), qPrintable(error));
        QVERIFY2(skipped.isEmpty(), qPrintable(skipped.join("; ")));
        QCOMPARE(back.records(), s.records());
        QCOMPARE(s.value("4").size(), int(QsoField::Count));
        QCOMPARE(s.value("4").at(QsoField::Id), QString("4"));

        // A record shortened in place is still written as the twelve texts the reader asks for.
        *s.find("4") = s.value("4").mid(0, 4);
        // The record now has only four fields in the store, so the padding must come from the
        // serialiser and not from insert.
        QVERIFY2(NativeLog::parseAutosave(NativeLog::serializeAutosave(s), back, &error, &skipped), qPrintable(error));
        QVERIFY2(skipped.isEmpty(), qPrintable(skipped.join("; ")));
        QCOMPARE(back.value("4"), QSOrecord({"4", "2024-05-01 071530", "OE0AAA", "40", "", "", "", "", "", "", "", ""}));
    }

    void copyNameAndExtension()
    {
        // A fixed UTC time. The name repeats it unshifted, with hyphens in place of the colons,
        // and the contest name loses its extension.
        const QDateTime t(QDate(2024, 5, 1), QTime(7, 8, 9), Qt::UTC);
        QCOMPARE(NativeLog::autosaveCopyName(t, "ZEFA_40m_80m.contest"), QString("2024-05-01 07-08-09-ZEFA_40m_80m-autosave.ZEFA"));
        QCOMPARE(NativeLog::withZefaExtension("/x/Fieldday"), QString("/x/Fieldday.ZEFA"));
        QCOMPARE(NativeLog::withZefaExtension("/x/Fieldday.ZEFA"), QString("/x/Fieldday.ZEFA"));
    }

    void daysRule_data()
    {
        // An empty date means that the test derives it from daysBack; a given date is used as it
        // stands.
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<bool>("reload"); // fewer than 31 days
        QTest::newRow("30 days") << "" << 30 << true;
        QTest::newRow("31 days") << "" << 31 << false;
        QTest::newRow("today") << "" << 0 << true;
        // A date ten days ahead gives a negative count, which is below 31 and therefore still
        // counts as current.
        QTest::newRow("future") << "" << -10 << true;
        QTest::newRow("launcher date") << "2000-01-01" << 0 << false;
    }
    void daysRule()
    {
        QFETCH(QString, date);
        QFETCH(int, daysBack);
        QFETCH(bool, reload);
        // Half an hour after midnight, so rounding the elapsed time instead of counting dates
        // could show. For the limit, 30 days back is 2026-11-15 and 31 days back is 2026-11-14.
        const QDateTime now(QDate(2026, 12, 15), QTime(0, 30));
        if (date.isEmpty())
            date = now.date().addDays(-daysBack).toString("yyyy-MM-dd");
        qint64 days = 0;
        QVERIFY(NativeLog::daysSinceContest(date, now, &days));
        QCOMPARE(days < 31, reload);
        // Only the form yyyy-MM-dd is read. Another notation or an empty text must be reported as
        // a failure, not as some number of days.
        QVERIFY(!NativeLog::daysSinceContest("15.12.2026", now, &days));
        QVERIFY(!NativeLog::daysSinceContest("", now, &days));
    }

    // A day across a change of daylight saving time has 23 or 25 hours; the rule counts dates.
    void daysAcrossDaylightSaving()
    {
        const QByteArray oldTz = qgetenv("TZ");
        // The test needs a zone with daylight saving, whatever the machine uses. tzset() makes the
        // C library read the changed variable.
        qputenv("TZ", "Europe/Vienna");
        tzset();
        qint64 days = 0;
        // Autumn: 30 dates after 1 October, but 31 days and half an hour of clock time.
        QVERIFY(NativeLog::daysSinceContest("2026-10-01", QDateTime(QDate(2026, 10, 31), QTime(23, 30)), &days));
        // Dividing the elapsed clock time by 24 hours would give 31 here and 29 in the spring
        // case.
        QCOMPARE(days, qint64(30));
        // Spring: 30 dates after 1 March, but half an hour short of 30 days of clock time.
        QVERIFY(NativeLog::daysSinceContest("2026-03-01", QDateTime(QDate(2026, 3, 31), QTime(0, 30)), &days));
        QCOMPARE(days, qint64(30));
        // A null array means that TZ was not set before, which differs from set but empty.
        // Restoring it keeps later tests in the same process in the machine's own zone.
        if (oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz);
        tzset();
    }

    void merge()
    {
        QSOStore current;
        for (int i = 0; i < 10; ++i)
            current.insert(QString::number(i), rec(QString::number(i), QString("OE0A%1").arg(i)));
        // A copy of the current log adds nothing.
        QCOMPARE(NativeLog::mergeContacts(current, QSOStore(current)), 0);
        // Three contacts set against a log with the ids 0 to 9. Being equal means equal in every
        // field including the id, so only the first one counts as already present.
        QSOStore other;
        other.insert("0", rec("0", "OE0A0"));              // equal in all twelve fields: skipped
        other.insert("5", rec("5", "OE0A0"));              // equal but for the id: added
        QSOrecord changed = rec("1", "OE0A1");
        changed[QsoField::Comment] = "x";
        other.insert("1", changed);                         // differs in the comment: added
        QCOMPARE(NativeLog::mergeContacts(current, other), 2);
        // Added contacts are numbered on from the highest id, in the order of the other log: "5"
        // becomes "10" and the changed "1" becomes "11".
        QCOMPARE(current.ids().mid(10), QStringList({"10", "11"}));
        QCOMPARE(current.value("10").at(QsoField::Id), QString("10"));
        QCOMPARE(current.value("10").at(QsoField::Callsign), QString("OE0A0"));
        // Importing the same second-station file again adds its contacts again.
        QCOMPARE(NativeLog::mergeContacts(current, other), 2);
        QSOStore empty;
        // Into an empty log all three are added, and they are numbered afresh from 0 instead of
        // keeping 0, 5 and 1.
        QCOMPARE(NativeLog::mergeContacts(empty, other), 3);
        QCOMPARE(empty.ids(), QStringList({"0", "1", "2"}));
    }

    void keepAutosaveFile()
    {
        QTemporaryDir dir;
        // The folder is joined to file names by plain concatenation, so it has to end in a slash.
        const QString folder = dir.path() + "/";
        const QDateTime t(QDate(2024, 5, 1), QTime(7, 8, 9), Qt::UTC);
        QString error;
        // With no autosave present the result is an empty path and no error, so a caller must look
        // at the error text to tell this from a failure.
        QCOMPARE(NativeLog::keepAutosaveFile(folder, t, &error), QString()); // nothing to keep
        QVERIFY(error.isEmpty());
        QSOStore s;
        s.insert("0", rec("0"));
        QVERIFY(NativeLog::writeAutosave(folder, s).ok);
        const QString kept = NativeLog::keepAutosaveFile(folder, t, &error);
        QCOMPARE(kept, folder + "autosave/2024-05-01 07-08-09-autosave.json");
        QSOStore back;
        QVERIFY(NativeLog::readAutosave(kept, back, nullptr));
        QCOMPARE(back.ids(), QStringList({"0"}));
    }

    void keepCopyOfAnyFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        const QDateTime t(QDate(2024, 5, 1), QTime(7, 8, 9), Qt::UTC);
        // Twelve bytes, without the closing NUL, of JSON that breaks off. The copy must keep them
        // byte for byte, so it cannot depend on the file being readable as a log.
        const QByteArray bytes("[{\"cut short", 12);
        QFile f(folder + "Field day.ZEFA");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closed before copying, so that the bytes have left the buffer and are on disk.
        f.close();
        QString error;
        const QString kept = NativeLog::keepCopy(folder + "Field day.ZEFA", folder, t, &error);
        QCOMPARE(kept, folder + "autosave/2024-05-01 07-08-09-Field day.ZEFA");
        QFile copy(kept);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);
        // A source that does not exist gives an empty path.
        QCOMPARE(NativeLog::keepCopy(folder + "missing.json", folder, t, &error), QString());
    }

    // The kept texts always equal a full serialisation, whatever changed the log.
    void serialisedLogFollowsEveryChange()
    {
        ordered_json config = ordered_json::object();
        config["Stationcall"] = "OE0TST";
        QSOStore s;
        NativeLog::SerialisedLog kept;
        // No observer is set in this test, so update() has to find out from the store alone what
        // has changed.
        const auto check = [&] {
            kept.update(s);
            QCOMPARE(kept.autosave(), NativeLog::serializeAutosave(s));
            QCOMPARE(kept.logFile(config), NativeLog::serializeLogFile(config, s));
        };
        check();
        for (int i = 0; i < 5; ++i) {
            // Both calls of nextId() run before the insertion, so the key and the id inside the
            // record are the same.
            s.insert(s.nextId(), rec(s.nextId(), QString::fromUtf8("OE0Ä%1").arg(i)));
            check();
        }
        s.insert("2", rec("2", "OE9EDIT")); // edited in place
        check();
        s.insert(s.nextId(), rec(s.nextId()));
        check();
        s.remove("0");
        check();
        (*s.find("3"))[QsoField::Comment] = "changed through find";
        check();
        QSOStore other = s; // a copy carries its content's revision
        // From here both stores differ from their common state by one insertion under the same id.
        // Ids and record counts match, so only the revision or the content can tell them apart.
        other.insert(other.nextId(), rec(other.nextId(), "OE0COPY"));
        s.insert(s.nextId(), rec(s.nextId(), "OE0ORIG"));
        // Switching from one store to the other must not leave the text of OE0COPY in place of
        // OE0ORIG.
        kept.update(other);
        kept.update(s);
        QCOMPARE(kept.autosave(), NativeLog::serializeAutosave(s));
        s.clear();
        check();
        // After the clear an id used before comes back, so a text remembered for the old "0" must
        // not be reused.
        s.insert("0", rec("0"));
        check();
        s.insert("1", rec("1"));
        check();
    }

    // Told of every change, the kept texts take each one in its place (one change or several
    // between two writes, the same record changed twice, one that came and went, the first,
    // a middle and the last record, a reset, a change through find) and still equal a full
    // serialisation byte for byte.
    void serialisedLogTakesEachChangeInItsPlace()
    {
        ordered_json config = ordered_json::object();
        config["Stationcall"] = "OE0TST";
        QSOStore s;
        NativeLog::SerialisedLog kept;
        // Each change to the store is passed on to kept as it happens. update() then brings the
        // texts up to date before they are compared.
        s.setObserver([&](const StoreEvent &e) { kept.follow(s, e); });
        const auto add = [&](const QString &call) { s.insert(s.nextId(), rec(s.nextId(), call)); };
        // Keeps the callsign and sets the comment; the other fields return to the defaults of
        // rec(). Comments of different length shift the texts of the records behind.
        const auto edit = [&](const QString &id, const QString &comment) {
            s.insert(id, rec(id, s.value(id).at(QsoField::Callsign), comment));
        };
        struct Step {
            const char *what;
            std::function<void()> change;
        };
        // Looked up when the step runs, because the ids present depend on the steps before it.
        const auto idAt = [&](int i) { return s.ids().at(i); };
        // The steps build on one another, so their order matters. Once the first of three is
        // deleted two remain, and idAt(1) in the next step is therefore the last record.
        const QVector<Step> steps = {
            {"first of an empty log", [&] { add("OE1AAA"); }},
            {"the only record edited", [&] { edit(idAt(0), QString::fromUtf8("Kärnten \\ \"quoted\"")); }},
            {"the only record deleted", [&] { s.remove(idAt(0)); }},
            {"three appended at once", [&] { add("OE1BBB"); add("OE2CCC"); add("OE3DDD"); }},
            {"first, middle and last edited", [&] { edit(idAt(0), "a"); edit(idAt(1), "a longer comment"); edit(idAt(2), ""); }},
            {"the first deleted", [&] { s.remove(idAt(0)); }},
            {"the last deleted, two appended", [&] { s.remove(idAt(1)); add("OE4EEE"); add("OE5FFF"); }},
            {"a middle one deleted", [&] { s.remove(idAt(1)); }},
            {"edited twice, then deleted", [&] { const QString id = idAt(0); edit(id, "x"); edit(id, "xy"); s.remove(id); }},
            {"appended and deleted between writes", [&] { add("OE6GGG"); s.remove(s.last().at(0)); add("OE7HHH"); }},
            {"edited after the one before it left", [&] { add("OE8III"); s.remove(idAt(0)); edit(s.last().at(0), "after"); }},
            {"every record deleted", [&] { for (const QString &id : s.ids()) s.remove(id); }},
            {"more changes than are taken one by one",
             [&] {
                 // Together 50 changes before the next update: 40 records appended, then ten edits
                 // at the positions 0, 3, 6 and so on up to 27.
                 for (int i = 0; i < 40; ++i)
                     add(QStringLiteral("OE9X%1").arg(i));
                 for (int i = 0; i < 10; ++i)
                     edit(idAt(i * 3), QString::number(i));
             }},
            {"one edited through find", [&] { (*s.find(idAt(4)))[QsoField::Comment] = "found"; edit(idAt(6), "z"); }},
            {"a reset", [&] { QSOStore other = s; other.remove(other.ids().at(2)); s = other; edit(idAt(3), "r"); }},
            {"cleared, then one appended", [&] { s.clear(); add("OE1NEW"); }},
        };
        for (const Step &step : steps) {
            step.change();
            kept.update(s);
            // Compares with QVERIFY2 instead of QCOMPARE so that a failure names the step.
            QVERIFY2(kept.autosave() == NativeLog::serializeAutosave(s), step.what);
            QVERIFY2(kept.logFile(config) == NativeLog::serializeLogFile(config, s), step.what);
        }
    }

    // Several files written side by side: each one complete and durable, each result reported.
    void writeSeveralFiles()
    {
        QTemporaryDir dir;
        // "plain" is a file, so "plain/b.json" below has no folder to go into. That write fails
        // whatever rights the test runs with.
        touch(dir.filePath("plain"));
        const QVector<FileSaver::Job> jobs{{dir.filePath("a.json"), "first"},
                                           {dir.filePath("plain/b.json"), "cannot be written"},
                                           {dir.filePath("c.ZEFA"), QByteArray(3'000'000, 'c')}};
        bool ran = false;
        // The callback only records that it was called. The results come back in the order of the
        // jobs.
        const QVector<FileSaver::Result> results = FileSaver::writeAllAtomically(jobs, [&ran] { ran = true; });
        QVERIFY(ran);
        QCOMPARE(results.size(), 3);
        QVERIFY(results.at(0).ok);
        QVERIFY(!results.at(1).ok);
        QVERIFY(!results.at(1).error.isEmpty());
        // The failed job in the middle must not keep the one after it from being written.
        QVERIFY(results.at(2).ok);
        for (int i : {0, 2}) {
            QFile f(jobs.at(i).path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), jobs.at(i).content);
        }
    }

    void writeFailureKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("log.ZEFA");
        QSOStore s;
        s.insert("0", rec("0"));
        QVERIFY(NativeLog::writeLogFile(path, ordered_json::object(), s).ok);
        // Missing folders are not created; the write fails and says why.
        const FileSaver::Result r = NativeLog::writeLogFile(dir.filePath("missing/folder/log.ZEFA"), ordered_json::object(), s);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // Without write permission on the folder no new file can be created beside the old one,
        // which is what an atomic write depends on.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        s.insert("1", rec("1"));
        const bool wrote = NativeLog::writeLogFile(path, ordered_json::object(), s).ok;
        // Put back before the checks, since a failing check leaves the function at once and the
        // temporary folder could then not be cleaned up.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        NativeLog::LogFileContent back;
        QVERIFY(NativeLog::readLogFile(path, back, nullptr));
        // As root the folder stays writable; otherwise the old file must be intact.
        QCOMPARE(back.qsos.size(), wrote ? 2 : 1);
    }

    void newExerciseRules()
    {
        // "xxxx" stands for any year, so this contest is current every year; a full date is
        // current only in its own year.
        ordered_json yearly = ordered_json::object();
        yearly["ValidDate"] = "xxxx-09-15";
        ordered_json lastYear = ordered_json::object();
        lastYear["ValidDate"] = "2025-03-01";
        ordered_json noDate = ordered_json::object();
        ordered_json junk = ordered_json::object();
        junk["ValidDate"] = "soon";
        QVERIFY(NewExercise::isCurrent(yearly, 2026));
        QVERIFY(!NewExercise::isCurrent(lastYear, 2026));
        QVERIFY(NewExercise::isCurrent(lastYear, 2025));
        QVERIFY(!NewExercise::isCurrent(noDate, 2026));
        QVERIFY(!NewExercise::isCurrent(junk, 2026));
        const QDate today(2026, 12, 15);
        // The current year is filled in even though 15 September has already passed on this day. A
        // full date is proposed unchanged, and an unreadable one gives way to today.
        QCOMPARE(NewExercise::proposedDate(yearly, today), QDate(2026, 9, 15));
        QCOMPARE(NewExercise::proposedDate(lastYear, today), QDate(2025, 3, 1));
        QCOMPARE(NewExercise::proposedDate(junk, today), today);
        // The slash in the contest name becomes an underscore, as it would otherwise act as a
        // folder separator in the path.
        QCOMPARE(NewExercise::proposedFileName("/w/", QDate(2025, 4, 12), NewExercise::fileLabelName("ZEFA 80/40m")),
                 QString("/w/2025-04-12-ZEFA 80_40m.ZEFA"));
        // 303 characters go in and 250 come out.
        QCOMPARE(NewExercise::tail(QString(300, 'a') + "END").size(), 250);
    }

    void wrap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wrapped");
        QTest::newRow("short") << "Kurzer Text" << "Kurzer Text";
        // The first line has 38 characters, and adding "Oktober" would make 46, more than the
        // limit of 40. The blank at the break is replaced by the line break, not kept beside it.
        QTest::newRow("breaks at blanks, drops them")
            << "Die Notfunkuebung findet jedes Jahr im Oktober statt und dauert zwei Segmente"
            << "Die Notfunkuebung findet jedes Jahr im\nOktober statt und dauert zwei Segmente";
        // Each line break in the input becomes one blank, so two in a row leave two blanks.
        QTest::newRow("line breaks are white space") << "Zeile eins\n\nZeile zwei" << "Zeile eins  Zeile zwei";
        QTest::newRow("long word cut at 40") << QString(45, 'x') << QString(40, 'x') + "\n" + QString(5, 'x');
        // The whole text has 44 characters. A hyphen is a possible break too, but unlike a blank
        // it stays at the end of its line.
        QTest::newRow("hyphen break")
            << "Eine Katastrophenschutz-Uebungsveranstaltung" << "Eine Katastrophenschutz-\nUebungsveranstaltung";
    }
    void wrap()
    {
        QFETCH(QString, text);
        QFETCH(QString, wrapped);
        QCOMPARE(NewExercise::wrapText(text), wrapped);
        // Holds for each row, whatever the expected text says: no line may exceed 40 characters.
        for (const QString &line : NewExercise::wrapText(text).split('\n'))
            QVERIFY(line.size() <= 40);
    }
};

// Runs with a core application only, so these tests need no display.
QTEST_GUILESS_MAIN(TestNativeLog)
#include "tst_nativelog.moc"
