#pragma once
// The outbox of the contest-log submission: a submission the server has not confirmed stays
// pending in a small state file of the working folder and is tried again on a growing
// interval until the server confirms it. The pending state survives a restart.
#include "core/FileSaver.h"

#include <QDateTime>
#include <QString>

namespace Outbox {

struct State {
    bool pending = false;
    int failures = 0;       // unconfirmed attempts in a row
    QDateTime nextRetryUtc; // when the next attempt is due
    QString lastStatus;     // the last attempt's status text
};

inline QString fileName() { return QStringLiteral("outbox.json"); }

// Minutes to the next attempt after `failures` unconfirmed attempts: 1, 2, 5, 10, then 10.
int retryDelayMinutes(int failures);

// The state after one more unconfirmed attempt at `nowUtc`.
State afterFailure(const State &state, const QDateTime &nowUtc, const QString &status);

// Whether a pending submission is due at `nowUtc`.
bool due(const State &state, const QDateTime &nowUtc);

// "Log nicht übermittelt – neuer Versuch um HH:MM" (UTC, as the clock shows).
QString indicatorText(const State &state);

// Reads the state of a working folder (ends with a separator). No file: not pending.
// An unreadable file counts as pending now, so nothing is lost; `error` says why.
State load(const QString &folder, QString *error = nullptr);
FileSaver::Result save(const QString &folder, const State &state);
// Removes the state file; true when none is left.
bool clear(const QString &folder);

} // namespace Outbox
