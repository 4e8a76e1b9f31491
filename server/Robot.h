#pragma once
// The robot's rules: what happens to an uploaded contest log, decided from what the log says
// and what the server holds for the same call and contest. Plain functions, no I/O.
#include <QString>
#include <QStringList>
#include <optional>

namespace Robot {

// Upload kinds and the states an upload can be in.
namespace Kind {
inline const QString log = QStringLiteral("log");       // contest log (upload.cgi)
inline const QString test = QStringLiteral("test");     // connection test ("TESTCALL")
inline const QString native = QStringLiteral("native"); // native-log backup (zefafileupload.cgi)
inline const QString score = QStringLiteral("score");   // live score post (/score), kept for a restart
} // namespace Kind
namespace Status {
inline const QString current = QStringLiteral("current");  // the log that counts for its call and contest
inline const QString history = QStringLiteral("history");  // replaced by a later one, kept
inline const QString held = QStringLiteral("held");        // waits for the organiser
inline const QString refused = QStringLiteral("refused");  // not a log the robot can take
inline const QString received = QStringLiteral("received"); // test uploads and backups
inline const QString pending = QStringLiteral("pending");  // confirmed, not yet read through by the robot
} // namespace Status

// What the log reader found in one uploaded contest log.
struct Inspection {
    QString fatal;           // non-empty: the log is refused with this reason
    QString contest;         // the contest it is a log of
    QString category;        // the category it claims
    QString station;         // a fingerprint of the station configuration (operators, power, ...)
    bool checkLog = false;   // sent as a check log, not for the ranking
    int qsos = 0;
    QStringList warnings;    // "Zeile N: ..." texts for the receipt
};

// The entry that counts now for the same call and contest.
struct Current {
    QString id;
    QString sender;
    QString station;
    bool checkLog = false;
};

struct Decision {
    QString status;          // of the new upload
    QString reason;          // shown on the receipt and the list
    bool demoteCurrent = false; // the current entry becomes history
};

// The rule for a new contest log with `inspection`, sent from `sender`, given `current`.
Decision decide(const Inspection &inspection, const QString &sender, const std::optional<Current> &current);

// The German texts of the states, for the pages.
QString statusText(const QString &status);

} // namespace Robot
