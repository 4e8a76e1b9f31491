/*
 * Decides whether the program runs installed, in its build tree or from a folder of its own, and
 * so where it may write. A "map" folder serves as the mark of a data folder. userFolderReason
 * combines the checks, reasonText words the outcome, and userDataFolder supplies the other place
 * to write.
 */
#include "core/InstallLayout.h"

#include "core/AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace InstallLayout {

namespace {
bool hasMapFolder(const QString &folder)
{
    return QFileInfo(QDir(folder).filePath(QStringLiteral("map"))).isDir();
}
} // namespace

QString installedDataFolder(const QString &executableFolder)
{
    return QDir::cleanPath(QDir(executableFolder).filePath(QStringLiteral(ZEFA_DATA_FROM_BIN)));
}

bool isInstalled(const QString &executableFolder)
{
    return !hasMapFolder(executableFolder) && hasMapFolder(installedDataFolder(executableFolder));
}

bool runsFromBuildTree(const QString &executableFolder, const QString &buildProgramFolder)
{
    if (buildProgramFolder.isEmpty())
        return false;
    // Canonical paths see through symbolic links and are empty for a folder that does not exist.
    // Without the isEmpty test, two missing folders would count as equal.
    const QString exe = QFileInfo(executableFolder).canonicalFilePath();
    return !exe.isEmpty() && exe == QFileInfo(buildProgramFolder).canonicalFilePath();
}

UserFolderReason userFolderReason(const QString &executableFolder, const QString &folder,
                                  const QString &buildProgramFolder)
{
    // The order settles which reason is given: an installed program in a read-only folder reports
    // Installed, not NotWritable.
    if (isInstalled(executableFolder))
        return UserFolderReason::Installed;
    if (runsFromBuildTree(executableFolder, buildProgramFolder))
        return UserFolderReason::BuildTree;
    if (!QFileInfo(folder).isWritable())
        return UserFolderReason::NotWritable;
    return UserFolderReason::None;
}

QString reasonText(UserFolderReason reason)
{
    switch (reason) {
    case UserFolderReason::Installed:
        return QStringLiteral("is installed");
    case UserFolderReason::BuildTree:
        return QStringLiteral("is in a build tree");
    case UserFolderReason::NotWritable:
        return QStringLiteral("is not writable");
    case UserFolderReason::None:
        break;
    }
    return QString();
}

QString userDataFolder()
{
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(user);
    return withTrailingSeparator(user);
}

bool hasOwnGitFolder(const QString &folder)
{
    // Any kind of entry counts, since git uses a plain file named ".git" in linked worktrees and
    // submodules.
    return QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".git")));
}

} // namespace InstallLayout
