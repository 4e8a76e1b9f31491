#include "evaluation/Statistics.h"

#include "contest/UtilParameters.h"

namespace Statistics {

QString bandGroup(const QString &band)
{
    if (band == QLatin1String("80") || band == QLatin1String("160") || band == QLatin1String("2m") ||
        band == QLatin1String("13cm"))
        return group80();
    if (band == QLatin1String("40") || band == QLatin1String("70cm"))
        return group40();
    return QString();
}

QString baseCall(const QString &call)
{
    return call.section(QLatin1Char('/'), 0, 0).toUpper();
}

QString regionKey(const QString &region)
{
    QString r = region;
    r.remove(QLatin1Char(' '));
    return r;
}

bool OrderedSet::insert(const QString &text)
{
    if (m_set.contains(text))
        return false;
    m_set.insert(text);
    m_list.append(text);
    return true;
}

QHash<QString, QStringList> WorkedTables::workeddistrictsdict() const
{
    QHash<QString, QStringList> d;
    d.insert(group80(), m_codes80.list());
    d.insert(group40(), m_codes40.list());
    return d;
}

CellPaint WorkedTables::groupPaint(bool in80, bool in40)
{
    if (in80 && in40)
        return CellPaint::colour(2);
    if (in80)
        return CellPaint::colour(0);
    if (in40)
        return CellPaint::colour(1);
    return CellPaint::unchanged();
}

CellPaint WorkedTables::districtCell(const QString &text) const
{
    if (!m_validCodes.contains(text))
        return CellPaint::unchanged();
    if (!m_workedCodes.contains(text))
        return CellPaint::defaultBackground();
    return groupPaint(m_codes80.contains(text), m_codes40.contains(text));
}

CellPaint WorkedTables::stationCell(const QString &text) const
{
    if (!m_multicalls.contains(text))
        return CellPaint::unchanged();
    if (!m_workedCalls.contains(text))
        return CellPaint::defaultBackground();
    return groupPaint(m_calls80.contains(text), m_calls40.contains(text));
}

CellPaint WorkedTables::regionCell(int row, const QString &text) const
{
    if (row == 0 && m_regionsRow0.contains(text))
        return CellPaint::colour(0);
    if (row == 1 && m_regionsRow1.contains(text))
        return CellPaint::colour(1);
    return CellPaint::defaultBackground();
}

WorkedTables collectWorked(const QVector<QSOrecord> &records, const ExchangeList &exchanges,
                           const QStringList &multicalls, BandTable &bands)
{
    WorkedTables w;
    const QStringList &codes = exchanges.codes();
    w.m_validCodes = QSet<QString>(codes.cbegin(), codes.cend());
    w.m_multicalls = QSet<QString>(multicalls.cbegin(), multicalls.cend());

    for (const QSOrecord &r : records) {
        const QString code = r.value(QsoField::Exchange);
        const ExchangeEntry *entry = exchanges.find(code);
        if (!entry)
            continue;
        const QString band = recordBand(r.value(QsoField::Band), bands);
        const QString call = baseCall(r.value(QsoField::Callsign));
        const QString group = bandGroup(band);
        if (group == group80()) {
            w.m_codes80.insert(code);
            w.m_calls80.insert(call);
        } else if (group == group40()) {
            w.m_codes40.insert(code);
            w.m_calls40.insert(call);
        }

        w.m_workedCodes.insert(code);
        if (w.m_multicalls.contains(call))
            w.m_workedCalls.insert(call);
        const QString region = regionKey(entry->region);
        if (band == QLatin1String("80") || band == QLatin1String("160") || band == QLatin1String("13cm"))
            w.m_regionsRow0.insert(region);
        else if (band == QLatin1String("40"))
            w.m_regionsRow1.insert(region);
    }
    return w;
}

QStringList regionCellTexts()
{
    QStringList texts;
    for (int i = 1; i <= 9; ++i)
        texts << QStringLiteral("OE%1").arg(i);
    return texts;
}

int tableRows(int cells, int columns)
{
    if (columns <= 0 || cells <= 0)
        return 0;
    return (cells + columns - 1) / columns;
}

int fittingColumns(int headerWidth, int sampleWidth)
{
    const int free = headerWidth - 4;
    if (sampleWidth <= 0 || free <= 0)
        return 0;
    return free / sampleWidth;
}

} // namespace Statistics
