/*
 * Checks the logging module at two levels: its text functions with fixed times and levels, and the
 * message handler that writes a log file which is then read back. Installing the handler and
 * pinning the clock change state of the whole process, so each install is paired with an uninstall
 * and the clock is released after each test.
 */
#include "core/Logging.h"
#include "core/Now.h"

#include <QtTest>

class TestLogging : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, a failed one too, so the time pinned in
    // fileOutput does not reach the next test.
    void cleanup() { Now::reset(); }

    void formats()
    {
        // 42 ms must come out as ",042": without the padding it would read as 420 ms.
        const QDateTime t(QDate(2024, 5, 1), QTime(7, 8, 9, 42));
        QCOMPARE(ZefaLog::stderrLine(t, "ERROR", "boom"), QString("2024-05-01 07:08:09,042 | ERROR: boom"));
        QCOMPARE(ZefaLog::fileLine(t, "INFO", 17, "hello"), QString("2024-05-01 07:08:09,042 | INFO | 17: hello"));
        QCOMPARE(ZefaLog::dailyFileName(QDate(2024, 5, 1)), QString("2024-05-01 BrisolvaneZEFA.error"));
    }

    void levels()
    {
        QCOMPARE(ZefaLog::levelName(QtInfoMsg, "default"), QString("INFO"));
        QCOMPARE(ZefaLog::levelName(QtWarningMsg, "default"), QString("WARNING"));
        QCOMPARE(ZefaLog::levelName(QtCriticalMsg, "default"), QString("ERROR"));
        QCOMPARE(ZefaLog::levelName(QtCriticalMsg, "critical"), QString("CRITICAL"));
    }

    // The file gets INFO and above with line numbers and no DEBUG; one file per UTC day, appended.
    void fileOutput()
    {
        QTemporaryDir dir;
        // Just before midnight UTC: the name follows the program's clock.
        Now::setFixed(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59, 900), Qt::UTC));
        const QString path = ZefaLog::install(dir.path());
        QCOMPARE(QFileInfo(path).fileName(), QString("2024-05-01 BrisolvaneZEFA.error"));
        qDebug() << "debug-line";
        qInfo() << "info-line";
        qWarning() << "warning-line";
        ZEFA_CRITICAL() << "critical-line";
        ZefaLog::uninstall();
        ZefaLog::install(dir.path());
        qInfo() << "second-run";
        ZefaLog::uninstall();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        // Five messages were sent and the debug one is dropped. Four lines also show that the
        // second install appended, since truncating would leave one.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].contains(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} \\| INFO \\| \\d+: info-line$")));
        QVERIFY(lines[1].contains("| WARNING |"));
        QVERIFY(lines[2].contains("| CRITICAL |"));
        QVERIFY(lines[3].endsWith("second-run"));
    }

    void unwritableFolderFallsBack()
    {
        QStandardPaths::setTestModeEnabled(true);
        // On Linux no folder can be created under /proc, not even by root, so install must pick
        // another place.
        const QString path = ZefaLog::install("/proc/zefa-not-writable");
        ZefaLog::uninstall();
        QVERIFY(!path.isEmpty());
        QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        QFile::remove(path);
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
