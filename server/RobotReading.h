#pragma once
// What the robot learns from an uploaded contest log before it stores it: the log is read
// with the log checker's reader against the contests the server knows.
#include "server/Robot.h"
#include "server/logcheck/ContestCatalog.h"

#include <QByteArray>

namespace Robot {
// `call` is the call the log was sent under.
Inspection inspect(const QByteArray &content, const QString &call, const LogCheck::ContestCatalog &catalog);
// Whether the upload is a log of a known contest at all: `fatal` and `contest` as inspect()
// gives them, from the header where the log names its contest (the rest stays empty).
Inspection screen(const QByteArray &content, const QString &call, const LogCheck::ContestCatalog &catalog);

// The folder with "contestsettings" and "OeCallList.txt" the server reads its contests from
// when none is given: beside the program (a build) or the installed one; ends with a separator.
QString defaultContestFolder(const QString &executableFolder);
} // namespace Robot
