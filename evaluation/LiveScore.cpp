/*
 * Turns a station's settings and a computed score into the XML a live scoreboard reads, and holds
 * the rules for sending it. document takes the count lines from breakdown and the attributes from
 * classAttributes, and returns an empty array when there is nothing to send. due decides on the
 * time, postsForStation on which networked position sends, and addresses splits the configured
 * targets. Nothing is kept between calls, so the caller supplies the last attempt, the change flag
 * and the positions online.
 */
#include "evaluation/LiveScore.h"

#include <QRegularExpression>
#include <algorithm>
#include <QSet>
#include <QXmlStreamWriter>

namespace LiveScore {

ClassAttributes classAttributes(const Station &station)
{
    ClassAttributes c;
    c.ops = station.operators > 1 ? QStringLiteral("MULTI-OP") : QStringLiteral("SINGLE-OP");
    const QString category = station.category.trimmed();
    c.mode = category.compare(QLatin1String("MIX"), Qt::CaseInsensitive) == 0 ? QStringLiteral("MIXED") : category;
    const QString power = station.power.trimmed();
    // QRP is looked for anywhere in the text and before the two prefixes, so "Low (QRP)" gives
    // QRP, not LOW. A power that fits none of the three goes out trimmed but otherwise as it is.
    if (power.contains(QLatin1String("QRP"), Qt::CaseInsensitive))
        c.power = QStringLiteral("QRP");
    else if (power.startsWith(QLatin1String("Low"), Qt::CaseInsensitive))
        c.power = QStringLiteral("LOW");
    else if (power.startsWith(QLatin1String("High"), Qt::CaseInsensitive))
        c.power = QStringLiteral("HIGH");
    else
        c.power = power;
    c.bands = QStringLiteral("ALL");
    c.transmitter = station.positions > 1 ? QStringLiteral("MULTI") : QStringLiteral("ONE");
    c.assisted = QStringLiteral("NON-ASSISTED");
    return c;
}

std::optional<QVector<Line>> breakdown(const Score::Result &r)
{
    const std::optional<int> total = r.total();
    // Leaving here is what makes the dereference of total in the point line below valid.
    if (r.withPoints && !total)
        return std::nullopt;
    // "band | mode" rows of every segment, summed, in order of first appearance.
    QVector<Line> lines;
    // Maps a row text to its place in lines, so the same row in a later segment adds to the
    // existing line: "40 | CW" with 12 in one segment and 8 in the next gives one line with band
    // 40, mode CW and value 20.
    QHash<QString, int> index;
    for (const QString &segment : r.stats.segments()) {
        for (const QString &row : r.stats.rows(segment)) {
            auto it = index.find(row);
            if (it == index.end()) {
                const int bar = row.indexOf(QLatin1String(" | "));
                Line line;
                line.kind = QStringLiteral("qso");
                line.band = bar < 0 ? row : row.left(bar);
                line.mode = bar < 0 ? QString() : row.mid(bar + 3);
                it = index.insert(row, lines.size());
                lines << line;
            }
            lines[*it].value += r.stats.value(segment, row);
        }
    }
    lines << Line{QStringLiteral("qso"), QStringLiteral("total"), QStringLiteral("ALL"), r.scoring};
    if (r.withPoints) {
        lines << Line{QStringLiteral("mult"), QStringLiteral("total"), QStringLiteral("ALL"),
                      r.regions + r.districts.value_or(0) + r.offgrid + r.multiStations};
        lines << Line{QStringLiteral("point"), QStringLiteral("total"), QStringLiteral("ALL"), *total};
    }
    return lines;
}

QByteArray document(const Station &station, const Score::Result &r, const QDateTime &nowUtc)
{
    const QString call = station.call.trimmed().toUpper();
    const std::optional<QVector<Line>> lines = breakdown(r);
    if (call.isEmpty() || !lines)
        return QByteArray();
    const ClassAttributes c = classAttributes(station);

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("dynamicresults"));
    xml.writeTextElement(QStringLiteral("contest"), station.contest);
    xml.writeTextElement(QStringLiteral("call"), call);
    xml.writeStartElement(QStringLiteral("class"));
    xml.writeAttribute(QStringLiteral("ops"), c.ops);
    xml.writeAttribute(QStringLiteral("mode"), c.mode);
    xml.writeAttribute(QStringLiteral("power"), c.power);
    xml.writeAttribute(QStringLiteral("bands"), c.bands);
    xml.writeAttribute(QStringLiteral("transmitter"), c.transmitter);
    xml.writeAttribute(QStringLiteral("assisted"), c.assisted);
    xml.writeEndElement();
    if (!station.district.trimmed().isEmpty()) {
        xml.writeStartElement(QStringLiteral("qth"));
        xml.writeTextElement(QStringLiteral("stprvoth"), station.district.trimmed().toUpper());
        xml.writeEndElement();
    }
    // breakdown has already refused a points contest without a total, so the 0 is for contests
    // without points.
    xml.writeTextElement(QStringLiteral("score"), QString::number(r.withPoints ? r.total().value_or(0) : 0));
    xml.writeStartElement(QStringLiteral("breakdown"));
    for (const Line &line : *lines) {
        xml.writeStartElement(line.kind);
        xml.writeAttribute(QStringLiteral("band"), line.band);
        xml.writeAttribute(QStringLiteral("mode"), line.mode);
        xml.writeCharacters(QString::number(line.value));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("timestamp"), nowUtc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool due(bool changed, const std::optional<QDateTime> &lastAttemptUtc, const QDateTime &nowUtc, bool segmentEnded)
{
    if (segmentEnded)
        return true;
    if (!changed)
        return false;
    // Exactly 120 seconds is enough: after an attempt at 14:02:00 the next is due at 14:04:00. A
    // negative difference means the clock was set back; without that test, posts would wait until
    // it had caught up.
    return !lastAttemptUtc || lastAttemptUtc->secsTo(nowUtc) >= intervalSeconds || lastAttemptUtc->secsTo(nowUtc) < 0;
}

bool postsForStation(const QString &own, const QString &chosen, QStringList online)
{
    // online is a copy, so adding and sorting stay local. With own added, first() below has an
    // element to return.
    if (!online.contains(own))
        online << own;
    if (!chosen.isEmpty() && online.contains(chosen))
        return chosen == own;
    // Positions holding the same list reach the same answer: with A, B and C online and no choice
    // made, A gets true and the others false. A chosen position that is offline also ends up here.
    std::sort(online.begin(), online.end());
    return online.first() == own;
}

QStringList addresses(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
        if (!out.contains(part))
            out << part;
    return out;
}

QString sentText(const QDateTime &utc)
{
    return QStringLiteral("Punktestand gesendet %1 UTC").arg(utc.toUTC().toString(QStringLiteral("HH:mm")));
}

QString failedText(const QString &address, const QString &reason)
{
    // Both values go in with one arg call, so a "%2" inside the address is not taken for a
    // placeholder.
    return QStringLiteral("Punktestand nicht gesendet (%1): %2").arg(address, reason);
}

} // namespace LiveScore
