/*
 * Checks the station configuration from its defaults through the dialog to the JSON file and back.
 * The configuration is an ordered JSON object, so many cases compare the sequence of keys as well
 * as the values. File cases work on a path inside a temporary folder: they write good or damaged
 * bytes, then look at the status, the error text or the exact bytes. The remaining cases feed
 * tables of input to the small rules for call signs, locators, dates, contact data and operators,
 * which applyDialogValues then combines.
 */
#include "contest/UtilParameters.h"
#include "core/StationConfig.h"

#include <QtTest>

using namespace StationConfig;

namespace {
// Gives the keys in the order the object holds them, which is insertion order for ordered_json;
// comparing the result with a list therefore checks order too. The value must be an object,
// because key() throws on the elements of an array.
QStringList keysOf(const ordered_json &j)
{
    QStringList out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out.append(QString::fromStdString(it.key()));
    return out;
}

// An unreadable file gives the same empty result as an empty one. The callers compare with content
// that is not empty, so a missing file still makes them fail.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// A short write counts as failure. The file is opened without the Text flag, so line ends and
// invalid UTF-8 reach the disk unchanged, and Truncate removes what a longer earlier file left
// behind.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Holds just the two keys that reading insists on. The definition file comes before the call here,
// the reverse of a new configuration, so a case that starts from this text can show that a loaded
// file keeps its own order.
const QByteArray validConfig = "{\"Contestdefinitionfile\": \"ZEFA_40m_80m.contest\", \"Stationcall\": \"OE1ABC\"}";
} // namespace

class TestStationConfig : public QObject
{
    Q_OBJECT
private slots:
    void newConfigurationKeysAndValues()
    {
        const ordered_json c = newConfiguration();
        // These are the first 18 of the 21 known keys. LogUpload, LastUsedBand and LastUsedMode
        // are not part of a new configuration and enter it when something sets them.
        QCOMPARE(keysOf(c), QStringList({"Stationcall", "Contestdate", "QTH", "Power", "Gender", "OffgridTrue",
                                         "ChecklogTrue", "UploadLog", "Mydistrict", "Category", "Licencedate",
                                         "Operatorlist", "Stationdescription", "Contestdefinitionfile", "Name",
                                         "Adresse", "Email", "Phone"}));
        QVERIFY(c["Operatorlist"].is_array() && c["Operatorlist"].empty());
        // Apart from the operator list each default must be a JSON text, also the yes/no values,
        // which are stored as "True" and "False" and not as JSON booleans.
        for (auto it = c.begin(); it != c.end(); ++it)
            QVERIFY2(it.key() == "Operatorlist" || it->is_string(), it.key().c_str());
    }

    // The names in the file are part of its format: files of earlier versions must stay readable.
    void keyNamesInTheFile()
    {
        QStringList names;
        for (ConfigKey key : allKeys())
            names.append(QLatin1String(keyName(key)));
        QCOMPARE(names, QStringList({"Stationcall", "Contestdate", "QTH", "Power", "Gender", "OffgridTrue",
                                     "ChecklogTrue", "UploadLog", "Mydistrict", "Category", "Licencedate",
                                     "Operatorlist", "Stationdescription", "Contestdefinitionfile", "Name",
                                     "Adresse", "Email", "Phone", "LogUpload", "LastUsedBand", "LastUsedMode"}));
    }

    void textAccessByKey()
    {
        ordered_json c = ordered_json::array(); // not an object: setText makes one
        // Looking up a key in something that is not an object must give an empty text and "not
        // contained" instead of throwing, so callers can ask before the value has any shape.
        QCOMPARE(text(c, ConfigKey::Stationcall), QString());
        QVERIFY(!contains(c, ConfigKey::Stationcall));
        setText(c, ConfigKey::Stationcall, QStringLiteral("OE1ÄBC"));
        setText(c, ConfigKey::LastUsedBand, QStringLiteral("40"));
        QCOMPARE(keysOf(c), QStringList({"Stationcall", "LastUsedBand"}));
        QCOMPARE(text(c, ConfigKey::Stationcall), QStringLiteral("OE1ÄBC"));
        QVERIFY(contains(c, ConfigKey::LastUsedBand));
        c["Operatorlist"] = {"OE1ABC"};
        QCOMPARE(text(c, ConfigKey::Operatorlist), QString()); // not a text
    }

