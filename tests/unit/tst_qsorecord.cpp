/*
 * Checks the store of contact records and the text forms of their fields. The store tests insert,
 * replace and remove records by id, then look at the order, the lookups and the next free id. The
 * text tests turn stored times and frequencies into what is shown, and frequencies into field text
 * and back. Each test builds its own data, so they share no state and can run in any order.
 */
#include "logfile/QSOrecord.h"

#include <QtTest>

static QSOrecord rec(const QString &id, const QString &time = "2024-05-01 071530", const QString &band = "80")
{
    return {id, time, "OE1ABC", band, "SSB", "59", "59", "AM", "", "", "", ""};
}

class TestQsoRecord : public QObject
{
    Q_OBJECT
private slots:
    void idAllocation()
    {
        QSOStore s;
        QCOMPARE(s.nextId(), QString("0"));
        for (const char *id : {"0", "1", "2"})
            s.insert(id, rec(id));
        QCOMPARE(s.nextId(), QString("3"));
        s.remove("2");
        QCOMPARE(s.nextId(), QString("2")); // the largest id may come back
        s.insert("2", rec("2"));
        s.remove("1");
        // Ids 0 and 2 are left: the gap at 1 is not filled, the next id is one above the largest.
        QCOMPARE(s.nextId(), QString("3"));
        // Ids compare as numbers, not as texts.
        s.insert("10", rec("10"));
        // Inserted after 10 and greater than it as text, so going by the last record or by text
        // order would give 10, which is taken.
        s.insert("9", rec("9"));
        QCOMPARE(s.nextId(), QString("11"));
    }

    void insertionOrderKeptAcrossReplaceAndRemove()
    {
        QSOStore s;
        // Neither ascending nor descending, so a store that sorted its ids would fail.
        for (const char *id : {"5", "1", "3"})
            s.insert(id, rec(id));
        QSOrecord changed = rec("1");
        changed[QsoField::Callsign] = "OE9XYZ";
        // Inserting under an existing id replaces the record at its old place.
        s.insert("1", changed);
        QCOMPARE(s.ids(), QStringList({"5", "1", "3"}));
        QCOMPARE(s.value("1").at(QsoField::Callsign), QString("OE9XYZ"));
        QVERIFY(s.remove("5"));
        QVERIFY(!s.remove("5"));
        QCOMPARE(s.ids(), QStringList({"1", "3"}));
        QCOMPARE(s.last().at(0), QString("3"));
        // Removing the first record shifts the others, and a lookup by id must still reach the
        // right one.
        QCOMPARE(s.find("3")->at(0), QString("3"));
        QVERIFY(!s.find("5"));
    }

    void displayForm_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("contestdate");
        QTest::addColumn<QString>("shownTime");
        QTest::addColumn<QString>("shownBand");
        QTest::newRow("exercise day") << "2024-05-01 071530" << "80" << "2024-05-01" << "07:15" << "80";
        // The seconds are cut off, not rounded: 071559 becomes 07:15. The date stays because it
        // differs from the contest date.
        QTest::newRow("other day") << "2024-04-30 071559" << "40" << "2024-05-01" << "2024-04-30 07:15" << "40";
        QTest::newRow("frequency") << "2024-05-01 235959" << "f3650000.0" << "2024-05-01" << "23:59" << "3650.00 kHz";
        // 7012345.6 Hz is 7012.3456 kHz, rounded to 7012.35. With an empty contest date the date
        // is shown.
        QTest::newRow("odd frequency") << "2024-05-01 000000" << "f7012345.6" << "" << "2024-05-01 00:00" << "7012.35 kHz";
    }
    void displayForm()
    {
        QFETCH(QString, time);
        QFETCH(QString, band);
        QFETCH(QString, contestdate);
        const QSOrecord r = rec("0", time, band);
        QFETCH(QString, shownTime);
        QFETCH(QString, shownBand);
        // The first four fields are id, time, call and band, so the mid(4) comparison covers what
        // follows them.
        const QSOrecord d = QsoText::displayForm(r, contestdate);
        QCOMPARE(d.at(QsoField::Time), shownTime);
        QCOMPARE(d.at(QsoField::Band), shownBand);
        // Everything else is shown as stored, and the record itself is untouched.
        QCOMPARE(d.mid(4), r.mid(4));
        QCOMPARE(r.at(QsoField::Time), time);
    }

    void frequencyText_data()
    {
        QTest::addColumn<double>("hz");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 3650000.0 << "f3650000.0";
        QTest::newRow("from kHz label") << 3650.00 * 1000 << "f3650000.0";
        QTest::newRow("fraction") << 7012345.5 << "f7012345.5";
        // Too large for 32 bits, and still written out without an exponent.
        QTest::newRow("13cm") << 2400150000.0 << "f2400150000.0";
        // The product is not exactly 16370 as a double, so the text carries as many digits as
        // reading back the same value takes.
        QTest::newRow("shortest round trip") << 16.37 * 1000 << "f16370.000000000002";
    }
    void frequencyText()
    {
        QFETCH(double, hz);
        QFETCH(QString, text);
        QCOMPARE(QsoText::frequencyField(hz), text);
        double back = 0;
        QVERIFY(QsoText::frequencyOfField(text, &back));
        // QCOMPARE allows doubles a tiny relative difference, so the exact digits are pinned by
        // the text comparison above.
        QCOMPARE(back, hz);
    }

    void commentQuotesRemoved()
    {
        // Both kinds of quotes go, while letters and spaces stay.
        QCOMPARE(QsoText::cleanComment("Hans' \"Funkbude\" 5W"), QString("Hans Funkbude 5W"));
    }

    void timeStamp()
    {
        // One-digit hour, minute and second show that each is padded to two digits.
        const QDateTime t(QDate(2024, 5, 1), QTime(7, 5, 9), Qt::UTC);
        QCOMPARE(QsoText::timeStamp(t), QString("2024-05-01 070509"));
    }
};

QTEST_GUILESS_MAIN(TestQsoRecord)
#include "tst_qsorecord.moc"
