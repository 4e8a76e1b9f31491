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

QString userDataFolder()
{
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(user);
    return withTrailingSeparator(user);
}

bool hasOwnGitFolder(const QString &folder)
{
    return QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".git")));
}

} // namespace InstallLayout
