// Where the program finds its data: beside the executable (a build tree or a folder of its
// own) or in the installed data folder (a package); where it writes at first; and whether a
// program folder is a git working copy of its own.
#include "core/InstallLayout.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The installed data folder relative to the root that holds bin/.
QString data() { return QDir::cleanPath(QStringLiteral("bin/" ZEFA_DATA_FROM_BIN)); }
} // namespace

class TestInstallLayout : public QObject
{
    Q_OBJECT

private slots:
    void installed_data()
    {
        QTest::addColumn<QStringList>("folders"); // made below a temporary root
        QTest::addColumn<bool>("installed");
        QTest::newRow("data beside the program") << QStringList{"bin/map"} << false;
        QTest::newRow("installed data folder") << QStringList{"bin", data() + "/map"} << true;
        QTest::newRow("both: the folder beside wins") << QStringList{"bin/map", data() + "/map"} << false;
        QTest::newRow("no data at all") << QStringList{"bin", data()} << false;
    }
    void installed()
    {
        QFETCH(QStringList, folders);
        QFETCH(bool, installed);
        QTemporaryDir root;
        for (const QString &f : folders)
            QVERIFY(QDir(root.path()).mkpath(f));
        const QString bin = root.filePath("bin");
        QCOMPARE(QDir::cleanPath(InstallLayout::installedDataFolder(bin)), root.filePath(data()));
        QCOMPARE(InstallLayout::isInstalled(bin), installed);
    }

    // What the program writes goes to the user's data folder for an installed program and for
    // one in the folder its build put it in, also reached through a link; a copy of that folder
    // elsewhere is a folder of its own and keeps its files there.
    void userFolder_data()
    {
        QTest::addColumn<QString>("exe");   // below a temporary root holding build/app and copy/ (each with map/)
        QTest::addColumn<QString>("build"); // the build's program folder below that root; "-": not known
        QTest::addColumn<int>("reason");
        using R = InstallLayout::UserFolderReason;
        QTest::newRow("build tree") << "build/app" << "build/app" << int(R::BuildTree);
        QTest::newRow("build tree, trailing separator") << "build/app" << "build/app/" << int(R::BuildTree);
        QTest::newRow("build tree through a link") << "link" << "build/app" << int(R::BuildTree);
        QTest::newRow("build folder through a link") << "build/app" << "link" << int(R::BuildTree);
        QTest::newRow("copy of the build's folder") << "copy" << "build/app" << int(R::None);
        QTest::newRow("build folder not known") << "build/app" << "-" << int(R::None);
        QTest::newRow("build folder gone") << "copy" << "gone/app" << int(R::None);
        QTest::newRow("installed") << "bin" << "build/app" << int(R::Installed);
    }
    void userFolder()
    {
        QFETCH(QString, exe);
        QFETCH(QString, build);
        QFETCH(int, reason);
        QTemporaryDir root;
        QDir dir(root.path());
        for (const QString &f : {QStringLiteral("build/app/map"), QStringLiteral("copy/map"), QStringLiteral("bin"),
                                 data() + QStringLiteral("/map")})
            QVERIFY(dir.mkpath(f));
        QVERIFY(QFile::link(root.filePath("build/app"), root.filePath("link")));
        const QString exeFolder = root.filePath(exe);
        const QString buildFolder = build == QLatin1String("-") ? QString() : root.filePath(build);
        const InstallLayout::UserFolderReason got = InstallLayout::userFolderReason(exeFolder, exeFolder, buildFolder);
        QCOMPARE(int(got), reason);
        QCOMPARE(InstallLayout::runsFromBuildTree(exeFolder, buildFolder), reason == int(InstallLayout::UserFolderReason::BuildTree));
        QCOMPARE(InstallLayout::reasonText(got).isEmpty(), got == InstallLayout::UserFolderReason::None);
    }

    void ownGitFolder()
    {
        QTemporaryDir root;
        QVERIFY(!InstallLayout::hasOwnGitFolder(root.path()));
        QVERIFY(QDir(root.path()).mkdir(".git"));
        QVERIFY(InstallLayout::hasOwnGitFolder(root.path()));
        QVERIFY(QDir(root.path()).mkdir("sub"));
        QVERIFY(!InstallLayout::hasOwnGitFolder(root.filePath("sub")));
    }
};

QTEST_GUILESS_MAIN(TestInstallLayout)
#include "tst_installlayout.moc"
