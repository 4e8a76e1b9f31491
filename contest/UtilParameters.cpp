/*
 * Finds the amateur band for a frequency in hertz in a fixed table and keeps the last reported
 * frequency of each band. frequencyToBand and recordFrequency share one search, rowIndexOf; only
 * recordFrequency writes the hit back into the row. The free lookup function goes through the
 * instance behind shared(), so it sees the same rows as everyone else who uses that instance.
 */
#include "contest/UtilParameters.h"

#include <cmath>

BandTable &BandTable::shared()
{
    static BandTable table;
    return table;
}

BandTable::BandTable()
{
    struct Def {
        const char *name;
        qint64 lower, upper, def;
    };
    static const Def defs[] = {
        {"160", 1810000LL, 2000000LL, 1840000LL},
        {"80", 3500000LL, 3800000LL, 3560000LL},
        {"60", 5351000LL, 5367000LL, 5354000LL},
        {"40", 7000000LL, 7200000LL, 7060000LL},
        {"30", 10100000LL, 10150000LL, 10100000LL},
        {"20", 14000000LL, 14350000LL, 14101000LL},
        {"17", 18068000LL, 18168000LL, 18120000LL},
        {"15", 21000000LL, 21450000LL, 21151000LL},
        {"12", 24890000LL, 24990000LL, 24940000LL},
        {"10", 28000000LL, 29000000LL, 28320000LL},
        {"6", 50000000LL, 52000000LL, 51400000LL},
        {"2m", 144000000LL, 146000000LL, 144150000LL},
        {"70cm", 430000000LL, 440000000LL, 433400000LL},
        {"13cm", 2300000000LL, 2450000000LL, 2400150000LL},
    };
    // The row without values goes in first, so the real bands start at index 1 and the loops over
    // frequencies have to skip index 0.
    m_rows.append(BandRow{QString(), std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    for (const Def &d : defs)
        m_rows.append(BandRow{QString::fromLatin1(d.name), d.lower, d.upper, d.def, qint64(0)});
}

const BandRow *BandTable::row(const QString &name) const
{
    for (const BandRow &r : m_rows)
        if (r.name == name)
            return &r;
    return nullptr;
}

int BandTable::rowIndexOf(double frequencyHz, qint64 *hz) const
{
    // NaN and infinity are turned away here, and oversized values below, because converting them
    // to qint64 would be undefined.
    if (!std::isfinite(frequencyHz))
        return -1;
    // The fraction is cut before the comparison, so 7200000.9 becomes 7200000 and still counts as
    // "40".
    const double truncated = std::trunc(frequencyHz);
    if (truncated < 0 || truncated > 1e15)
        return -1;
    *hz = qint64(truncated);
    for (int i = 0; i < m_rows.size(); ++i) {
        const BandRow &r = m_rows.at(i);
        // Both edges belong to the band. Testing lower first skips the empty row; reading upper
        // unchecked relies on the constructor setting both or neither.
        if (r.lower && *r.lower <= *hz && *hz <= *r.upper)
            return i;
    }
    return -1;
}

QString BandTable::frequencyToBand(double frequencyHz) const
{
    qint64 hz = 0;
    const int i = rowIndexOf(frequencyHz, &hz);
    return i < 0 ? outOfBandText() : m_rows.at(i).name;
}

QString BandTable::recordFrequency(double frequencyHz)
{
    qint64 hz = 0;
    const int i = rowIndexOf(frequencyHz, &hz);
    if (i < 0)
        return outOfBandText();
    m_rows[i].lastFrequency = hz;
    return m_rows.at(i).name;
}

void BandTable::resetLastFrequencies()
{
    // The empty row is left out so that its last frequency stays without a value instead of
    // becoming 0.
    for (BandRow &r : m_rows)
        if (r.lower)
            r.lastFrequency = 0;
}

QString Frequency_to_Band(double frequency_hz)
{
    return BandTable::shared().frequencyToBand(frequency_hz);
}

const QVector<QPair<QString, QString>> &genders()
{
    static const QVector<QPair<QString, QString>> table = {
        {QStringLiteral("OM"), QStringLiteral("männlich")},
        {QStringLiteral("YL"), QStringLiteral("weiblich")},
        {QStringLiteral("IN"), QStringLiteral("inter")},
        {QStringLiteral("DV"), QStringLiteral("divers")},
        {QStringLiteral("OF"), QStringLiteral("offen")},
        {QStringLiteral("KA"), QStringLiteral("keine Angabe")},
    };
    return table;
}
