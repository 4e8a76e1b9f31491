#include "logfile/QSOrecord.h"

#include <charconv>
#include <cmath>

void QSOStore::insert(const QString &id, const QSOrecord &record)
{
    auto it = m_index.constFind(id);
    if (it != m_index.constEnd()) {
        m_records[it.value()] = record;
        return;
    }
    m_index.insert(id, m_records.size());
    m_records.append(record);
}

bool QSOStore::remove(const QString &id)
{
    auto it = m_index.find(id);
    if (it == m_index.end())
        return false;
    const int pos = it.value();
    m_index.erase(it);
    m_records.remove(pos);
    reindexFrom(pos);
    return true;
}

void QSOStore::clear()
{
    m_records.clear();
    m_index.clear();
}

QSOrecord QSOStore::value(const QString &id) const
{
    auto it = m_index.constFind(id);
    return it == m_index.constEnd() ? QSOrecord() : m_records.at(it.value());
}

QSOrecord *QSOStore::find(const QString &id)
{
    auto it = m_index.constFind(id);
    return it == m_index.constEnd() ? nullptr : &m_records[it.value()];
}

QStringList QSOStore::ids() const
{
    QStringList out;
    out.reserve(m_records.size());
    for (const QSOrecord &r : m_records)
        out.append(r.value(QsoField::Id));
    return out;
}

QString QSOStore::nextId() const
{
    qint64 best = -1;
    for (auto it = m_index.constBegin(); it != m_index.constEnd(); ++it) {
        bool ok = false;
        const qint64 v = it.key().toLongLong(&ok);
        if (ok && v > best)
            best = v;
    }
    return QString::number(best + 1);
}

void QSOStore::reindexFrom(int position)
{
    for (int i = position; i < m_records.size(); ++i)
        m_index[m_records.at(i).value(QsoField::Id)] = i;
}

namespace QsoText {

QString timeStamp(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HHmmss"));
}

QString frequencyField(double hertz)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, hertz, std::chars_format::fixed);
    QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return QStringLiteral("f") + text;
}

QString recordBand(const QString &bandField, BandTable &bands)
{
    if (!bandField.startsWith(QLatin1Char('f')))
        return bandField;
    double hertz = 0;
    if (!frequencyOfField(bandField, &hertz))
        return outOfBandText();
    return bands.frequencyToBand(hertz);
}

QString dupeKey(const QString &call, const QString &mode, const QString &band, const QString &segment)
{
    return call + mode + band + segment;
}

bool frequencyOfField(const QString &bandField, double *hertz)
{
    if (!bandField.startsWith(QLatin1Char('f')))
        return false;
    bool ok = false;
    const double v = bandField.midRef(1).toDouble(&ok);
    if (ok && hertz)
        *hertz = v;
    return ok;
}

QString cleanComment(const QString &comment)
{
    QString c = comment;
    c.remove(QLatin1Char('"'));
    c.remove(QLatin1Char('\''));
    return c;
}

QSOrecord displayForm(const QSOrecord &record, const QString &contestdate)
{
    QSOrecord d = record;
    if (d.size() > QsoField::Time) {
        const QString &t = record.at(QsoField::Time);
        const QString hhmm = t.mid(11, 2) + QLatin1Char(':') + t.mid(13, 2);
        d[QsoField::Time] = (t.left(10) == contestdate) ? hhmm : t.left(10) + QLatin1Char(' ') + hhmm;
    }
    if (d.size() > QsoField::Band) {
        double hz = 0;
        if (frequencyOfField(record.at(QsoField::Band), &hz))
            d[QsoField::Band] = QString::number(hz / 1000.0, 'f', 2) + QStringLiteral(" kHz");
    }
    return d;
}

} // namespace QsoText
