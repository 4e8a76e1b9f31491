#pragma once
// The organiser's check: the logs that count for one contest, cross-checked, with results and
// check reports written into the data folder, where the server publishes them under /results/.
#include "server/Store.h"
#include "server/logcheck/ContestCatalog.h"

#include <QString>
#include <QStringList>

namespace CheckCommand {

struct Outcome {
    bool ok = false;
    QString error;
    QString folder;      // where the results are
    int logs = 0;        // logs checked
    int pending = 0;     // logs of the contest the robot has not read through yet (not checked)
    QStringList files;   // written, relative to `folder`
};

// The results folder of a contest below the data folder ("results/<contest as a file name>").
QString resultsFolder(const QString &dataDir, const QString &contestName);

Outcome run(LogStore &store, const LogCheck::ContestCatalog &catalog, const QString &contest, const QString &rulingsPath,
            const QString &dataDir);

} // namespace CheckCommand
