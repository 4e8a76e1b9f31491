/*
 * Turns the bytes of one submitted log into a ReadResult: the text is decoded, its format
 * recognised by content, and its header and contacts parsed by the Cabrillo or the ADIF reader.
 * Then the contest is chosen and the contacts are checked against it. The steps build on each
 * other: the contest choice needs the header and sometimes the contacts, and the contact check
 * dereferences the chosen contest. The reader writes straight into the caller's result. What stops
 * the reading goes to `fatal` and leaves `ok` unset; anything less becomes a warning with its line
 * number, 0 standing for the log as a whole.
 */
#include "server/logcheck/LogReader.h"

#include "contest/UtilParameters.h"
#include "evaluation/Score.h"
#include "evaluation/Statistics.h"
#include "logfile/EntryRules.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextCodec>

namespace LogCheck {

namespace {

// QDate's Julian day number of 1970-01-01. readTime subtracts it and ReadQso::time adds it back,
// so the two must use the same value.
constexpr qint64 unixEpochJulianDay = 2440588;

// Compares with ASCII '0' to '9' because QChar::isDigit also accepts the digits of other scripts.
// An empty text is refused, so a missing field is not read as 0.
bool digitsOnly(const QStringRef &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Minutes since the epoch of a date "YYYYMMDD" or "YYYY-MM-DD" and a time "HHMM" or
// "HHMMSS", and the seconds (0 for "HHMM"); false when either cannot be read.
bool readTime(QString date, const QString &time, qint64 *minute, quint8 *second)
{
    // Without the hyphens both date forms are the same eight digits and one set of positions
    // serves for both.
    date.remove(QLatin1Char('-'));
    if (date.size() != 8 || !digitsOnly(QStringRef(&date)))
        return false;
    if ((time.size() != 4 && time.size() != 6) || !digitsOnly(QStringRef(&time)))
        return false;
    // Built from the parts even when they make no real date: 20230229 gives an invalid QDate,
    // which the test below refuses.
    const QDate d(date.leftRef(4).toInt(), date.midRef(4, 2).toInt(), date.midRef(6, 2).toInt());
    const int h = time.leftRef(2).toInt(), m = time.midRef(2, 2).toInt();
    const int s = time.size() == 6 ? time.midRef(4, 2).toInt() : 0;
    // The results are written after the last check, so on false the caller's values are untouched.
    // 1970-01-02 at 0130 gives 1 * 1440 + 60 + 30 = 1530.
    if (!d.isValid() || h > 23 || m > 59 || s > 59)
        return false;
    *minute = (d.toJulianDay() - unixEpochJulianDay) * 1440 + h * 60 + m;
    *second = quint8(s);
    return true;
}

// The fields of a line between runs of blanks (space, tab and the other white space of ASCII).
QStringList blankSeparated(const QStringRef &text)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r')); };
    QStringList fields;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        while (i < n && blank(text.at(i)))
            ++i;
        const int start = i;
        while (i < n && !blank(text.at(i)))
            ++i;
        // Blanks at the end of the line leave i == start; without this test they would add an
        // empty field and upset the field counts the caller relies on.
        if (i > start)
            fields << text.mid(start, i - start).toString();
    }
    return fields;
}

// Gives the spellings of an own call one form: "oe1abc-p" becomes "OE1ABC/P". The readers use it
// for the station's own call; the call worked is put in upper case but keeps its hyphens.
QString normalCall(const QString &call)
{
    QString c = call.trimmed().toUpper();
    c.replace(QLatin1Char('-'), QLatin1Char('/'));
    return c;
}

// Reads one log. It holds references to the catalog, the options and the result, so these must
// live as long as it does, and one Reader serves one result because the first contest and station
// found stay in its members.
class Reader
{
public:
    Reader(const ContestCatalog &catalog, const ReadOptions &options, ReadResult &out)
        : m_catalog(catalog), m_options(options), m_out(out)
    {
    }

    void warn(int line, const QString &text) { m_out.warnings.append(LogIssue{line, text}); }

    // Every text of a contact repeats in other contacts: each is held once, a big exercise is
    // held in memory at once. Own call, band, mode, reports and exchanges repeat within the log
    // and are looked up in a small table of the log's own first; the call worked repeats in
    // the other logs.
    void pool(ReadQso &q)
    {
        // Goes through pointers so that each member is replaced in place by the shared text; the
        // buffer made while parsing is then released.
        for (QString *t : {&q.ownCall, &q.band, &q.mode, &q.rstSent, &q.rstReceived, &q.exchangeSent, &q.exchangeReceived,
                           &q.operatorCall}) {
            // Key and value are equal texts. The value is the pool's copy, so the pool is asked
            // once for each different text of this log.
            auto it = m_logTexts.constFind(*t);
            if (it == m_logTexts.constEnd())
                it = m_logTexts.insert(*t, m_texts->shared(*t));
            *t = *it;
        }
        q.call = m_texts->shared(q.call);
    }

    void readCabrillo(const QString &text, bool headerOnly);
    void readAdif(const QString &text, bool utf8);
    bool chooseContest();
    void checkContacts();

private:
    void cabrilloQso(const QString &line, int lineNo);
    void adifRecord(const QHash<QString, QString> &fields, int lineNo);

