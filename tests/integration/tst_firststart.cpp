// The real program, started at its first start from the folder the build put it in: its
// working folder and its daily log are in the user's data folder, not in the build tree,
// where a rebuild or a removed build folder would take the exercise's files along.
#include "peers/PeerProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestFirstStart : public QObject
{
    Q_OBJECT

private slots:
    void buildTreeWritesToUserDataFolder()
    {
        const QString programFolder = QFileInfo(QStringLiteral(ZEFA_PROGRAM)).absolutePath();
        const QStringList before = QDir(programFolder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);

        QTemporaryDir root;
        const QString configHome = root.filePath("config");
        const QString dataHome = root.filePath("data");
        // Loopback only: the start-up downloads must not leave the machine.
        QSettings s(configHome + "/BrisolvaneZEFA/BrisolvaneZEFA.conf", QSettings::IniFormat);
        for (const char *key : {"LogServerURL", "CallListURL", "VersionSourceURL", "RepositoryURL", "HandbookURL",
                                "ContestInfoURL", "DownloadURL"})
            s.setValue(key, "http://127.0.0.1:9/");
        s.sync();

        PeerProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", root.filePath("home"));
        env.insert("XDG_CONFIG_HOME", configHome);
        env.insert("XDG_DATA_HOME", dataHome);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(root.path());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QStringLiteral(ZEFA_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted(10000));

        const QString userFolder = dataHome + "/BrisolvaneZEFA/BrisolvaneZEFA/";
        auto logText = [&userFolder]() {
            QString text;
            for (const QString &name : QDir(userFolder).entryList({"*BrisolvaneZEFA.error"}, QDir::Files)) {
                QFile f(userFolder + name);
                if (f.open(QIODevice::ReadOnly))
                    text += QString::fromUtf8(f.readAll());
            }
            return text;
        };
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("UI init completed"), 30000);
        const QString log = logText();
        program.kill();
        program.waitForFinished(10000);

        QVERIFY2(log.contains("is in a build tree"), qPrintable(log));
        QVERIFY2(log.contains("Save directory set from systemsettings to " + userFolder), qPrintable(log));
        // Nothing new beside the program.
        QCOMPARE(QDir(programFolder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);
    }
};

QTEST_GUILESS_MAIN(TestFirstStart)
#include "tst_firststart.moc"
