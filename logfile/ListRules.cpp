/*
 * Turns the texts of the entry form, the log list and the edit dialog into decisions, cleaned
 * texts and display lines. Most functions work on their arguments alone; lasting state sits in
 * PieceIndex and in WorkedCalls, which owns such an index and keeps it in step with the log. For
 * the partial-call lines, partialCallLines asks WorkedCalls for the logged calls and runs a
 * PartialCallPattern over the known ones. WorkedCalls updates its index before each look-up, takes
 * candidate positions from it and checks each against its record. The two cleaning functions for
 * typed text share keepOnly.
 */
#include "logfile/ListRules.h"
#include "logfile/StoreFollower.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace LogEntry {

// The order of the tests settles cases where several apply: "OE3?" with an empty exchange gives
// FocusExchange, "OE?" gives FocusCall and "OE3" gives Ignore.
Decision decide(const QString &call, const QString &exchange)
{
    if (call.size() >= 4 && exchange.size() < 2)
        return Decision::FocusExchange;
    if (call.contains(QLatin1Char('?')))
        return Decision::FocusCall;
    if (call.size() < 4)
        return Decision::Ignore;
    return Decision::Log;
}

ManualStamp manualStamp(const QDate &date, const QTime &time, int incrementSeconds)
{
    ManualStamp s;
    // UTC has no daylight-saving jumps, so the step below is a plain sum of seconds that moves the
    // date by itself: 23:59:30 plus 60 gives 00:00:30 on the next day.
    const QDateTime at(date, time, Qt::UTC);
    s.timeStamp = QsoText::timeStamp(at);
    const QDateTime next = at.addSecs(incrementSeconds);
    s.nextDate = next.date();
    s.nextTime = next.time();
    return s;
}

QDate manualDate(const ManualRun &run, const QString &exerciseDate, const QTime &shown)
{
    // Times compare to the millisecond, so `shown` has to be exactly the value the last step set;
    // any other value ends the run and the exercise date counts again.
    if (run.carriedDate.isValid() && run.stepTime == shown && run.exerciseDate == exerciseDate)
        return run.carriedDate;
    return QDate::fromString(exerciseDate, Qt::ISODate);
}

} // namespace LogEntry

