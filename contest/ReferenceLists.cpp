/*
 * Loads the exchange list and the call list from separated text and answers look-ups on the first.
 * Both readers decode the whole file with readText, then pull rows from a CsvReader until it
 * returns false, after which error() tells an unclosed quote from the normal end. The exchange
 * list skips short rows and collects problems, whereas the call list stops at the first.
 * callListBodyProblem runs the same row reader over bytes in memory.
 */
#include "contest/ReferenceLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>

CsvReader::CsvReader(const QString &text, QChar separator) : m_text(text), m_sep(separator) {}

// Each call resumes at m_pos and clears the previous error, so error() must be read before calling
// again. A final line break adds no row, but a separator at the very end adds an empty last field.
bool CsvReader::next(QStringList &row)
{
    row.clear();
    m_error.clear();
    const int n = m_text.size();
    if (m_pos >= n)
        return false;
    // Counts the row's first line; line feeds inside quoted fields are added below, so
    // lineNumber() ends up at the row's last line.
    ++m_line;
    // An empty line is a row without fields.
    if (m_text.at(m_pos) == QLatin1Char('\n') || m_text.at(m_pos) == QLatin1Char('\r')) {
        if (m_text.at(m_pos) == QLatin1Char('\r') && m_pos + 1 < n && m_text.at(m_pos + 1) == QLatin1Char('\n'))
            ++m_pos;
        ++m_pos;
        return true;
    }
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    while (m_pos < n) {
        const QChar c = m_text.at(m_pos);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (m_pos + 1 < n && m_text.at(m_pos + 1) == QLatin1Char('"')) {
                    field += c;
                    m_pos += 2;
                    continue;
                }
                quoted = false;
                ++m_pos;
                continue;
            }
            if (c == QLatin1Char('\n'))
                ++m_line;
            field += c;
            ++m_pos;
            continue;
        }
        // A quote opens quoting only at the start of a field; later it is an ordinary character,
        // so 5"x keeps it. Inside quotes separators and line breaks belong to the field, and a
        // doubled quote gives one.
        if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
            ++m_pos;
            continue;
        }
        if (c == m_sep) {
            row.append(field);
            field.clear();
            wasQuoted = false;
            ++m_pos;
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && m_pos + 1 < n && m_text.at(m_pos + 1) == QLatin1Char('\n'))
                ++m_pos;
            ++m_pos;
            row.append(field);
            return true;
        }
        field += c;
        ++m_pos;
    }
    if (quoted) {
        m_error = QStringLiteral("unexpected end of data in a quoted field (line %1)").arg(m_line);
        row.clear();
        return false;
    }
    row.append(field);
    return true;
}

void ExchangeList::clear()
{
    m_codes.clear();
    m_map.clear();
}

// m_codes and m_map must hold the same codes: exchangeViewerLines uses the result of find()
// without a null check. A code already in the map is therefore not appended again.
void ExchangeList::insert(const QString &code, const ExchangeEntry &entry)
{
    if (!m_map.contains(code))
        m_codes.append(code);
    m_map.insert(code, entry);
}

void ExchangeList::remove(const QString &code)
{
    if (m_map.remove(code))
        m_codes.removeAll(code);
}

// The pointer leads into m_map, so use it before the list is changed.
const ExchangeEntry *ExchangeList::find(const QString &code) const
{
    auto it = m_map.constFind(code);
    return it == m_map.constEnd() ? nullptr : &it.value();
}

namespace {
// Reads a whole file and decodes it; `invalidAt` is the first character that could not be
// decoded (-1 when all could).
bool readText(const QString &path, const char *codecName, QString &text, int &invalidAt, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    QTextCodec::ConverterState state;
    text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    // The character is searched for only when the decoder counted invalid input, so an intact file
    // that properly contains it is not cut. The index counts decoded characters, not bytes.
    invalidAt = state.invalidChars > 0 ? text.indexOf(QChar(QChar::ReplacementCharacter)) : -1;
    return true;
}
} // namespace

ListReadResult readExchangeList(const QString &path, ExchangeList &out)
{
    ListReadResult r;
    out.clear();
    auto problem = [&](const QString &text) { r.problems.append(text); };
    QString text;
    int invalidAt = -1;
    QString error;
    if (!readText(path, "UTF-8", text, invalidAt, error)) {
        problem(error);
        r.error = error;
        return r;
    }
    if (invalidAt >= 0) {
        // Rows before the undecodable bytes are read; the reading stops there.
        const int lineNo = text.leftRef(invalidAt).count(QLatin1Char('\n')) + 1;
        problem(QStringLiteral("%1: line %2 is not valid UTF-8; the rest of the file is not read").arg(path).arg(lineNo));
        // Cuts at the start of the damaged line. If that is the first line, lastIndexOf gives -1
        // and nothing remains.
        text.truncate(text.lastIndexOf(QLatin1Char('\n'), invalidAt) + 1);
    }
    const QString header = QStringLiteral("CODE");
    bool sawHeader = false;
    CsvReader csv(text);
    QStringList row;
    while (csv.next(row)) {
        if (row.isEmpty() || (row.size() == 1 && row.at(0).trimmed().isEmpty()))
            continue; // a blank line
        if (row.size() < 4) {
            problem(QStringLiteral("%1: line %2 has %3 fields, 4 expected; the row is skipped")
                        .arg(path)
                        .arg(csv.lineNumber())
                        .arg(row.size()));
            continue;
        }
        // The first column is not used. Codes are stored in upper case, which exchangeLabelText
        // depends on when it looks up its upper-cased input: "1;ab;Name;Land" is stored as AB with
        // NAME and LAND.
        const QString code = row.at(1).toUpper();
        if (code == header) {
            sawHeader = true;
            continue;
        }
        out.insert(code, ExchangeEntry{row.at(2).toUpper(), row.at(3).toUpper()});
    }
    if (!csv.error().isEmpty())
        problem(QStringLiteral("%1: %2").arg(path, csv.error()));
    if (!sawHeader)
        problem(QStringLiteral("%1: no header row with the column CODE").arg(path));
    // One skipped row already makes ok false, yet the rows that were read stay in out.
    r.ok = r.problems.isEmpty();
    r.error = r.problems.join(QStringLiteral("; "));
    return r;
}

