/*
 * Decides what the entry form shows while typing and which cells of the contact list are marked.
 * On the typing path a field's text is cleaned first, and the captions and look-ups then work on
 * the result. On the log path updateDupeState() writes the flags from dupeFlags() into the store,
 * and ErrorMarker judges the displayed texts of a row. The marker does not work out duplicates
 * itself, so the flags have to be current before rows are marked. Most functions keep no state;
 * LoggedExchanges holds a table that follows the store, and ErrorMarker holds the contest's lists.
 */
#include "logfile/EntryRules.h"
#include "logfile/StoreFollower.h"
#include "core/CallSign.h"
#include "logfile/ListRules.h"

#include <algorithm>
#include <functional>

namespace EntryRules {

QString captionStyleSheet(CaptionColour colour)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // out a new colour. Transparent shares the final return.
    switch (colour) {
    case CaptionColour::LightGreen:
        return QStringLiteral("QLabel{background : lightgreen;}");
    case CaptionColour::LightGrey:
        return QStringLiteral("QLabel{background : lightgrey;}");
    case CaptionColour::Orange:
        return QStringLiteral("QLabel{background : orange;}");
    case CaptionColour::Transparent:
        break;
    }
    return QStringLiteral("QLabel{background : transparent;}");
}

// --- call-sign field ---

CallInput cleanCallInput(const QString &fieldText, int cursor)
{
    const QString allowed = allowedCallChars();
    const QString upper = fieldText.toUpper();
    CallInput out;
    out.text.reserve(upper.size());
    for (const QChar c : upper) {
        // This test must come before the filter, because a blank is not an allowed character and
        // would be dropped unnoticed.
        if (c == QLatin1Char(' '))
            out.focusExchange = true;
        if (!allowed.contains(c))
            continue;
        out.text.append(c == QLatin1Char('-') ? QLatin1Char('/') : c);
    }
    const CallSign::Typed typed = CallSign::withoutDoubledPrefill(out.text, std::max(0, cursor));
    out.text = typed.text;
    const int p = typed.cursor;
    // With "OE?XYZ" and the cursor after "OE", typing 3 gives "OE3?XYZ" with the cursor at 3. The
    // "?" at index 3 is removed, leaving "OE3XYZ".
    if (p < out.text.size() && out.text.at(p) == QLatin1Char('?'))
        out.text.remove(p, 1);
    // Dropped characters can leave the text shorter than the old cursor position.
    out.cursor = std::min(p, int(out.text.size()));
    return out;
}

QString liveDupeKey(const QString &call, const QString &mode, const QString &band, const QString &segment)
{
    return QsoKeys::dupeKey(call, mode.toUpper(), band, segment);
}

void LoggedExchanges::add(const QSOrecord &record, int position)
{
    // The first record of a call wins; later ones are ignored. The size is tested first because
    // at() needs an existing index, so a record without an exchange field is not entered.
    if (record.size() > QsoField::Exchange && !m_first.contains(record.at(QsoField::Callsign)))
        m_first.insert(record.at(QsoField::Callsign), {position, record.at(QsoField::Exchange)});
}

void LoggedExchanges::follow(const QSOStore &log)
{
    // m_revision and m_valid are handed over here and used nowhere else in the class: they
    // describe the state of m_first, so m_first must not be changed by another route.
    followStore(log, m_revision, m_valid, [this] { m_first.clear(); },
                [this](const QSOrecord &record, int position) { add(record, position); });
}

std::optional<QString> LoggedExchanges::lookup(const QSOStore &log, const QString &call)
{
    // Must run before the look-ups, since filling or clearing the hash would invalidate the
    // iterators.
    follow(log);
    const auto byBase = m_first.constFind(QsoKeys::baseCall(call));
    const auto byCall = m_first.constFind(call);
    const auto none = m_first.constEnd();
    if (byBase == none && byCall == none)
        return std::nullopt;
    if (byBase == none)
        return byCall->exchange;
    // Both forms were logged, so the earlier one decides: base call at position 4 and typed call
    // at 2 gives the typed call's exchange. When the typed call is its own base, both iterators
    // point at the same entry and either return gives the same text.
    if (byCall == none || byBase->position < byCall->position)
        return byBase->exchange;
    return byCall->exchange;
}

CallCaption decideCallCaption(bool keyIsDupe, const QString &base, const QHash<QString, QString> &knownoecalls)
{
    if (keyIsDupe)
        return {{dupeCaption(), CaptionColour::Orange}, true};
    // Being in the table is what counts, so a known call with an empty name still turns the
    // caption light green.
    const auto it = knownoecalls.constFind(base);
    if (it != knownoecalls.constEnd())
        return {{it.value(), CaptionColour::LightGreen}, false};
    return {{callCaptionDefault(), CaptionColour::Transparent}, false};
}

