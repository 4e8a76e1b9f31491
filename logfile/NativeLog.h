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
    QStringList skipped; // the records left out, each named by its key and why
};

// Written by hand in linear time, byte for byte what the JSON library writes with two-space
// indentation and ASCII-only escapes (its ordered objects find keys by a linear search).
QByteArray serializeLogFile(const ordered_json &config, const QSOStore &store);
QByteArray serializeAutosave(const QSOStore &store);
// The log file around contacts already serialised by serializeAutosave: the same bytes as
// serializeLogFile, without serialising the contacts a second time.
QByteArray logFileFromContacts(const ordered_json &config, const QByteArray &contacts);

// The contacts serialised for "autosave.json" and for the log file, kept from one write to
// the next. Told of the store's changes as they are announced (follow), the next update
// serialises only the records they touched: an appended record is added, an edited one
// replaced in its place, a deleted one cut out. Without that (or after a reset, or a change
// through QSOStore::find) one appended contact is still added alone and anything else is
// serialised whole. The bytes are always those of serializeAutosave and serializeLogFile.
class SerialisedLog
{
public:
    void follow(const QSOStore &store, const StoreEvent &event);
    void update(const QSOStore &store);
    const QByteArray &autosave() const { return m_top.bytes; }
    QByteArray logFile(const ordered_json &config) const;

private:
    // One serialisation of the contacts, with where each record's text starts.
    struct Text {
        QByteArray bytes;
        QVector<int> starts;
        int level = 0;
    };
    void rebuild(const QSOStore &store);
    static void take(Text &text, const StoreEvent &event, const QSOrecord &record);

    Text m_top{{}, {}, 0};    // "autosave.json": the contacts object at the top level
    Text m_nested{{}, {}, 1}; // the same, indented as the second element of a log file
    QVector<StoreEvent> m_pending; // changes followed since the bytes were made, in order
    quint64 m_revision = 0;        // the store's revision the bytes hold
    quint64 m_followed = 0;        // the revision after the last change followed
    bool m_valid = false;
};

// Reads and checks a whole file before anything uses it. Every failure gives a readable
// reason (German, for the operator) and leaves `out` untouched. A record that cannot be used
// (not a list of twelve texts, or its key not the id in its field 0, or a key given twice)
// does not fail the file: it is left out and named in `skipped` ("QSO "5" hat 11 statt 12
// Felder"), and the other records load.
bool parseLogFile(const QByteArray &bytes, LogFileContent &out, QString *error);
bool parseAutosave(const QByteArray &bytes, QSOStore &out, QString *error, QStringList *skipped = nullptr);
bool readLogFile(const QString &path, LogFileContent &out, QString *error);
bool readAutosave(const QString &path, QSOStore &out, QString *error, QStringList *skipped = nullptr);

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

// Keeps the bytes of any file as "autosave/{YYYY-MM-DD HH-MM-SS}-{file name}" in the working
// folder (a file that could not be read, before the program writes over it). Returns the
// copy's path; "" when the file does not exist or the copy failed (then `error` says why).
QString keepCopy(const QString &file, const QString &workingFolder, const QDateTime &utc, QString *error);

// Appends ".ZEFA" unless the name already ends with it.
QString withZefaExtension(const QString &path);

// Calendar days from the exercise date to the local date of `nowLocal`; false when the date
// is not of the form YYYY-MM-DD.
bool daysSinceContest(const QString &contestdate, const QDateTime &nowLocal, qint64 *days);

// Adds every incoming contact that no record of `current` (as it was before) equals in all
// twelve fields, under new ids; returns how many were added.
int mergeContacts(QSOStore &current, const QSOStore &incoming);

} // namespace NativeLog
