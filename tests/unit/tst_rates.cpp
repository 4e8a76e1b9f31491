/*
 * Checks the hourly contact chart and the pause bar against values worked out by hand. A chart
 * test builds records with rec() or oneEach(); Rates::countPerHour groups them by hour and band,
 * layoutChart turns the counts into pixel rectangles for a given size, and drawChart paints that
 * layout. The placement checks stop at the layout, where positions are whole numbers, while a few
 * tests also sample painted pixels. The test methods share only the band table and constant lists,
 * so none relies on another having run first.
 */
#include "contest/UtilParameters.h"
#include "evaluation/Rates.h"

#include <QtTest>

namespace {
// The hour is followed by fixed minutes and seconds: "05" gives "2024-05-04 051234". It must have
// two digits, or the time part changes its length.
QSOrecord rec(const QString &hour, const QString &band)
{
    return {"0", "2024-05-04 " + hour + "1234", "OE1ABC", band, "SSB", "59", "59", "AM", "", "", "", ""};
}

// "05,06,14" -> one 80 m record per hour
QVector<QSOrecord> oneEach(const QString &hours)
{
    // An empty string would still give one record, without an hour, because split() returns a
    // single empty part. That is why the empty log test passes {} instead.
    QVector<QSOrecord> records;
    for (const QString &h : hours.split(QLatin1Char(',')))
        records.append(rec(h, "80"));
    return records;
}

// A band's place in this list is its index, which also picks the colour: 80 is 0 and takes the
// first colour, 40 is 1 and takes the second.
const QStringList zefaBands{"80", "40"};
const QStringList colours{"#80FFFF", "#AAFF80", "#F38C8C", "#BC53B6", "#435BC5"};

// A pixel inside a bar part, away from the count written upwards near the bar's middle.
QColor inside(const QImage &image, const QRect &r)
{
    return image.pixelColor(r.left() + 2, r.center().y());
}
} // namespace

class TestRates : public QObject
{
    Q_OBJECT

