#pragma once
// Reading a submitted log: the Cabrillo-like contest log as the logger writes it, and ADIF as
// the logger and other loggers write it. The result names the contest, the header, every
// contact with its line number, the warnings with theirs, or the one fault that makes the
// file no log at all.
#include "logfile/QSOrecord.h"
#include "server/logcheck/ContestCatalog.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace LogCheck {

enum class LogFormat { Unknown, Cabrillo, Adif };

struct LogHeader {
    QString call;              // the station's call, upper case, "-" written as "/"
    QString contest;           // as the log names it (empty when it names none)
    QString categoryOperator;  // SINGLE-OP, MULTI-OP, CHECKLOG (Cabrillo only)
    QString categoryOverlay;
    QString categoryStation;   // "2": on emergency power
    QString categoryPower;
    QString category;          // "LOW-POWER SSB", "STAATSFUNKSTELLEN", ...
    QString licenseDate;
    std::optional<int> claimedScore;
    QString location;          // own exchange
    QString createdBy;         // CREATED-BY, or the ADIF PROGRAMID
    QString name, address, email;
    QStringList operators;
    QString soapbox;           // the SOAPBOX lines joined by blanks
    QVector<QPair<QString, QString>> otherTags; // tags this reader does not know, in file order

    bool checkLog() const { return categoryOperator.compare(QLatin1String("CHECKLOG"), Qt::CaseInsensitive) == 0; }
    bool offgrid() const { return categoryStation.trimmed() == QLatin1String("2"); }
    // The last word of the category ("SSB", "CW", "MIX", "NEWCOMER", ...), upper case.
    QString categoryMode() const;
};

// One contact as read. A whole exercise is held in memory at once, so a contact keeps no text
// of its own that another can share: its time as numbers (time() writes the text), its texts
// shared with the other contacts that hold the same (see TextPool).
struct ReadQso {
    qint64 minute = 0;     // minutes since 1970-01-01 00:00 UTC
    double frequencyHz = 0; // 0 when the log names none
    int line = 0;          // line of the file (1-based) where the contact starts
    quint8 second = 0;     // seconds of the minute (0 where the log has none)
    QString ownCall;
    QString call;          // upper case
    QString band;          // a band name of the band table ("80", "2m", ...), else as read
    QString mode;          // "SSB" for the Cabrillo "PH"; upper case
    QString rstSent, rstReceived;
    QString exchangeSent, exchangeReceived; // upper case
    QString operatorCall;

    // "YYYY-MM-DD HHMMSS" (seconds 00 where the log has none).
    QString time() const;
    // The logger's record of this contact (what the score rules count).
    QSOrecord record(int id) const;
};

// Equal texts held once: every text handed out shares the one copy kept here. One pool serves
// the logs of one exercise read one after another (calls repeat from log to log); it is not
// for several threads at once.
class TextPool
{
public:
    QString shared(const QString &text);

private:
    QSet<QString> m_texts;
};

struct LogIssue {
    int line = 0;  // 0: the log as a whole
    QString text;  // German, for the station and the organiser
};

struct ReadOptions {
    // The contest the upload is for; empty: taken from the log (or from its dates and bands).
    QString contest;
    // The call the upload was sent under; used when the log names none.
    QString call;
    // Where the contacts' texts are shared with the other logs of the exercise; null: within
    // this log only.
    TextPool *texts = nullptr;
    // Only whether the bytes are a log of a known contest, and which: a Cabrillo-like log that
    // names its contest is read without its contacts and without the checks of the contacts
    // and the category. ADIF, and a log that names no contest, are read through all the same.
    bool headerOnly = false;
};

struct ReadResult {
    bool ok = false;
    QString fatal;                 // why the file is no log of a known contest
    LogFormat format = LogFormat::Unknown;
    const ContestInfo *contest = nullptr; // points into the catalog
    LogHeader header;
    QVector<ReadQso> qsos;
    QVector<LogIssue> warnings;
    bool complete = false;         // the end tag was found (END-OF-LOG:, the last <EOR>)
};

// Reads the bytes of one upload (UTF-8, or Windows-1252 where they are no UTF-8).
ReadResult readLog(const QByteArray &bytes, const ContestCatalog &catalog, const ReadOptions &options = {});

// Which format the bytes hold, without reading them through.
LogFormat detectFormat(const QString &text);

// The text of the bytes: UTF-8 when they are valid UTF-8 (a leading byte-order mark dropped),
// otherwise Windows-1252.
QString decodeLogText(const QByteArray &bytes, bool *wasUtf8 = nullptr);

// A band of the band table for a band text of a log ("80m", "80", "2M", "70CM", "3500",
// "2.3G", ...) and a frequency in hertz (0 for none); the text as it is when no band fits.
QString bandOf(const QString &bandText, double frequencyHz);

// Phone modes are one mode for matching: SSB, USB, LSB, AM, DV and PH give "PH".
QString matchMode(const QString &mode);

// Whether a report fits the mode and the contest's range (phone: two digits, minrst/10 to
// maxrst/10; others: three digits, minrst to maxrst).
bool isValidReport(const QString &report, const QString &mode, int minrst, int maxrst);

} // namespace LogCheck
