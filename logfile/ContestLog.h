#pragma once
// The organiser's Cabrillo-like contest log: tagged header lines, one "QSO: " line per
// contact, "END-OF-LOG:". Pure text building; writing the file is the caller's job.
#include "core/JsonText.h"
#include "logfile/QSOrecord.h"

#include <QString>
#include <QStringList>

namespace ContestLog {

struct Input {
    ordered_json config = ordered_json::object(); // the station configuration
    QString contestname;
    int claimedScore = 0;
    QString version;    // "1.20"
    QString platformId; // "win32", "darwin" or "linux"
};

struct Output {
    bool ok = false;
    QString error;      // why no log could be built (a missing configuration key)
    QStringList lines;  // header, QSO lines, end line
    int qsoCount = 0;
    QStringList problems; // "QSO Out of Band " + time stamp + " " + call
    QStringList skipped;  // records left out, each named (QsoText::exportCallProblem)
    QString ownCall;
};

// The station configuration keys the log cannot be built without ("Licencedate" only for
// newcomers).
QStringList missingKeys(const ordered_json &config);

// Builds the whole log. Records are sorted by time stamp, then by id. A record whose call
// is not one field (QsoText::exportCall) is left out and named in `skipped`.
Output build(const Input &input, const QSOStore &store);

// One "QSO: " line (exposed for tests).
QString qsoLine(const QSOrecord &record, const QString &ownCall, const QString &ownExchange, const QString &contestname);

// The frequency column's value for a band field (band table or whole kHz).
QString frequencyValue(const QString &bandField);

// The operating system's short identifier of this build.
QString platformId();

} // namespace ContestLog

namespace ExportText {
// The lines joined for a text file of this system: LF elsewhere, CR LF on Windows; no line
// break after the last line. Encoded in the system's text encoding.
QByteArray textFile(const QStringList &lines);
} // namespace ExportText
