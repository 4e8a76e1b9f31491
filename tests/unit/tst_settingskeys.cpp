/*
 * Pins the names under which settings are stored and checks that reads and writes go through the
 * table from key to name. One case compares the table's whole list of names. The other crosses the
 * two routes: it stores by literal name and reads through the table, then does the reverse. The
 * shared temporary folder is checked first, because the second case puts its settings file there.
 */
#include "core/AppSettings.h"

#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The names in the settings store are what earlier versions wrote: they must not change.
class TestSettingsKeys : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Qt Test runs this before the other slots and skips them if it fails, so no case works with a
    // folder that could not be created.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void storedNames()
    {
        // The names are collected in the order allKeys() gives, so the comparison also fails when
        // a key is moved, added or left out, not just when a name changes.
        QStringList names;
        for (SettingsKey key : ZefaSettings::allKeys())
            names.append(ZefaSettings::keyName(key));
        QCOMPARE(names, QStringList({"geometry", "windowState", "lastAutosaveFile", "defaultSavefolder", "appFontsize",
                                     "QsoTreeviewHeaderWidthlist", "statstableexchcolumns", "RST_directentry",
                                     "CAT_AutoEnable", "CAT_IPv4Adress", "CAT_Port", "CAT_Backend", "CW_Keyer_selected",
                                     "CW_WinKeyer_Settings", "CW_Messages_List", "WinKeyer_AutoEnable",
                                     "ColourBandList", "LogServerURL", "CallListURL", "VersionSourceURL",
                                     "RepositoryURL", "HandbookURL", "ContestInfoURL", "DownloadURL", "StationNet_URL",
                                     "StationNet_Position", "StationNet_User", "StationNet_CAFile",
                                     "StationNet_AutoEnable", "StationNet_SecretStored", "LiveScore_Enabled",
                                     "LiveScore_Addresses", "LiveScore_Position"}));
    }

    // Values stored under the plain names (as a settings file of an earlier version holds
    // them) come back through the table, and what the table writes lands under those names.
    void readAndWriteThroughTheTable()
    {
        const QString workdir = dir.path() + QStringLiteral("/work/");
        QVERIFY(QDir().mkpath(workdir));
        QSettings s(dir.path() + QStringLiteral("/plain.ini"), QSettings::IniFormat);
        s.setValue(QStringLiteral("lastAutosaveFile"), QStringLiteral("/x/a.ZEFA"));
        s.setValue(QStringLiteral("defaultSavefolder"), workdir);
        s.setValue(QStringLiteral("appFontsize"), QStringLiteral("7"));
        s.setValue(QStringLiteral("CAT_Port"), QStringLiteral("4532"));
        s.setValue(QStringLiteral("CW_Keyer_selected"), QStringLiteral("WinKeyer"));
        s.setValue(QStringLiteral("CAT_Backend"), QStringLiteral("rigctld"));
        s.setValue(QStringLiteral("LogServerURL"), QStringLiteral("http://127.0.0.1:8/"));

        const Preferences p = Preferences::read(s, dir.path());
        QCOMPARE(p.lastAutosaveFile, QStringLiteral("/x/a.ZEFA"));
        QCOMPARE(p.defaultSavefolder, QDir::toNativeSeparators(workdir));
        QCOMPARE(p.appFontsize, QStringLiteral("7"));
        QCOMPARE(p.CAT_Port, QStringLiteral("4532"));
        QCOMPARE(p.CW_Keyer_selected, QStringLiteral("WinKeyer"));
        QCOMPARE(p.CAT_Backend, QStringLiteral("rigctld"));
        // The stored base ends in a slash and the endpoint still has a single one before cgi-bin,
        // so joining the two must not double it.
        QCOMPARE(ZefaSettings::ServerAddresses::read(s).uploadEndpoint(),
                 QStringLiteral("http://127.0.0.1:8/cgi-bin/upload.cgi"));

        ZefaSettings::setValue(s, SettingsKey::ColourBandList, QStringList({"#000000"}));
        QCOMPARE(s.value(QStringLiteral("ColourBandList")).toStringList(), QStringList({"#000000"}));
        QVERIFY(ZefaSettings::contains(s, SettingsKey::ColourBandList));
        // Nothing has stored geometry in this file, so it must count as absent even though the
        // table knows its name.
        QVERIFY(!ZefaSettings::contains(s, SettingsKey::geometry));
    }
};

QTEST_GUILESS_MAIN(TestSettingsKeys)
#include "tst_settingskeys.moc"
