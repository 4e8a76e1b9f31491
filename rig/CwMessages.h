#pragma once
// The CW macros: expansion of the variables, the button captions and tool tips, which
// entry a key sends, and the rules around the CAT frequency display. Plain functions.
#include <QString>
#include <QStringList>
#include <optional>

namespace CwMessages {

constexpr int kEntries = 15;
constexpr int kInsertEntry = 14;

// The values the variables stand for.
struct Variables {
    QString mycall;    // $MYCALL: own call sign
    QString othercall; // $OTHERCALL: the call-sign field
    QString myexch;    // $MYEXCH: own exchange
    QString urexch;    // $UREXCH: the exchange field
    QString rst;       // $RST: the sent report; $RSTCUT is its cut form
};

// A text as every keyer gets it, and what of it cannot be sent.
struct MorseText {
    QString text;        // what is keyed
    QStringList refused; // the characters left out, each once, in the order they came
};
// Maps a text to what Morse can send: upper case; umlauts as CW operators write them
// (Ä AE, Ö OE, Ü UE, ß SS); other accented letters as their base letter (É E, Ç C); any
// white space as a blank. Kept are A to Z, 0 to 9, the blank and . , ? ' / ( ) : = + - " @;
// everything else is left out and named in `refused`.
MorseText morseText(const QString &text);
// The operator's note for characters left out: "nicht sendbar: €, °".
QString refusedNote(const QStringList &refused);

// The report with every 9 written as N: 599 gives 5NN.
QString rstCut(const QString &rst);

// Expands one entry: upper case, the part between the first and the second ";" (when
// there is a ";"), variables replaced in the order $MYCALL, $RSTCUT, $RST, $MYEXCH,
// $UREXCH, $OTHERCALL, surrounding white space removed.
QString prepareMessage(const QString &entry, const Variables &vars);

// The caption of an entry: the part before its first ";" (the whole entry without one).
QString caption(const QString &entry);
// The message part as stored, between the first and the second ";"; nothing without ";".
std::optional<QString> storedMessage(const QString &entry);

// The entry for function key 1 to 7: 0 to 6 in RUN mode, 7 to 13 otherwise.
int entryForKey(const QString &runSnpText, int key);

enum class Keyer { None, Radio, WinKeyer };
// Where CW goes: the radio link ("flRig" or "rigctld") when it is connected and chosen as
// the keyer, else the WinKeyer when chosen and connected, else nowhere.
Keyer route(const QString &radioBackend, bool radioConnected, const QString &keyerSelected, bool winkeyerConnected);

} // namespace CwMessages

namespace CatRules {

// The frequency label: kilohertz with two decimals, always in the C locale.
QString frequencyLabel(double hertz);

// The mode the entry form shows for a rig mode: anything with LSB, USB or SSB is "SSB",
// anything beginning with CW is "CW", the rest is unchanged.
QString contestMode(const QString &rigMode);

// The label's style sheet for a frequency and the band found for it.
QString frequencyStyle(const QString &band, const QString &contestname, double hertz);

// The band field of a contact being logged: the radio's frequency as read ("f" and hertz,
// to the hertz) while the radio link is up and has read one, else the band box's band
// (also while the link is down).
QString bandFieldForContact(bool radioUp, double radioHertz, const QString &bandBox);

// The index in `bands` of the first name that begins with `band`; -1 when none does.
int bandIndex(const QStringList &bands, const QString &band);

} // namespace CatRules
