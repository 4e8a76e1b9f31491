/*
 * Counts contacts per hour and band, turns the counts into a bar chart, and also describes a
 * coloured progress bar for a number of seconds. addToCounts and removeFromCounts keep the counts
 * current one record at a time; countPerHour builds them from a list by the same step. layoutChart
 * works out the pixel geometry and drawChart paints it. The two share their proportions: the base
 * line at nine tenths of the height, and 0.8 of the height for the busiest hour.
 */
#include "evaluation/Rates.h"

#include "contest/UtilParameters.h"
#include "logfile/QsoKeys.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace Rates {

namespace {
QString chunk(const char *colour)
{
    return QStringLiteral("QProgressBar::chunk{background : %1;}").arg(QLatin1String(colour));
}
} // namespace

PauseBar pauseBar(double seconds)
{
    PauseBar bar;
    bar.value = int(std::floor(seconds));
    // The label stops at zero for negative seconds, while the value does not. 125.7 gives the
    // value 125 and a label of 2 minutes and 5 seconds, the seconds padded to two places.
    const qint64 whole = seconds > 0 ? qint64(std::floor(seconds)) : 0;
    bar.label = QString::number(whole / 60) + QStringLiteral("m ") + QStringLiteral("%1").arg(whole % 60, 2)
                + QStringLiteral(" s");
    const double d = seconds;
    if (d < 60)
        bar.styleSheet = chunk("lightgreen");
    else if (d > 60 && d < 120)
        bar.styleSheet = chunk("lightsalmon");
    else if (d > 120 && d < 180)
        bar.styleSheet = chunk("lightcoral");
    else if (d > 180 && d < 240)
        bar.styleSheet = chunk("tomato");
    else
        bar.styleSheet = chunk("red");
    return bar;
}

int bandIndex(const QString &bandField, const QStringList &bands, BandTable &table)
{
    const int index = bands.indexOf(QsoKeys::recordBand(bandField, table));
    // A band that is not in the list counts under index 0. Adding and removing both come through
    // here, so they reach the same slot.
    return index < 0 ? 0 : index;
}

namespace {
// The hour text and band index a record is counted under.
QString hourOf(const QSOrecord &r)
{
    // Characters 11 and 12 of a text laid out as "yyyy-MM-dd HH:mm". The date is left out, so the
    // same hour of two days shares one count.
    return r.value(QsoField::Time).mid(11, 2);
}
} // namespace

void addToCounts(HourCounts &counts, const QSOrecord &r, const QStringList &bands, BandTable &table)
{
    const QString hour = hourOf(r);
    ++counts.perHour[hour];
    QVector<int> &perBand = counts.perHourBand[hour];
    // At least one slot is made, since bandIndex returns 0 even for an empty band list.
    if (perBand.isEmpty())
        perBand.fill(0, std::max(1, int(bands.size())));
    ++perBand[bandIndex(r.value(QsoField::Band), bands, table)];
}

void removeFromCounts(HourCounts &counts, const QSOrecord &r, const QStringList &bands, BandTable &table)
{
    const QString hour = hourOf(r);
    const auto total = counts.perHour.find(hour);
    if (total == counts.perHour.end())
        return;
    // An hour that falls to zero is dropped from both tables, so no zero maximum is left behind
    // for layoutChart to divide by.
    if (--*total <= 0) {
        counts.perHour.erase(total);
        counts.perHourBand.remove(hour);
        return;
    }
    QVector<int> &perBand = counts.perHourBand[hour];
    const int index = bandIndex(r.value(QsoField::Band), bands, table);
    if (index < perBand.size())
        --perBand[index];
}

HourCounts countPerHour(const QVector<QSOrecord> &records, const QStringList &bands, BandTable &table)
{
    HourCounts counts;
    for (const QSOrecord &r : records)
        addToCounts(counts, r, bands, table);
    return counts;
}

int maxPerHour(const HourCounts &counts)
{
    int m = 0;
    for (int n : counts.perHour)
        m = std::max(m, n);
    return m;
}

QStringList hoursDrawn(const HourCounts &counts)
{
    QStringList hours = counts.perHour.keys();
    std::sort(hours.begin(), hours.end(), std::greater<QString>());
    return hours.mid(0, 6);
}

QSize chartSize(const QSize &tabSize)
{
    return QSize(int(0.9 * tabSize.width()), int(0.8 * tabSize.height()));
}

