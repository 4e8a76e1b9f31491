/*
 * Checks how frequencies in hertz map to band names, when a band remembers its last frequency, and
 * the fixed contents of the band and gender tables. The band table is one shared object that keeps
 * state between calls. init() therefore clears the remembered frequencies before each test
 * function and each data row, so the results do not depend on the order of the tests.
 */
#include "contest/UtilParameters.h"

#include <QtTest>

class TestBands : public QObject
{
    Q_OBJECT
private slots:
    void init() { BandTable::shared().resetLastFrequencies(); }

    void lookup_data()
    {
        QTest::addColumn<double>("hz");
        QTest::addColumn<QString>("band");
        QTest::newRow("upper edge of 40 inclusive") << 7200000.0 << "40";
        QTest::newRow("one hertz above 40") << 7200001.0 << "OUT OF BAND";
        // The fraction is cut off, not rounded: 6999999.9 becomes 6999999, one hertz below the
        // edge, where rounding would give 7000000 and band 40.
        QTest::newRow("a tenth below 40 truncates out") << 6999999.9 << "OUT OF BAND";
        QTest::newRow("lower edge of 40 inclusive") << 7000000.0 << "40";
        QTest::newRow("fraction truncated inside") << 3560000.9 << "80";
        // 2400150000 is above 2147483647, the largest signed 32-bit value, so a narrower integer
        // on the way would break this row.
        QTest::newRow("13cm beyond 32 bits") << 2400150000.0 << "13cm";
        QTest::newRow("13cm upper edge") << 2450000000.0 << "13cm";
        QTest::newRow("zero") << 0.0 << "OUT OF BAND";
        QTest::newRow("negative") << -3600000.0 << "OUT OF BAND";
        QTest::newRow("2m") << 144300000.0 << "2m";
        QTest::newRow("between bands") << 4000000.0 << "OUT OF BAND";
        // NaN has no defined conversion to an integer, so it needs an answer before any
        // truncation.
        QTest::newRow("not a number") << std::nan("") << "OUT OF BAND";
    }
    void lookup()
    {
        QFETCH(double, hz);
        QFETCH(QString, band);
        QCOMPARE(Frequency_to_Band(hz), band);
    }

    // Only a frequency the radio reports becomes a band's last frequency; lookups of logged
    // frequencies (dupes, lists, partial calls, exports) leave it alone.
    void lastFrequencyIsRecordedForRadioReadingsOnly()
    {
        BandTable &t = BandTable::shared();
        QCOMPARE(*t.row("80")->lastFrequency, qint64(0));
        QCOMPARE(t.recordFrequency(3650000.7), QString("80"));
        QCOMPARE(*t.row("80")->lastFrequency, qint64(3650000));
        // 1000 Hz lies in no band, so nothing is recorded and band 80 keeps its 3650000.
        QCOMPARE(t.recordFrequency(1000), QString("OUT OF BAND"));
        QCOMPARE(*t.row("80")->lastFrequency, qint64(3650000));
        // Both lookups hit band 80 with other frequencies; had either recorded, the last check
        // would find 3700000 or 3520000.
        QCOMPARE(Frequency_to_Band(3700000), QString("80"));
        QCOMPARE(BandTable::shared().frequencyToBand(3520000), QString("80"));
        QCOMPARE(*t.row("80")->lastFrequency, qint64(3650000));
    }

    void tableShape()
    {
        const BandTable &t = BandTable::shared();
        QCOMPARE(t.rows().size(), 15);
        const BandRow *empty = t.row(QString());
        QVERIFY(empty);
        // The row with the empty name exists but has no values, so callers must test these members
        // before dereferencing them.
        QVERIFY(!empty->lower && !empty->upper && !empty->defaultFrequency && !empty->lastFrequency);
        QCOMPARE(*t.row("30")->defaultFrequency, *t.row("30")->lower);
        QCOMPARE(*t.row("13cm")->upper, qint64(2450000000LL));
        QVERIFY(!t.row("23cm"));
    }

    void genderTable()
    {
        const auto &g = genders();
        QCOMPARE(g.size(), 6);
        QCOMPARE(g.first().first + "-" + g.first().second, QString("OM-männlich"));
        QCOMPARE(g.last().first + "-" + g.last().second, QString("KA-keine Angabe"));
    }
};

QTEST_GUILESS_MAIN(TestBands)
#include "tst_bands.moc"