namespace ListRules {

QStringList searchTerms(const QString &text)
{
    return text.toUpper().split(QLatin1Char(' '));
}

QString searchText(const QStringList &displayTexts)
{
    // Without a separator a term can also match across the border of two columns: "AB" and "CD"
    // are found by "BC".
    return displayTexts.join(QString()).toUpper();
}

bool matchesSearch(const QStringList &displayTexts, const QStringList &terms)
{
    return matchesSearchText(searchText(displayTexts), terms);
}

bool matchesSearchText(const QString &searchText, const QStringList &terms)
{
    // The comparison respects case, so both sides must already be in upper case. An empty list of
    // terms accepts every row.
    for (const QString &term : terms) {
        if (!searchText.contains(term))
            return false;
    }
    return true;
}

QString workedLine(const QSOrecord &record, BandTable &bands)
{
    const QString time = record.value(QsoField::Time);
    QString band = record.value(QsoField::Band);
    double hz = 0;
    // The band field holds either a band name or a frequency; only a frequency is looked up in the
    // table.
    if (QsoText::frequencyOfField(band, &hz))
        band = bands.frequencyToBand(hz);
    // Adds the unit only where it is missing: "80" and "80m" both end as "80m", and "70cm" stays
    // as it is.
    if (!band.endsWith(QLatin1Char('m')))
        band += QLatin1Char('m');
    // In a stamp "YYYY-MM-DD 071500" the hour starts at index 11 and the minute at 13, giving
    // "07:15". mid() past the end of a short stamp gives an empty text.
    return QStringLiteral("WORKED: ") + record.value(QsoField::Callsign) + QStringLiteral(" [") +
           record.value(QsoField::Exchange) + QLatin1Char(' ') + time.mid(11, 2) + QLatin1Char(':') + time.mid(13, 2) +
           QStringLiteral(" auf ") + band + QLatin1Char(' ') + record.value(QsoField::Mode) + QLatin1Char(']');
}

PartialCallPattern::PartialCallPattern(const QString &typed)
    : m_typed(typed.toUpper()), m_wild(typed.contains(QLatin1Char('?')))
{
}

bool PartialCallPattern::matches(const QString &call) const
{
    // Without a "?" a plain substring search gives the same answer, and an empty typed text
    // matches every call.
    if (!m_wild)
        return call.contains(m_typed, Qt::CaseInsensitive);
    const int n = m_typed.size();
    // Negative when the call is shorter than the typed text; the loop then never runs and the
    // answer is false. "E?A" on "OE3ABC" fails at start 0 and matches at start 1.
    const int last = call.size() - n;
    for (int start = 0; start <= last; ++start) {
        int i = 0;
        for (; i < n; ++i) {
            const QChar t = m_typed.at(i);
            if (t != QLatin1Char('?') && t != call.at(start + i).toUpper())
                break;
        }
        if (i == n)
            return true;
    }
    return false;
}

namespace {
// Three characters of a text as one key.
quint64 pieceAt(const QString &text, int i)
{
    // Each character fills its own 16 bits, so different pieces never share a key. The caller
    // guarantees that i + 2 is inside the text.
    return quint64(text.at(i).unicode()) << 32 | quint64(text.at(i + 1).unicode()) << 16 | text.at(i + 2).unicode();
}
} // namespace

void PieceIndex::append(const QString &text, int position)
{
    for (int i = 0; i + 3 <= text.size(); ++i) {
        QVector<int> &positions = m_positions[pieceAt(text, i)];
        // A text can repeat a piece, as "AAAA" holds "AAA" twice. Positions arrive in ascending
        // order, so looking at the last entry is enough to keep each one single.
        if (positions.isEmpty() || positions.constLast() != position)
            positions.append(position);
    }
}

void PieceIndex::insert(const QString &text, int position)
{
    for (int i = 0; i + 3 <= text.size(); ++i) {
        QVector<int> &positions = m_positions[pieceAt(text, i)];
        // The binary search relies on the list being sorted, and inserting at the found place
        // keeps it sorted and free of duplicates.
        const auto at = std::lower_bound(positions.begin(), positions.end(), position);
        if (at == positions.end() || *at != position)
            positions.insert(at, position);
    }
}

// Needs the same text that was added at `position`; with another text, pieces of the old one would
// keep pointing there.
void PieceIndex::remove(const QString &text, int position)
{
    for (int i = 0; i + 3 <= text.size(); ++i) {
        const auto it = m_positions.find(pieceAt(text, i));
        // Also reached when a piece repeats within the text and its first occurrence already
        // removed the whole entry.
        if (it == m_positions.end())
            continue;
        const auto at = std::lower_bound(it->begin(), it->end(), position);
        if (at != it->end() && *at == position)
            it->erase(at);
        if (it->isEmpty())
            m_positions.erase(it);
    }
}

void PieceIndex::removeAndClose(const QString &text, int position)
{
    // The position has to go before the others move down, or the next one would land on the same
    // number. Removing 3 from a list 1, 3, 5 leaves 1, 5 and then 1, 4.
    remove(text, position);
    for (QVector<int> &positions : m_positions) {
        for (auto at = std::upper_bound(positions.begin(), positions.end(), position); at != positions.end(); ++at)
            --*at;
    }
}

const QVector<int> &PieceIndex::candidates(const QString &term) const
{
    // Static, because the function returns a reference that must outlive the call. References into
    // the index itself hold only until the index changes.
    static const QVector<int> none;
    const QVector<int> *fewest = nullptr;
    for (int i = 0; i + 3 <= term.size(); ++i) {
        const auto it = m_positions.constFind(pieceAt(term, i));
        // One piece that occurs nowhere rules out the whole term, so the remaining pieces need no
        // look-up.
        if (it == m_positions.constEnd())
            return none;
        if (!fewest || it->size() < fewest->size())
            fewest = &*it;
    }
    return fewest ? *fewest : none;
}

void WorkedCalls::follow(const QSOStore &log)
{
    // The first lambda empties the index and the second adds one record. Since PieceIndex::append
    // expects rising positions, records have to come in log order.
    followStore(log, m_revision, m_valid, [this] { m_calls.clear(); },
                [this](const QSOrecord &record, int position) { m_calls.append(record.value(QsoField::Callsign), position); });
}

QVector<int> WorkedCalls::containing(const QSOStore &log, const QString &typed)
{
    QVector<int> found;
    if (typed.size() < 3)
        return found;
    // Must come before the look-up, because the positions found are used as indexes into the log's
    // current records.
    follow(log);
    const QVector<QSOrecord> &records = log.records();
    for (int position : m_calls.candidates(typed)) {
        // A candidate is only sure to share one piece: for "OE3A" the piece "E3A" also brings up
        // "HE3ABC", which is dropped here. Case counts in this comparison.
        if (records.at(position).value(QsoField::Callsign).contains(typed))
            found.append(position);
    }
    return found;
}

PartialCallLines partialCallLines(const QString &typed, const QSOStore &log, WorkedCalls &worked,
                                  const QStringList &knownCalls, BandTable &bands)
{
    PartialCallLines lines;
    if (typed.size() <= 2)
        return lines;
    const QVector<QSOrecord> &records = log.records();
    // Here a "?" is taken literally; it works as a wildcard only for the known calls below.
    for (int position : worked.containing(log, typed))
        lines.worked.append(workedLine(records.at(position), bands));
    const PartialCallPattern pattern(typed);
    for (const QString &call : knownCalls) {
        if (pattern.matches(call))
            lines.known.append(call);
    }
    return lines;
}

} // namespace ListRules

