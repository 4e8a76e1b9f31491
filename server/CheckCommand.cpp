/*
 * Gathers the current logs of one contest, has them checked together and reports what was written.
 * The contest is looked up first, then the stored files are read in turn, and only a full set goes
 * on to the check. One unreadable log ends the run before anything is published.
 */
#include "server/CheckCommand.h"

#include "server/logcheck/Reports.h"

#include <QFile>

namespace CheckCommand {

QString resultsFolder(const QString &dataDir, const QString &contestName)
{
    return dataDir + QStringLiteral("/results/") + LogCheck::fileNameOf(contestName);
}

Outcome run(LogStore &store, const LogCheck::ContestCatalog &catalog, const QString &contest, const QString &rulingsPath,
            const QString &dataDir)
{
    Outcome out;
    const LogCheck::ContestInfo *info = catalog.find(contest);
    if (!info) {
        out.error = QStringLiteral("Unbekannter Wettbewerb „%1“").arg(contest);
        return out;
    }
    QVector<LogCheck::ReadResult> logs;
    LogCheck::TextPool texts; // calls repeat from log to log
    // Uses the catalog's own name, not the caller's spelling, here and for the folder and the
    // pending count.
    for (const UploadRow &row : store.currentLogs(info->name())) {
        QFile file(store.filePath(row.id));
        if (!file.open(QIODevice::ReadOnly)) {
            out.error = QStringLiteral("Gespeichertes Log %1 von %2 nicht lesbar: %3").arg(row.id, row.call, file.errorString());
            return out;
        }
        LogCheck::ReadOptions options;
        options.contest = info->name();
        options.call = row.call;
        options.texts = &texts;
        logs << LogCheck::readLog(file.readAll(), catalog, options);
    }
    out.folder = resultsFolder(dataDir, info->name());
    const LogCheck::WriteReportsResult written = LogCheck::checkAndPublish(logs, catalog, *info, rulingsPath, out.folder);
    out.ok = written.ok;
    out.error = written.error;
    out.files = written.files;
    out.logs = logs.size();
    // Counted even when publishing failed; the early returns above leave it at 0.
    for (const UploadRow &row : store.pending())
        out.pending += row.contest == info->name() ? 1 : 0;
    return out;
}

} // namespace CheckCommand
