// Kills a process that is writing the log, many times, each time after a random number of
// contacts it has acknowledged, and checks that both files on disk are complete logs
// holding every acknowledged contact.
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
        for (int round = 0; round < 40; ++round) {
            QTemporaryDir dir;
            QProcess p;
            p.start(helper, {dir.path(), "100000"});
            QVERIFY(p.waitForStarted());
            // Kill it while it writes the contact after the `target`-th acknowledgement.
            const int target = int(rng.bounded(1, 40));
            QByteArray out;
            QElapsedTimer bound;
            bound.start();
            while (out.count('\n') < target && p.state() == QProcess::Running && bound.elapsed() < 30000) {
                if (p.waitForReadyRead(1000))
                    out += p.readAllStandardOutput();
            }
            QVERIFY2(out.count('\n') >= target,
                     qPrintable(QString("the helper acknowledged %1 of %2 contacts within %3 ms")
                                    .arg(out.count('\n'))
                                    .arg(target)
                                    .arg(bound.elapsed())));
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(5000));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            out += p.readAllStandardOutput();
            const QStringList acks = QString::fromLatin1(out).split('\n', Qt::SkipEmptyParts);
            const int acked = acks.last().mid(4).toInt() + 1;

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
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
