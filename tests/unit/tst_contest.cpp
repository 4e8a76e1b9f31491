/*
 * Checks how a contest definition file becomes the program's contest state, and the small rules
 * built on it. ContestFiles::switchByFileName reads a JSON file from contestsettings below the
 * application directory, copies its members into a ContestDefinition, notes the file name in the
 * configuration and calls hooks on the way. Some tests write such files into a temporary
 * directory, others run the switch on the shipped definitions. Since a switch that fails midway
 * leaves its earlier steps in place, the order of the steps is part of what is tested.
 */
#include "contest/ContestDefinition.h"
#include "contest/ReferenceLists.h"
#include "contest/UtilParameters.h"

#include <QtTest>

namespace {
// A complete definition; tests remove or change keys of it.
ordered_json fullDefinition()
{
    ordered_json j = ordered_json::object();
    j["Contestname"] = "TEST 2m";
    j["ValidDate"] = "XXXX-06-01";
    j["Contestinfo"] = "Info";
    // The RST bounds come once as text and once as a number; the reader has to take both.
    j["RSTRangemin"] = "311";
    j["RSTRangemax"] = 579;
    j["ContestCategory"] = {"A", "B"};
    j["MAPFilename"] = "map/test.svg";
    j["MAPFilenameAspectratio"] = "0.75";
    j["EXEXFilename"] = "contestsettings/test.csv";
    j["EXEXName"] = "Feld";
    j["EXEXRegex"] = "^[A-Z]{2}$";
    j["RSTsLabel"] = "S";
    j["RSTrLabel"] = "R";
    j["UploadURL"] = "http://127.0.0.1:1/up";
    j["ShowURL"] = "http://127.0.0.1:1/show";
    j["Bands"] = {"2m", "70cm"};
    j["Modes"] = {"FM", "SSB"};
    // Two starts but one stop: the unpaired 1400 must be dropped, which leaves one segment.
    j["TimeON"] = {"0500", "1400"};
    j["TimeOFF"] = {"0800"};
    return j;
}

bool BandTableHasBand(const QString &band)
{
    return !band.isEmpty() && BandTable::shared().row(band) != nullptr;
}

// A throwaway application directory with a contestsettings folder and the list that
// fullDefinition() names. QTemporaryDir deletes it when the fixture goes out of scope.
struct Fixture {
    QTemporaryDir dir;
    QString appdir;
    Fixture()
    {
        // The trailing slash is needed, since paths are made by plain concatenation here and in
        // the expected values.
        appdir = dir.path() + "/";
        QDir(appdir).mkpath("contestsettings");
        QFile csv(appdir + "contestsettings/test.csv");
        csv.open(QIODevice::WriteOnly);
        csv.write("Nr;CODE;Name;Region\n1;ab;Alpha;OE 1\n2;cd;Delta;OE 2\n");
    }
    void write(const QString &name, const QByteArray &content)
    {
        // Opening for writing empties an existing file of that name. The file is closed, and its
        // content written out, when f goes out of scope, so a switch may read it right after.
        QFile f(appdir + "contestsettings/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
};
} // namespace

class TestContest : public QObject
{
    Q_OBJECT
private slots:
    // The result is the segment's number as text, counted from 1, with "0" for none. Bounds
    // compare by the minute: 08:00:59 still belongs to 0500-0800, 08:01:00 does not.
    void timeSegments_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("segment");
        QTest::newRow("start inclusive") << "2024-05-01 050000" << "1";
        QTest::newRow("end inclusive, seconds ignored") << "2024-05-01 080059" << "1";
        QTest::newRow("after end") << "2024-05-01 080100" << "0";
        QTest::newRow("before start") << "2024-05-01 045959" << "0";
        QTest::newRow("second segment") << "2024-05-01 170000" << "2";
        QTest::newRow("between") << "2024-05-01 120000" << "0";
        QTest::newRow("garbage") << "junk" << "0";
    }
    void timeSegments()
    {
        QFETCH(QString, time);
        QFETCH(QString, segment);
        const QVector<TimeSegment> segs = {{"0500", "0800"}, {"1400", "1700"}};
        QCOMPARE(checkQsoInTimesegment(time, segs), segment);
    }

