#pragma once
// Keys and defaults of the persistent settings store (organisation and application
// "BrisolvaneZEFA"): the server addresses and the view and device preferences.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

// The keys of the settings store. Every read and write names its key through this table,
// so each key is spelled in one place only (AppSettings.cpp).
enum class SettingsKey {
    // view and device preferences, in the order they are read at start
    geometry,
    windowState,
    lastAutosaveFile,
    defaultSavefolder,
    appFontsize,
    QsoTreeviewHeaderWidthlist,
    statstableexchcolumns,
    RST_directentry,
    CAT_AutoEnable,
    CAT_IPv4Adress,
    CAT_Port,
    CAT_Backend,
    CW_Keyer_selected,
    CW_WinKeyer_Settings,
    CW_Messages_List,
    WinKeyer_AutoEnable,
    ColourBandList,
    // server addresses
    LogServerURL,
    CallListURL,
    VersionSourceURL,
    RepositoryURL,
    HandbookURL,
    ContestInfoURL,
    DownloadURL,
    // the station network (the password and the shared secret are kept in the desktop's key
    // store, never here; StationNet_SecretStored only says that a secret is there)
    StationNet_URL,
    StationNet_Position,
    StationNet_User,
    StationNet_CAFile,
    StationNet_AutoEnable,
    StationNet_SecretStored,
    // the live score for the scoreboards
    LiveScore_Enabled,
    LiveScore_Addresses,
    LiveScore_Position,
};

namespace ZefaSettings {
QString organisation();
QString application();

// The name a key is stored under.
QString keyName(SettingsKey key);
// All keys, in the table's order.
QList<SettingsKey> allKeys();
QVariant value(const QSettings &settings, SettingsKey key, const QVariant &defaultValue = QVariant());
void setValue(QSettings &settings, SettingsKey key, const QVariant &value);
bool contains(const QSettings &settings, SettingsKey key);

// Server addresses. Each is a key of the settings store with a default.
struct ServerAddresses {
    QString logServerURL;     // LogServerURL: base of the upload and show paths
    QString callListURL;      // CallListURL
    QString versionSourceURL; // VersionSourceURL
    QString repositoryURL;    // RepositoryURL
    QString handbookURL;      // HandbookURL
    QString contestInfoURL;   // ContestInfoURL
    QString downloadURL;      // DownloadURL: where new versions are offered when the version source names none

    QString uploadEndpoint() const; // LogServerURL + "/cgi-bin/upload.cgi"
    QString showEndpoint() const;   // LogServerURL + "/cgi-bin/show.cgi"
    QString nativeUploadEndpoint() const; // LogServerURL + "/cgi-bin/zefafileupload.cgi"

    static ServerAddresses defaults();
    static ServerAddresses read(QSettings &settings);
};

QStringList defaultCwMessages();
QStringList defaultColourBandList();
QStringList defaultWinKeyerSettings();
} // namespace ZefaSettings

// The view and device preferences, read at start in the order of their keys.
struct Preferences {
    QByteArray geometry;
    QByteArray windowState;
    QString lastAutosaveFile;
    QString defaultSavefolder; // ends with a separator
    QString appFontsize = QStringLiteral("5");
    QList<int> QsoTreeviewHeaderWidthlist; // empty: size to contents
    int statstableexchcolumns = 10;
    QString RST_directentry = QStringLiteral("0");
    int CAT_AutoEnable = 0;
    QString CAT_IPv4Adress = QStringLiteral("127.0.0.1");
    QString CAT_Port = QStringLiteral("12345");
    QString CAT_Backend = QStringLiteral("flRig"); // "flRig" or "rigctld"
    QString CW_Keyer_selected = QStringLiteral("flRig");
    QStringList CW_WinKeyer_Settings;
    QStringList CW_Messages_List;
    int WinKeyer_AutoEnable = 0;
    QStringList ColourBandList;

    // Reads every key; an absent or unusable value takes its default. A stored working
    // folder that no longer exists is replaced by `appdir`.
    static Preferences read(QSettings &settings, const QString &appdir);
};

// Appends the platform separator unless the path already ends with one.
QString withTrailingSeparator(const QString &folder);
