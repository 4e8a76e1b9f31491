#pragma once
// The station configuration ("config.json"): its keys, reading and writing the file, and
// the rules of the station settings dialog (call sign, locator, licence date, operators,
// cleaning of the contact data).
#include "core/FileSaver.h"
#include "core/JsonText.h"

#include <QDate>
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// The keys of the station configuration ("config.json"): those of a new configuration in
// their order, then the keys that are set later. Every read and write names its key through
// this table, so each key is spelled in one place only (StationConfig.cpp).
enum class ConfigKey {
    Stationcall,
    Contestdate,
    QTH,
    Power,
    Gender,
    OffgridTrue,
    ChecklogTrue,
    UploadLog,
    Mydistrict,
    Category,
    Licencedate,
    Operatorlist,
    Stationdescription,
    Contestdefinitionfile,
    Name,
    Adresse,
    Email,
    Phone,
    LogUpload,
    LastUsedBand,
    LastUsedMode,
};

namespace StationConfig {

// The name a key has in the file.
const char *keyName(ConfigKey key);
// All keys, in the table's order.
QVector<ConfigKey> allKeys();
// The text stored under `key`, "" when the key is missing or holds no text.
QString text(const ordered_json &config, ConfigKey key);
// Stores `value` under `key` (an object is made of anything else first).
void setText(ordered_json &config, ConfigKey key, const QString &value);
bool contains(const ordered_json &config, ConfigKey key);

inline QString fileName() { return QStringLiteral("config.json"); }
// The working folder ends with a separator; the file name is appended to it.
inline QString filePath(const QString &workingFolder) { return workingFolder + fileName(); }

// The box shown when a new configuration is made.
inline QString welcomeTitle() { return QStringLiteral("Stationskonfiguration wird geladen"); }
inline QString welcomeText()
{
    return QStringLiteral("Willkommen zum Programm BrisolvaneZEFA. Eine neue Stationkonfiguration wird erstellt. Weiter mit OK");
}

// A file larger than this is not read at all.
constexpr qint64 maxFileSize = 64 * 1024 * 1024;

// The configuration a new station starts with: 18 keys in their order.
ordered_json newConfiguration();

struct ReadResult {
    enum Status { Ok, NoFile, Unreadable, Invalid };
    Status status = NoFile;
    ordered_json config = ordered_json::object();
    QString error; // readable reason when status != Ok
    bool ok() const { return status == Ok; }
};

// Checks parsed file content: a JSON object with "Contestdefinitionfile" and "Stationcall" as texts.
ReadResult parse(const QByteArray &content);
// Reads and checks the file at `path`.
ReadResult read(const QString &path);

// The file content: two-space indentation, key order kept, pure ASCII.
QByteArray serialise(const ordered_json &config);
FileSaver::Result write(const QString &path, const ordered_json &config);

// "<path>.broken-YYYYMMDD-HHMMSS" for the local time `now`.
QString brokenCopyPath(const QString &path, const QDateTime &now);
// Copies an unusable file beside itself under a dated name (a free one: "-2", "-3", ...
// are appended when the name is taken). Returns the copy's path, or "" with `error` set.
QString keepBrokenCopy(const QString &path, const QDateTime &now, QString *error = nullptr);

// --- call sign ---
// Whether a call sign pattern occurs anywhere in the text (case-insensitive, not anchored).
bool isCallsignValid(const QString &text);
// As shown while typing: upper case, "-" as "/".
QString callsignTyped(const QString &text);
// As stored: upper case, "-" as "/", no blanks.
QString callsignStored(const QString &text);
// The title of the entry form for a call sign.
QString stationTitle(const QString &stationcall);

// --- locator ---
// Two letters, two digits, two letters at the start (case-insensitive); more may follow.
bool isLocatorValid(const QString &text);
QString locatorStored(const QString &text); // blanks removed, case unchanged

// --- newcomer licence date ---
constexpr int newcomerMaxDays = 1095;
// False when more than three years of 365 days lie between the licence date and today.
bool isLicenceDateValid(const QDate &licence, const QDate &today);
inline QString dateText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
inline QDate dateFromText(const QString &t) { return QDate::fromString(t, QStringLiteral("yyyy-MM-dd")); }

// --- contact data ---
QString withoutQuotes(const QString &text);  // every " and ' removed
QString addressStored(const QString &text);  // quotes removed, "ß" as "ss"

// --- operators ---
// The operators to store: the list, or when it is empty the part of the station call
// before the first "/", in upper case.
QStringList operatorListOrDefault(const QStringList &operators, const QString &stationcall);
// The entry an answer of the add-operator question adds to `operators`, or "" when it adds
// nothing (no call sign pattern in it, or already listed).
QString operatorToAdd(const QStringList &operators, const QString &answer);

// --- combo box entries "CODE-label" ---
QString codeOfEntry(const QString &entry); // part before the first "-"
// One entry per (code, label) pair, e.g. the gender table.
QStringList codeEntries(const QVector<QPair<QString, QString>> &codesAndLabels);
QStringList exchangeEntries(const QStringList &codes, const std::function<QString(const QString &)> &nameOf);
// Index of the entry whose code is `code`, -1 when none.
int entryIndexForCode(const QStringList &entries, const QString &code);

// What the station settings dialog holds when it is confirmed.
struct DialogValues {
    bool ownExchangeFree = false; // own exchange typed freely (else chosen from the list)
    QString myExchange;           // the typed text, or the chosen "CODE-name" entry
    QString stationcall;
    QString locator;
    QString power;
    QString genderEntry; // "CODE-label"
    QString category;
    QDate licenceDate;
    QString stationDescription;
    bool offgrid = false;
    bool checklog = false;
    QStringList operators;
    QString name;
    QString address;
    QString email;
    QString phone;
};

// Writes the dialog's values into the configuration in the dialog's order; keys that the
// configuration lacks are appended in that order.
void applyDialogValues(ordered_json &configdict, const DialogValues &values);

} // namespace StationConfig
