#pragma once
// The outbox of the contest-log submission: a submission the server has not confirmed stays
// pending in a small state file of the working folder and is tried again on a growing
// interval until the server confirms it. The pending state survives a restart.
//
// An entry belongs to the exercise it was queued for: its station call, contest definition,
// exercise date and native log file. A retry sends that exercise's contacts as last saved,
// never those of whatever exercise is open then.
#include "core/FileSaver.h"

#include <QDateTime>
#include <QString>

namespace Outbox {

struct Exercise {
    QString stationCall;
    QString definitionFile; // "ZEFA_40m_80m.contest"
    QString contestName;    // "ZEFA 80/40m"
    QString contestDate;    // "YYYY-MM-DD"
    QString logFile;        // the native log file the contacts are read from
    int claimedScore = 0;   // the score the exercise claimed when it was last open

    bool complete() const
    {
        return !stationCall.isEmpty() && !definitionFile.isEmpty() && !contestDate.isEmpty() && !logFile.isEmpty();
    }
    bool sameAs(const Exercise &o) const
    {
        return stationCall.compare(o.stationCall, Qt::CaseInsensitive) == 0 && definitionFile == o.definitionFile
               && contestDate == o.contestDate && logFile == o.logFile;
    }
};

struct State {
    bool pending = false;
    int failures = 0;       // unsent or unconfirmed attempts in a row (for the interval)
    int unconfirmed = 0;    // answers in a row that did not confirm the digest
    QDateTime nextRetryUtc; // when the next attempt is due
    QString lastStatus;     // the last attempt's status text
    bool stopped = false;   // no automatic attempts; the operator sends it from the menu
    QString stopReason;
    Exercise exercise;
};

inline QString fileName() { return QStringLiteral("outbox.json"); }
// The outbox's own copy of a log that has no native log file of its own.
inline QString snapshotFileName() { return QStringLiteral("outbox.ZEFA"); }

// After this many answers in a row that do not confirm the digest, retries stop.
constexpr int unconfirmedLimit = 3;

// Minutes to the next attempt after `failures` unconfirmed attempts: 1, 2, 5, 10, then 10.
int retryDelayMinutes(int failures);

// A new entry for `exercise`, due after one failed attempt at `nowUtc`.
State queued(const Exercise &exercise, const QDateTime &nowUtc, const QString &status, bool answered);

// The state after one more failed attempt at `nowUtc`; `answered`: the server answered but
// did not confirm the digest (the third such answer in a row stops the retries).
State afterFailure(const State &state, const QDateTime &nowUtc, const QString &status, bool answered);

// The state after an attempt that could not even be made (`reason`): retries stop.
State stoppedFor(const State &state, const QString &reason);

// Whether a pending, not stopped submission is due at `nowUtc`.
bool due(const State &state, const QDateTime &nowUtc);

// "ZEFA 80/40m vom 2026-11-14: Log nicht übermittelt – neuer Versuch um HH:MM" (UTC, as the
// clock shows), or, when stopped, what stopped it and where to send it again.
// The log file appears by its name; the tool tip of the indicator gives its path.
QString indicatorText(const State &state);

// Reads the state of a working folder (ends with a separator). No file: not pending.
// An unreadable file, or one that names no exercise, is a stopped entry with a reason, so
// nothing is dropped silently and nothing else is sent in its place; `error` says why.
State load(const QString &folder, QString *error = nullptr);
FileSaver::Result save(const QString &folder, const State &state);
// Removes the state file; true when none is left.
bool clear(const QString &folder);

} // namespace Outbox
