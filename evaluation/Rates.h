#pragma once
// QSO rates: the bar showing the pause since the last contact, and the chart of contacts
// per UTC hour stacked by band.
#include "logfile/QSOrecord.h"

#include <QImage>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

class BandTable;

namespace Rates {

// The pause bar after `seconds` without a contact.
struct PauseBar {
    int value = 0;      // whole seconds; outside the bar's range 0..300 the bar keeps its value
    QString label;      // "2m  5 s"
    QString styleSheet; // "QProgressBar::chunk{background : lightgreen;}"
};
PauseBar pauseBar(double seconds);

// Contacts per hour text ("00".."23") and per hour and band index.
struct HourCounts {
    QMap<QString, int> perHour;
    QMap<QString, QVector<int>> perHourBand; // every vector has one entry per band index
    bool isEmpty() const { return perHour.isEmpty(); }
};

// The index of a record's band in `bands`, 0 for a band that is not among them. A band
// field holding a frequency ("f" + hertz) goes through the band table.
int bandIndex(const QString &bandField, const QStringList &bands, BandTable &table);

// Counts one more record by the hour of its time stamp "YYYY-MM-DD HHMMSS" and its band.
void addToCounts(HourCounts &counts, const QSOrecord &record, const QStringList &bands, BandTable &table);
// Takes back what addToCounts counted for the record; an hour without records goes.
void removeFromCounts(HourCounts &counts, const QSOrecord &record, const QStringList &bands, BandTable &table);

// Counts every record (duplicates included) by the hour of its time stamp "YYYY-MM-DD HHMMSS".
HourCounts countPerHour(const QVector<QSOrecord> &records, const QStringList &bands, BandTable &table);

// The largest count of any hour, 0 without records.
int maxPerHour(const HourCounts &counts);

// The hours drawn, left to right: hour texts in descending order, at most six.
QStringList hoursDrawn(const HourCounts &counts);

struct BarPart {
    int band = 0;
    QRect rect;
    QString colour;
};

struct Bar {
    QString hour;
    int count = 0;
    int x = 0;        // left edge
    int width = 0;
    int lineHeight = 0; // the grey line at the right edge, from the base upwards
    QVector<BarPart> parts;
};

// The numbers of the chart for an image of W x H pixels.
struct ChartLayout {
    int width = 0;
    int height = 0;
    int fontPixelSize = 0;
    int maxPerHour = 0; // the scale: the busiest hour of all, drawn or not
    int base = 0;       // the horizontal axis
    int xDist = 0;      // distance between bars
    QVector<Bar> bars;
};

// W and H of the chart for a statistics tab of the given size (90 % and 80 %).
QSize chartSize(const QSize &tabSize);

// Bar k of a band part is drawn in colours[k], or in "lightblue" when there is none.
ChartLayout layoutChart(const HourCounts &counts, const QStringList &colours, const QSize &size);

// The chart as a transparent image; an empty count gives an empty transparent image.
QImage drawChart(const ChartLayout &layout);

// The hour count centred in five characters (extra blank on the right).
QString centredCount(int count);

} // namespace Rates
