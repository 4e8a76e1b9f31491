/*
 * Gives typed access to the settings store. Enum keys become stored names through one table, and
 * the small wrappers value, setValue and contains all go through it. ServerAddresses::read and
 * Preferences::read build on value: the first only fills in defaults for absent keys, the second
 * also replaces stored values it cannot use. Neither writes a correction back to the store. The
 * endpoint methods build their addresses from logServerURL at each call, so they follow a changed
 * base.
 */
#include "core/AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace ZefaSettings {

QString organisation() { return QStringLiteral("BrisolvaneZEFA"); }
QString application() { return QStringLiteral("BrisolvaneZEFA"); }

namespace {
// One row of the key table. Lookups compare the key, so the order of rows matters only for the
// list allKeys() returns.
struct KeyEntry {
    SettingsKey key;
    const char *name;
};
// The one place where the stored names are spelled.
constexpr KeyEntry keyTable[] = {
    {SettingsKey::geometry, "geometry"},
    {SettingsKey::windowState, "windowState"},
    {SettingsKey::lastAutosaveFile, "lastAutosaveFile"},
    {SettingsKey::defaultSavefolder, "defaultSavefolder"},
    {SettingsKey::appFontsize, "appFontsize"},
    {SettingsKey::QsoTreeviewHeaderWidthlist, "QsoTreeviewHeaderWidthlist"},
    {SettingsKey::statstableexchcolumns, "statstableexchcolumns"},
    {SettingsKey::RST_directentry, "RST_directentry"},
    {SettingsKey::CAT_AutoEnable, "CAT_AutoEnable"},
    {SettingsKey::CAT_IPv4Adress, "CAT_IPv4Adress"},
    {SettingsKey::CAT_Port, "CAT_Port"},
    {SettingsKey::CAT_Backend, "CAT_Backend"},
    {SettingsKey::CW_Keyer_selected, "CW_Keyer_selected"},
    {SettingsKey::CW_WinKeyer_Settings, "CW_WinKeyer_Settings"},
    {SettingsKey::CW_Messages_List, "CW_Messages_List"},
    {SettingsKey::WinKeyer_AutoEnable, "WinKeyer_AutoEnable"},
    {SettingsKey::ColourBandList, "ColourBandList"},
    {SettingsKey::LogServerURL, "LogServerURL"},
    {SettingsKey::CallListURL, "CallListURL"},
    {SettingsKey::VersionSourceURL, "VersionSourceURL"},
    {SettingsKey::RepositoryURL, "RepositoryURL"},
    {SettingsKey::HandbookURL, "HandbookURL"},
    {SettingsKey::ContestInfoURL, "ContestInfoURL"},
    {SettingsKey::DownloadURL, "DownloadURL"},
    {SettingsKey::StationNet_URL, "StationNet_URL"},
    {SettingsKey::StationNet_Position, "StationNet_Position"},
    {SettingsKey::StationNet_User, "StationNet_User"},
    {SettingsKey::StationNet_CAFile, "StationNet_CAFile"},
    {SettingsKey::StationNet_AutoEnable, "StationNet_AutoEnable"},
    {SettingsKey::StationNet_SecretStored, "StationNet_SecretStored"},
    {SettingsKey::LiveScore_Enabled, "LiveScore_Enabled"},
    {SettingsKey::LiveScore_Addresses, "LiveScore_Addresses"},
    {SettingsKey::LiveScore_Position, "LiveScore_Position"},
};
} // namespace

QString keyName(SettingsKey key)
{
    for (const KeyEntry &e : keyTable)
        if (e.key == key)
            return QLatin1String(e.name);
    // Reached only when an enumerator has no row in keyTable. The macro tells the compiler this
    // cannot happen, so a new key must get its row together with its enumerator; the return below
    // is not a usable fallback.
    Q_UNREACHABLE();
    return QString();
}

QList<SettingsKey> allKeys()
{
    QList<SettingsKey> keys;
    for (const KeyEntry &e : keyTable)
        keys.append(e.key);
    return keys;
}

QVariant value(const QSettings &settings, SettingsKey key, const QVariant &defaultValue)
{
    // The default is used only when the key is absent. A stored value of the wrong form comes back
    // as it is, so callers that care must check it themselves.
    return settings.value(keyName(key), defaultValue);
}

void setValue(QSettings &settings, SettingsKey key, const QVariant &value)
{
    settings.setValue(keyName(key), value);
}

bool contains(const QSettings &settings, SettingsKey key)
{
    return settings.contains(keyName(key));
}

ServerAddresses ServerAddresses::defaults()
{
    ServerAddresses a;
    a.logServerURL = QStringLiteral("https://log.zefa-logserver.example");
    a.callListURL = QStringLiteral("https://download.zefa-logserver.example/OeCallList.txt");
    a.versionSourceURL = QStringLiteral("https://download.zefa-logserver.example/version.txt");
    a.repositoryURL = QStringLiteral("https://git.zefa-logserver.example/BrisolvaneZEFA.git");
    a.handbookURL = QStringLiteral("https://www.zefa-logserver.example/handbuch");
    a.contestInfoURL = QStringLiteral("https://www.zefa-logserver.example/ausschreibung");
    a.downloadURL = QStringLiteral("https://download.zefa-logserver.example/");
    return a;
}

