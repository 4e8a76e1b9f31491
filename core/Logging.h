#pragma once
// The process-wide log: standard error from ERROR on, a daily file from INFO on.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(zefaCritical)

// Logs at the CRITICAL level (qCritical() without this category is ERROR).
#define ZEFA_CRITICAL() qCCritical(zefaCritical)

namespace ZefaLog {

// Name of the daily log file for a UTC date, e.g. "2024-05-01 BrisolvaneZEFA.error".
QString dailyFileName(const QDate &utcDate);

// Opens the daily file in `folder` (appending) and installs the message handler.
// When `folder` is not writable the user's data folder is used instead.
// Returns the full path of the file in use ("" when no file could be opened).
QString install(const QString &folder);

// Formats one line as written to standard error / to the file (without newline).
QString stderrLine(const QDateTime &local, const QString &level, const QString &message);
QString fileLine(const QDateTime &local, const QString &level, int line, const QString &message);

// The level name of a Qt message type and category.
QString levelName(QtMsgType type, const char *category);

// Closes the file and restores Qt's default handler.
void uninstall();

} // namespace ZefaLog
