#pragma once
// Rules of the QSO list and its helpers: whether the entry form can be logged, the search
// bar, the partial-call lines, the checks of the QSO edit dialog and the time stamps of
// manual log entry. Plain functions; the main window and the dialogs read and write their
// widgets around them.
#include "contest/ReferenceLists.h"
#include "contest/UtilParameters.h"
#include "logfile/QSOrecord.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

namespace LogEntry {

// What logging does with the entry form's call sign and exchange.
enum class Decision {
    Log,           // the contact is logged
    FocusExchange, // the exchange is missing: the exchange field takes the focus
    FocusCall,     // the call still holds a "?": the call-sign field takes the focus
    Ignore         // the call is too short: nothing happens
};

// Call of at least four characters without "?", exchange of at least two.
Decision decide(const QString &call, const QString &exchange);
inline bool accepts(const QString &call, const QString &exchange)
{
    return decide(call, exchange) == Decision::Log;
}

// Manual (after-the-fact) entry: the stamp of one contact and where the time goes next.
struct ManualStamp {
    QString timeStamp; // "YYYY-MM-DD HHMMSS"
    QDate nextDate;    // the date of the next contact: one day on when the time wrapped
    QTime nextTime;
};

// The contact on `date` at `time`; the next one `increment` seconds later. A time that
// passes midnight carries the date to the next day, so contacts keep their order.
ManualStamp manualStamp(const QDate &date, const QTime &time, int incrementSeconds);

// The date carried past midnight belongs to one run of steps: it holds while the time field
// still shows the time the last step set and the exercise date is the one the run began on.
struct ManualRun {
    QDate carriedDate;    // the date of the next step; invalid: no run
    QTime stepTime;       // the time the last step set
    QString exerciseDate; // the exercise date the run began on
};

// The date of the contact typed at `shown`: the run's carried date while the run goes on,
// otherwise the exercise date (invalid when it is not a date).
QDate manualDate(const ManualRun &run, const QString &exerciseDate, const QTime &shown);

} // namespace LogEntry

namespace ListRules {

// --- search bar ---

// The search text in upper case, split at every single blank (two blanks in a row give an
// empty term, which matches everything).
QStringList searchTerms(const QString &text);

// The text a row is searched in: its texts joined without separator, in upper case.
QString searchText(const QStringList &displayTexts);

// Whether every term is contained in the row's texts joined without separator (upper case).
bool matchesSearch(const QStringList &displayTexts, const QStringList &terms);
// The same for a row's search text (searchText) worked out before.
bool matchesSearchText(const QString &searchText, const QStringList &terms);

// --- partial-call dock ---

// "WORKED: OE3ABC [AM 07:15 auf 80m SSB]" for one record; a short or odd record gives
// empty parts instead of failing.
QString workedLine(const QSOrecord &record, BandTable &bands);

// Matches call signs against a typed call in which every "?" stands for one character and
// every other character for itself (case ignored), found anywhere in the call sign.
class PartialCallPattern
{
public:
    explicit PartialCallPattern(const QString &typed);
    bool matches(const QString &call) const;

private:
    QString m_typed; // upper case
    bool m_wild = false;
};

// The records whose call sign contains a typed text (at least three characters), found
// through the three-character pieces of the logged call signs instead of a pass over the log:
// asked on every keystroke. It follows the log: an appended contact is added, any other change
// of the log builds the table anew on the next question.
// Positions of texts by their three-character pieces: a text that holds a term holds each of
// the term's pieces, so the rarest of them names the few positions worth looking at.
class PieceIndex
{
public:
    void clear() { m_positions.clear(); }
    // Adds the pieces of `text` at `position`, which is above every position added before.
    void append(const QString &text, int position);
    // Adds or takes out the pieces of `text` at a position anywhere among the others.
    void insert(const QString &text, int position);
    void remove(const QString &text, int position);
    // Takes out the pieces of `text` at `position`, and every position above it moves down one.
    void removeAndClose(const QString &text, int position);
    // The positions, ascending, whose text holds every piece of `term` (three characters or
    // more) as the rarest piece lists them; empty when a piece occurs nowhere. Look at each.
    const QVector<int> &candidates(const QString &term) const;

private:
    QHash<quint64, QVector<int>> m_positions;
};

class WorkedCalls
{
public:
    // The positions of those records in log order.
    QVector<int> containing(const QSOStore &log, const QString &typed);
    // Builds the index for `log` now instead of at the first look-up.
    void prepare(const QSOStore &log) { follow(log); }

private:
    void follow(const QSOStore &log);

    PieceIndex m_calls; // the logged call signs by their pieces
    quint64 m_revision = 0;
    bool m_valid = false;
};

struct PartialCallLines {
    QStringList worked; // in log order
    QStringList known;  // in call-list order
};

// The dock's lines for the call-sign field's text: nothing with two characters or fewer.
PartialCallLines partialCallLines(const QString &typed, const QSOStore &log, WorkedCalls &worked,
                                  const QStringList &knownCalls, BandTable &bands);

} // namespace ListRules

namespace EditRules {

// --- call sign ---

struct CleanText {
    QString text;
    int cursor = 0;
};

// Upper case, "-" becomes "/", only the characters of a call sign (and "?") stay; the
// cursor keeps its place among the characters that stay.
CleanText cleanCall(const QString &text, int cursor);

enum class CallState { Plain, Empty, Doubtful, Unfinished };

// Plain when a call-sign pattern occurs in it, Empty for an empty text, Unfinished while it
// holds a "?" (a logged call never does), else Doubtful (orange, can be saved).
CallState callState(const QString &call);

// --- frequency (kHz) ---

// "," becomes "."; only digits and "." stay.
CleanText cleanFrequency(const QString &text, int cursor);

enum class FrequencyState { InBand, OutOfBand, NoNumber };
FrequencyState frequencyState(const QString &khzText, const BandTable &bands);
inline QString outOfBandToolTip() { return QStringLiteral("Außerhalb der AFU Bänder"); }

// The kHz text shown for a band field "f<hertz>": the shortest decimal with a digit after
// the point (f7060000.0 -> "7060.0"); empty for a band name.
QString khzTextOfField(const QString &bandField);

// The band field stored for a kHz text: "f" + kHz * 1000, unrounded, shortest form.
QString fieldOfKhzText(const QString &khzText);

// --- exchange ---

struct ExchangeState {
    QString nameLabel;
    enum Colour { Plain, Unchanged, Orange } colour = Unchanged;
};
ExchangeState exchangeState(const QString &text, const ExchangeList &exchanges);

// --- comboboxes ---

// The entries offered for a value: the list, with the value added at the end when the list
// does not hold it (so Save keeps the record's own value).
QStringList choicesWith(const QStringList &list, const QString &value);

} // namespace EditRules
