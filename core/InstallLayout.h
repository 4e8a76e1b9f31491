#pragma once
// Where the program's files lie: beside the executable (a build tree or a folder of its own)
// or in the system's folders (an installed package: <prefix>/bin and <prefix>/share/brisolvanezefa).
#include <QString>

namespace InstallLayout {

// The data folder of an installed program, reached from the executable's folder.
QString installedDataFolder(const QString &executableFolder);

// Whether the program runs installed: no data folder beside the executable, but the
// installed one exists. An installed program writes nothing into the system's folders.
bool isInstalled(const QString &executableFolder);

// Whether the executable runs in the build tree it was built in: `buildProgramFolder` is the
// folder the build put the executable in (empty: not known). A copy of the program anywhere
// else is a folder of its own, not a build tree.
bool runsFromBuildTree(const QString &executableFolder, const QString &buildProgramFolder);

// Why what the program writes (working folder at the first start, daily log) goes to the
// user's data folder instead of `folder`, the program's own (its data folder, or the
// executable's folder): an installed program writes nothing into the system's folders, and a
// program in its build tree nothing where a rebuild or a removed tree would take it along.
enum class UserFolderReason { None, Installed, BuildTree, NotWritable };
UserFolderReason userFolderReason(const QString &executableFolder, const QString &folder,
                                  const QString &buildProgramFolder);
// "is installed", "is in a build tree", "is not writable"; "" for None.
QString reasonText(UserFolderReason reason);

// The user's own folder for what the program writes (working folder, daily log); made when
// missing. Ends with a separator.
QString userDataFolder();

// Whether `folder` is the top of a git working copy of its own (it holds ".git"); decided
// without running git.
bool hasOwnGitFolder(const QString &folder);

} // namespace InstallLayout
