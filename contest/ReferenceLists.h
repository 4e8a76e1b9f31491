#pragma once
// The exchange list (codes with name and region) and the call list (known calls, multiplier
// stations), with their ";"-separated file formats.
#include <QHash>
#include <QString>
#include <QStringList>

// Splits ";"-separated text into rows, with double-quote quoting as in common CSV.
class CsvReader
{
public:
    explicit CsvReader(const QString &text, QChar separator = QLatin1Char(';'));
    // Next row into `row`; false at the end or on a malformed row (then `error` is set).
    bool next(QStringList &row);
    QString error() const { return m_error; }
    int lineNumber() const { return m_line; }

private:
    QString m_text;
    QChar m_sep;
    int m_pos = 0;
    int m_line = 0;
    QString m_error;
};

struct ExchangeEntry {
    QString name;
    QString region;
    bool operator==(const ExchangeEntry &o) const { return name == o.name && region == o.region; }
};

// Codes in file order; a repeated code keeps its first place and takes the later values.
class ExchangeList
{
public:
    void clear();
    void insert(const QString &code, const ExchangeEntry &entry);
    void remove(const QString &code);
    bool contains(const QString &code) const { return m_map.contains(code); }
    const ExchangeEntry *find(const QString &code) const;
    const QStringList &codes() const { return m_codes; }
    int size() const { return m_codes.size(); }
    bool isEmpty() const { return m_codes.isEmpty(); }

private:
    QStringList m_codes;
    QHash<QString, ExchangeEntry> m_map;
};

struct ListReadResult {
    bool ok = false;
    QString error;       // every problem, in one text
    QStringList problems; // one text per problem, naming the file and the line where there is one
};

// Reads an exchange list file (UTF-8). Blank lines are skipped; a row with fewer than four
// fields is skipped and reported; the header row (2nd column "CODE") never becomes a code.
// Undecodable bytes end the reading there; the rows before them stay.
ListReadResult readExchangeList(const QString &path, ExchangeList &out);

struct CallList {
    QHash<QString, QString> knownoecalls; // call sign (upper case) -> name as written
    QStringList calls;                    // the call signs in file order, each once
    QStringList multicalls;               // calls marked "(MULTI)", in file order
};

// Whether a holder's name marks a multiplier station.
bool isMultiplierName(const QString &name);

// Reads a call list file (Windows-1252). On a failure the entries read so far stay and the
// entry "" -> "" is added.
ListReadResult readCallList(const QString &path, CallList &out);

// Why a downloaded body is not taken for the call list (empty when it is one): it must
// hold at least `minimumCallRows` rows of a call sign and a name, and such rows must make
// up at least nine in ten of its non-blank rows. A portal or error page answered with
// status 200 fails here.
constexpr int minimumCallRows = 20;
QString callListBodyProblem(const QByteArray &body);

// The call list to read: "OeCallList.tmp" in the working folder when present, else the
// shipped "OeCallList.txt" in the data folder.
QString callListPath(const QString &workingFolder, const QString &appdir, bool *fromTmp = nullptr);

// The text of the exchange caption for a typed exchange.
QString exchangeLabelText(const QString &typed, const ExchangeList &list, const QString &execname);

// One line per entry for the exchange list viewer: "AB : NAME (REGION)".
QStringList exchangeViewerLines(const ExchangeList &list);