    const ContestCatalog &m_catalog;
    const ReadOptions &m_options;
    ReadResult &m_out;
    QString m_adifContest; // CONTEST_ID of the records
    QString m_adifStation; // STATION_CALLSIGN of the records
    // Text to its shared copy, for this log alone; it spares the lookups in the pool, which may
    // hold the texts of many logs.
    QHash<QString, QString> m_logTexts;
    TextPool m_ownTexts;
    // The caller's pool when the options give one, so that logs read one after another share their
    // texts, else the reader's own. The initializer reads m_options, so this member must stay
    // declared after it. The texts outlive the own pool because QString counts its references.
    TextPool *m_texts = m_options.texts ? m_options.texts : &m_ownTexts;
};

// Reads the fields by position: frequency, mode, date, time, own call, report and exchange sent,
// call worked, report and exchange received. A line that cannot be read gives a warning and no
// contact; the rest of the log is still read.
void Reader::cabrilloQso(const QString &line, int lineNo)
{
    const QStringList t = blankSeparated(line.midRef(4));
    // Nine is the four fields up to the time and the five from the own call to the received
    // report. The received exchange alone may be missing.
    if (t.size() < 9) {
        warn(lineNo, QStringLiteral("QSO-Zeile nicht lesbar, übergangen"));
        return;
    }
    ReadQso q;
    q.line = lineNo;
    const QString freq = t.at(0);
    // PH is stored as SSB, so the check against the contest's modes and the category check see one
    // name for it.
    q.mode = t.at(1).toUpper();
    if (q.mode == QLatin1String("PH"))
        q.mode = QStringLiteral("SSB");
    if (!readTime(t.at(2), t.at(3), &q.minute, &q.second)) {
        warn(lineNo, QStringLiteral("Datum oder Uhrzeit nicht lesbar: ") + t.at(2) + QLatin1Char(' ') + t.at(3));
        return;
    }
    QStringList rest = t.mid(4);
    // The logger writes a period field (one digit) before the own call; other programs do not.
    if (rest.at(0).size() == 1 && rest.at(0).at(0).isDigit())
        rest.removeFirst();
    // Counted again because the period field may have gone: nine fields with a period leave four
    // here, and rest.at(4) below would be out of range.
    if (rest.size() < 5) {
        warn(lineNo, QStringLiteral("QSO-Zeile nicht lesbar, übergangen"));
        return;
    }
    q.ownCall = normalCall(rest.at(0));
    q.rstSent = rest.at(1);
    q.exchangeSent = rest.at(2).toUpper();
    q.call = rest.at(3).toUpper();
    q.rstReceived = rest.at(4);
    q.exchangeReceived = rest.size() > 5 ? rest.at(5).toUpper() : QString();
    // One more field of a single digit is passed over in silence; anything else after the received
    // exchange is reported, but the contact is kept.
    if (rest.size() > 6 && !(rest.size() == 7 && rest.at(6).size() == 1 && rest.at(6).at(0).isDigit()))
        warn(lineNo, QStringLiteral("Zusätzliche Felder am Zeilenende übergangen"));
    // The frequency column: a band value, or whole kilohertz.
    bool isNumber = false;
    const double khz = freq.toDouble(&isNumber);
    q.band = bandOf(freq, 0);
    // bandOf returns a text it does not know unchanged, so equality means "no band value found, or
    // a band name already". The limit of 1000 tells the two apart: "160" stays a band, "14025"
    // becomes 14025000 Hz and its band is looked up by frequency. "14000" was already turned into
    // "20" and keeps no frequency.
    if (isNumber && q.band == freq && khz >= 1000) {
        q.frequencyHz = khz * 1000.0;
        q.band = bandOf(QString(), q.frequencyHz);
    }
    pool(q);
    m_out.qsos.append(q);
}

// Goes through the file line by line, so the line numbers in warnings and contacts are those of
// the submitted file. With `headerOnly` the QSO lines are skipped but the walk goes on, since
// header tags may follow them and END-OF-LOG must still be seen.
void Reader::readCabrillo(const QString &text, bool headerOnly)
{
    LogHeader &h = m_out.header;
    int lineNo = 0;
    int from = 0;
    bool started = false;
    // With <= a file that ends in a line break has one last empty line, which is counted and
    // skipped. The loop still ends, because `from` is then one past the size.
    while (from <= text.size()) {
        int nl = text.indexOf(QLatin1Char('\n'), from);
        if (nl < 0)
            nl = text.size();
        QString line = text.mid(from, nl - from);
        from = nl + 1;
        ++lineNo;
        // Lines are cut at '\n', so a file with CR LF line ends leaves a '\r' here.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const int colon = line.indexOf(QLatin1Char(':'));
        const QString tag = colon < 0 ? QString() : line.left(colon).trimmed().toUpper();
        const QString value = colon < 0 ? QString() : line.mid(colon + 1).trimmed();
        // Reached by lines with text alone, so blank lines after END-OF-LOG give no warning. The
        // first line with text gives one warning and ends the reading.
        if (m_out.complete) {
            warn(lineNo, QStringLiteral("Text nach END-OF-LOG: übergangen"));
            break;
        }
        if (tag == QLatin1String("START-OF-LOG")) {
            started = true;
        } else if (tag == QLatin1String("QSO")) {
            if (!headerOnly)
                cabrilloQso(line, lineNo);
        } else if (tag == QLatin1String("END-OF-LOG")) {
            m_out.complete = true;
        } else if (tag == QLatin1String("CALLSIGN")) {
            h.call = normalCall(value);
        } else if (tag == QLatin1String("CONTEST")) {
            h.contest = value;
        } else if (tag == QLatin1String("CATEGORY-OPERATOR")) {
            h.categoryOperator = value.toUpper();
        } else if (tag == QLatin1String("CATEGORY-OVERLAY")) {
            h.categoryOverlay = value.toUpper();
        } else if (tag == QLatin1String("CATEGORY-STATION")) {
            h.categoryStation = value.toUpper();
        } else if (tag == QLatin1String("CATEGORY-POWER")) {
            h.categoryPower = value.toUpper();
        } else if (tag == QLatin1String("CATEGORY")) {
            h.category = value.toUpper();
        } else if (tag == QLatin1String("LICENSE-DATE")) {
            h.licenseDate = value;
        } else if (tag == QLatin1String("CLAIMED-SCORE")) {
            // A value that is no plain whole number, such as "12.345", gives a warning and leaves
            // the claimed score as it was.
            bool ok = false;
            const int score = value.toInt(&ok);
            if (ok)
                h.claimedScore = score;
            else
                warn(lineNo, QStringLiteral("CLAIMED-SCORE nicht lesbar: ") + value);
        } else if (tag == QLatin1String("CREATED-BY")) {
            h.createdBy = value;
        } else if (tag == QLatin1String("LOCATION")) {
            h.location = value.toUpper();
        } else if (tag == QLatin1String("NAME")) {
            h.name = value;
        } else if (tag == QLatin1String("ADDRESS")) {
            // Address, operators and soapbox gather over repeated lines; for the other named tags
            // above, a later line replaces the earlier one.
            h.address = h.address.isEmpty() ? value : h.address + QLatin1Char(' ') + value;
        } else if (tag == QLatin1String("EMAIL")) {
            h.email = value;
        } else if (tag == QLatin1String("OPERATORS")) {
            h.operators += value.toUpper().split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
        } else if (tag == QLatin1String("SOAPBOX")) {
            h.soapbox = h.soapbox.isEmpty() ? value : h.soapbox + QLatin1Char(' ') + value;
        } else if (!tag.isEmpty() && !tag.contains(QLatin1Char(' '))) {
            // Unknown tags are kept with their values. A blank within the tag marks free text that
            // happens to hold a colon: "My rig: 100 W" goes to the warning below instead.
            h.otherTags.append({tag, value});
        } else {
            warn(lineNo, QStringLiteral("Zeile nicht lesbar, übergangen"));
        }
    }
    if (!started)
        warn(1, QStringLiteral("START-OF-LOG: fehlt"));
    if (!m_out.complete)
        warn(lineNo, QStringLiteral("END-OF-LOG: fehlt – die Datei ist womöglich unvollständig"));
}

// Makes a contact of one record's fields, keyed by tag in upper case; a field the record lacks
// reads as an empty text. A record without a readable date and time is dropped with a warning, and
// then gives neither station nor contest to the header.
void Reader::adifRecord(const QHash<QString, QString> &f, int lineNo)
{
    ReadQso q;
    q.line = lineNo;
    q.call = f.value(QStringLiteral("CALL")).trimmed().toUpper();
    if (!readTime(f.value(QStringLiteral("QSO_DATE")).trimmed(), f.value(QStringLiteral("TIME_ON")).trimmed(), &q.minute,
                  &q.second)) {
        warn(lineNo, QStringLiteral("Datum oder Uhrzeit nicht lesbar: ") + f.value(QStringLiteral("QSO_DATE")) + QLatin1Char(' ')
                         + f.value(QStringLiteral("TIME_ON")));
        return;
    }
    bool ok = false;
    QString freqText = f.value(QStringLiteral("FREQ"));
    if (freqText.isEmpty())
        freqText = f.value(QStringLiteral("FREQUENCY"));
    const double mhz = freqText.trimmed().toDouble(&ok);
    // FREQ is in megahertz: 14.025 becomes 14025000 Hz. An unreadable or zero value leaves the
    // frequency unset, and the band then rests on BAND alone.
    if (ok && mhz > 0)
        q.frequencyHz = mhz * 1e6;
    q.band = bandOf(f.value(QStringLiteral("BAND")).trimmed(), q.frequencyHz);
    q.mode = f.value(QStringLiteral("MODE")).trimmed().toUpper();
    q.rstSent = f.value(QStringLiteral("RST_SENT")).trimmed();
    q.rstReceived = f.value(QStringLiteral("RST_RCVD")).trimmed();
    const QStringList notes = f.value(QStringLiteral("NOTES")).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    q.exchangeReceived = f.value(QStringLiteral("SRX_STRING")).trimmed().toUpper();
    if (q.exchangeReceived.isEmpty() && !notes.isEmpty())
        q.exchangeReceived = notes.first().toUpper();
    q.exchangeSent = f.value(QStringLiteral("STX_STRING")).trimmed().toUpper();
    if (q.exchangeSent.isEmpty() && notes.size() > 1)
        q.exchangeSent = notes.last().toUpper();
    q.operatorCall = f.value(QStringLiteral("OPERATOR")).trimmed().toUpper();
    q.ownCall = normalCall(f.value(QStringLiteral("STATION_CALLSIGN")));
    if (q.ownCall.isEmpty())
        q.ownCall = normalCall(f.value(QStringLiteral("OWNER_CALLSIGN")));
    // The first record that names a station decides the call of the whole log, and likewise for
    // the contest below. Later records that differ do not change it.
    if (m_adifStation.isEmpty())
        m_adifStation = q.ownCall;
    const QString contest = f.value(QStringLiteral("CONTEST_ID")).trimmed();
    if (m_adifContest.isEmpty())
        m_adifContest = contest;
    pool(q);
    m_out.qsos.append(q);
}

// Jumps from tag to tag and collects fields until <EOR>, then hands them to adifRecord. The
// declared length says where a value ends, so a '<' inside a value is not taken for a tag. `utf8`
// tells whether the length may have been counted in UTF-8 bytes.
void Reader::readAdif(const QString &text, bool utf8)
{
    const int n = text.size();
    int pos = 0;
    int line = 1;
    int lineCounted = 0; // `line` is the line of position `lineCounted`
    // Counts line breaks from where the last call stopped, so the file is counted through once at
    // most. It cannot go back: positions must be asked for in rising order, as the loop below does
    // with the start of each tag.
    auto lineOf = [&](int p) {
        for (; lineCounted < p; ++lineCounted)
            if (text.at(lineCounted) == QLatin1Char('\n'))
                ++line;
        return line;
    };
    // A header is there when the file does not begin with a tag; it ends at <EOH>.
    bool inHeader = n > 0 && text.at(0) != QLatin1Char('<');
    // If this stayed set, each field would be taken for part of the header and no contact would be
    // read.
    if (inHeader && text.indexOf(QLatin1String("<EOH>"), 0, Qt::CaseInsensitive) < 0) {
        inHeader = false; // free text before the first record, no header end
    }
    QHash<QString, QString> fields;
    int recordLine = 0;
    bool sawRecord = false;
    bool truncated = false;
    while (pos < n) {
        const int lt = text.indexOf(QLatin1Char('<'), pos);
        if (lt < 0)
            break;
        const int gt = text.indexOf(QLatin1Char('>'), lt + 1);
        if (gt < 0) {
            truncated = true;
            warn(lineOf(lt), QStringLiteral("Unvollständiges Feld am Dateiende"));
            break;
        }
        const QStringRef inner = text.midRef(lt + 1, gt - lt - 1);
        const int colon = inner.indexOf(QLatin1Char(':'));
        const QString tag = (colon < 0 ? inner : inner.left(colon)).trimmed().toString().toUpper();
        // A tag without a length carries no value. Besides EOH and EOR such tags are passed over.
        if (colon < 0) {
            pos = gt + 1;
            if (tag == QLatin1String("EOH")) {
                inHeader = false;
                fields.clear();
            } else if (tag == QLatin1String("EOR")) {
                // An <EOR> with no fields before it, as after a doubled <EOR>, makes no contact.
                if (!inHeader && !fields.isEmpty())
                    adifRecord(fields, recordLine);
                sawRecord = true;
                fields.clear();
            }
            continue;
        }
        QStringRef lengthText = inner.mid(colon + 1);
        // A type letter may follow the length: of "<QSO_DATE:8:D>" the part "8" is kept.
        const int typeColon = lengthText.indexOf(QLatin1Char(':'));
        if (typeColon >= 0)
            lengthText = lengthText.left(typeColon);
        bool ok = false;
        const int length = lengthText.trimmed().toInt(&ok);
        if (!ok || length < 0 || tag.isEmpty()) {
            warn(lineOf(lt), QStringLiteral("Feld nicht lesbar: <") + inner.toString() + QLatin1Char('>'));
            // Goes on behind the tag; the value that follows is skipped because the search looks
            // for the next '<'.
            pos = gt + 1;
            continue;
        }
        // The length counts characters; some programs count UTF-8 bytes. The count that ends
        // before a blank, a line end, the next tag or the file end is taken, characters first.
        int start = gt + 1;
        // End of the value when the length counts characters. A surrogate pair is one character
        // but two places in the QString, so it moves the end by 2.
        int endChars = start;
        for (int k = 0; k < length && endChars < n; ++k)
            endChars += (text.at(endChars).isHighSurrogate() && endChars + 1 < n) ? 2 : 1;
        int counted = 0;
        for (int i = start; i < endChars; ++i)
            counted += text.at(i).isHighSurrogate() ? 0 : 1;
        // The file ended before the length was reached: "<CALL:6>OE1" at the end gives 3 of 6.
        // Reading stops, and the record begun is dropped below.
        if (counted < length) {
            truncated = true;
            warn(lineOf(lt), QStringLiteral("Feld ") + tag + QStringLiteral(" abgeschnitten: die Datei ist unvollständig"));
            break;
        }
        auto boundary = [&](int p) { return p >= n || text.at(p).isSpace() || text.at(p) == QLatin1Char('<'); };
        int end = endChars;
        // Tried when the count in characters ends in the middle of something. "<NAME:5>Jörg<EOR>"
        // ends after the '<' by characters; by bytes J, ö, r and g take 1 + 2 + 1 + 1 = 5, and the
        // value ends before the '<'.
        if (utf8 && !boundary(endChars)) {
            int bytes = 0, p = start;
            while (p < n && bytes < length) {
                const uint c = text.at(p).unicode();
                if (text.at(p).isHighSurrogate()) {
                    bytes += 4;
                    p += 2;
                    continue;
                }
                // Length of the character in UTF-8: one byte below 0x80, two below 0x800, else
                // three. Surrogate pairs, four bytes each, were dealt with above.
                bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
                ++p;
            }
            // The count can overshoot when the length falls inside a character; then, or without a
            // boundary, the count in characters stands.
            if (bytes == length && boundary(p))
                end = p;
        }
        if (!inHeader) {
            // The first field of a record gives its line, which the contact and its warnings carry
            // even when the record runs over several lines.
            if (fields.isEmpty())
                recordLine = lineOf(lt);
            // A tag repeated within a record replaces the earlier value.
            fields.insert(tag, text.mid(start, end - start));
        } else if (tag == QLatin1String("PROGRAMID")) {
            m_out.header.createdBy = text.mid(start, end - start);
        }
        pos = end;
    }
    // Fields left over mean a last record without <EOR>. In this branch `complete` is not set,
    // even if the record is kept.
    if (truncated || !fields.isEmpty()) {
        if (!truncated)
            warn(recordLine, QStringLiteral("Letzter Datensatz ohne <EOR> – die Datei ist womöglich unvollständig"));
        // Kept when it holds a whole contact; the warning names it either way.
        const bool whole = fields.contains(QStringLiteral("CALL")) && fields.contains(QStringLiteral("QSO_DATE"))
                           && fields.contains(QStringLiteral("TIME_ON")) && fields.contains(QStringLiteral("MODE"))
                           && (fields.contains(QStringLiteral("BAND")) || fields.contains(QStringLiteral("FREQ")));
        // After a cut-off field the record is dropped even if the needed fields are there, as its
        // remaining fields were lost.
        if (!truncated && whole)
            adifRecord(fields, recordLine);
    } else {
        m_out.complete = sawRecord || m_out.qsos.isEmpty();
    }
    m_out.header.contest = m_adifContest;
    m_out.header.call = m_adifStation;
}

// Settles the contest in this order: the name in the log, the name in the options, then the
// contacts themselves. On false `fatal` says why. An unknown name is an error and does not lead on
// to recognition by the contacts.
bool Reader::chooseContest()
{
    const ContestInfo *named = nullptr;
    if (!m_out.header.contest.isEmpty()) {
        named = m_catalog.find(m_out.header.contest);
        if (!named) {
            m_out.fatal = QStringLiteral("Unbekannter Wettbewerb „") + m_out.header.contest + QStringLiteral("“");
            return false;
        }
    }
    const ContestInfo *expected = nullptr;
    if (!m_options.contest.isEmpty()) {
        expected = m_catalog.find(m_options.contest);
        if (!expected) {
            m_out.fatal = QStringLiteral("Unbekannter Wettbewerb „") + m_options.contest + QStringLiteral("“");
            return false;
        }
    }
    // Compares catalog entries, not names, so two spellings that lead to the same entry agree.
    if (named && expected && named != expected) {
        m_out.fatal = QStringLiteral("Das Log gehört zum Wettbewerb „") + named->name() + QStringLiteral("“, nicht zu „")
                      + expected->name() + QStringLiteral("“");
        return false;
    }
    m_out.contest = named ? named : expected;
    if (m_out.contest)
        return true;
    // No name: the one contest whose day and bands fit the contacts.
    QVector<const ContestInfo *> fitting;
    // The day text depends on the contact alone, so it is made once here and not again for every
    // contest of the catalog.
    QStringList days;
    days.reserve(m_out.qsos.size());
    for (const ReadQso &q : qAsConst(m_out.qsos))
        days << q.time().left(10);
    for (const ContestInfo &c : m_catalog.contests()) {
        int onDay = 0;
        bool bandsFit = true;
        for (int i = 0; i < m_out.qsos.size(); ++i) {
            const ReadQso &q = m_out.qsos.at(i);
            onDay += c.isContestDate(days.at(i)) ? 1 : 0;
            bandsFit = bandsFit && c.def.bands.contains(q.band);
        }
        // Each band must fit, but more than half of the contacts on a contest day are enough, so a
        // few wrong dates do no harm. Of 10 contacts 6 suffice (12 > 10) and 5 do not (10 > 10).
        if (bandsFit && !m_out.qsos.isEmpty() && onDay * 2 > m_out.qsos.size())
            fitting.append(&c);
    }
    // Two contests that fit are as bad as none: the choice would be a guess, so the log is
    // refused.
    if (fitting.size() == 1) {
        m_out.contest = fitting.first();
        return true;
    }
    m_out.fatal = QStringLiteral("Wettbewerb nicht erkennbar: das Log nennt keinen (CONTEST bzw. CONTEST_ID)");
    return false;
}

// Adds warnings and changes no contact; one contact can get several. It needs the contest set by
// chooseContest.
void Reader::checkContacts()
{
    const ContestInfo &c = *m_out.contest;
    const ContestDefinition &d = c.def;
    const QString execname = d.execname.isEmpty() ? QStringLiteral("Austausch") : d.execname;
    QSet<QString> operators;
    int cwCount = 0, phoneCount = 0;
    for (const ReadQso &q : qAsConst(m_out.qsos)) {
        if (q.call.isEmpty())
            warn(q.line, QStringLiteral("Rufzeichen der Gegenstation fehlt"));
        if (!d.bands.contains(q.band))
            warn(q.line, QStringLiteral("Band ") + q.band + QStringLiteral(" gehört nicht zu diesem Wettbewerb"));
        if (!d.modes.contains(q.mode))
            warn(q.line, QStringLiteral("Betriebsart ") + q.mode + QStringLiteral(" gehört nicht zu diesem Wettbewerb"));
        if (!c.isValidExchange(q.exchangeReceived))
            warn(q.line, execname + QStringLiteral(" „") + q.exchangeReceived + QStringLiteral("“ unbekannt"));
        if (!isValidReport(q.rstReceived, q.mode, d.minrst, d.maxrst))
            warn(q.line, QStringLiteral("Ungültiger Rapport erhalten „") + q.rstReceived + QStringLiteral("“ in ") + q.mode);
        if (!isValidReport(q.rstSent, q.mode, d.minrst, d.maxrst))
            warn(q.line, QStringLiteral("Ungültiger Rapport gegeben „") + q.rstSent + QStringLiteral("“ in ") + q.mode);
        const QString time = q.time();
        // Two conditions, because the time segment and the date are tested apart. The message
        // shows the first 15 characters, date and HHMM, without the seconds.
        if (checkQsoInTimesegment(time, d.contesttimes) == QLatin1String("0") || !c.isContestDate(time.left(10)))
            warn(q.line, QStringLiteral("QSO außerhalb der Wettbewerbszeit (") + time.left(15) + QStringLiteral(" UTC)"));
        if (!q.operatorCall.isEmpty())
            operators.insert(q.operatorCall);
        if (q.mode == QLatin1String("CW"))
            ++cwCount;
        else if (EntryRules::isPhoneMode(q.mode))
            ++phoneCount;
    }
    if (m_out.qsos.isEmpty())
        warn(0, QStringLiteral("Das Log enthält keine QSO"));

    // The category against the contacts (only the Cabrillo-like log names one).
    const LogHeader &h = m_out.header;
    // The checks below compare the category with the contacts; for a check log they are left out.
    if (h.checkLog())
        return;
    QStringList allOperators = h.operators;
    // The operators of the header and of the contacts together, each once. Both were put in upper
    // case when read, so plain comparison is enough. The added ones come from a QSet, so their
    // order in the message is not fixed.
    for (const QString &op : qAsConst(operators))
        if (!allOperators.contains(op))
            allOperators << op;
    if (h.categoryOperator == QLatin1String("SINGLE-OP") && allOperators.size() > 1)
        warn(0, QStringLiteral("Kategorie SINGLE-OP, aber mehrere Operatoren: ") + allOperators.join(QLatin1Char(' ')));
    const QString mode = h.categoryMode();
    if (mode == QLatin1String("SSB") && cwCount > 0)
        warn(0, QStringLiteral("Kategorie SSB, aber ") + QString::number(cwCount) + QStringLiteral(" QSO in CW"));
    if (mode == QLatin1String("CW") && phoneCount > 0)
        warn(0, QStringLiteral("Kategorie CW, aber ") + QString::number(phoneCount) + QStringLiteral(" QSO in Telefonie"));
    if (mode == QLatin1String("MIX") && !m_out.qsos.isEmpty()) {
        // The share the logger shows the operator: CW contacts among the scoring contacts.
        QVector<QSOrecord> records;
        records.reserve(m_out.qsos.size());
        for (int i = 0; i < m_out.qsos.size(); ++i)
            records.append(m_out.qsos.at(i).record(i + 1));
        BandTable bands;
        Score::Inputs in;
        in.contestname = d.contestname;
        in.contesttimes = d.contesttimes;
        // Uses the contest's own exchanges and times, so the share rests on the contacts that
        // score, not on the plain CW count above.
        const Score::Result r = Score::compute(records, c.exchanges, m_catalog.multicalls(), in, bands);
        const Score::CwShare share = Score::cwShare(r.cw, r.scoring, QStringLiteral("MIX"));
        if (share.visibility == Score::CwShare::ShowBoth && share.ratio < 10)
            warn(0, QStringLiteral("Kategorie MIX verlangt mindestens 10 % CW-QSO, im Log sind es ") + QString::number(share.ratio)
                        + QStringLiteral(" %"));
    }
    if (mode == QLatin1String("NEWCOMER") && h.licenseDate.isEmpty())
        warn(0, QStringLiteral("Kategorie NEWCOMER ohne LICENSE-DATE"));
    if (!h.category.isEmpty()) {
        QStringList known;
        for (const QString &cat : d.contestmodes)
            known << cat.toUpper();
        // These two are accepted by their full text: categoryMode takes the last word, "INTERESSE"
        // for the second, and that would be looked up as a mode.
        const bool special = h.category == QLatin1String("STAATSFUNKSTELLEN")
                             || h.category == QLatin1String("ORGANISATION OEFFENT. INTERESSE");
        if (!special && !known.contains(mode))
            warn(0, QStringLiteral("Kategorie „") + h.category + QStringLiteral("“ ist in diesem Wettbewerb nicht vorgesehen"));
    }
}

} // namespace