// --- exchange field ---

QString allowedExchangeChars(const QString &contestname)
{
    QString chars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (ContestRules::exchangeAcceptsDigits(contestname))
        chars += QStringLiteral("0123456789");
    if (ContestRules::exchangeAcceptsDashAndBlank(contestname))
        chars += QStringLiteral("- ");
    return chars;
}

ExchangeInput cleanExchangeInput(const QString &fieldText, const QString &contestname)
{
    const QString allowed = allowedExchangeChars(contestname);
    const QString upper = fieldText.toUpper();
    ExchangeInput out;
    out.text.reserve(upper.size());
    for (const QChar c : upper) {
        if (allowed.contains(c)) {
            out.text.append(c);
            continue;
        }
        // Reached only by characters the contest does not accept. Where blanks are allowed, a
        // blank was already added to the text above and the focus stays.
        if (c == QLatin1Char(' '))
            out.focusCall = true;
    }
    return out;
}

Caption decideExchangeCaption(const QString &text, const QStringList &districtlist, const ExchangeList &exchanges,
                              const QString &execname, const std::optional<QString> &execregex)
{
    const auto labelText = [&] { return exchangeLabelText(text, exchanges, execname); };
    // The order of these tests matters. A full code also contains itself, and every code contains
    // the empty text, so both cases must be settled before the search for partial matches. With
    // codes AB and ABC, the text AB is green, A is grey and X goes on to the pattern.
    if (districtlist.contains(text))
        return {labelText(), CaptionColour::LightGreen};
    if (text.isEmpty())
        return {labelText(), CaptionColour::Transparent};
    for (const QString &code : districtlist)
        if (code.contains(text))
            return {labelText(), CaptionColour::LightGrey};
    if (execregex) {
        // The pattern may match anywhere in the text unless it has its own anchors. An invalid
        // expression never matches, so without the check below every text would turn orange.
        const QRegularExpression re(*execregex, QRegularExpression::CaseInsensitiveOption);
        if (!re.isValid())
            return {execname, CaptionColour::Transparent};
        return {execname, re.match(text).hasMatch() ? CaptionColour::LightGreen : CaptionColour::Orange};
    }
    return {labelText(), CaptionColour::Transparent};
}

// --- report lists ---

bool isPhoneMode(const QString &mode)
{
    // The comparison is case-sensitive: "ssb" does not count as phone and would get three-digit
    // reports.
    return mode == QLatin1String("SSB") || mode == QLatin1String("FM") || mode == QLatin1String("AM")
           || mode == QLatin1String("DV");
}