ServerAddresses ServerAddresses::read(QSettings &s)
{
    // The defaults are built once and apply key by key. An address stored as an empty text counts
    // as present and stays empty.
    const ServerAddresses d = defaults();
    ServerAddresses a;
    a.logServerURL = value(s, SettingsKey::LogServerURL, d.logServerURL).toString();
    a.callListURL = value(s, SettingsKey::CallListURL, d.callListURL).toString();
    a.versionSourceURL = value(s, SettingsKey::VersionSourceURL, d.versionSourceURL).toString();
    a.repositoryURL = value(s, SettingsKey::RepositoryURL, d.repositoryURL).toString();
    a.handbookURL = value(s, SettingsKey::HandbookURL, d.handbookURL).toString();
    a.contestInfoURL = value(s, SettingsKey::ContestInfoURL, d.contestInfoURL).toString();
    a.downloadURL = value(s, SettingsKey::DownloadURL, d.downloadURL).toString();
    return a;
}

static QString joinUrl(const QString &base, const QString &path)
{
    // Every path passed in starts with a slash, so all slashes at the end of the base are dropped
    // first: a base ending in "//" still gives a single slash before "cgi-bin". The member itself
    // is not changed, only this copy.
    QString b = base;
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return b + path;
}

QString ServerAddresses::uploadEndpoint() const { return joinUrl(logServerURL, QStringLiteral("/cgi-bin/upload.cgi")); }
QString ServerAddresses::showEndpoint() const { return joinUrl(logServerURL, QStringLiteral("/cgi-bin/show.cgi")); }
QString ServerAddresses::nativeUploadEndpoint() const
{
    return joinUrl(logServerURL, QStringLiteral("/cgi-bin/zefafileupload.cgi"));
}

QStringList defaultCwMessages()
{
    // Fifteen entries, the same number to which Preferences::read fills up a stored list. The
    // position of an entry is its only identity, so inserting one in the middle would shift the
    // entries after it.
    return {QStringLiteral("CQ OE; CQ OE $MYCALL"),
            QStringLiteral("RST; $RSTCUT $MYEXCH $MYEXCH"),
            QStringLiteral("TU; TU $MYCALL"),
            QStringLiteral("My Rfz; $MYCALL"),
            QStringLiteral("QSO Rfz; $OTHERCALL"),
            QStringLiteral("AGN NR; AGN NR?"),
            QStringLiteral("?;?"),
            QStringLiteral("UR DE MY; $OTHERCALL DE $MYCALL"),
            QStringLiteral("RST EXCH; $RSTCUT $MYEXCH $MYEXCH"),
            QStringLiteral("QSO Lang; $OTHERCALL DE $MYCALL TU $RSTCUT $MYEXCH $MYEXCH"),
            QStringLiteral("My Rfz; $MYCALL"),
            QStringLiteral("My ref; $MYEXCH"),
            QStringLiteral("AGN; AGN"),
            QStringLiteral("?;?"),
            QStringLiteral("TU CQ OE $MYCALL")};
}

QStringList defaultColourBandList()
{
    // Five entries, the count Preferences::read demands of a stored list; change both together.
    return {QStringLiteral("#80FFFF"), QStringLiteral("#AAFF80"), QStringLiteral("#F38C8C"),
            QStringLiteral("#BC53B6"), QStringLiteral("#435BC5")};
}

QStringList defaultWinKeyerSettings()
{
    // Six entries, the count Preferences::read demands. With another number here, a stored copy of
    // these defaults would be rejected at the next read.
    return {QStringLiteral("COM1"), QStringLiteral("1200"), QStringLiteral("EIGHTBITS"),
            QStringLiteral("STOPBITS_TWO"), QStringLiteral("PARITY_NONE"), QStringLiteral("None")};
}

} // namespace ZefaSettings

QString withTrailingSeparator(const QString &folder)
{
    // Converting first lets the test below recognise a foreign slash: where the separator is a
    // backslash, a folder ending in "/" already ends with a backslash after this line and gets no
    // second one. An empty folder comes out as the separator alone.
    QString f = QDir::toNativeSeparators(folder);
    if (!f.endsWith(QDir::separator()))
        f += QDir::separator();
    return f;
}

static QStringList stringListValue(const QVariant &v)
{
    if (v.type() == QVariant::StringList || v.type() == QVariant::List)
        return v.toStringList();
    // QSettings can hand a list of one element back as a plain string, so a single text is wrapped
    // into a list again. An absent key or another type gives an empty list.
    if (v.type() == QVariant::String)
        return QStringList{v.toString()};
    return {};
}