namespace EditRules {

namespace {
// Sends each character through `map`, which returns its replacement or a null QChar to drop it.
CleanText keepOnly(const QString &text, int cursor, const std::function<QChar(QChar)> &map)
{
    CleanText out;
    out.cursor = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = map(text.at(i));
        if (c.isNull())
            continue;
        out.text.append(c);
        // `cursor` counts in the old text, so only kept characters before it move the new one: "OE
        // 3ABC" with the cursor at 4 becomes "OE3ABC" with it at 3.
        if (i < cursor)
            ++out.cursor;
    }
    return out;
}
} // namespace

CleanText cleanCall(const QString &text, int cursor)
{
    static const QString allowed = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/-?");
    return keepOnly(text, cursor, [](QChar c) {
        // Upper case and the "-" replacement come before the look-up, since the allowed letters
        // are capitals only.
        c = c.toUpper();
        if (c == QLatin1Char('-'))
            c = QLatin1Char('/');
        return allowed.contains(c) ? c : QChar();
    });
}

CallState callState(const QString &call)
{
    static const QRegularExpression pattern(QStringLiteral("[a-zA-Z0-9/]{0,3}[0-9][a-zA-Z0-9]{0,3}[a-zA-Z]"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (call.isEmpty())
        return CallState::Empty;
    if (call.contains(QLatin1Char('?')))
        return CallState::Unfinished;
    // The pattern is not anchored, so a match anywhere is enough. It needs a digit followed by a
    // letter at most four places on: "OE3ABC" passes, "OEABC" is Doubtful.
    return pattern.match(call).hasMatch() ? CallState::Plain : CallState::Doubtful;
}

CleanText cleanFrequency(const QString &text, int cursor)
{
    return keepOnly(text, cursor, [](QChar c) {
        if (c == QLatin1Char(','))
            c = QLatin1Char('.');
        // isDigit() also accepts digits of other scripts; the limit of 128 keeps the ASCII ones.
        // Several points can remain, which frequencyState then reports as NoNumber.
        return (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('.') ? c : QChar();
    });
}

FrequencyState frequencyState(const QString &khzText, const BandTable &bands)
{
    bool ok = false;
    const double khz = khzText.toDouble(&ok);
    if (!ok)
        return FrequencyState::NoNumber;
    const double hz = khz * 1000.0;
    for (const BandRow &row : bands.rows()) {
        // A row lacking either limit cannot contain a frequency. Limits that are present count as
        // inside the band.
        if (!row.lower || !row.upper)
            continue;
        if (hz >= double(*row.lower) && hz <= double(*row.upper))
            return FrequencyState::InBand;
    }
    return FrequencyState::OutOfBand;
}

QString khzTextOfField(const QString &bandField)
{
    double hz = 0;
    if (!QsoText::frequencyOfField(bandField, &hz))
        return QString();
    // frequencyField puts an "f" in front, which mid(1) takes off again.
    return QsoText::frequencyField(hz / 1000.0).mid(1);
}

QString fieldOfKhzText(const QString &khzText)
{
    return QsoText::frequencyField(khzText.toDouble() * 1000.0);
}

ExchangeState exchangeState(const QString &text, const ExchangeList &exchanges)
{
    ExchangeState s;
    if (const ExchangeEntry *e = exchanges.find(text)) {
        s.nameLabel = e->name;
        s.colour = ExchangeState::Plain;
        return s;
    }
    // A single character that is no code itself lists the codes containing it as a hint while
    // typing goes on.
    if (text.size() == 1) {
        QStringList hits;
        for (const QString &code : exchanges.codes()) {
            if (code.contains(text))
                hits.append(code);
        }
        s.nameLabel = hits.join(QLatin1Char(','));
        s.colour = ExchangeState::Unchanged;
        return s;
    }
    s.nameLabel = QStringLiteral("Unbekannt");
    s.colour = ExchangeState::Orange;
    return s;
}

QStringList choicesWith(const QStringList &list, const QString &value)
{
    QStringList out = list;
    if (!out.contains(value))
        out.append(value);
    return out;
}

} // namespace EditRules
