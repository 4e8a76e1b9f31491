#pragma once
// The program's one clock. Everything that needs the current time (time stamps of
// contacts, the contest clock, dupe segments, day counts, file-name stamps) asks here, so
// tests can set the time instead of waiting for it.
#include <QDate>
#include <QDateTime>
#include <functional>

namespace Now {
// The current moment as UTC.
QDateTime utc();
// The current moment in local time.
QDateTime local();
// Today's local date (the contest-day test compares it with the exercise date).
QDate localDate();

// Replaces the time source; `source` returns any QDateTime and is converted as needed.
// An empty function restores the system clock.
void setSource(std::function<QDateTime()> source);
// Fixes the clock at `moment` until set again.
void setFixed(const QDateTime &moment);
// Back to the system clock.
void reset();
} // namespace Now
