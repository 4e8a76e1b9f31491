#pragma once
// The record of one contact and the log store.
#include "contest/UtilParameters.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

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

// One change of a store, as its observer hears of it. The "about to" kinds come before the
// store changes, the others after; `position` is the record's place in insertion order.
struct StoreEvent {
    enum Kind { AboutToAppend, Appended, Changed, AboutToRemove, Removed, AboutToReset, Reset };
    Kind kind;
    QString id;       // empty for the reset kinds
    int position = -1; // -1 for the reset kinds
};

// The log store: id text -> record, in insertion order.
class QSOStore
{
public:
    QSOStore() = default;
    // A copy holds the records, never the observer; assigning to an observed store announces
    // a reset to its own observer.
    QSOStore(const QSOStore &other);
    QSOStore &operator=(const QSOStore &other);

    // Hears of every change made through insert, remove, clear and assignment (not through
    // find(), whose caller edits the record itself).
    void setObserver(std::function<void(const StoreEvent &)> observer) { m_observer = std::move(observer); }

    // Adds a record at the end, or replaces one with the same id in its place. The stored
    // record always has twelve fields (missing ones empty), its id in field 0 and no text
    // the file format cannot carry (see QsoText::validText); every field is one line without
    // control characters (see QsoText::singleLine).
    void insert(const QString &id, const QSOrecord &record);
    bool remove(const QString &id);
    void clear();

    bool contains(const QString &id) const { return m_index.contains(id); }
    // The place of a record in insertion order; -1 when there is none.
    int position(const QString &id) const { return m_index.value(id, -1); }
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

    // A number that changes with every change of the content (unique among all stores, so a
    // copy of a store has the revision of the content it copied). find() counts as a change.
    quint64 revision() const { return m_revision; }
    // The revision before the latest change when that change appended one record; 0 when it
    // was another kind of change.
    quint64 appendedTo() const { return m_appendedTo; }
    // The revision before the latest change, whatever its kind: a follower of the announced
    // changes that holds this revision can take the latest change alone.
    quint64 changedFrom() const { return m_changedFrom; }

private:
    void reindexFrom(int position);
    void recomputeMaxId();

    QVector<QSOrecord> m_records;
    QHash<QString, int> m_index;
    void changed(bool append);
    void notify(StoreEvent::Kind kind, const QString &id = QString(), int position = -1) const;

    qint64 m_maxId = -1; // the largest id that reads as a whole number, -1 for none
    quint64 m_revision = 0;
    quint64 m_appendedTo = 0;
    quint64 m_changedFrom = 0;
    std::function<void(const StoreEvent &)> m_observer;
};

namespace QsoText {
// "YYYY-MM-DD HHMMSS" of a UTC date and time.
QString timeStamp(const QDateTime &utc);

// The shortest decimal text that reads back as the same double, always with a digit after
// the point (3.56, 3.0, 3563400.0).
QString shortestDecimal(double value);

// "f" + the frequency in hertz as the shortest text that reads back as the same double,
// always with a digit after the decimal point (3650000.0 -> "f3650000.0").
QString frequencyField(double hertz);

// The hertz of a band field that holds a frequency ("f" and a positive, finite number of
// hertz up to 10^15); false for a band name and for anything else.
bool frequencyOfField(const QString &bandField, double *hertz);

// Whether a band field is one the log can hold: a name of the band table, or a frequency
// as frequencyOfField reads it.
bool isValidBandField(const QString &bandField);

// The text as one line, the way a typed field holds it: every line break (CR LF, LF, CR,
// and the other line and paragraph separators) and every tab becomes one blank, every other
// control character is removed.
QString singleLine(const QString &text);

// The call sign as the exports write it: one line (singleLine) without blanks around it.
// Empty when what is left is empty or still holds a blank: no reader of an export could
// take it as one field ("OE1 ABC QSO: 1" would read as a QSO line with extra fields).
QString exportCall(const QString &call);

// How an export names a record it leaves out for its call, the way the log reader names
// the records it leaves out: QSO "7" hat kein Rufzeichen aus einem Wort ("OE1 ABC") ...
QString exportCallProblem(const QSOrecord &record);

// The text with every unpaired UTF-16 surrogate replaced by U+FFFD, so that it can be
// written as UTF-8 or JSON and read back. Every text that enters a record passes here.
QString validText(const QString &text);

// The comment as stored: every double and single quote removed.
QString cleanComment(const QString &comment);

// The record as shown in the list: the time without seconds (without the date on the
// exercise date), a frequency as kilohertz with two decimals and " kHz".
QSOrecord displayForm(const QSOrecord &record, const QString &contestdate);
} // namespace QsoText
