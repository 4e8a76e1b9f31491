#pragma once
// Where the program's files lie: beside the executable (a build or a copied folder) or in
// the system's folders (an installed package: <prefix>/bin and <prefix>/share/brisolvanezefa).
#include <QString>

namespace InstallLayout {

// The data folder of an installed program, reached from the executable's folder.
QString installedDataFolder(const QString &executableFolder);

// Whether the program runs installed: no data folder beside the executable, but the
// installed one exists. An installed program writes nothing into the system's folders.
bool isInstalled(const QString &executableFolder);

// The user's own folder for what the program writes (working folder, daily log); made when
// missing. Ends with a separator.
QString userDataFolder();

// Whether `folder` is the top of a git working copy of its own (it holds ".git"); decided
// without running git.
bool hasOwnGitFolder(const QString &folder);

} // namespace InstallLayout
