// The robot's rule for a new contest log, as a table; what it reads before the reply against
// its full reading; the pages while a log waits for the full reading.
#include "server/Pages.h"
#include "server/Robot.h"
#include "server/RobotReading.h"

#include <QtTest>

// The data tables store these types through Qt's meta-type system, so they have to be declared at
// file level before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(Robot::Inspection)
Q_DECLARE_METATYPE(std::optional<Robot::Current>)

class TestRobot : public QObject
{
    Q_OBJECT
private slots:
    // The rows fix which rule wins. A fatal fault refuses the log even if an entry exists. Without
    // an entry the log becomes the entry, check log or not. Against an entry, a different sender
    // or station puts the log on hold; if both agree, it replaces the entry, except that a check
    // log facing a counted log only goes to the history.
    void decide_data()
    {
        QTest::addColumn<Robot::Inspection>("log");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<std::optional<Robot::Current>>("current");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("demote");
        QTest::addColumn<QString>("reason"); // a part of it

        // The other inspections are copies of this one with a single field changed, so a differing
        // result can be traced to that field.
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
        // This entry matches plain in station and came from address a. Its last field says whether
        // it is a check log, the only difference from checkEntry.
        const std::optional<Robot::Current> entry = Robot::Current{QStringLiteral("1"), a, QStringLiteral("A"), false};
        const std::optional<Robot::Current> checkEntry = Robot::Current{QStringLiteral("1"), a, QStringLiteral("A"), true};

        QTest::newRow("first log counts") << plain << a << none << Robot::Status::current << false << QString();
        QTest::newRow("fatal fault refused with its reason") << fatal << a << entry << Robot::Status::refused << false
                                                             << fatal.fatal;
        // The demote flag is true only where the new log takes the place of an existing entry.
        // Held, refused and history results leave the entry as it is.
        QTest::newRow("later log, same sender and station, replaces")
            << plain << a << entry << Robot::Status::current << true << QString();
        QTest::newRow("check log never replaces an entry") << check << a << entry << Robot::Status::history << false
                                                           << QStringLiteral("Kontrolllog");
        QTest::newRow("first check log is the entry") << check << a << none << Robot::Status::current << false << QString();
        QTest::newRow("log replaces a check log") << plain << a << checkEntry << Robot::Status::current << true << QString();
        // The expected reason contains address a, that of the existing entry, not the new sender's
        // address b.
        QTest::newRow("another sender is held") << plain << b << entry << Robot::Status::held << false << a;
        QTest::newRow("another station configuration is held")
            << otherStation << a << entry << Robot::Status::held << false << QStringLiteral("Stationsangaben");
        // Both logs are check logs of the same station, so the sender alone causes the hold.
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
        // An empty expectation is compared exactly, since contains() with an empty string is true
        // for whatever text and would prove nothing.
        if (reason.isEmpty())
            QCOMPARE(d.reason, QString());
        else
            QVERIFY2(d.reason.contains(reason), qPrintable(d.reason));
    }