    // A bound becomes minutes since midnight, such as 23 x 60 + 59 = 1439, and -1 marks text that
    // is no bound. 2400 is the one value allowed past 2359.
    void segmentBounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");
        QTest::newRow("midnight") << "0000" << 0;
        QTest::newRow("last minute") << "2359" << 1439;
        QTest::newRow("end of day") << "2400" << 1440;
        QTest::newRow("past end of day") << "2401" << -1;
        QTest::newRow("hour 25") << "2500" << -1;
        QTest::newRow("minute 60") << "0760" << -1;
        QTest::newRow("three digits") << "800" << -1;
        QTest::newRow("colon") << "8:00" << -1;
        // Four characters long and a number to an ordinary integer parser, so the digits
        // themselves have to be checked.
        QTest::newRow("sign") << "+800" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void segmentBounds()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        QCOMPARE(segmentMinutes(text), minutes);
    }

    void segmentEndingAt2400HoldsTheLastMinute()
    {
        const QVector<TimeSegment> evening = {{"1700", "2400"}};
        QCOMPARE(checkQsoInTimesegment("2024-05-01 235959", evening), QString("1"));
        QCOMPARE(checkQsoInTimesegment("2024-05-01 165959", evening), QString("0"));
    }

    void laterSegmentWinsAndMidnightCrossingMatchesNothing()
    {
        // 07:30 lies in both segments and gets the later number, 2; 05:30 lies in the first alone.
        const QVector<TimeSegment> overlapping = {{"0500", "0800"}, {"0700", "0900"}};
        QCOMPARE(checkQsoInTimesegment("2024-05-01 073000", overlapping), QString("2"));
        QCOMPARE(checkQsoInTimesegment("2024-05-01 053000", overlapping), QString("1"));
        // The stop, minute 120, is below the start, minute 1320, so no minute can be at or after
        // the one and at or before the other. Even the start itself gives "0".
        const QVector<TimeSegment> night = {{"2200", "0200"}};
        for (const char *t : {"2024-05-01 230000", "2024-05-01 010000", "2024-05-01 220000"})
            QCOMPARE(checkQsoInTimesegment(t, night), QString("0"));
    }

    void pairingStopsAtShorterList()
    {
        QCOMPARE(pairTimeSegments({"0500", "1400"}, {"0800"}), QVector<TimeSegment>({{"0500", "0800"}}));
        QCOMPARE(pairTimeSegments({}, {"0800"}).size(), 0);
    }

    void switchAppliesEveryMember()
    {
        Fixture fx;
        fx.write("test.contest", JsonText::dump(fullDefinition()));
        // The built-in state is the starting point; members that the definition does not set, such
        // as powercategories, keep their values from it.
        ContestDefinition def = ContestDefinition::builtIn(fx.appdir, ZefaSettings::ServerAddresses::defaults());
        ordered_json config = ordered_json::object();
        QStringList calls;
        // The hooks write into one list, which checks their order as well as their arguments. The
        // list hook reads def itself, so execfilename must already be set when it runs.
        ContestSwitchHooks hooks;
        hooks.contestNameSet = [&](const QString &n) { calls << "name:" + n; };
        hooks.reportCaptionsSet = [&](const QString &s, const QString &r) { calls << "captions:" + s + r; };
        hooks.exchangeListFileSet = [&] { calls << "list:" + def.execfilename; };
        const ContestSwitchResult r = ContestFiles::switchByFileName(def, config, fx.appdir, "test.contest", hooks, ZefaSettings::ServerAddresses::defaults());
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(def.contestfilename, QString("test.contest"));
        QCOMPARE(config["Contestdefinitionfile"].get<std::string>(), std::string("test.contest"));
        QCOMPARE(def.contestname, QString("TEST 2m"));
        QCOMPARE(def.minrst, 311); // a decimal text
        QCOMPARE(def.maxrst, 579); // a JSON number
        QCOMPARE(def.contestmodes, QStringList({"A", "B"}));
        QCOMPARE(def.mapfilename, fx.appdir + "map/test.svg");
        QCOMPARE(def.aspectratio, 0.75);
        QCOMPARE(def.execfilename, fx.appdir + "contestsettings/test.csv");
        QCOMPARE(def.execname, QString("Feld"));
        QCOMPARE(def.execregex.value_or("none"), QString("^[A-Z]{2}$"));
        QCOMPARE(def.bands, QStringList({"2m", "70cm"}));
        QCOMPARE(def.modes, QStringList({"FM", "SSB"}));
        QCOMPARE(def.contesttimes, QVector<TimeSegment>({{"0500", "0800"}}));
        QCOMPARE(def.log_post_url, QString("http://127.0.0.1:1/up"));
        QCOMPARE(def.powercategories.size(), 2); // never changed by a definition
        QCOMPARE(calls, QStringList({"name:TEST 2m", "captions:SR", "list:" + fx.appdir + "contestsettings/test.csv"}));

        // A definition without a pattern after one with it leaves no pattern.
        ordered_json noRegex = fullDefinition();
        // The same def is used again, still holding the first pattern. A missing key must clear
        // it, or the new contest would check exchanges against the old one's pattern.
        noRegex.erase("EXEXRegex");
        fx.write("noregex.contest", JsonText::dump(noRegex));
        QVERIFY(ContestFiles::switchByFileName(def, config, fx.appdir, "noregex.contest", {}, ZefaSettings::ServerAddresses::defaults()).ok);
        QVERIFY(!def.execregex.has_value());
    }

