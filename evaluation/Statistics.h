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
#include <QVector>

class BandTable;

namespace Statistics {

// The two band groups: "80" (bands 80, 160, 2m, 13cm) and "40" (bands 40, 70cm).
inline QString group80() { return QStringLiteral("80"); }
inline QString group40() { return QStringLiteral("40"); }

// The group of a band name, or an empty text for a band in neither group.
QString bandGroup(const QString &band);

// The band of a record's band field (a rule of the log, QsoText::recordBand).
using QsoText::recordBand;

// The other call up to its first "/", in capitals.
QString baseCall(const QString &call);

// A region as counted: all spaces removed ("OE 3" -> "OE3").
QString regionKey(const QString &region);

// Distinct texts in order of first appearance, with a set beside the list.
class OrderedSet
{
public:
    bool insert(const QString &text); // false when already present
    bool contains(const QString &text) const { return m_set.contains(text); }
    const QStringList &list() const { return m_list; }
    int size() const { return m_list.size(); }

private:
    QStringList m_list;
    QSet<QString> m_set;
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
// take part.
class WorkedTables
{
public:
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
    friend WorkedTables collectWorked(const QVector<QSOrecord> &, const ExchangeList &, const QStringList &,
                                      BandTable &);
    static CellPaint groupPaint(bool in80, bool in40);

    OrderedSet m_codes80, m_codes40, m_calls80, m_calls40;
    QSet<QString> m_validCodes;
    QSet<QString> m_multicalls;
    QSet<QString> m_workedCodes;
    QSet<QString> m_workedCalls;
    QSet<QString> m_regionsRow0;
    QSet<QString> m_regionsRow1;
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
