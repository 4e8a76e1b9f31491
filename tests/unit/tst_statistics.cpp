/*
 * Feeds short text logs through Statistics and checks what comes out as plain data, without a
 * window. Each line becomes a QSOrecord, collectWorked condenses the list into WorkedTables, and
 * the slots ask those tables for codes, calls and cell colours. Colours are table driven: a data
 * row names a log, one of three tables, a cell and the expected CellPaint. Band grouping,
 * frequency lookup and the row and column arithmetic are checked directly, with no log involved.
 */
#include "logfile/QsoKeys.h"
// The statistics tables: band groups, the worked codes per group, the colour of every cell
// after a refresh and the table layout.
#include "contest/UtilParameters.h"
#include "evaluation/Statistics.h"

#include "unit/EvaluationFixture.h"

#include <QtTest>

using Statistics::CellPaint;

// QTest columns keep their values by meta type, so addColumn and QFETCH with CellPaint need this
// declaration. It has to stand at global scope, before the first use.
Q_DECLARE_METATYPE(Statistics::CellPaint)

namespace {
using EvaluationFixture::exchanges;

// The calls the station table knows. A cell text outside this list, such as OE1AAA, leaves its
// cell unchanged.
const QStringList kMulticalls = {"OE0XKM", "OE3XYZ"};

// "call band exchange" records.
QVector<QSOrecord> makeLog(const QStringList &lines)
{
    // Each line must hold three fields separated by single blanks. A second blank would give an
    // empty field and shift the rest, and a band name containing blanks cannot be written this
    // way. All records share one time, so only the id and the position tell their order.
    QVector<QSOrecord> l;
    int id = 0;
    for (const QString &line : lines) {
        const QStringList p = line.split(' ');
        l << QSOrecord{QString::number(id++), "2024-10-26 060000", p.at(0), p.at(1), "SSB", "59", "59", p.at(2),
                       "", "", "", ""};
    }
    return l;
}

Statistics::WorkedTables worked(const QStringList &lines)
{
    // A new band table for each log, so nothing looked up for one log can influence the next.
    BandTable bands;
    return Statistics::collectWorked(makeLog(lines), exchanges(), kMulticalls, bands);
}
} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    void bandGroups_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("group");
        for (const char *b : {"80", "160", "2m", "13cm"})
            QTest::newRow(b) << b << "80";
        for (const char *b : {"40", "70cm"})
            QTest::newRow(b) << b << "40";
        for (const char *b : {"20", "6m", "OUT OF BAND", ""})
            QTest::newRow(b) << b << "";
    }

    void bandGroups()
    {
        QFETCH(QString, band);
        QFETCH(QString, group);
        QCOMPARE(Statistics::bandGroup(band), group);
    }

    void frequencyRecordsGoThroughTheBandTable()
    {
        // A leading "f" marks a frequency: 7050000.0 falls in the 40 band, while 3900000.0 and
        // text that is no number both give OUT OF BAND. A plain band name comes back as it is.
        BandTable bands;
        QCOMPARE(QsoKeys::recordBand("f7050000.0", bands), QString("40"));
        QCOMPARE(*bands.row("40")->lastFrequency, qint64(0)); // passes over the log tune nothing
        QCOMPARE(QsoKeys::recordBand("f3900000.0", bands), QString("OUT OF BAND"));
        QCOMPARE(QsoKeys::recordBand("fxyz", bands), QString("OUT OF BAND"));
        QCOMPARE(QsoKeys::recordBand("160", bands), QString("160"));
    }

    void workedCodesInOrderOfFirstAppearance()
    {
        // Traced for 40: W2 comes first, the f7050000.0 record adds AM, the second W2 is not
        // repeated and 70cm adds W1. XX keeps OE3CCC out of the calls on 80, and oe5eee/p is
        // listed as OE5EEE.
        const Statistics::WorkedTables w = worked({
            "OE1AAA 40 W2",
            "OE1AAA 80 AM",
            "OE2BBB 160 W1",
            "OE2BBB f7050000.0 AM",
            "OE3CCC 40 W2",
            "OE3CCC 80 XX", // not a code
            "OE4DDD 20 WI", // no band group
            "oe5eee/p 70cm W1",
        });
        const QHash<QString, QStringList> d = w.workeddistrictsdict();
        QCOMPARE(d.keys().size(), 2);
        QCOMPARE(d.value("80"), QStringList({"AM", "W1"}));
        QCOMPARE(d.value("40"), QStringList({"W2", "AM", "W1"}));
        QCOMPARE(w.calls80().list(), QStringList({"OE1AAA", "OE2BBB"}));
        QCOMPARE(w.calls40().list(), QStringList({"OE1AAA", "OE2BBB", "OE3CCC", "OE5EEE"}));
        QCOMPARE(worked({}).workeddistrictsdict().value("80"), QStringList());
    }

    void cellColours_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("table"); // district, region, station
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<CellPaint>("paint");

        // Index 0 stands for the 80 group, 1 for the 40 group and 2 for both. The default
        // background means not worked; unchanged means the refresh leaves the cell's colour alone.
        const CellPaint c0 = CellPaint::colour(0), c1 = CellPaint::colour(1), c2 = CellPaint::colour(2);
        const CellPaint def = CellPaint::defaultBackground(), keep = CellPaint::unchanged();

        QTest::newRow("district on 80 and 40") << QStringList{"OE1AAA 80 AM", "OE2BBB 40 AM"} << "district" << 0 << "AM" << c2;
        QTest::newRow("district on 160 only") << QStringList{"OE1AAA 160 AM"} << "district" << 0 << "AM" << c0;
        QTest::newRow("district on 40 only") << QStringList{"OE1AAA 40 AM"} << "district" << 0 << "AM" << c1;
        // A district worked only on a band without a group is left unchanged, but one not worked
        // at all gets the default background. The region table differs: its cell gets the default
        // in the 20 case too.
        QTest::newRow("district on 20 only") << QStringList{"OE1AAA 20 AM"} << "district" << 0 << "AM" << keep;
        QTest::newRow("district not worked") << QStringList{"OE1AAA 80 WI"} << "district" << 0 << "AM" << def;
        QTest::newRow("cell that is no code") << QStringList{"OE1AAA 80 AM"} << "district" << 0 << "ZZ" << keep;

        // In the region table the row picks the band group: row 0 answers for 80, row 1 for 40.
        // Further rows get the default background even when the region was worked on both.
        QTest::newRow("region on 80, row 0") << QStringList{"OE1AAA 80 W1"} << "region" << 0 << "OE9" << c0;
        QTest::newRow("region on 80, row 1") << QStringList{"OE1AAA 80 W1"} << "region" << 1 << "OE9" << def;
        QTest::newRow("region on 40, row 1") << QStringList{"OE1AAA 40 W2"} << "region" << 1 << "OE9" << c1;
        QTest::newRow("region on 40, row 0") << QStringList{"OE1AAA 40 W2"} << "region" << 0 << "OE9" << def;
        QTest::newRow("region on 13cm") << QStringList{"OE1AAA 13cm AM"} << "region" << 0 << "OE3" << c0;
        QTest::newRow("region on 20") << QStringList{"OE1AAA 20 AM"} << "region" << 0 << "OE3" << def;
        QTest::newRow("region in a third row") << QStringList{"OE1AAA 80 AM", "OE1AAA 40 AM"} << "region" << 2 << "OE3" << def;

        // 2m and 70cm count for districts through their groups but not for regions, although 13cm
        // does count for a region.
        const QStringList vhf = {"OE1AAA 2m AM", "OE1AAA 70cm W1"};
        QTest::newRow("2m district") << vhf << "district" << 0 << "AM" << c0;
        QTest::newRow("70cm district") << vhf << "district" << 0 << "W1" << c1;
        QTest::newRow("2m region") << vhf << "region" << 0 << "OE3" << def;
        QTest::newRow("70cm region") << vhf << "region" << 1 << "OE9" << def;

        // ZZ and XX are no codes, so these records count in none of the three tables, even though
        // OE3XYZ is a known station and both bands have a group.
        const QStringList unknownExchange = {"OE3XYZ 80 ZZ", "OE3XYZ/P 40 XX"};
        QTest::newRow("unknown exchange: station") << unknownExchange << "station" << 0 << "OE3XYZ" << def;
        QTest::newRow("unknown exchange: region") << unknownExchange << "region" << 0 << "OE3" << def;
        QTest::newRow("unknown exchange: district") << unknownExchange << "district" << 0 << "AM" << def;

        QTest::newRow("station /P on 80") << QStringList{"OE3XYZ/P 80 AM"} << "station" << 0 << "OE3XYZ" << c0;
        QTest::newRow("station on 80 and 40") << QStringList{"oe3xyz 80 AM", "OE3XYZ/M 40 WI"} << "station" << 0
                                              << "OE3XYZ" << c2;
        QTest::newRow("station on 20 only") << QStringList{"OE3XYZ 20 AM"} << "station" << 0 << "OE3XYZ" << keep;
        QTest::newRow("station not worked") << QStringList{"OE3XYZ 80 AM"} << "station" << 0 << "OE0XKM" << def;
        QTest::newRow("cell that is no station") << QStringList{"OE1AAA 80 AM"} << "station" << 0 << "OE1AAA" << keep;
    }

    void cellColours()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(CellPaint, paint);
        const Statistics::WorkedTables w = worked(lines);
        // Only the region table uses the row; the other two find their cell by its text alone.
        const CellPaint got = table == "district" ? w.districtCell(text)
                              : table == "region" ? w.regionCell(row, text)
                                                  : w.stationCell(text);
        QCOMPARE(int(got.kind), int(paint.kind));
        QCOMPARE(got.colourIndex, paint.colourIndex);
    }

    void layout()
    {
        // Rows are rounded up, so 101 cells in 10 columns need 11. Zero columns give zero rows
        // instead of a division by zero.
        QCOMPARE(Statistics::tableRows(97, 10), 10);
        QCOMPARE(Statistics::tableRows(100, 10), 10);
        QCOMPARE(Statistics::tableRows(101, 10), 11);
        QCOMPARE(Statistics::tableRows(3, 5), 1);
        QCOMPARE(Statistics::tableRows(0, 10), 0);
        QCOMPARE(Statistics::tableRows(5, 0), 0);
        QCOMPARE(Statistics::regionCellTexts(),
                 QStringList({"OE1", "OE2", "OE3", "OE4", "OE5", "OE6", "OE7", "OE8", "OE9"}));
    }

    void automaticFit()
    {
        // The expected values follow (width - 4) / column width, rounded down: 223 leaves 219 and
        // 10 columns, 224 leaves 220 and 11. Widths too small for one column, and a column width
        // of 0, give 0.
        QCOMPARE(Statistics::fittingColumns(204, 20), 10);
        QCOMPARE(Statistics::fittingColumns(223, 20), 10);
        QCOMPARE(Statistics::fittingColumns(224, 20), 11);
        QCOMPARE(Statistics::fittingColumns(23, 20), 0);
        QCOMPARE(Statistics::fittingColumns(2, 20), 0);
        QCOMPARE(Statistics::fittingColumns(300, 0), 0);
    }
};

QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
