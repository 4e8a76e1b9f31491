#include "evaluation/Score.h"

#include "contest/UtilParameters.h"
#include "evaluation/Statistics.h"

#include <algorithm>
#include <functional>

namespace Score {

void SegmentCounts::add(const QString &segment, const QString &bandMode)
{
    auto s = m_segmentIndex.constFind(segment);
    if (s == m_segmentIndex.constEnd()) {
        s = m_segmentIndex.insert(segment, m_segments.size());
        m_segments.append(Segment{segment, {}, {}});
    }
    Segment &seg = m_segments[*s];
    auto row = seg.rowIndex.constFind(bandMode);
    if (row == seg.rowIndex.constEnd()) {
        seg.rowIndex.insert(bandMode, seg.rows.size());
        seg.rows.append({bandMode, 1});
    } else {
        ++seg.rows[*row].second;
    }
}

void SegmentCounts::clear()
{
    m_segments.clear();
    m_segmentIndex.clear();
}

QStringList SegmentCounts::segments() const
{
    QStringList names;
    for (const Segment &s : m_segments)
        names << s.name;
    return names;
}

QStringList SegmentCounts::rows(const QString &segment) const
{
    QStringList names;
    const auto s = m_segmentIndex.constFind(segment);
    if (s == m_segmentIndex.constEnd())
        return names;
    for (const auto &row : m_segments.at(*s).rows)
        names << row.first;
    return names;
}

int SegmentCounts::value(const QString &segment, const QString &bandMode) const
{
    const auto s = m_segmentIndex.constFind(segment);
    if (s == m_segmentIndex.constEnd())
        return 0;
    const Segment &seg = m_segments.at(*s);
    const auto row = seg.rowIndex.constFind(bandMode);
    return row == seg.rowIndex.constEnd() ? 0 : seg.rows.at(*row).second;
}

std::optional<int> Result::total() const
{
    if (!districts)
        return std::nullopt;
    return scoring * (regions + *districts + offgrid + multiStations);
}

Result compute(const QVector<QSOrecord> &records, const ExchangeList &exchanges, const QStringList &multicalls,
               const Inputs &in, BandTable &bands)
{
    Result r;
    r.records = records.size();
    r.withPoints = ContestRules::scoresWithMultipliers(in.contestname);
    const QSet<QString> multis(multicalls.cbegin(), multicalls.cend());
    QSet<QString> regionPairs;
    QSet<QPair<QString, QString>> multiPairs;

    for (const QSOrecord &rec : records) {
        const QString call = rec.value(QsoField::Callsign);
        const QString mode = rec.value(QsoField::Mode);
        const QString band = Statistics::recordBand(rec.value(QsoField::Band), bands);
        const QString segment = checkQsoInTimesegment(rec.value(QsoField::Time), in.contesttimes);

        const QString key = dupeKey(call, mode, band, segment);
        if (!r.keySet.contains(key)) {
            r.keySet.insert(key);
            r.keys.append(key);
            r.stats.add(segment, band + QStringLiteral(" | ") + mode);
            if (mode == QLatin1String("CW"))
                ++r.cw;
        }

        const ExchangeEntry *entry = exchanges.find(rec.value(QsoField::Exchange));
        if (!entry)
            continue;
        regionPairs.insert(Statistics::regionKey(entry->region) + band);
        const QString base = Statistics::baseCall(call);
        if (multis.contains(base))
            multiPairs.insert(qMakePair(base, band));
    }

    r.scoring = r.keys.size();
    const auto g80 = in.workeddistrictsdict.constFind(Statistics::group80());
    const auto g40 = in.workeddistrictsdict.constFind(Statistics::group40());
    if (g80 != in.workeddistrictsdict.constEnd() && g40 != in.workeddistrictsdict.constEnd())
        r.districts = g80->size() + g40->size();
    r.regions = 2 * regionPairs.size();
    r.multiStations = multiPairs.size();
    r.offgrid = in.offgrid == QLatin1String("True") ? 2 : 0;
    return r;
}

QString summaryText(const Result &r, const QVector<TimeSegment> &contesttimes)
{
    const QString nl = QStringLiteral("\n");
    QString s;
    if (r.withPoints) {
        const QString pad(25, QLatin1Char(' '));
        s += nl;
        s += QStringLiteral("Übersicht    | Multi") + pad + nl;
        s += QString(13, QLatin1Char('_')) + QLatin1Char('|') + QString(6, QLatin1Char('_')) + pad + nl;
        s += QStringLiteral("Bezirke      | ") + QString::number(r.districts.value_or(0)) + pad + nl;
        s += QStringLiteral("Bundesländer | ") + QString::number(r.regions) + pad + nl;
        s += QStringLiteral("St. öff. Int.| ") + QString::number(r.multiStations) + pad + nl;
        s += QStringLiteral("Notstrommulti| ") + QString::number(r.offgrid) + pad + nl;
        s += QStringLiteral("Wertungs QSO | ") + QString::number(r.scoring) + nl;
    }
    s += QStringLiteral("\n====================\n");

    for (const QString &segment : r.stats.segments()) {
        if (segment == QLatin1String("0")) {
            s += QStringLiteral("Außerhalb Zeit(en):") + nl;
        } else {
            const TimeSegment t = contesttimes.value(segment.toInt() - 1);
            s += QStringLiteral("Von ") + t.start + QLatin1Char('-') + t.stop + QStringLiteral(" UTC: ") + nl;
            s += QStringLiteral("Band Mode | Anz. QSO") + nl;
        }
        QStringList rows = r.stats.rows(segment);
        std::sort(rows.begin(), rows.end(), std::greater<QString>());
        for (const QString &row : qAsConst(rows))
            s += row.leftJustified(10, QLatin1Char(' ')) + QStringLiteral(": ") +
                 QString::number(r.stats.value(segment, row)).rightJustified(4, QLatin1Char(' ')) + nl;
    }
    return s;
}

QString scoreLabelText(const Result &r)
{
    QString text = QString::number(r.records) + QStringLiteral(" QSO");
    if (r.withPoints)
        text += QStringLiteral(" | ") + QString::number(r.total().value_or(0)) + QStringLiteral(" Punkte");
    return text;
}

QString statusText(const Result &r)
{
    return QStringLiteral("QSO: ") + QString::number(r.scoring);
}

CwShare cwShare(int cw, int scoring, const std::optional<QString> &category)
{
    CwShare share;
    if (!category)
        return share; // HideBar
    const bool asked = *category == QLatin1String("MIX") || *category == QLatin1String("CW") || cw > 0;
    if (!asked) {
        share.visibility = CwShare::HideBoth;
        return share;
    }
    if (scoring <= 0)
        return share; // HideBar
    share.visibility = CwShare::ShowBoth;
    share.ratio = cw * 100 / scoring;
    if (share.ratio >= 10) {
        share.styleSheet = QStringLiteral("QProgressBar::chunk{background : lightgreen;}QProgressBar{text-align: center;}");
        share.label = QStringLiteral("Mix Einreichung möglich");
    } else {
        share.styleSheet = QStringLiteral("QProgressBar::chunk{background : orange;}QProgressBar{text-align: center;}");
    }
    return share;
}

} // namespace Score
