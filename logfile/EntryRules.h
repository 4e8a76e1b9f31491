#pragma once
// The rules of the entry form and of the log checks: cleaning of the call-sign and exchange
// fields, the captions and their colours, the report lists, the dupe keys, the dupe flags of
// the whole log and the error marks of the QSO list. Plain functions; the main window only
// reads and writes its widgets around them.
#include "contest/ContestDefinition.h"
#include "contest/ReferenceLists.h"
#include "contest/UtilParameters.h"
#include "logfile/QSOrecord.h"
#include "logfile/QsoKeys.h"

#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace EntryRules {

// --- captions ---

enum class CaptionColour { Transparent, LightGreen, LightGrey, Orange };

// The style sheet of a caption label: "QLabel{background : orange;}" and so on.
QString captionStyleSheet(CaptionColour colour);

struct Caption {
    QString text;
    CaptionColour colour = CaptionColour::Transparent;
    bool operator==(const Caption &o) const { return text == o.text && colour == o.colour; }
};

inline QString callCaptionDefault() { return QStringLiteral("Rufzeichen"); }
inline QString dupeCaption() { return QStringLiteral("DUPE DUPE DUPE"); }

// --- call-sign field ---

inline QString allowedCallChars() { return QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/-?"); }

struct CallInput {
    QString text;               // the text to show in the field
    int cursor = 0;             // the cursor position to restore
    bool focusExchange = false; // a blank was typed: the exchange field takes the focus
};

// Cleans the call-sign field typed as `fieldText` with the cursor at `cursor`: upper case,
// only the allowed characters, "-" becomes "/", a blank moves the focus on and is dropped;
// a whole call typed over the prefill loses the doubled prefix (CallSign::withoutDoubledPrefill);
// then a "?" just after the cursor is removed (typing in front of a "?" replaces it). The
// cursor stays where it was, limited to the text length.
CallInput cleanCallInput(const QString &fieldText, int cursor);

// The key of the call being typed, looked up among the score keys (QsoKeys::dupeKey) with
// the mode in upper case: OE3XYZ in CW on 80 in segment 1 gives OE3XYZCW801.
QString liveDupeKey(const QString &call, const QString &mode, const QString &band, const QString &segment);

// The exchange of the first record (insertion order) whose call is the typed call or its
// base call; nothing when no record matches. Asked on every keystroke, so it keeps the first
// position and exchange of every logged call and follows the log: an appended contact is
// added, any other change of the log builds the table anew on the next question.
class LoggedExchanges
{
public:
    std::optional<QString> lookup(const QSOStore &log, const QString &call);
    // Builds the table for `log` now instead of at the first look-up.
    void prepare(const QSOStore &log) { follow(log); }

private:
    struct First {
        int position;
        QString exchange;
    };
    void follow(const QSOStore &log);
    void add(const QSOrecord &record, int position);

    QHash<QString, First> m_first;
    quint64 m_revision = 0;
    bool m_valid = false;
};

struct CallCaption {
    Caption caption;
    bool isdupe = false;
};

// The caption of the call-sign field: a dupe first, then the name of a known base call.
CallCaption decideCallCaption(bool keyIsDupe, const QString &base, const QHash<QString, QString> &knownoecalls);

// --- exchange field ---

// The characters the exchange field accepts in a contest.
QString allowedExchangeChars(const QString &contestname);

struct ExchangeInput {
    QString text;           // upper case, only the allowed characters
    bool focusCall = false; // a blank the contest does not allow was typed
};

ExchangeInput cleanExchangeInput(const QString &fieldText, const QString &contestname);

// The caption of the exchange field for the cleaned text, first matching rule: a valid code
// (light green, its name), empty (transparent, execname), part of valid codes (light grey,
// the candidates), the contest's pattern found or not (light green or orange, execname),
// else the caption text on transparent. A pattern that is not a valid regular expression
// gives execname on transparent.
Caption decideExchangeCaption(const QString &text, const QStringList &districtlist, const ExchangeList &exchanges,
                              const QString &execname, const std::optional<QString> &execregex);

// --- report lists ---

// SSB, FM, AM and DV.
bool isPhoneMode(const QString &mode);

// The reports offered for a mode, highest first (descending text order): phone modes
// minrst/10 .. maxrst/10 with at least two digits, other modes minrst .. maxrst with at
// least three.
QStringList reportList(const QString &mode, int minrst, int maxrst);

// The text the direct-entry fields take for a mode: "59" for phone, else "599".
QString defaultReport(const QString &mode);

// --- dupe flags of the whole log ---

inline QString dupeFlagText() { return QStringLiteral("DUPE"); }

// The dupe flag of every record in order: "" for the first record of a key
// (QsoKeys::recordKey, the key the score counts by), "DUPE" for every later one. `keys`, when
// given, gets each record's key. Records of different keys never change each other's flags.
QStringList dupeFlags(const QVector<QSOrecord> &records, const QVector<TimeSegment> &segments, BandTable &bands,
                      QStringList *keys = nullptr);

// Rewrites field 10 of every record of the store from dupeFlags; nothing else changes.
void updateDupeState(QSOStore &store, const QVector<TimeSegment> &segments, BandTable &bands);

// --- error marks of the QSO list ---

struct CellMark {
    int column = 0;
    QColor colour;
    QString toolTip; // empty: none
    bool operator==(const CellMark &o) const
    {
        return column == o.column && colour == o.colour && toolTip == o.toolTip;
    }
};

inline QColor markYellow() { return QColor(255, 255, 0, 100); }
inline QColor markOrange() { return QColor(254, 174, 78, 100); }
inline QString bandNotAllowedToolTip() { return QStringLiteral("Band nicht Zulässig in Übung"); }

// Whether a call sign is a valid Austrian call: begins with "OE", not with "OEOE", and holds
// "OE", up to three letters, digits or slashes, a digit, up to three letters or digits and
// a letter.
bool isValidOeCall(const QString &call);

// The marks of one list row, from its cells in display form (12 texts). Built once per
// marking run, for the contest's bands, exchange codes and pattern.
class ErrorMarker
{
public:
    ErrorMarker(const QStringList &contestBands, const QStringList &districtlist,
                const std::optional<QString> &execregex, BandTable &bands);

    QVector<CellMark> marks(const QStringList &rowTexts) const;
    // The only columns marks() reads; a caller may leave the other texts empty.
    static const QVector<int> &columnsRead();

private:
    QSet<QString> m_bands;
    QSet<QString> m_codes;
    bool m_hasPattern = false;
    QRegularExpression m_pattern;
    BandTable &m_bandTable;
};

// Whether logging accepts the form: a call of at least 4 characters without "?" and an
// exchange of at least 2 characters. Anything else is declined (the form stays as it is).
bool contactWillBeLogged(const QString &call, const QString &exchange);

} // namespace EntryRules