    void switchFailures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("contestnameAfter"); // steps before the failure keep their effect
        auto without = [](const char *key) {
            ordered_json j = fullDefinition();
            j.erase(key);
            return JsonText::dump(j);
        };
        ordered_json badNumber = fullDefinition();
        badNumber["RSTRangemax"] = "many";
        QTest::newRow("missing file") << QByteArray() << "absent.contest" << "ZEFA 80/40m";
        QTest::newRow("not json") << QByteArray("{ nope") << "x.contest" << "ZEFA 80/40m";
        QTest::newRow("not an object") << QByteArray("[1,2]") << "x.contest" << "ZEFA 80/40m";
        // The RST bounds are read before the name is taken over, so a bad one leaves the built-in
        // name. The aspect ratio, EXEXName and Bands come later, and their rows end with "TEST
        // 2m".
        QTest::newRow("bad number") << JsonText::dump(badNumber) << "x.contest" << "ZEFA 80/40m";
        // Numbers no int or no map size can hold (found by fuzzing the reader).
        auto with = [](const char *key, const ordered_json &value) {
            ordered_json j = fullDefinition();
            j[key] = value;
            return JsonText::dump(j);
        };
        QTest::newRow("huge RST float") << with("RSTRangemin", 1e30) << "x.contest" << "ZEFA 80/40m";
        // 3,000,000,000 is above 2,147,483,647, the largest 32-bit int, and must be refused, not
        // wrapped.
        QTest::newRow("RST beyond int") << with("RSTRangemax", 3000000000LL) << "x.contest" << "ZEFA 80/40m";
        QTest::newRow("aspect ratio 0") << with("MAPFilenameAspectratio", 0) << "x.contest" << "TEST 2m";
        QTest::newRow("aspect ratio nan") << with("MAPFilenameAspectratio", "nan") << "x.contest" << "TEST 2m";
        // Greater than zero but far too small for a map size, so a test for zero alone would not
        // do.
        QTest::newRow("aspect ratio tiny") << with("MAPFilenameAspectratio", 1e-300) << "x.contest" << "TEST 2m";
        QTest::newRow("no Bands") << without("Bands") << "x.contest" << "TEST 2m";
        QTest::newRow("no EXEXName") << without("EXEXName") << "x.contest" << "TEST 2m";
        QTest::newRow("path outside") << JsonText::dump(fullDefinition()) << "../x.contest" << "ZEFA 80/40m";
    }
    void switchFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QString, contestnameAfter);
        Fixture fx;
        if (!content.isEmpty())
            fx.write("x.contest", content);
        ContestDefinition def = ContestDefinition::builtIn(fx.appdir, ZefaSettings::ServerAddresses::defaults());
        ordered_json config = ordered_json::object();
        const ContestSwitchResult r = ContestFiles::switchByFileName(def, config, fx.appdir, name, {}, ZefaSettings::ServerAddresses::defaults());
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(def.contestname, contestnameAfter);
        // Holds for all rows, because a row either fails before Bands is taken over or fails on
        // Bands itself.
        QCOMPARE(def.bands, QStringList({"80", "40"}));
    }

    void plainFileNames()
    {
        // A plain name has no directory part: slashes of both kinds, a drive prefix and ".." are
        // refused, and so is an empty name.
        QVERIFY(ContestFiles::isPlainFileName("ZEFA_40m_80m.contest"));
        for (const char *bad : {"", "../x.contest", "sub/x.contest", "sub\\x.contest", "/etc/passwd", "C:x", ".."})
            QVERIFY2(!ContestFiles::isPlainFileName(bad), bad);
        QVERIFY(!ContestFiles::needsSwitch("ZEFA_40m_80m.contest", "ZEFA_40m_80m.contest"));
        // The second name is the tail of the first, and that too needs no switch.
        QVERIFY(!ContestFiles::needsSwitch("ZEFA_40m_80m.contest", "80m.contest"));
        QVERIFY(ContestFiles::needsSwitch("ZEFA_40m_80m.contest", "TIVOR.contest"));
    }

    void listingIsDescending()
    {
        Fixture fx;
        for (const char *n : {"a.contest", "c.contest", "b.contest", "notes.txt"})
            fx.write(n, "{}");
        // The list holds names without their suffix, leaves notes.txt out and does not follow the
        // order of writing, which was a, c, b.
        QCOMPARE(ContestFiles::listDefinitions(fx.appdir), QStringList({"c", "b", "a"}));
    }

    void nameRules()
    {
        QVERIFY(ContestRules::scoresWithMultipliers("ZEFA 80/40m"));
        // The name is compared exactly: a trailing blank is enough to lose the multipliers.
        QVERIFY(!ContestRules::scoresWithMultipliers("ZEFA 80/40m "));
        QVERIFY(ContestRules::submitsCabrillo("ZEFA 2023 QO-100"));
        QVERIFY(!ContestRules::submitsCabrillo("ZEFA QO-100 VHF UHF"));
        QVERIFY(ContestRules::exchangeAcceptsDigits("ZEFA QO-100 VHF UHF"));
        QVERIFY(!ContestRules::exchangeAcceptsDashAndBlank("ZEFA QO-100 VHF UHF"));
        QVERIFY(ContestRules::exchangeAcceptsDashAndBlank("TIVOR Herbst"));
        QVERIFY(ContestRules::exchangeAcceptsDashAndBlank("ZOLT 2024"));
        QVERIFY(!ContestRules::exchangeAcceptsDigits("ZEFA 80/40m"));
        QVERIFY(ContestRules::statisticsHidden("TIVOR"));
        QVERIFY(!ContestRules::statisticsHidden("ZOLT"));
        QVERIFY(ContestRules::adifViaQo100("ZEFA_QO100.contest"));
    }

    // Every shipped definition switches cleanly, names files that exist, and its codes are
    // typeable and valid.
    void shippedDefinitions()
    {
        const QString appdir = QStringLiteral(ZEFA_SOURCE_DATA_DIR);
        const QStringList names = ContestFiles::listDefinitions(appdir);
        QVERIFY(names.contains("ZEFA_40m_80m"));
        QStringList contestnames;
        for (const QString &n : names) {
            // A fresh definition for each file, so a value left by the file before cannot hide a
            // missing key.
            ContestDefinition def = ContestDefinition::builtIn(appdir, ZefaSettings::ServerAddresses::defaults());
            ordered_json config = ordered_json::object();
            const ContestSwitchResult r = ContestFiles::switchByFileName(def, config, appdir, n + ".contest", {}, ZefaSettings::ServerAddresses::defaults());
            QVERIFY2(r.ok, qPrintable(n + ": " + r.error));
            QVERIFY2(def.contestdict.contains("ValidDate") && def.contestdict.contains("Contestinfo"), qPrintable(n));
            QVERIFY2(QFileInfo(def.execfilename).isFile(), qPrintable(def.execfilename));
            contestnames << def.contestname;
            ExchangeList list;
            const ListReadResult lr = readExchangeList(def.execfilename, list);
            QVERIFY2(lr.ok, qPrintable(lr.error));
            QVERIFY(!list.isEmpty());
            // Which characters can be typed follows from the contest name. The dash and blank rule
            // is asked first and allows the widest set; a code must have 2 to 6 characters in all
            // three cases.
            QRegularExpression allowed(ContestRules::exchangeAcceptsDashAndBlank(def.contestname) ? "^[A-Z0-9 -]{2,6}$"
                                       : ContestRules::exchangeAcceptsDigits(def.contestname) ? "^[A-Z0-9]{2,6}$"
                                                                                              : "^[A-Z]{2,6}$");
            // Without a pattern the expression is empty and would match anything, so the check
            // below is skipped for such definitions.
            const QRegularExpression pattern(def.execregex.value_or(QString()),
                                             QRegularExpression::CaseInsensitiveOption);
            for (const QString &code : list.codes()) {
                QVERIFY2(allowed.match(code).hasMatch(), qPrintable(n + ": " + code));
                if (def.execregex)
                    QVERIFY2(pattern.match(code).hasMatch(), qPrintable(n + ": " + code));
            }
            for (const QString &band : def.bands)
                QVERIFY2(BandTableHasBand(band), qPrintable(band));
        }
        // The name rules go by these texts, so renaming a shipped contest without changing
        // ContestRules would silently switch its rules off.
        for (const char *expected : {"ZEFA 80/40m", "ZEFA 2023 QO-100", "ZEFA QO-100 VHF UHF"})
            QVERIFY2(contestnames.contains(expected), expected);
        QVERIFY(std::any_of(contestnames.begin(), contestnames.end(), ContestRules::isZolt));
        QVERIFY(std::any_of(contestnames.begin(), contestnames.end(), ContestRules::isTivor));
    }

    // Shipped definitions name no server: the log server of the settings serves them all,
    // whichever was read before; an organiser's definition that names its own still wins.
    void serverAddresses()
    {
        ZefaSettings::ServerAddresses servers = ZefaSettings::ServerAddresses::defaults();
        servers.logServerURL = QStringLiteral("http://127.0.0.1:9/base");
        const QString appdir = QStringLiteral(ZEFA_SOURCE_DATA_DIR);
        Fixture fx;
        fx.write("own.contest", JsonText::dump(fullDefinition()));
        ContestDefinition def = ContestDefinition::builtIn(appdir, servers);
        ordered_json config = ordered_json::object();
        for (const QString &n : ContestFiles::listDefinitions(appdir)) {
            // An organiser's definition in between must leave nothing behind.
            QVERIFY(ContestFiles::switchByFileName(def, config, fx.appdir, "own.contest", {}, servers).ok);
            // These addresses come from the file itself and win over those in servers.
            QCOMPARE(def.log_post_url, QString("http://127.0.0.1:1/up"));
            QCOMPARE(def.showurl, QString("http://127.0.0.1:1/show"));
            QCOMPARE(ContestFiles::uploadAddress(fx.appdir, "own.contest", servers), QString("http://127.0.0.1:1/up"));
            QVERIFY(ContestFiles::switchByFileName(def, config, appdir, n + ".contest", {}, servers).ok);
            // The settings' base address with the script path added. def still held the
            // organiser's address a moment ago, so the switch has to reset it although the shipped
            // file names none.
            QCOMPARE(def.log_post_url, QString("http://127.0.0.1:9/base/cgi-bin/upload.cgi"));
            QCOMPARE(def.showurl, QString("http://127.0.0.1:9/base/cgi-bin/show.cgi"));
            QCOMPARE(ContestFiles::uploadAddress(appdir, n + ".contest", servers), def.log_post_url);
        }
        // For a file that is not there the settings' endpoint is the answer, not an empty address.
        QCOMPARE(ContestFiles::uploadAddress(appdir, "absent.contest", servers), servers.uploadEndpoint());
    }

    // The shipped default definition equals the built-in state.
    void shippedDefaultMatchesBuiltIn()
    {
        const QString appdir = QStringLiteral(ZEFA_SOURCE_DATA_DIR);
        const ContestDefinition builtIn = ContestDefinition::builtIn(appdir, ZefaSettings::ServerAddresses::defaults());
        // def starts as a copy of builtIn, so the comparisons show that the file changes nothing;
        // they do not show that it names the member at all.
        ContestDefinition def = builtIn;
        ordered_json config;
        QVERIFY(ContestFiles::switchByFileName(def, config, appdir, "ZEFA_40m_80m.contest", {}, ZefaSettings::ServerAddresses::defaults()).ok);
        QCOMPARE(def.contestname, builtIn.contestname);
        QCOMPARE(def.bands, builtIn.bands);
        QCOMPARE(def.modes, builtIn.modes);
        QCOMPARE(def.contestmodes, builtIn.contestmodes);
        QCOMPARE(def.contesttimes, builtIn.contesttimes);
        QCOMPARE(def.minrst, builtIn.minrst);
        QCOMPARE(def.maxrst, builtIn.maxrst);
        // The two paths may differ in spelling, such as a doubled slash, and still name the same
        // file.
        QCOMPARE(QDir::cleanPath(def.execfilename), QDir::cleanPath(builtIn.execfilename));
        QCOMPARE(QDir::cleanPath(def.mapfilename), QDir::cleanPath(builtIn.mapfilename));
        QCOMPARE(def.aspectratio, builtIn.aspectratio);
        QCOMPARE(def.execname, builtIn.execname);
        QVERIFY(!def.execregex);
    }
};

QTEST_GUILESS_MAIN(TestContest)
#include "tst_contest.moc"