    BandTable table;

private slots:
    // The value is cut, not rounded: 59.5 s gives 59. Exactly 60, 120 and 180 s belong to neither
    // neighbouring range and come out red, the colour also expected at 250 s. Seconds in the label
    // are padded to two places, hence the double space in "1m  0 s".
    void pauseBar_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("colour");
        QTest::newRow("45 s") << 45.0 << 45 << "0m 45 s" << "lightgreen";
        QTest::newRow("59.5 s") << 59.5 << 59 << "0m 59 s" << "lightgreen";
        QTest::newRow("exactly 60 s") << 60.0 << 60 << "1m  0 s" << "red";
        QTest::newRow("90 s") << 90.0 << 90 << "1m 30 s" << "lightsalmon";
        QTest::newRow("exactly 120 s") << 120.0 << 120 << "2m  0 s" << "red";
        QTest::newRow("125 s") << 125.0 << 125 << "2m  5 s" << "lightcoral";
        QTest::newRow("130 s") << 130.0 << 130 << "2m 10 s" << "lightcoral";
        QTest::newRow("exactly 180 s") << 180.0 << 180 << "3m  0 s" << "red";
        QTest::newRow("200.7 s") << 200.7 << 200 << "3m 20 s" << "tomato";
        QTest::newRow("250 s") << 250.0 << 250 << "4m 10 s" << "red";
        QTest::newRow("750 s") << 750.0 << 750 << "12m 30 s" << "red";
    }
    void pauseBar()
    {
        QFETCH(double, seconds);
        QFETCH(int, value);
        QFETCH(QString, label);
        QFETCH(QString, colour);
        const Rates::PauseBar bar = Rates::pauseBar(seconds);
        QCOMPARE(bar.value, value);
        QCOMPARE(bar.label, label);
        QCOMPARE(bar.styleSheet, "QProgressBar::chunk{background : " + colour + ";}");
    }

    void bandIndex_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<int>("index");
        QTest::newRow("first band") << "80" << 0;
        QTest::newRow("second band") << "40" << 1;
        // A band missing from the list falls back to index 0, so its contacts are counted with the
        // first band instead of being dropped. The same holds for frequencies on such a band or
        // outside the bands.
        QTest::newRow("other band") << "20" << 0;
        QTest::newRow("frequency on 40") << "f7100000.0" << 1;
        QTest::newRow("frequency on 80") << "f3650000.0" << 0;
        QTest::newRow("frequency on 20") << "f14200000.0" << 0;
        QTest::newRow("out of band") << "f1000.0" << 0;
    }
    void bandIndex()
    {
        QFETCH(QString, band);
        QFETCH(int, index);
        QCOMPARE(Rates::bandIndex(band, zefaBands, table), index);
    }

    void hoursDrawn_data()
    {
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QStringList>("drawn");
        QTest::newRow("morning and afternoon") << "05,06,14" << QStringList{"14", "06", "05"};
        // The order is descending by hour, not by the order of contacts, so "00" comes last here
        // although it follows 23.
        QTest::newRow("around midnight") << "22,23,00" << QStringList{"23", "22", "00"};
        // No more than six hours are drawn, and the highest ones win: 00 to 03 drop out.
        QTest::newRow("ten hours") << "00,01,02,03,04,05,06,07,08,09"
                                   << QStringList{"09", "08", "07", "06", "05", "04"};
    }
    void hoursDrawn()
    {
        QFETCH(QString, hours);
        QFETCH(QStringList, drawn);
        const Rates::HourCounts counts = Rates::countPerHour(oneEach(hours), zefaBands, table);
        QCOMPARE(Rates::hoursDrawn(counts), drawn);
        const Rates::ChartLayout l = Rates::layoutChart(counts, colours, QSize(500, 300));
        QStringList barHours;
        for (const Rates::Bar &b : l.bars)
            barHours << b.hour;
        QCOMPARE(barHours, drawn);
    }

    // The scale comes from the busiest hour even when that hour is not drawn.
    void scaleFromAllHours()
    {
        // Hour 01 gets one contact on 80 and three on 40, four in all, yet lies outside the six
        // hours drawn. The bars shown hold one contact and so reach a quarter of the full 240
        // pixels, which is 60.
        QVector<QSOrecord> records = oneEach("00,01,02,03,04,05,06,07,08,09");
        for (int i = 0; i < 3; ++i)
            records.append(rec("01", "40"));
        const Rates::ChartLayout l =
            Rates::layoutChart(Rates::countPerHour(records, zefaBands, table), colours, QSize(500, 300));
        QCOMPARE(l.maxPerHour, 4);
        QCOMPARE(l.bars.size(), 6);
        for (const Rates::Bar &b : l.bars) {
            QCOMPARE(b.count, 1);
            QCOMPARE(b.lineHeight, int(0.8 * 300 / 4));
        }
    }

    void barPlacement_data()
    {
        QTest::addColumn<QString>("hours");
        QTest::addColumn<int>("xDist");
        // One and two bars have spacings of their own; from three on, 0.8 W is divided by the
        // number of bars. Fractions are cut: 87.5 becomes 87 and 400 / 6 becomes 66.
        QTest::newRow("one hour") << "10" << 165;  // 0.33 W
        QTest::newRow("two hours") << "10,11" << 87; // 0.175 W
        QTest::newRow("three hours") << "10,11,12" << 133; // 0.8 W / 3
        QTest::newRow("six hours") << "10,11,12,13,14,15" << 66;
    }
    void barPlacement()
    {
        QFETCH(QString, hours);
        QFETCH(int, xDist);
        const Rates::ChartLayout l =
            Rates::layoutChart(Rates::countPerHour(oneEach(hours), zefaBands, table), colours, QSize(500, 300));
        QCOMPARE(l.fontPixelSize, 33);
        QCOMPARE(l.base, 270);
        QCOMPARE(l.xDist, xDist);
        for (int b = 0; b < l.bars.size(); ++b) {
            // The first bar starts one full spacing from the left edge, not at 0.
            QCOMPARE(l.bars[b].x, (b + 1) * xDist);
            QCOMPARE(l.bars[b].width, int(0.8 * xDist));
        }
    }

    // Bands stack from the base upwards in band order; an unknown band and a frequency find
    // their place by the band lookup.
    void stackedByBand()
    {
        // The contact on 20 joins the two on 80, and 7.1 MHz joins 40, so the parts hold 3 and 2
        // contacts: 144 and 96 pixels.
        const QVector<QSOrecord> records{rec("10", "80"), rec("10", "80"), rec("10", "20"), rec("10", "40"),
                                         rec("10", "f7100000.0")};
        const Rates::ChartLayout l =
            Rates::layoutChart(Rates::countPerHour(records, zefaBands, table), colours, QSize(500, 300));
        QCOMPARE(l.maxPerHour, 5);
        QCOMPARE(l.bars.size(), 1);
        const Rates::Bar &bar = l.bars[0];
        QCOMPARE(bar.parts.size(), 2);
        // 0.8 H / M = 48 pixels per contact
        QCOMPARE(bar.parts[0].rect, QRect(165, 270 - 144, 132, 144));
        QCOMPARE(bar.parts[0].colour, colours[0]);
        QCOMPARE(bar.parts[1].rect, QRect(165, 126 - 96, 132, 96));
        QCOMPARE(bar.parts[1].colour, colours[1]);
        QCOMPARE(bar.lineHeight, 240);

        const QImage image = Rates::drawChart(l);
        QCOMPARE(image.size(), QSize(500, 300));
        QCOMPARE(inside(image, bar.parts[0].rect), QColor(colours[0]));
        QCOMPARE(inside(image, bar.parts[1].rect), QColor(colours[1]));
        // This point lies right of the bar, which ends before x = 297, and below the base at 270,
        // so the background must have stayed transparent.
        QCOMPARE(image.pixelColor(490, 290).alpha(), 0);
    }

    void bandsBeyondTheColoursAreLightBlue()
    {
        const QStringList bands{"160", "80", "40", "20", "15", "10", "2m"};
        QVector<QSOrecord> records;
        for (const QString &b : bands)
            records.append(rec("12", b));
        const Rates::ChartLayout l =
            Rates::layoutChart(Rates::countPerHour(records, bands, table), colours, QSize(500, 300));
        // value(0) yields an empty bar if there is none, so the size check below fails cleanly
        // instead of reading past the end.
        const QVector<Rates::BarPart> parts = l.bars.value(0).parts;
        QCOMPARE(parts.size(), 7);
        for (int k = 0; k < 5; ++k)
            QCOMPARE(parts[k].colour, colours[k]);
        QCOMPARE(parts[5].colour, QString("lightblue"));
        QCOMPARE(parts[6].colour, QString("lightblue"));
        const QImage image = Rates::drawChart(l);
        QCOMPARE(inside(image, parts[6].rect), QColor("lightblue"));
    }

    void emptyLogGivesEmptyImage()
    {
        // With a maximum of 0 there is nothing to scale by, yet the image must keep its requested
        // size and be fully transparent.
        const Rates::HourCounts counts = Rates::countPerHour({}, zefaBands, table);
        QCOMPARE(Rates::maxPerHour(counts), 0);
        const QImage image = Rates::drawChart(Rates::layoutChart(counts, colours, QSize(200, 100)));
        QCOMPARE(image.size(), QSize(200, 100));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
    }

    void chartSize()
    {
        // The chart takes 0.9 of the width and 0.8 of the height, cut to whole pixels: 299.7
        // becomes 299 and 80.8 becomes 80.
        QCOMPARE(Rates::chartSize(QSize(1000, 500)), QSize(900, 400));
        QCOMPARE(Rates::chartSize(QSize(333, 101)), QSize(299, 80));
    }

    void centredCount()
    {
        // Short counts are filled to five characters, with the odd space on the right for 12.
        // Longer ones pass through uncut.
        QCOMPARE(Rates::centredCount(7), QString("  7  "));
        QCOMPARE(Rates::centredCount(12), QString(" 12  "));
        QCOMPARE(Rates::centredCount(123456), QString("123456"));
    }
};

// Drawing text into an image needs a GUI application object, so the guiless main would not do
// here.
QTEST_MAIN(TestRates)
#include "tst_rates.moc"