    // Before the reply only the header is read where the log names its contest: whether the
    // log is taken, and for which contest, is decided as the full reading decides it.
    void screenDecidesAsTheFullReading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("contest"); // empty: refused
        QFile f(QStringLiteral(ZEFA_TEST_FIXTURES "exports/contestlog.log"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray log = f.readAll();
        QByteArray unnamed = log;
        // replace() leaves the bytes alone when the text is not found. The fixture must therefore
        // hold exactly this line with a plain newline, or the row would test the named log again.
        unnamed.replace("CONTEST: ZEFA 80/40m\n", "");
        QByteArray lowerCase = log;
        lowerCase.replace("CONTEST: ZEFA 80/40m", "contest: zefa 80/40M");
        QTest::newRow("named") << log << QStringLiteral("ZEFA 80/40m");
        QTest::newRow("named in other case") << lowerCase << QStringLiteral("ZEFA 80/40m");
        // replace() changes its object in place, so a copy is taken to keep log intact for the
        // rows that follow.
        QTest::newRow("another contest") << QByteArray(log).replace("CONTEST: ZEFA 80/40m", "CONTEST: CQ-WW-SSB") << QString();
        // The second name is inserted after the LOCATION line, so that line has to stand below the
        // original CONTEST line for the foreign contest to come last.
        QTest::newRow("named twice, the last counts")
            << QByteArray(log).replace("LOCATION: W1", "LOCATION: W1\nCONTEST: CQ-WW-SSB") << QString();
        // Text behind the end marker must not count, otherwise the foreign name would be the last
        // one and the log refused.
        QTest::newRow("contest named after END-OF-LOG") << log + "\nCONTEST: CQ-WW-SSB\n" << QStringLiteral("ZEFA 80/40m");
        QTest::newRow("unnamed: the contacts do not tell") << unnamed << QString();
        // No CONTEST line here, so the header alone is not enough and screen() has to reach the
        // same contest through the contacts.
        QTest::newRow("unnamed: recognised by the contacts")
            << QByteArray("START-OF-LOG: 3.0\nCALLSIGN: OE3XYZ\n"
                          "QSO:  3500 PH 2027-03-20 0612 1 OE3XYZ 59 L3 OE1ABC 59 W1\n"
                          "QSO:  7000 PH 2027-03-20 0630 1 OE3XYZ 59 L3 OE5KLM 59 O5\nEND-OF-LOG:\n")
            << QStringLiteral("ZOLT Kurzwelle");
        // The number in an ADIF tag is the length of its value, for example 14 for "ZOLT
        // Kurzwelle". Changing a value means changing its number too.
        QTest::newRow("ADIF") << QByteArray("<ADIF_VER:5>3.1.4 <EOH>\n<CALL:6>OE1ABC <QSO_DATE:8>20270320 <TIME_ON:4>0612 "
                                            "<BAND:3>80m <MODE:3>SSB <CONTEST_ID:14>ZOLT Kurzwelle <EOR>\n")
                              << QStringLiteral("ZOLT Kurzwelle");
        QTest::newRow("empty") << QByteArray("  \n") << QString();
        // The explicit length of 20 covers 18 bytes of text and newline plus the two control
        // bytes. Without it the array would end at the zero byte.
        QTest::newRow("binary") << QByteArray("START-OF-LOG: 3.0\n\0\x01", 20) << QString();
        QTest::newRow("no log") << QByteArray("Hallo\n") << QString();
    }
    void screenDecidesAsTheFullReading()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, contest);
        QStringList problems;
        // Static, so the catalogue is loaded once, on the first row, and reused for the others.
        static const LogCheck::ContestCatalog catalog = LogCheck::ContestCatalog::load(QStringLiteral(ZEFA_SOURCE_DATA_DIR), &problems);
        const Robot::Inspection screened = Robot::screen(content, QStringLiteral("OE1ABC"), catalog);
        const Robot::Inspection full = Robot::inspect(content, QStringLiteral("OE1ABC"), catalog);
        QCOMPARE(screened.contest, contest);
        // Comparing both readings with each other, and not just with the table, also catches a
        // fault text that differs between them.
        QCOMPARE(screened.contest, full.contest);
        QCOMPARE(screened.fatal, full.fatal);
        // A log is refused exactly when no contest was found: one of the two strings is empty and
        // the other is not.
        QCOMPARE(screened.fatal.isEmpty(), !contest.isEmpty());
    }

    // A log confirmed but not yet read through says so on the list and its receipt, instead of
    // showing counts and "no warnings" it does not know yet.
    void pagesWhileInspecting()
    {
        UploadRow row;
        row.id = QStringLiteral("u1");
        row.kind = Robot::Kind::log;
        row.call = QStringLiteral("OE1ABC");
        row.contest = QStringLiteral("ZEFA 80/40m");
        row.receivedAt = QDateTime(QDate(2027, 3, 20), QTime(18, 0), Qt::UTC);
        // While the status is pending, the contact count is not set here, and the pages must show
        // a placeholder instead of a number.
        row.status = Robot::Status::pending;
        const QString receipt = Pages::receipt(row, {row});
        QVERIFY2(receipt.contains(QStringLiteral("Status: wird geprüft")), qPrintable(receipt));
        QVERIFY2(receipt.contains(QStringLiteral("wird noch geprüft")), qPrintable(receipt));
        // The absence of these two phrases matters as much as the texts above: either would
        // present an unfinished reading as a result.
        QVERIFY2(!receipt.contains(QStringLiteral("Keine Hinweise")) && !receipt.contains(QStringLiteral("0 QSO")),
                 qPrintable(receipt));
        const QString list = Pages::show({row});
        QVERIFY2(list.contains(QStringLiteral("<td>…</td><td>wird geprüft</td>")), qPrintable(list));
        QVERIFY2(Pages::stored(row).contains(QStringLiteral("Status: wird geprüft")), qPrintable(Pages::stored(row)));

        // The same row once read through. Finding "Keine Hinweise" now also shows that the
        // negative check above looked for wording the receipt really uses.
        row.status = Robot::Status::current;
        row.qsos = 7;
        QVERIFY(Pages::receipt(row, {row}).contains(QStringLiteral("Keine Hinweise")));
        QVERIFY(Pages::show({row}).contains(QStringLiteral("<td>7</td><td>gewertet</td>")));
    }
};

QTEST_GUILESS_MAIN(TestRobot)
#include "tst_robot.moc"
