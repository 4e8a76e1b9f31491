// Kills a process that is writing the log, many times at random moments, and checks that
// both files on disk are complete logs holding every acknowledged contact.
#include "logfile/NativeLog.h"

#include <QtTest>
#include <csignal>

class TestCrashSafety : public QObject
{
    Q_OBJECT
private slots:
    void killWhileWriting()
    {
        const QString helper = QCoreApplication::applicationDirPath() + "/zefa_savekill";
        QVERIFY(QFileInfo(helper).isExecutable());
        QRandomGenerator rng(20240501);
        int killedMidWay = 0;
        for (int round = 0; round < 40; ++round) {
            QTemporaryDir dir;
            QProcess p;
            p.start(helper, {dir.path(), "100000"});
            QVERIFY(p.waitForStarted());
            QTest::qWait(int(rng.bounded(30, 250)));
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(5000));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            const QStringList acks = QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            const int acked = acks.isEmpty() ? 0 : acks.last().mid(4).toInt() + 1;
            if (acked == 0)
                continue;
            ++killedMidWay;

            QSOStore autosave;
            QString error;
            QVERIFY2(NativeLog::readAutosave(dir.filePath("autosave.json"), autosave, &error), qPrintable(error));
            NativeLog::LogFileContent log;
            QVERIFY2(NativeLog::readLogFile(dir.filePath("log.ZEFA"), log, &error), qPrintable(error));
            for (const QSOStore *s : {&autosave, &log.qsos}) {
                // Everything acknowledged is there; at most the contact being written is more.
                QVERIFY2(s->size() == acked || s->size() == acked + 1,
                         qPrintable(QString("%1 stored, %2 acknowledged").arg(s->size()).arg(acked)));
                for (int i = 0; i < acked; ++i)
                    QCOMPARE(s->value(QString::number(i)).value(QsoField::Callsign), QString("OE0A%1").arg(i));
            }
            QCOMPARE(QString::fromStdString(log.config["Stationdescription"].get<std::string>()),
                     QString::fromUtf8("Funkgerät mit Netzteil"));
        }
        // The rounds must really have cut writes short, not only killed idle processes.
        QVERIFY(killedMidWay >= 30);
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
