#pragma once
// The band table, the frequency-to-band lookup and the gender table.
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

struct BandRow {
    QString name;
    // The first row (empty name) has no values at all: every field is empty.
    std::optional<qint64> lower;
    std::optional<qint64> upper;
    std::optional<qint64> defaultFrequency;
    std::optional<qint64> lastFrequency;
};

class BandTable
{
public:
    // The one band table of the process.
    static BandTable &shared();

    BandTable();
    const QVector<BandRow> &rows() const { return m_rows; }
    // The row of a band name, or nullptr for an unknown name. The empty name finds the
    // value-less first row.
    const BandRow *row(const QString &name) const;

    // Band name for a frequency in hertz, or "OUT OF BAND". Changes nothing.
    QString frequencyToBand(double frequencyHz) const;
    // The same lookup for a frequency the radio reports: a hit records the truncated
    // frequency as that band's last frequency, the one a band change tunes the radio to.
    QString recordFrequency(double frequencyHz);

    // Every last frequency back to 0 (as at program start).
    void resetLastFrequencies();

private:
    int rowIndexOf(double frequencyHz, qint64 *hz) const;
    QVector<BandRow> m_rows;
};

inline QString outOfBandText() { return QStringLiteral("OUT OF BAND"); }

// Lookup on the shared table.
QString Frequency_to_Band(double frequency_hz);

// Gender codes and their German labels, in dialog order.
const QVector<QPair<QString, QString>> &genders();
