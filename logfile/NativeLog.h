#pragma once
// The native log file (".ZEFA": [configuration, contacts]), "autosave.json" (contacts alone)
// and the time-stamped copies.
#include "core/FileSaver.h"
#include "core/JsonText.h"
#include "logfile/QSOrecord.h"

#include <QDateTime>
#include <QString>

namespace NativeLog {

struct LogFileContent {
    ordered_json config = ordered_json::object();
    QSOStore qsos;
};

// Written by hand in linear time, byte for byte what the JSON library writes with two-space
// indentation and ASCII-only escapes (its ordered objects find keys by a linear search).
QByteArray serializeLogFile(const ordered_json &config, const QSOStore &store);
QByteArray serializeAutosave(const QSOStore &store);

// Reads and checks a whole file before anything uses it. Every failure gives a readable
// reason (German, for the operator) and leaves `out` untouched.
bool parseLogFile(const QByteArray &bytes, LogFileContent &out, QString *error);
bool parseAutosave(const QByteArray &bytes, QSOStore &out, QString *error);
bool readLogFile(const QString &path, LogFileContent &out, QString *error);
bool readAutosave(const QString &path, QSOStore &out, QString *error);

// Durable writes through the one atomic writer.
FileSaver::Result writeLogFile(const QString &path, const ordered_json &config, const QSOStore &store);
FileSaver::Result writeAutosave(const QString &workingFolder, const QSOStore &store);

inline QString autosaveFileName() { return QStringLiteral("autosave.json"); }

// "{YYYY-MM-DD HH-MM-SS}-{contest type}-autosave.ZEFA"; the contest type is the definition
// file name up to its first ".".
QString autosaveCopyName(const QDateTime &utc, const QString &contestfilename);

// Keeps "autosave.json" of the working folder as "autosave/{YYYY-MM-DD HH-MM-SS}-autosave.json"
// before anything can overwrite it. Returns the copy's path; "" when there is no autosave file
// or the copy failed (then `error` says why).
QString keepAutosaveFile(const QString &workingFolder, const QDateTime &utc, QString *error);

// Appends ".ZEFA" unless the name already ends with it.
QString withZefaExtension(const QString &path);

// Calendar days from the exercise date to the local date of `nowLocal`; false when the date
// is not of the form YYYY-MM-DD.
bool daysSinceContest(const QString &contestdate, const QDateTime &nowLocal, qint64 *days);

// Adds every incoming contact that no record of `current` (as it was before) equals in all
// twelve fields, under new ids; returns how many were added.
int mergeContacts(QSOStore &current, const QSOStore &incoming);

} // namespace NativeLog