Preferences Preferences::read(QSettings &s, const QString &appdir)
{
    Preferences p;
    p.geometry = ZefaSettings::value(s, SettingsKey::geometry).toByteArray();
    p.windowState = ZefaSettings::value(s, SettingsKey::windowState).toByteArray();
    p.lastAutosaveFile = ZefaSettings::value(s, SettingsKey::lastAutosaveFile, QString()).toString();

    // The stored folder has to be a directory at this moment; a path that names a plain file is
    // replaced just like a missing one. Both branches add the separator, which keeps the promise
    // made for the field.
    const QString folder = ZefaSettings::value(s, SettingsKey::defaultSavefolder, QString()).toString();
    p.defaultSavefolder = (!folder.isEmpty() && QFileInfo(folder).isDir()) ? withTrailingSeparator(folder)
                                                                           : withTrailingSeparator(appdir);

    // Compared as text against the four accepted sizes, so "8" and "05" both fall back to "5". A
    // size stored as the number 6 is accepted, since toString turns it into "6".
    const QString font = ZefaSettings::value(s, SettingsKey::appFontsize, QStringLiteral("5")).toString();
    p.appFontsize = (font == QLatin1String("4") || font == QLatin1String("5") || font == QLatin1String("6")
                     || font == QLatin1String("7"))
                        ? font
                        : QStringLiteral("5");

    // The widths are taken all or not at all. A stored list of "120", "x", "80" ends empty, not
    // with 120 alone, because a shortened list would no longer mean "size to contents".
    for (const QString &w : stringListValue(ZefaSettings::value(s, SettingsKey::QsoTreeviewHeaderWidthlist))) {
        bool ok = false;
        const int width = w.toInt(&ok);
        if (!ok) {
            p.QsoTreeviewHeaderWidthlist.clear();
            break;
        }
        p.QsoTreeviewHeaderWidthlist.append(width);
    }

    bool ok = false;
    // Text that is no number fails through ok, while 0 and negative numbers fail the second test;
    // each of them gives 10.
    const int cols = ZefaSettings::value(s, SettingsKey::statstableexchcolumns, 10).toInt(&ok);
    p.statstableexchcolumns = (ok && cols > 0) ? cols : 10;

    p.RST_directentry = ZefaSettings::value(s, SettingsKey::RST_directentry, QStringLiteral("0")).toString();
    // No ok flag is needed here: toInt gives 0 for a text that is no number, and 0 is also the
    // default.
    p.CAT_AutoEnable = ZefaSettings::value(s, SettingsKey::CAT_AutoEnable, 0).toInt();
    p.CAT_IPv4Adress = ZefaSettings::value(s, SettingsKey::CAT_IPv4Adress, QStringLiteral("127.0.0.1")).toString();
    p.CAT_Port = ZefaSettings::value(s, SettingsKey::CAT_Port, QStringLiteral("12345")).toString();
    p.CAT_Backend = ZefaSettings::value(s, SettingsKey::CAT_Backend, QStringLiteral("flRig")).toString();
    // Only the exact spelling "rigctld" survives. Any other text, even one that differs just in
    // case, becomes "flRig", so later code has two values to handle.
    if (p.CAT_Backend != QLatin1String("rigctld"))
        p.CAT_Backend = QStringLiteral("flRig");
    p.CW_Keyer_selected = ZefaSettings::value(s, SettingsKey::CW_Keyer_selected, QStringLiteral("flRig")).toString();

    p.CW_WinKeyer_Settings = stringListValue(ZefaSettings::value(s, SettingsKey::CW_WinKeyer_Settings));
    // An absent key arrives as an empty list, so this one size test covers both a missing and an
    // incomplete setting. The contents of the six texts are not checked.
    if (p.CW_WinKeyer_Settings.size() != 6)
        p.CW_WinKeyer_Settings = ZefaSettings::defaultWinKeyerSettings();

    // Absence is tested separately here, because a short stored list is kept and not replaced.
    // With no key the defaults are used; with 12 stored messages, three empty ones are appended. A
    // list longer than 15 keeps its full length.
    const QVariant msgs = ZefaSettings::value(s, SettingsKey::CW_Messages_List);
    p.CW_Messages_List = msgs.isValid() ? stringListValue(msgs) : ZefaSettings::defaultCwMessages();
    while (p.CW_Messages_List.size() < 15)
        p.CW_Messages_List.append(QString());

    p.WinKeyer_AutoEnable = ZefaSettings::value(s, SettingsKey::WinKeyer_AutoEnable, 0).toInt();

    p.ColourBandList = stringListValue(ZefaSettings::value(s, SettingsKey::ColourBandList));
    // As with the WinKeyer settings, only the count decides: four stored colours bring back all
    // five defaults, and the four are not kept.
    if (p.ColourBandList.size() != 5)
        p.ColourBandList = ZefaSettings::defaultColourBandList();
    return p;
}
