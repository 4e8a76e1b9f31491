// Where the program finds its data: beside the executable (a build) or in the installed
// data folder (a package); and whether a program folder is a git working copy of its own.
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