// The last word of the category: "SINGLE-OP SSB" gives "SSB", and a category of one word is
// returned whole.
QString LogHeader::categoryMode() const
{
    const int blank = category.lastIndexOf(QLatin1Char(' '));
    return (blank < 0 ? category : category.mid(blank + 1)).toUpper();
}

// The reverse of readTime, as "YYYY-MM-DD HHMMSS". Other code cuts it by position, the first 10
// characters being the date, so the widths must stay fixed.
QString ReadQso::time() const
{
    // Rounds down for times before 1970 too, where C++ division would round towards zero. Minute
    // -1 gives day -(1440 / 1440) = -1 and minute 1439 of that day, so 1969-12-31 2359.
    const qint64 day = minute >= 0 ? minute / 1440 : -((-minute + 1439) / 1440);
    const int ofDay = int(minute - day * 1440);
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(day + unixEpochJulianDay).getDate(&y, &m, &d);
    // The array below has room for four digits of the year; other years take the slower way.
    if (y < 0 || y > 9999)
        return QString::asprintf("%04d-%02d-%02d %02d%02d%02d", y, m, d, ofDay / 60, ofDay % 60, int(second));
    // Written digit by digit: this runs for every contact of every log checked.
    QChar text[17];
    // Fills the digits from the right, with leading zeros: put(5, 7, 2) writes "07" at places 5
    // and 6.
    auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = QLatin1Char(char('0' + value % 10));
    };
    put(0, y, 4);
    text[4] = text[7] = QLatin1Char('-');
    put(5, m, 2);
    put(8, d, 2);
    text[10] = QLatin1Char(' ');
    put(11, ofDay / 60, 2);
    put(13, ofDay % 60, 2);
    put(15, second, 2);
    // The length is given because the array has no closing zero.
    return QString(text, 17);
}

