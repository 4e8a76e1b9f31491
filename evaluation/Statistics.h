#pragma once
// What the statistics tables show: the exchange codes, regions and multiplier stations
// worked per band group, the colour of every table cell after a refresh, and the table
// layout arithmetic.
#include "contest/ReferenceLists.h"
#include "logfile/QSOrecord.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVector>

class BandTable;

namespace Statistics {

// The two band groups: "80" (bands 80, 160, 2m, 13cm) and "40" (bands 40, 70cm).
inline QString group80() { return QStringLiteral("80"); }
inline QString group40() { return QStringLiteral("40"); }

// The group of a band name, or an empty text for a band in neither group.
QString bandGroup(const QString &band);

// A region as counted: all spaces removed ("OE 3" -> "OE3").
QString regionKey(const QString &region);

// Distinct texts in order of first appearance, with a set beside the list. Every text keeps
// the log positions that brought it (any increasing numbers, one per record), so taking a
// record back out leaves exactly what the log without that record gives: a text goes when
// its last position goes, and it moves behind others when its first position goes.
class OrderedSet
{
public:
    // Where a change moved a text in list(): the index it left and the index it took, -1 for
    // none (a new text has only `to`, a text gone only `from`).
    struct Move {
        int from = -1;
        int to = -1;
    };

    // Adds the text at the next position after every position so far; false when it was
    // already present.
    bool insert(const QString &text);
    // Adds the text at `position` (no position twice for one text).
    Move add(const QString &text, qint64 position);
    // Takes back the text's `position`; nothing happens for a position it does not hold.
    Move remove(const QString &text, qint64 position);
    void clear();

    bool contains(const QString &text) const { return m_positions.contains(text); }
    const QStringList &list() const { return m_list; }
    int size() const { return m_list.size(); }
    // How many positions the text holds (0 when absent).
    int count(const QString &text) const;
    // The text's first position; -1 when absent.
    qint64 first(const QString &text) const;

private:
    using Positions = QVarLengthArray<qint64, 1>; // ascending
    int indexOf(const QString &text, qint64 firstPosition) const;
    int insertionIndex(qint64 firstPosition) const;

    QStringList m_list;
    QHash<QString, Positions> m_positions;
    qint64 m_next = 0;
};

// Values with the number of records that brought each; a value counts while that is above 0.
template <typename T>
class CountedSet
{
public:
    void add(const T &value) { ++m_counts[value]; }
    void remove(const T &value)
    {
        auto it = m_counts.find(value);
        if (it != m_counts.end() && --*it <= 0)
            m_counts.erase(it);
    }
    void clear() { m_counts.clear(); }
    bool contains(const T &value) const { return m_counts.contains(value); }
    int size() const { return m_counts.size(); }

private:
    QHash<T, int> m_counts;
};

// How a refresh leaves one table cell.
struct CellPaint {
    enum Kind { Unchanged, Default, Colour };
    Kind kind = Unchanged;
    int colourIndex = -1; // index into the band colours when kind is Colour

    static CellPaint unchanged() { return {Unchanged, -1}; }
    static CellPaint defaultBackground() { return {Default, -1}; }
    static CellPaint colour(int index) { return {Colour, index}; }
    bool operator==(const CellPaint &o) const { return kind == o.kind && colourIndex == o.colourIndex; }
};

// Everything one refresh collects from the log. Only records whose exchange is a valid code
// take part. Adding the records one by one, in log order, gives what one walk over the
// whole log gives, so an appended contact is added without walking the log again; removing
// a record (with the position it was added at) gives what the log without it gives.
class WorkedTables
{
public:
    WorkedTables() = default;
    WorkedTables(const ExchangeList &exchanges, const QStringList &multicalls);

    // Adds one record (the band and base call by QsoKeys) after every record so far.
    void add(const QSOrecord &record, const ExchangeList &exchanges, BandTable &bands);
    // Adds one record at its log position (increasing with the order of the log).
    void add(const QSOrecord &record, qint64 position, const ExchangeList &exchanges, BandTable &bands);
    // Takes back exactly what add() of the same record at the same position counted.
    void remove(const QSOrecord &record, qint64 position, const ExchangeList &exchanges, BandTable &bands);
    // Back to no records; the valid codes and multiplier calls stay.
    void clear();

    // The codes of each band group, in order of first appearance.
    const OrderedSet &codes80() const { return m_codes80; }
    const OrderedSet &codes40() const { return m_codes40; }
    // The base calls of each band group, in order of first appearance.
    const OrderedSet &calls80() const { return m_calls80; }
    const OrderedSet &calls40() const { return m_calls40; }

    // {"80": codes of group 80, "40": codes of group 40}.
    QHash<QString, QStringList> workeddistrictsdict() const;

    // A district cell showing `text`: colour 2 in both groups, 0 in group "80", 1 in group
    // "40"; a code worked only on other bands stays as it is; an unworked code goes back to
    // the default background. A text that is not a valid code is left alone.
    CellPaint districtCell(const QString &text) const;
    // A station cell: the same rule on the group call lists, for calls of the multiplier list.
    CellPaint stationCell(const QString &text) const;
    // A region cell: row 0 takes colour 0 for a region worked on 80, 160 or 13cm, row 1 takes
    // colour 1 for a region worked on 40; every other region cell has the default background.
    CellPaint regionCell(int row, const QString &text) const;

private:
    static CellPaint groupPaint(bool in80, bool in40);
    // What one record adds to the tables, or false when its exchange is not a valid code.
    struct Contribution {
        QString code;
        QString call;    // base call
        QString group;   // band group, empty for neither
        QString region;  // region key
        int regionRow = -1; // the region table row it colours, -1 for none
        bool multiplier = false;
    };
    bool contribution(const QSOrecord &record, const ExchangeList &exchanges, BandTable &bands,
                      Contribution &c) const;
    // Adds or takes back one record's contribution.
    void count(const QSOrecord &record, qint64 position, const ExchangeList &exchanges, BandTable &bands, bool add);

    OrderedSet m_codes80, m_codes40, m_calls80, m_calls40;
    QSet<QString> m_validCodes;
    QSet<QString> m_multicalls;
    CountedSet<QString> m_workedCodes;
    CountedSet<QString> m_workedCalls;
    CountedSet<QString> m_regionsRow0;
    CountedSet<QString> m_regionsRow1;
    qint64 m_next = 0;
};

// One walk over the log.
WorkedTables collectWorked(const QVector<QSOrecord> &records, const ExchangeList &exchanges,
                           const QStringList &multicalls, BandTable &bands);

// The region cells of every row of the region table, in column order.
QStringList regionCellTexts();

// Rows of a table of `cells` cells filled row by row, `columns` per row (rounded up);
// 0 when there are no columns.
int tableRows(int cells, int columns);

// The number of cells of `sampleWidth` pixels that fit beside each other in a header of
// `headerWidth` pixels, 4 pixels kept free; 0 when the sample has no width.
int fittingColumns(int headerWidth, int sampleWidth);

} // namespace Statistics