QStringList reportList(const QString &mode, int minrst, int maxrst)
{
    const bool phone = isPhoneMode(mode);
    // Integer division drops the last digit: 559 to 599 offers 59 down to 55 in SSB, and 599 down
    // to 559 in CW. A minimum above the maximum gives an empty list.
    const int from = phone ? minrst / 10 : minrst;
    const int to = phone ? maxrst / 10 : maxrst;
    const int width = phone ? 2 : 3;
    QStringList values;
    for (int v = from; v <= to; ++v)
        values.append(QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')));
    // Sorting as text equals number order only while all values have the same length, which the
    // leading zeros provide.
    std::sort(values.begin(), values.end(), std::greater<QString>());
    return values;
}

QString defaultReport(const QString &mode)
{
    return isPhoneMode(mode) ? QStringLiteral("59") : QStringLiteral("599");
}

// --- dupe flags ---

QStringList dupeFlags(const QVector<QSOrecord> &records, const QVector<TimeSegment> &segments, BandTable &bands,
                      QStringList *keys)
{
    QSet<QString> seen;
    seen.reserve(records.size());
    QStringList flags;
    flags.reserve(records.size());
    if (keys)
        keys->reserve(records.size());
    for (const QSOrecord &r : records) {
        const QString key = QsoKeys::recordKey(r, segments, bands).key;
        // Keys are added without clearing the list first, so they line up with the records only if
        // the caller passes an empty list.
        if (keys)
            keys->append(key);
        if (seen.contains(key)) {
            flags.append(dupeFlagText());
        } else {
            seen.insert(key);
            flags.append(QString());
        }
    }
    return flags;
}

void updateDupeState(QSOStore &store, const QVector<TimeSegment> &segments, BandTable &bands)
{
    // All flags are computed before the first write. They are matched to records by index, which
    // relies on ids() and records() having the same order.
    const QStringList flags = dupeFlags(store.records(), segments, bands);
    const QStringList ids = store.ids();
    for (int i = 0; i < ids.size(); ++i) {
        QSOrecord *r = store.find(ids.at(i));
        if (!r)
            continue;
        // A shorter record is filled with empty fields first, because the assignment below needs
        // the index to exist.
        while (r->size() <= QsoField::Dupe)
            r->append(QString());
        (*r)[QsoField::Dupe] = flags.at(i);
    }
}

// --- error marks ---

bool isValidOeCall(const QString &call)
{
    // In OE3XYZ, 3 is the digit, XY the middle part and Z the last letter. The pattern has no
    // anchors, so OE3XYZ/P is accepted too. OEOE3XYZ would also match, hence the separate test for
    // "OEOE". The prefix tests are case-sensitive, so a call in lower case fails despite the
    // pattern's option.
    static const QRegularExpression pattern(QStringLiteral("OE[a-zA-Z0-9/]{0,3}[0-9][a-zA-Z0-9]{0,3}[a-zA-Z]"),
                                            QRegularExpression::CaseInsensitiveOption);
    return call.startsWith(QLatin1String("OE")) && !call.startsWith(QLatin1String("OEOE"))
           && pattern.match(call).hasMatch();
}

// The lists become sets because they are searched for each row. The band table is kept by
// reference and must outlive the marker.
ErrorMarker::ErrorMarker(const QStringList &contestBands, const QStringList &districtlist,
                         const std::optional<QString> &execregex, BandTable &bands)
    : m_bands(contestBands.cbegin(), contestBands.cend()),
      m_codes(districtlist.cbegin(), districtlist.cend()),
      m_hasPattern(execregex.has_value()),
      m_bandTable(bands)
{
    if (execregex)
        m_pattern = QRegularExpression(*execregex, QRegularExpression::CaseInsensitiveOption);
}

const QVector<int> &ErrorMarker::columnsRead()
{
    // Add a column here whenever marks() starts to read it; callers may leave the others empty,
    // and the new check would then see blank text.
    static const QVector<int> columns = {QsoField::Callsign, QsoField::Band, QsoField::Exchange, QsoField::Dupe};
    return columns;
}

QVector<CellMark> ErrorMarker::marks(const QStringList &rowTexts) const
{
    // A missing cell reads as empty text, so a short row is judged, not rejected: without a call
    // it gets the yellow call mark.
    const auto cell = [&](int i) { return i < rowTexts.size() ? rowTexts.at(i) : QString(); };
    QVector<CellMark> out;

    if (!isValidOeCall(cell(QsoField::Callsign)))
        out.append({QsoField::Callsign, markYellow(), QString()});

    const QString bandCell = cell(QsoField::Band);
    QString band = bandCell;
    // "3650 kHz" is read as 3650 and passed on as 3650000 Hz. A number that cannot be read counts
    // as out of band; a cell without "kHz" is taken as a band name.
    const int khzAt = bandCell.indexOf(QLatin1String("kHz"));
    if (khzAt >= 0) {
        bool ok = false;
        const double khz = bandCell.left(khzAt).trimmed().toDouble(&ok);
        band = ok ? m_bandTable.frequencyToBand(khz * 1000.0) : outOfBandText();
    }
    if (band == outOfBandText())
        out.append({QsoField::Band, markOrange(), outOfBandText()});
    else if (!m_bands.contains(band))
        out.append({QsoField::Band, markYellow(), bandNotAllowedToolTip()});

    const QString exchange = cell(QsoField::Exchange);
    // With a pattern the code list is not consulted. An invalid pattern marks nothing, since it
    // would otherwise fail every row.
    if (!m_hasPattern) {
        if (!m_codes.contains(exchange))
            out.append({QsoField::Exchange, markYellow(), QString()});
    } else if (m_pattern.isValid() && !m_pattern.match(exchange).hasMatch()) {
        out.append({QsoField::Exchange, markYellow(), QString()});
    }

    // Both spellings of the flag are accepted in any letter case; an empty cell gets no mark.
    const QString dupe = cell(QsoField::Dupe).toUpper();
    if (dupe == QLatin1String("TRUE") || dupe == dupeFlagText())
        out.append({QsoField::Dupe, markOrange(), QString()});
    return out;
}

bool contactWillBeLogged(const QString &call, const QString &exchange)
{
    return LogEntry::accepts(call, exchange); // the rule QSO_Add_new_contact follows
}

} // namespace EntryRules