// Returns the stored text equal to `text`; a text not yet known becomes the stored one. Equal
// texts then share one buffer, through QString's implicit sharing.
QString TextPool::shared(const QString &text)
{
    auto it = m_texts.constFind(text);
    if (it == m_texts.constEnd())
        it = m_texts.insert(text);
    return *it;
}

// The contact in the form the score takes. The values go in by position, so their order must
// follow QSOrecord. The sent exchange, own call, frequency and line number are not carried over.
QSOrecord ReadQso::record(int id) const
{
    return {QString::number(id), time(), call, band, mode, rstSent, rstReceived, exchangeReceived, QString(), operatorCall,
            QStringLiteral("False"), QString()};
}

QString decodeLogText(const QByteArray &bytes, bool *wasUtf8)
{
    QTextCodec::ConverterState state;
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    // One invalid sequence is enough to read the whole text as Windows-1252, where "ü" is the
    // single byte 0xFC, which is not valid in UTF-8. Plain ASCII counts as UTF-8.
    const bool isUtf8 = state.invalidChars == 0;
    if (!isUtf8)
        text = QTextCodec::codecForName("Windows-1252")->toUnicode(bytes);
    // A byte order mark left in front would hide START-OF-LOG from detectFormat and make readAdif
    // take the file for one with a header.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (wasUtf8)
        *wasUtf8 = isUtf8;
    return text;
}

