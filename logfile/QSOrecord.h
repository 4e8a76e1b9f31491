#pragma once
// The record of one contact and the log store.
#include "contest/UtilParameters.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// Twelve texts: id, UTC time "YYYY-MM-DD HHMMSS", call sign, band or "f" + hertz, mode,
// RST sent, RST received, exchange, comment, operator, dupe flag, QSL flag.
using QSOrecord = QStringList;

namespace QsoField {
enum : int {
    Id = 0,
    Time = 1,
    Callsign = 2,
    Band = 3,
    Mode = 4,
    RstSent = 5,
    RstReceived = 6,
    Exchange = 7,
    Comment = 8,
    Operator = 9,
    Dupe = 10,
    Qsl = 11,
    Count = 12
};
}

// The log store: id text -> record, in insertion order.
class QSOStore
{
public:
    // Adds a record at the end, or replaces one with the same id in its place.
    void insert(const QString &id, const QSOrecord &record);
    bool remove(const QString &id);
    void clear();

    bool contains(const QString &id) const { return m_index.contains(id); }
    QSOrecord value(const QString &id) const;
    QSOrecord *find(const QString &id);
    int size() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }

    // Records in insertion order.
    const QVector<QSOrecord> &records() const { return m_records; }
    QStringList ids() const;
    const QSOrecord &last() const { return m_records.constLast(); }

    // One more than the largest id, compared as whole numbers; 0 for an empty store.
    QString nextId() const;

private:
    void reindexFrom(int position);

    QVector<QSOrecord> m_records;
    QHash<QString, int> m_index;
};

namespace QsoText {
// "YYYY-MM-DD HHMMSS" of a UTC date and time.
QString timeStamp(const QDateTime &utc);

// "f" + the frequency in hertz as the shortest text that reads back as the same double,
// always with a digit after the decimal point (3650000.0 -> "f3650000.0").
QString frequencyField(double hertz);

// The hertz of a band field that holds a frequency ("f..."); false for a band name.
bool frequencyOfField(const QString &bandField, double *hertz);

// The comment as stored: every double and single quote removed.
QString cleanComment(const QString &comment);

// The band of a record's band field. A frequency ("f" + hertz) goes through the band table,
// which also remembers it as that band's last frequency; a frequency that cannot be read
// counts as out of band.
QString recordBand(const QString &bandField, BandTable &bands);

// The key that makes a contact a duplicate of another: call, mode, band and contest time
// segment ("OE3XYZ" "CW" "80" "1" -> "OE3XYZCW801"). The score counts one contact per key;
// the entry form looks the typed call up among them.
QString dupeKey(const QString &call, const QString &mode, const QString &band, const QString &segment);

// The record as shown in the list: the time without seconds (without the date on the
// exercise date), a frequency as kilohertz with two decimals and " kHz".
QSOrecord displayForm(const QSOrecord &record, const QString &contestdate);
} // namespace QsoText
