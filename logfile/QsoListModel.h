#pragma once
// The QSO list as a table over the log: one row per record in the log's order, twelve
// columns in display form (QsoText::displayForm), the error marks of the rows being drawn,
// and the proxy that searches and orders the rows by the shown time. The model follows the
// log's signals, so a logged, edited or deleted contact changes one row.
#include "logfile/EntryRules.h"
#include "logfile/ListRules.h"
#include "logfile/QsoLog.h"

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QTimer>

#include <memory>

class QsoListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QsoListModel(QsoLog &log, QObject *parent = nullptr);

    // The header texts, column 0 (the id) first.
    static const QStringList &headerTexts();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The exercise date: a record of that date shows its time alone. A new date renews every row.
    void setContestDate(const QString &date);
    const QString &contestDate() const { return m_contestDate; }
    // The rules the error marks follow (the contest's bands, exchange codes and pattern);
    // null for no marks. Marks are worked out for the rows the view asks for.
    void setErrorMarker(std::shared_ptr<const EntryRules::ErrorMarker> marker);

    // The text of a cell in display form; row = the record's place in the log.
    QString displayText(int row, int column) const;
    QSOrecord displayRecord(int row) const;
    QModelIndex indexOfId(const QString &id, int column = 0) const;
    const QVector<QSOrecord> &records() const { return m_log.records(); }
    // The text the search looks in (ListRules::searchText of the row in display form); worked
    // out when first asked for and kept until the row changes.
    const QString &searchText(int row) const;
    // The rows, ascending, whose search text holds every term (ListRules::matchesSearchText).
    // Terms of three characters or more are looked up by their pieces, so a search for a call
    // looks at the few rows that can hold it. The index of pieces follows every change of a
    // row; after the log was loaded or replaced it is built while the window is idle, a few
    // hundred rows at a time (a search before it is complete completes it).
    QVector<int> rowsMatching(const QStringList &terms) const;
    bool searchIndexed() const { return m_indexedRows == m_log.size(); }
    // The place of an ordered row (below orderedRows()) in the order of the shown time (0 to
    // orderedRows() - 1), equal times in the log's order; kept until an ordered row's time changes or the ordering does.
    int timeRank(int row) const { return ranks().at(row); }

    // Rows appended since the last ordering stay at the end of the list in the order they
    // were logged; rows before `orderedRows()` are ordered by their shown time.
    int orderedRows() const { return m_ordered; }
    // Every row joins the ordering (the list as a rebuild from the whole log shows it).
    void orderAll();

private:
    void invalidateMarks() const { m_markRow = -1; }
    const QVector<EntryRules::CellMark> &marksOf(int row) const;
    void invalidateRows();
    const QVector<int> &ranks() const;
    // Puts the rows up to `upTo` into the index of pieces.
    void indexSearchTexts(int upTo) const;
    void indexSoon();

    QsoLog &m_log;
    QString m_contestDate;
    std::shared_ptr<const EntryRules::ErrorMarker> m_marker;
    int m_ordered = 0;
    // The marks of the row drawn last: a view asks for every cell of a row in turn.
    mutable int m_markRow = -1;
    mutable QVector<EntryRules::CellMark> m_marks;
    // Per row (empty until the first search; a null text is worked out when asked for).
    mutable QVector<QString> m_searchTexts;
    // The search texts of the rows below m_indexedRows by their pieces.
    mutable ListRules::PieceIndex m_searchIndex;
    mutable int m_indexedRows = 0;
    QTimer *m_indexTimer;
    // Per ordered row: its place in time order and the time stamp it was placed by (empty
    // until the proxy orders).
    mutable QVector<int> m_ranks;
    mutable QVector<QString> m_rankedStamps;
};

// Searches the list (every term of the search text contained in a row's texts joined) and
// orders it by the shown time, stably: equal times keep the log's order, and rows appended
// since the last ordering follow in the order they were logged. The order comes from the
// model's places in time; a new search text or a moved row lays the list out anew in one pass
// (selection and current row stay with their records), a logged or deleted contact inserts
// or removes its one row.
class QsoListProxy : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit QsoListProxy(QsoListModel *model, QObject *parent = nullptr);

    void setSearchText(const QString &text);
    // Orders every row, the rows appended since the last ordering too.
    void orderAll();
    QModelIndex indexOfId(const QString &id, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The model's rows to show, in the order shown.
    QVector<int> shownRows() const;
    // Shows `rows` instead of what is shown, as one change of the layout, or as a change of
    // the rows' data (`first`..`last` of the model) when the rows stay where they are.
    void layOut(const QVector<int> &rows, int first = -1, int last = -1);
    void sourceRowsInserted(int first, int last);
    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved(int first, int last);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);

    // After a reset the rows are found when first asked for: loading a log resets the model
    // more than once before the view looks.
    void ensureShown() const;

    QsoListModel *m_model;
    QStringList m_terms;
    mutable bool m_stale = true;
    mutable QVector<int> m_shown; // the model's rows in the order shown
    mutable QVector<int> m_place; // per model row: its row in the list, -1 when not shown
};