// Cabrillo is tried first and must begin the text, with nothing but white space before it; ADIF
// tags are sought anywhere. A Cabrillo log that quotes "<call:5>" in a remark is thus still
// Cabrillo.
LogFormat detectFormat(const QString &text)
{
    static const QRegularExpression adifTag(QStringLiteral("<(eoh|eor|call:\\d|qso_date:\\d|adif_ver:\\d|programid:\\d)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cabrillo(QStringLiteral("^\\s*START-OF-LOG:"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (cabrillo.match(text).hasMatch())
        return LogFormat::Cabrillo;
    if (adifTag.match(text).hasMatch())
        return LogFormat::Adif;
    return LogFormat::Unknown;
}

// Finds the band name the contests use, trying the text before the frequency. A text that leads to
// no band is returned trimmed but otherwise unchanged; cabrilloQso relies on that to see that its
// column may hold kilohertz.
QString bandOf(const QString &bandText, double frequencyHz)
{
    static const QHash<QString, QString> cabrilloValues = {
        {QStringLiteral("1800"), QStringLiteral("160")}, {QStringLiteral("3500"), QStringLiteral("80")},
        {QStringLiteral("7000"), QStringLiteral("40")},  {QStringLiteral("14000"), QStringLiteral("20")},
        {QStringLiteral("21000"), QStringLiteral("15")}, {QStringLiteral("28000"), QStringLiteral("10")},
        {QStringLiteral("50"), QStringLiteral("6")},     {QStringLiteral("144"), QStringLiteral("2m")},
        {QStringLiteral("432"), QStringLiteral("70cm")}, {QStringLiteral("2.3G"), QStringLiteral("13cm")}};
    static const BandTable table;
    const QString t = bandText.trimmed();
    const auto c = cabrilloValues.constFind(t.toUpper());
    if (c != cabrilloValues.constEnd())
        return *c;
    const QString lower = t.toLower();
    if (!lower.isEmpty() && table.row(lower))
        return lower;
    // "20m" becomes "20" when the table has that row. Names that carry their unit were found whole
    // just above, and those in centimetres must not lose the m.
    if (lower.endsWith(QLatin1Char('m')) && table.row(lower.chopped(1)) && !lower.endsWith(QLatin1String("cm")))
        return lower.chopped(1);
    if (frequencyHz > 0) {
        const QString band = table.frequencyToBand(frequencyHz);
        // A frequency outside the bands does not override a band text that was given; without a
        // text, its out-of-band answer is the result.
        if (band != outOfBandText() || t.isEmpty())
            return band;
    }
    if (lower == QLatin1String("out of bandm"))
        return outOfBandText();
    return t;
}

// One name for the phone modes, so that a contact logged as SSB by one station and LSB by the
// other can be compared. Other modes come back in upper case.
QString matchMode(const QString &mode)
{
    const QString m = mode.toUpper();
    if (m == QLatin1String("SSB") || m == QLatin1String("USB") || m == QLatin1String("LSB") || m == QLatin1String("AM")
        || m == QLatin1String("DV") || m == QLatin1String("PH"))
        return QStringLiteral("PH");
    return m;
}

bool isValidReport(const QString &report, const QString &mode, int minrst, int maxrst)
{
    const bool phone = EntryRules::isPhoneMode(mode) || matchMode(mode) == QLatin1String("PH");
    if (report.size() != (phone ? 2 : 3) || !digitsOnly(QStringRef(&report)))
        return false;
    const int v = report.toInt();
    // A phone report has no third digit, so the limits lose theirs by whole division: with 111 and
    // 599 phone reports run from 11 to 59.
    return phone ? (v >= minrst / 10 && v <= maxrst / 10) : (v >= minrst && v <= maxrst);
}

// `ok` is set at the very end, or after the contest choice when the contacts are not wanted. A
// result returned earlier carries `fatal`, and possibly the header and contacts read so far.
ReadResult readLog(const QByteArray &bytes, const ContestCatalog &catalog, const ReadOptions &options)
{
    ReadResult out;
    if (bytes.trimmed().isEmpty()) {
        out.fatal = QStringLiteral("Die Datei ist leer");
        return out;
    }
    // Tested on the bytes before decoding; it also turns away UTF-16 text, where ASCII characters
    // carry a zero byte.
    if (bytes.contains('\0')) {
        out.fatal = QStringLiteral("Keine Textdatei: die Datei enthält Binärdaten");
        return out;
    }
    bool utf8 = false;
    const QString text = decodeLogText(bytes, &utf8);
    out.format = detectFormat(text);
    Reader reader(catalog, options, out);
    if (out.format == LogFormat::Cabrillo) {
        reader.readCabrillo(text, options.headerOnly);
    } else if (out.format == LogFormat::Adif) {
        reader.readAdif(text, utf8);
    } else {
        out.fatal = QStringLiteral("Kein Log: weder ein Cabrillo-Log (START-OF-LOG:) noch ADIF");
        return out;
    }
    // Gives back the room the vector kept for growing, since the results of many logs are held at
    // once.
    out.qsos.squeeze();
    // The caller's call is a fallback; a call named in the log takes precedence.
    if (out.header.call.isEmpty())
        out.header.call = normalCall(options.call);
    if (out.header.call.isEmpty()) {
        out.fatal = QStringLiteral("Das Rufzeichen der Station fehlt (CALLSIGN bzw. STATION_CALLSIGN)");
        return out;
    }
    // An ADIF log is read whole even for `headerOnly`, because its station and contest come from
    // the records.
    const bool withoutContacts = options.headerOnly && out.format == LogFormat::Cabrillo;
    if (withoutContacts && out.header.contest.isEmpty() && options.contest.isEmpty()) {
        // The contest is then recognised by the contacts' days and bands.
        ReadOptions whole = options;
        // With this off `withoutContacts` is false in the second call, so it cannot call itself
        // again.
        whole.headerOnly = false;
        return readLog(bytes, catalog, whole);
    }
    if (!reader.chooseContest())
        return out;
    if (withoutContacts) {
        out.ok = true;
        return out;
    }
    reader.checkContacts();
    out.ok = true;
    return out;
}

} // namespace LogCheck
