#include "logfile/QsoKeys.h"

namespace QsoKeys {

QString baseCall(const QString &call)
{
    // The text before the first "/" (the whole text without one), as QString::section gives
    // it, without section's splitting: this runs for every record of every refresh.
    const int slash = call.indexOf(QLatin1Char('/'));
    return (slash < 0 ? call : call.left(slash)).toUpper();
}

QString recordBand(const QString &bandField, BandTable &bands)
{
    if (!bandField.startsWith(QLatin1Char('f')))
        return bandField;
    double hertz = 0;
    if (!QsoText::frequencyOfField(bandField, &hertz))
        return outOfBandText();
    return bands.frequencyToBand(hertz);
}

QString dupeKey(const QString &call, const QString &mode, const QString &band, const QString &segment)
{
    return call + mode + band + segment;
}

RecordKey recordKey(const QSOrecord &record, const QVector<TimeSegment> &segments, BandTable &bands)
{
    RecordKey k;
    k.band = recordBand(record.value(QsoField::Band), bands);
    k.segment = checkQsoInTimesegment(record.value(QsoField::Time), segments);
    k.key = dupeKey(record.value(QsoField::Callsign), record.value(QsoField::Mode), k.band, k.segment);
    return k;
}

} // namespace QsoKeys
