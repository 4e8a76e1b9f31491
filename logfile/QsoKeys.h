#pragma once
// The keys by which contacts are compared: the base call of a portable call and the key
// under which two contacts are the same contact (call, mode, band, time segment). The
// score, the dupe flags of the log and the live check of the call-sign field all use these,
// so they always agree on what a duplicate is.
#include "contest/ContestDefinition.h"
#include "contest/UtilParameters.h"
#include "logfile/QSOrecord.h"

#include <QString>
#include <QVector>

namespace QsoKeys {

// The call up to its first "/", in capitals ("oe3xyz/p" -> "OE3XYZ").
QString baseCall(const QString &call);

// The band of a record's band field. A frequency ("f" + hertz) goes through the band table,
// which also remembers it as that band's last frequency; a frequency that cannot be read
// counts as out of band.
QString recordBand(const QString &bandField, BandTable &bands);

// call + mode + band + segment, without separators: OE3XYZ in CW on 80 in segment 1 gives
// OE3XYZCW801.
QString dupeKey(const QString &call, const QString &mode, const QString &band, const QString &segment);

// The parts of a stored record's key.
struct RecordKey {
    QString band;    // the band name (a frequency taken through the band table)
    QString segment; // the time segment number, "0" outside every segment
    QString key;     // dupeKey of the record
};
RecordKey recordKey(const QSOrecord &record, const QVector<TimeSegment> &segments, BandTable &bands);

} // namespace QsoKeys
