// The robot's rule for a new contest log, as a table.
#include "server/Robot.h"

#include <QtTest>

Q_DECLARE_METATYPE(Robot::Inspection)
Q_DECLARE_METATYPE(std::optional<Robot::Current>)

class TestRobot : public QObject
{
    Q_OBJECT
private slots:
    void decide_data()
    {
        QTest::addColumn<Robot::Inspection>("log");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<std::optional<Robot::Current>>("current");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("demote");
        QTest::addColumn<QString>("reason"); // a part of it

        Robot::Inspection plain;
        plain.contest = QStringLiteral("ZEFA 80/40m");
        plain.station = QStringLiteral("A");
        Robot::Inspection check = plain;
        check.checkLog = true;
        Robot::Inspection fatal = plain;
        fatal.fatal = QStringLiteral("kein Log eines bekannten Bewerbs");
        Robot::Inspection otherStation = plain;
        otherStation.station = QStringLiteral("B");
        const QString a = QStringLiteral("192.0.2.1");
        const QString b = QStringLiteral("192.0.2.2");
        const std::optional<Robot::Current> none;
        const std::optional<Robot::Current> entry = Robot::Current{QStringLiteral("1"), a, QStringLiteral("A"), false};
        const std::optional<Robot::Current> checkEntry = Robot::Current{QStringLiteral("1"), a, QStringLiteral("A"), true};

        QTest::newRow("first log counts") << plain << a << none << Robot::Status::current << false << QString();
        QTest::newRow("fatal fault refused with its reason") << fatal << a << entry << Robot::Status::refused << false
                                                             << fatal.fatal;
        QTest::newRow("later log, same sender and station, replaces")
            << plain << a << entry << Robot::Status::current << true << QString();
        QTest::newRow("check log never replaces an entry") << check << a << entry << Robot::Status::history << false
                                                           << QStringLiteral("Kontrolllog");
        QTest::newRow("first check log is the entry") << check << a << none << Robot::Status::current << false << QString();
        QTest::newRow("log replaces a check log") << plain << a << checkEntry << Robot::Status::current << true << QString();
        QTest::newRow("another sender is held") << plain << b << entry << Robot::Status::held << false << a;
        QTest::newRow("another station configuration is held")
            << otherStation << a << entry << Robot::Status::held << false << QStringLiteral("Stationsangaben");
        QTest::newRow("check log from another sender is held") << check << b << checkEntry << Robot::Status::held << false
                                                               << QStringLiteral("Absenderadresse");
    }
    void decide()
    {
        QFETCH(Robot::Inspection, log);
        QFETCH(QString, sender);
        QFETCH(std::optional<Robot::Current>, current);
        QFETCH(QString, status);
        QFETCH(bool, demote);
        QFETCH(QString, reason);
        const Robot::Decision d = Robot::decide(log, sender, current);
        QCOMPARE(d.status, status);
        QCOMPARE(d.demoteCurrent, demote);
        if (reason.isEmpty())
            QCOMPARE(d.reason, QString());
        else
            QVERIFY2(d.reason.contains(reason), qPrintable(d.reason));
    }
};

QTEST_GUILESS_MAIN(TestRobot)
#include "tst_robot.moc"
