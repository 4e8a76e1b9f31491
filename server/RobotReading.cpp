/*
 * Turns the bytes of an uploaded log into an Inspection by running the log checker's reader and
 * judging its result. Both entry points share one acceptance test: screen() stops at the header
 * and keeps only the fault or the contest, while inspect() reads the whole log and adds category,
 * station fingerprint, contacts and warnings. No state is kept between calls.
 */
#include "server/RobotReading.h"

#include "server/logcheck/LogReader.h"

#include <QDir>
#include <QFileInfo>

namespace Robot {

namespace {
// The fatal fault or the contest of what was read; false when the log is refused.
bool accepted(const LogCheck::ReadResult &read, Inspection *result)
{
    if (!read.ok || !read.contest) {
        // Robot::decide() takes an empty `fatal` as accepted, so a refusal must carry a text even
        // when the reader gave none.
        result->fatal = read.fatal.isEmpty() ? QStringLiteral("Kein Log eines bekannten Wettbewerbs") : read.fatal;
        return false;
    }
    result->contest = read.contest->name();
    return true;
}
} // namespace

Inspection screen(const QByteArray &content, const QString &call, const LogCheck::ContestCatalog &catalog)
{
    LogCheck::ReadOptions options;
    options.call = call;
    options.headerOnly = true;
    Inspection result;
    accepted(LogCheck::readLog(content, catalog, options), &result);
    return result;
}

Inspection inspect(const QByteArray &content, const QString &call, const LogCheck::ContestCatalog &catalog)
{
    LogCheck::ReadOptions options;
    options.call = call;
    const LogCheck::ReadResult read = LogCheck::readLog(content, catalog, options);
    Inspection result;
    if (!accepted(read, &result))
        return result;
    const LogCheck::LogHeader &h = read.header;
    result.category = h.category;
    result.checkLog = h.checkLog();
    result.qsos = read.qsos.size();
    // What identifies the station's set-up; a later log that differs here waits for the organiser.
    QStringList operators = h.operators;
    // Sorted, so the order in the log does not matter: "B A" and "A B" both end in "A B", and
    // decide() sees the same station.
    operators.sort();
    result.station = QStringList{h.call, h.categoryOperator, h.categoryStation, h.categoryPower, h.categoryOverlay, h.category,
                                 h.location, operators.join(QLatin1Char(' '))}
                         .join(QLatin1Char('|'));
    if (!h.call.isEmpty() && h.call.compare(call, Qt::CaseInsensitive) != 0)
        result.warnings << QStringLiteral("Das Log nennt das Rufzeichen %1, eingesendet wurde es unter %2").arg(h.call, call);
    for (const LogCheck::LogIssue &issue : read.warnings)
        result.warnings << (issue.line > 0 ? QStringLiteral("Zeile %1: %2").arg(QString::number(issue.line), issue.text)
                                           : issue.text);
    return result;
}

QString defaultContestFolder(const QString &executableFolder)
{
    const QDir beside(executableFolder);
    if (QFileInfo(beside.filePath(QStringLiteral("contestsettings"))).isDir())
        return beside.absolutePath() + QLatin1Char('/');
    return QDir::cleanPath(beside.filePath(QStringLiteral(ZEFA_LOGSERVER_DATA_FROM_BIN))) + QLatin1Char('/');
}

} // namespace Robot