// Only trailing white space is ignored, so "Club (Multi) " counts and "(Multi) Club" does not.
bool isMultiplierName(const QString &name)
{
    QString n = name.toUpper();
    int end = n.size();
    while (end > 0 && n.at(end - 1).isSpace())
        --end;
    n.truncate(end);
    return n.endsWith(QLatin1String("(MULTI)"));
}

ListReadResult readCallList(const QString &path, CallList &out)
{
    ListReadResult r;
    out.knownoecalls.clear();
    out.calls.clear();
    out.multicalls.clear();
    QString text;
    int invalidAt = -1;
    auto fail = [&](const QString &why) {
        r.error = why;
        out.knownoecalls.insert(QString(), QString());
        return r;
    };
    QString error;
    if (!readText(path, "Windows-1252", text, invalidAt, error))
        return fail(error);
    CsvReader csv(text);
    QStringList row;
    while (csv.next(row)) {
        if (row.size() < 2)
            return fail(QStringLiteral("line %1 has %2 fields, 2 expected").arg(csv.lineNumber()).arg(row.size()));
        const QString call = row.at(0).toUpper();
        // Has to come before the insert below, after which the call would always count as known. A
        // repeated call keeps its place and takes the later name.
        if (!out.knownoecalls.contains(call))
            out.calls.append(call);
        out.knownoecalls.insert(call, row.at(1));
        if (isMultiplierName(row.at(1)))
            out.multicalls.append(call);
    }
    if (!csv.error().isEmpty())
        return fail(csv.error());
    r.ok = true;
    return r;
}

QString callListBodyProblem(const QByteArray &body)
{
    // Three to fifteen capitals, digits or slashes with at least one digit and one letter:
    // "OE1ABC" fits, "HTML" does not.
    static const QRegularExpression callSign(QStringLiteral("^(?=[A-Z0-9/]*[0-9])(?=[A-Z0-9/]*[A-Z])[A-Z0-9/]{3,15}$"));
    const QString text = QTextCodec::codecForName("Windows-1252")->toUnicode(body);
    CsvReader csv(text);
    QStringList row;
    int rows = 0;
    int callRows = 0;
    while (csv.next(row)) {
        if (row.isEmpty() || (row.size() == 1 && row.at(0).trimmed().isEmpty()))
            continue;
        ++rows;
        if (row.size() >= 2 && callSign.match(row.at(0).trimmed().toUpper()).hasMatch())
            ++callRows;
    }
    if (!csv.error().isEmpty())
        return QStringLiteral("not a call list (%1)").arg(csv.error());
    // The share is compared in whole numbers: 27 of 30 rows pass (270 against 270), 26 do not (260
    // against 270).
    if (callRows < minimumCallRows || callRows * 10 < rows * 9)
        return QStringLiteral("not a call list (%1 of %2 rows hold a call sign and a name)").arg(callRows).arg(rows);
    return QString();
}

QString callListPath(const QString &workingFolder, const QString &appdir, bool *fromTmp)
{
    const QString tmp = workingFolder + QStringLiteral("OeCallList.tmp");
    const bool useTmp = QFileInfo(tmp).isFile();
    if (fromTmp)
        *fromTmp = useTmp;
    return useTmp ? tmp : appdir + QStringLiteral("OeCallList.txt");
}

QString exchangeLabelText(const QString &typed, const ExchangeList &list, const QString &execname)
{
    const QString t = typed.toUpper();
    if (t.isEmpty())
        return execname;
    // An exact code wins over partial ones: with AB, ABC and CAB, "ab" gives the name of AB, while
    // "b" lists all three in file order. No match gives an empty text.
    if (const ExchangeEntry *e = list.find(t))
        return e->name;
    QStringList matches;
    for (const QString &code : list.codes())
        if (code.contains(t))
            matches.append(code);
    return matches.join(QLatin1Char(','));
}

QStringList exchangeViewerLines(const ExchangeList &list)
{
    QStringList lines;
    lines.reserve(list.size());
    for (const QString &code : list.codes()) {
        const ExchangeEntry *e = list.find(code);
        lines.append(code + QStringLiteral(" : ") + e->name + QStringLiteral(" (") + e->region + QLatin1Char(')'));
    }
    return lines;
}