ChartLayout layoutChart(const HourCounts &counts, const QStringList &colours, const QSize &size)
{
    ChartLayout l;
    l.width = size.width();
    l.height = size.height();
    const int W = l.width;
    const int H = l.height;
    l.fontPixelSize = W / 15;
    l.base = int(H - H / 10.0);
    if (counts.isEmpty())
        return l;
    l.maxPerHour = maxPerHour(counts);
    const QStringList hours = hoursDrawn(counts);
    const int n = hours.size();
    l.xDist = n == 1 ? int(0.33 * W) : n == 2 ? int(0.175 * W) : int(0.8 * W / n);
    // The scale follows the busiest of all hours, drawn or not. With a height of 400 and a maximum
    // of 20 it is 16 pixels a contact, so 10 contacts reach 160 pixels up from the base at 360.
    const double scale = 0.8 * H / l.maxPerHour;
    for (int b = 0; b < n; ++b) {
        Bar bar;
        bar.hour = hours[b];
        bar.count = counts.perHour.value(bar.hour);
        bar.x = (b + 1) * l.xDist;
        bar.width = int(0.8 * l.xDist);
        bar.lineHeight = int(bar.count * scale);
        int top = l.base;
        const QVector<int> perBand = counts.perHourBand.value(bar.hour);
        for (int k = 0; k < perBand.size(); ++k) {
            // Each part is cut to whole pixels by itself, so the stack can end slightly below
            // lineHeight.
            const int h = int(perBand[k] * scale);
            BarPart part;
            part.band = k;
            part.rect = QRect(bar.x, top - h, bar.width, h);
            part.colour = k < colours.size() ? colours[k] : QStringLiteral("lightblue");
            bar.parts.append(part);
            top -= h;
        }
        l.bars.append(bar);
    }
    return l;
}

QString centredCount(int count)
{
    const QString text = QString::number(count);
    // Pads to five characters, with the odd space on the right: 12 gets one space before and two
    // after.
    const int pad = std::max(0, 5 - int(text.size()));
    return QString(pad / 2, QLatin1Char(' ')) + text + QString(pad - pad / 2, QLatin1Char(' '));
}

QImage drawChart(const ChartLayout &l)
{
    const int W = l.width;
    const int H = l.height;
    if (W <= 0 || H <= 0)
        return QImage();
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (l.maxPerHour <= 0)
        return image;

    QPainter p(&image);
    QFont font(QStringLiteral("Mono"));
    font.setBold(false);
    // W / 15 is 0 for a chart narrower than 15 pixels, and a font needs a pixel size above 0.
    font.setPixelSize(std::max(1, l.fontPixelSize));
    p.setFont(font);
    const QPen defaultPen = p.pen();

    p.drawText(W / 100, H / 12 + 1, QStringLiteral("max. QSO/h: ") + QString::number(l.maxPerHour));
    p.drawText(int(W * 0.01), int(H - H / 10.0) + H / 10, QStringLiteral("UTC:"));
    p.drawLine(W / 100, H / 10, W / 100, l.base);
    p.drawLine(W / 100, l.base, int(W - W / 100.0), l.base);
    // The two ticks mark the full and the half maximum: 0.8 H and 0.4 H above the base at 0.9 H.
    p.drawLine(W / 100, int(0.1 * H), W / 20, int(0.1 * H));
    p.drawLine(W / 100, int(0.5 * H), W / 40, int(0.5 * H));

    for (const Bar &bar : l.bars) {
        for (const BarPart &part : bar.parts)
            if (part.rect.height() > 0)
                p.fillRect(part.rect, QColor(part.colour));
        p.setPen(QColor(Qt::gray));
        const int right = bar.x + bar.width;
        p.drawLine(right, l.base, right, l.base - bar.lineHeight);
        p.setPen(QColor(Qt::black));
        p.drawText(bar.x + int(0.2 * l.xDist), l.base + H / 10, bar.hour);
        // After this turn the x axis points up the screen, so the negative x puts the text near
        // the base and it reads upward. It has to be turned back before the next bar is drawn.
        p.rotate(-90);
        p.drawText(int(-0.99 * l.base), H / 40 + bar.x + int(0.4 * l.xDist),
                   centredCount(bar.count) + QStringLiteral(" /h"));
        p.rotate(90);
        p.setPen(defaultPen);
    }
    p.end();
    return image;
}

} // namespace Rates