    // The file as written, byte for byte: two-space indentation, key order, lower-case escapes.
    void writtenFileIsExact()
    {
        QTemporaryDir dir;
        ordered_json c = newConfiguration();
        c["Power"] = "High-Power über 100 W";
        c["Operatorlist"] = {"OE1ABC", "OE3XYZ"};
        c["Stationdescription"] = "Funkgerät";
        // addressStored runs here, in the caller, and turns "ß" into "ss"; writing does no such
        // replacement. That is why the expected bytes show "Hauptstrasse", while the name stored
        // further down keeps its "ß" as an escape.
        c["Adresse"] = JsonText::toStd(addressStored("Hauptstraße 1"));
        c["LogUpload"] = "True";
        const QString path = filePath(dir.path() + "/");
        QVERIFY(write(path, c).ok);
        // LogUpload was not in the new configuration, so it comes after Phone. Replacing Power or
        // the operator list leaves those keys where they were. The text ends with the closing
        // brace, without a line break.
        const QByteArray expected = "{\n"
                                    "  \"Stationcall\": \"OE\",\n"
                                    "  \"Contestdate\": \"2020-05-01\",\n"
                                    "  \"QTH\": \"JN00AA\",\n"
                                    "  \"Power\": \"High-Power \\u00fcber 100 W\",\n"
                                    "  \"Gender\": \"OM\",\n"
                                    "  \"OffgridTrue\": \"False\",\n"
                                    "  \"ChecklogTrue\": \"False\",\n"
                                    "  \"UploadLog\": \"True\",\n"
                                    "  \"Mydistrict\": \"AM\",\n"
                                    "  \"Category\": \"SSB\",\n"
                                    "  \"Licencedate\": \"2023-01-01\",\n"
                                    "  \"Operatorlist\": [\n"
                                    "    \"OE1ABC\",\n"
                                    "    \"OE3XYZ\"\n"
                                    "  ],\n"
                                    "  \"Stationdescription\": \"Funkger\\u00e4t\",\n"
                                    "  \"Contestdefinitionfile\": \"ZEFA_40m_80m.contest\",\n"
                                    "  \"Name\": \"\",\n"
                                    "  \"Adresse\": \"Hauptstrasse 1\",\n"
                                    "  \"Email\": \"\",\n"
                                    "  \"Phone\": \"\",\n"
                                    "  \"LogUpload\": \"True\"\n"
                                    "}";
        QCOMPARE(fileBytes(path), expected);
        QCOMPARE(filePath("/w/"), QString("/w/config.json"));

        // Reading keeps the order and every value, also a non-ASCII one and an "ß" typed
        // by hand into the file; writing it back gives the same bytes.
        c["Name"] = "Jürgen Groß";
        QVERIFY(write(path, c).ok);
        const ReadResult r = read(path);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.config, c);
        QCOMPARE(JsonText::fromStd(r.config["Name"].get<std::string>()), QString("Jürgen Groß"));
        QVERIFY(fileBytes(path).contains("\"Name\": \"J\\u00fcrgen Gro\\u00df\""));
        // serialise gives exactly what write puts into the file, so reading a file and saving it
        // unchanged does not alter a byte.
        QCOMPARE(serialise(r.config), fileBytes(path));
    }

    void unknownKeysAndOrderKept()
    {
        const QByteArray content = "{\"Zeta\": 1, \"Stationcall\": \"OE9X\", \"Extra\": {\"a\": [true]},"
                                   " \"Contestdefinitionfile\": \"x.contest\"}";
        // Both required keys are present, so the unknown ones are the point here: a number, and an
        // object with a list inside, must neither cause a refusal nor be dropped or moved.
        const ReadResult r = parse(content);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(keysOf(r.config), QStringList({"Zeta", "Stationcall", "Extra", "Contestdefinitionfile"}));
        QVERIFY(r.config["Extra"]["a"][0].get<bool>());
    }

    void readFailures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorPart");
        // The status travels as an int because a data column needs a type known to Qt's meta-type
        // system; readFailures converts the enum in the same way before comparing.
        const int invalid = ReadResult::Invalid;
        QTest::newRow("empty file") << QByteArray() << invalid << "not valid JSON";
        QTest::newRow("truncated") << QByteArray("{\"Stationcall\": \"OE1") << invalid << "not valid JSON";
        QTest::newRow("list") << QByteArray("[\"OE1ABC\"]") << invalid << "not a JSON object";
        QTest::newRow("text") << QByteArray("\"OE1ABC\"") << invalid << "not a JSON object";
        // The two required keys must be there and must be texts. A number or null is refused with
        // the key's name in the message, and a missing key has a message of its own, so the user
        // can tell which entry to correct.
        QTest::newRow("call is a number")
            << QByteArray("{\"Contestdefinitionfile\": \"a.contest\", \"Stationcall\": 1}") << invalid
            << "key 'Stationcall' is not a text";
        QTest::newRow("definition is null")
            << QByteArray("{\"Contestdefinitionfile\": null, \"Stationcall\": \"OE1ABC\"}") << invalid
            << "key 'Contestdefinitionfile' is not a text";
        QTest::newRow("no call") << QByteArray("{\"Contestdefinitionfile\": \"a.contest\", \"QTH\": \"JN48AB\"}")
                                 << invalid << "missing key 'Stationcall'";
        QTest::newRow("no definition") << QByteArray("{\"Stationcall\": \"OE1ABC\"}") << invalid
                                       << "missing key 'Contestdefinitionfile'";
        // Apart from the two stray bytes this object is complete, so the refusal comes from the
        // encoding alone. The next row does the same with one Latin-1 byte, 0xFC, in a key that is
        // not required.
        QTest::newRow("not UTF-8")
            << QByteArray("{\"Contestdefinitionfile\": \"a.contest\", \"Stationcall\": \"OE\xff\xfe\"}") << invalid
            << "not valid JSON";
        QTest::newRow("Latin-1 umlaut")
            << QByteArray("{\"Contestdefinitionfile\": \"a.contest\", \"Stationcall\": \"OE\", \"Name\": \"J\xfcrgen\"}")
            << invalid << "not valid JSON";
        // The blanks come to 20 * 1024 * 1024 = 20971520 bytes. The expected message is about JSON
        // and not about size, so maxFileSize must stay above this; lowering it below that breaks
        // this row and the next.
        QTest::newRow("20 MB of blanks, then cut off")
            << QByteArray("{\"Stationcall\": \"OE1ABC\",") + QByteArray(20 * 1024 * 1024, ' ') << invalid
            << "not valid JSON";
        QTest::newRow("20 MB of blanks in a valid object")
            << QByteArray("{\"Stationcall\": \"OE1ABC\",") + QByteArray(20 * 1024 * 1024, ' ')
                   + "\"Contestdefinitionfile\": \"a.contest\"}"
            << int(ReadResult::Ok) << QString();
    }
    void readFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        QFETCH(QString, errorPart);
        QTemporaryDir dir;
        const QString path = filePath(dir.path() + "/");
        QVERIFY(writeBytes(path, content));
        const ReadResult r = read(path);
        QCOMPARE(int(r.status), status);
        // A row with status Ok has no error part to look for, so the content is checked instead.
        // For the others the message must name both the cause and the path of the file concerned.
        if (status == ReadResult::Ok) {
            QCOMPARE(r.config["Stationcall"].get<std::string>(), std::string("OE1ABC"));
        } else {
            QVERIFY2(r.error.contains(errorPart), qPrintable(r.error));
            QVERIFY2(r.error.contains(path), qPrintable(r.error));
        }
    }

    void readWithoutUsableFile()
    {
        QTemporaryDir dir;
        const QString path = filePath(dir.path() + "/");
        ReadResult r = read(path);
        // A file that is not there has a status of its own, apart from Unreadable and Invalid, so
        // a caller can tell a folder without a configuration from one whose configuration is
        // damaged.
        QCOMPARE(r.status, ReadResult::NoFile);
        QVERIFY(r.error.contains("no file"));

        // A folder where the file should be cannot be read.
        QVERIFY(QDir().mkpath(path));
        r = read(path);
        QCOMPARE(r.status, ReadResult::Unreadable);
        QVERIFY2(r.error.contains("cannot be read"), qPrintable(r.error));
        // The folder has to go before a file can be created under the same path for the next step.
        QVERIFY(QDir().rmdir(path));

        // Far too large a file is not read at all (sparse, so the test stays cheap).
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused. The message has to
        // speak of the size; a JSON error would mean that the content had been parsed.
        QVERIFY(big.resize(maxFileSize + 1));
        big.close();
        r = read(path);
        QCOMPARE(r.status, ReadResult::Invalid);
        QVERIFY2(r.error.contains("too large"), qPrintable(r.error));

        QVERIFY(writeBytes(path, validConfig));
        // After three different failures on the same path a good file must read normally, so a
        // failed read may not leave anything behind that affects the next one.
        r = read(path);
        QVERIFY2(r.ok(), qPrintable(r.error));
    }

    void brokenCopyBesideTheFile()
    {
        QTemporaryDir dir;
        const QString path = filePath(dir.path() + "/");
        const QByteArray broken = "{\"Stationcall\": \"OE1ABC\"";
        QVERIFY(writeBytes(path, broken));
        // The time is passed in instead of taken from the clock, which makes the name predictable:
        // 1 May 2024, 07:08:09 becomes 20240501-070809, with leading zeros kept.
        const QDateTime now(QDate(2024, 5, 1), QTime(7, 8, 9));
        QCOMPARE(brokenCopyPath(path, now), path + ".broken-20240501-070809");

        QString error;
        const QString first = keepBrokenCopy(path, now, &error);
        QCOMPARE(first, path + ".broken-20240501-070809");
        QCOMPARE(fileBytes(first), broken);
        // A second copy in the same second does not overwrite the first.
        QVERIFY(writeBytes(path, "changed"));
        // The same moment is used again on purpose. The plain name is taken by the first copy, so
        // the second gets "-2", and both contents must still be there afterwards.
        const QString second = keepBrokenCopy(path, now, &error);
        QCOMPARE(second, path + ".broken-20240501-070809-2");
        QCOMPARE(fileBytes(second), QByteArray("changed"));
        QCOMPARE(fileBytes(first), broken);

        // With no source file there is nothing to copy: the returned path is empty and the reason
        // is in error. A caller must check for the empty path before telling the user where the
        // copy is.
        QVERIFY(keepBrokenCopy(dir.path() + "/gone.json", now, &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }

    void writeFailureIsReported()
    {
        QTemporaryDir dir;
        const QString path = filePath(dir.path() + "/");
        QVERIFY(QDir().mkpath(path)); // a folder in the way
        // This has to be set before the write. It keeps the expected message out of the output and
        // also makes the case fail if write does not log it.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Writing .*config.json failed"));
        const FileSaver::Result r = write(path, newConfiguration());
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }

    void callsigns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "OE1ABC" << true;
        QTest::newRow("lower case") << "oe1abc" << true;
        QTest::newRow("portable") << "QQ1XYZ/P" << true;
        QTest::newRow("prefix before") << "HB9/OE1ABC" << true;
        // Together with "1A" this row marks the lower limit: a digit in first place does not serve
        // as the call's digit, so "1A" fails, while "11A" has a second digit before its letter and
        // passes.
        QTest::newRow("shortest") << "11A" << true;
        QTest::newRow("single letter") << "A" << false;
        QTest::newRow("prefix only") << "OE" << false;
        QTest::newRow("no letter at the end") << "OE1" << false;
        QTest::newRow("no digit") << "OEABC" << false;
        QTest::newRow("digit first only") << "1A" << false;
        QTest::newRow("empty") << "" << false;
    }
    void callsigns()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isCallsignValid(text), valid);
    }

    void callsignCleaning_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // The typed form changes case and turns a dash into a slash but keeps blanks, so the text
        // stays the same length while someone is entering it. The stored form also drops the
        // blanks: " oe 1abc - p " becomes " OE 1ABC / P " and then "OE1ABC/P".
        QTest::newRow("dash") << "qq1xyz-p" << "QQ1XYZ/P" << "QQ1XYZ/P";
        QTest::newRow("blanks") << " oe 1abc - p " << " OE 1ABC / P " << "OE1ABC/P";
        QTest::newRow("clean") << "OE1ABC" << "OE1ABC" << "OE1ABC";
    }
    void callsignCleaning()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(callsignTyped(text), typed);
        QCOMPARE(callsignStored(text), stored);
        QCOMPARE(stationTitle(stored), "Stationcall: " + stored);
    }

    void locators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("upper") << "JN48AB" << true;
        QTest::newRow("lower") << "jn48ab" << true;
        // The check covers the start of the text and lets more characters follow, but a leading
        // blank is not skipped. Blanks therefore have to be removed before a locator is checked.
        QTest::newRow("more characters") << "JN48AB12" << true;
        QTest::newRow("too short") << "JN4" << false;
        QTest::newRow("blank first") << " JN48AB" << false;
        QTest::newRow("digit at the end") << "JN48A1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void locators()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isLocatorValid(text), valid);
    }

    void licenceDate_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("valid");
        QTest::newRow("today") << 0 << true;
        QTest::newRow("in the future") << -10 << true;
        QTest::newRow("1095 days") << 1095 << true;
        QTest::newRow("1096 days") << 1096 << false;
        QTest::newRow("ten years") << 3653 << false;
    }
    void licenceDate()
    {
        QFETCH(int, daysAgo);
        QFETCH(bool, valid);
        // A leap day inside the span does not change the count.
        const QDate today(2024, 3, 1);
        // Counting back from 1 March 2024, 1095 days lead to 2 March 2021 and pass, while 1096
        // lead to 1 March 2021 and fail. The limit is a number of days, not the same date in an
        // earlier year. Negative values give future dates, which are accepted.
        QCOMPARE(isLicenceDateValid(today.addDays(-daysAgo), today), valid);
    }

    void contactDataCleaning_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("address");
        QTest::newRow("quotes") << "Weg \"7\" 'a'" << "Weg 7 a" << "Weg 7 a";
        QTest::newRow("sharp s") << "Hauptstraße 1" << "Hauptstraße 1" << "Hauptstrasse 1";
        // Quotes go in both forms, but just the address form replaces "ß". Here each "ß" becomes
        // "ss", so "Groß" and "straße" meet as "Grossstrasse" with three s in a row.
        QTest::newRow("both") << "'Groß'straße" << "Großstraße" << "Grossstrasse";
    }
    void contactDataCleaning()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QFETCH(QString, address);
        QCOMPARE(withoutQuotes(text), plain);
        QCOMPARE(addressStored(text), address);
    }

    void operatorDefault_data()
    {
        QTest::addColumn<QStringList>("operators");
        QTest::addColumn<QString>("stationcall");
        QTest::addColumn<QStringList>("stored");
        // An empty list is filled from the station call, without the part after the slash and in
        // upper case: "QQ1XYZ/P" gives "QQ1XYZ". A list that has entries comes back as it is.
        QTest::newRow("empty, portable call") << QStringList() << "QQ1XYZ/P" << QStringList({"QQ1XYZ"});
        QTest::newRow("empty, lower case call") << QStringList() << "oe1abc" << QStringList({"OE1ABC"});
        QTest::newRow("listed") << QStringList({"OE3XYZ", "OE1ABC"}) << "OE1ABC/P" << QStringList({"OE3XYZ", "OE1ABC"});
    }
    void operatorDefault()
    {
        QFETCH(QStringList, operators);
        QFETCH(QString, stationcall);
        QFETCH(QStringList, stored);
        QCOMPARE(operatorListOrDefault(operators, stationcall), stored);
    }

    void operatorAdd_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("added");
        const QStringList ops = {"OE1ABC"};
        QTest::newRow("new, lower case") << ops << "oe3xyz" << "OE3XYZ";
        // An empty result means "add nothing", whether the answer was empty, no valid call or
        // already listed. The comparison ignores case in both directions, so a list with
        // lower-case entries from a file gains no duplicate.
        QTest::newRow("already listed") << ops << "OE1ABC" << "";
        QTest::newRow("already listed, other case") << ops << "oe1abc" << "";
        QTest::newRow("listed in lower case") << QStringList({"oe1abc"}) << "OE1ABC" << "";
        QTest::newRow("no call sign") << ops << "A" << "";
        QTest::newRow("empty") << ops << "" << "";
    }
    void operatorAdd()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, answer);
        QFETCH(QString, added);
        QCOMPARE(operatorToAdd(listed, answer), added);
    }

    void comboEntries()
    {
        const QStringList g = codeEntries(genders());
        QCOMPARE(g.size(), 6);
        QCOMPARE(g.first(), QString("OM-männlich"));
        QCOMPARE(g.last(), QString("KA-keine Angabe"));
        // The index is looked up by the code before the dash, not by the whole entry. An unknown
        // code gives -1, which a combo box takes as no selection.
        QCOMPARE(entryIndexForCode(g, "YL"), 1);
        QCOMPARE(entryIndexForCode(g, "XX"), -1);
        const QStringList e = exchangeEntries({"AM", "W"}, [](const QString &c) { return c == "AM" ? "AMSTETTEN" : ""; });
        // A code without a name still gets its dash, so "W-" can be split like the others. The
        // split is at the first dash, which lets a name contain more of them.
        QCOMPARE(e, QStringList({"AM-AMSTETTEN", "W-"}));
        QCOMPARE(codeOfEntry("AM-AMSTETTEN-LAND"), QString("AM"));
        QCOMPARE(entryIndexForCode(e, "W"), 1);
    }

    void applyDialogValuesToNewConfiguration()
    {
        DialogValues v;
        v.myExchange = "AM-AMSTETTEN";
        v.stationcall = "qq1xyz-p";
        v.locator = "jn 48ab";
        v.power = "High-Power über 100 W";
        v.genderEntry = "YL-weiblich";
        v.category = "CW";
        v.licenceDate = QDate(2022, 2, 3);
        v.stationDescription = "IC-7300 \"100 W\", Dipol 'lang'";
        v.offgrid = true;
        v.checklog = false;
        v.name = "Erika \"Eri\"";
        v.address = "Hauptstraße 1";
        v.email = "a'b@example.org";
        v.phone = "\"0664\"";

        ordered_json c = newConfiguration();
        const QStringList order = keysOf(c);
        applyDialogValues(c, v);
        // The keys exist already, so applying the dialog must replace values in place. The order
        // matters because it is the order in the written file.
        QCOMPARE(keysOf(c), order);
        auto t = [&c](const char *k) { return JsonText::text(c, k); };
        QCOMPARE(t("Mydistrict"), QString("AM"));
        QCOMPARE(t("Stationcall"), QString("QQ1XYZ/P"));
        QCOMPARE(t("QTH"), QString("jn48ab"));
        QCOMPARE(t("Power"), QString("High-Power über 100 W"));
        QCOMPARE(t("Gender"), QString("YL"));
        QCOMPARE(t("Category"), QString("CW"));
        QCOMPARE(t("Licencedate"), QString("2022-02-03"));
        QCOMPARE(t("Stationdescription"), QString("IC-7300 100 W, Dipol lang"));
        QCOMPARE(t("OffgridTrue"), QString("True"));
        QCOMPARE(t("ChecklogTrue"), QString("False"));
        // The dialog values hold no operators, so the list comes from the call after cleaning:
        // "qq1xyz-p" is stored as "QQ1XYZ/P", and the operator is "QQ1XYZ".
        QCOMPARE(JsonText::textList(c, "Operatorlist"), QStringList({"QQ1XYZ"}));
        QCOMPARE(t("Name"), QString("Erika Eri"));
        QCOMPARE(t("Adresse"), QString("Hauptstrasse 1"));
        QCOMPARE(t("Email"), QString("ab@example.org"));
        QCOMPARE(t("Phone"), QString("0664"));
        // The dialog values have no field for this key or for the definition file, so both must
        // keep what the configuration held before.
        QCOMPARE(t("UploadLog"), QString("True"));
        QCOMPARE(t("Contestdefinitionfile"), QString("ZEFA_40m_80m.contest"));
    }

    // Keys that a loaded file lacks follow its own keys, in the dialog's order.
    void applyDialogValuesAppendsMissingKeys()
    {
        ordered_json c = parse(validConfig).config;
        c["Custom"] = "kept";
        DialogValues v;
        // With this flag set the exchange is free text: it is trimmed but not cut at the dash, so
        // "jn47-Lienz" stays whole. Without it, "AM-AMSTETTEN" in the case above is reduced to
        // "AM".
        v.ownExchangeFree = true;
        v.myExchange = "  jn47-Lienz \t";
        v.stationcall = "OE7ABC";
        v.operators = QStringList{"OE7ABC", "oe7xyz"};
        v.genderEntry = "KA-keine Angabe";
        applyDialogValues(c, v);
        // Stationcall was in the file and keeps its place, and so does the unknown Custom.
        // Contestdate and UploadLog are missing from the result because the dialog does not supply
        // them.
        QCOMPARE(keysOf(c), QStringList({"Contestdefinitionfile", "Stationcall", "Custom", "Mydistrict", "QTH", "Power",
                                         "Gender", "Category", "Licencedate", "Stationdescription", "OffgridTrue",
                                         "ChecklogTrue", "Operatorlist", "Name", "Email", "Phone", "Adresse"}));
        QCOMPARE(JsonText::text(c, "Mydistrict"), QString("jn47-Lienz"));
        QCOMPARE(JsonText::text(c, "Custom"), QString("kept"));
        QCOMPARE(JsonText::text(c, "Gender"), QString("KA"));
        QCOMPARE(JsonText::textList(c, "Operatorlist"), QStringList({"OE7ABC", "oe7xyz"}));
    }
};

QTEST_GUILESS_MAIN(TestStationConfig)
#include "tst_stationconfig.moc"
