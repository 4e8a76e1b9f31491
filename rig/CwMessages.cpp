/*
 * Turns stored macro entries into text that can be keyed, and holds the small rules that map a
 * radio's frequency and mode to labels, bands and contest modes. An entry carries its caption
 * before the first ";" and its message between the first two. prepareMessage() cuts out the
 * message and fills in the variables, while morseText() reduces a text to what Morse can carry.
 * Each function works from its arguments alone and keeps nothing between calls.
 */
#include "rig/CwMessages.h"
#include "logfile/QSOrecord.h"

namespace CwMessages {

namespace {
bool isMorseSign(uint c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
        return true;
    static const QByteArray punctuation(".,?'/():=+-\"@");
    return c < 0x80 && punctuation.contains(char(c));
}

// The base letter of an accented letter (É gives E); nothing for anything else.
std::optional<QChar> baseLetter(uint c)
{
    // É (U+00C9) decomposes into E and a combining acute, so E is returned. Ø has no
    // decomposition, stays a single character and gives nothing.
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    if (decomposed.size() < 2 || decomposed.at(0).unicode() < 'A' || decomposed.at(0).unicode() > 'Z')
        return std::nullopt;
    for (int i = 1; i < decomposed.size(); ++i)
        if (decomposed.at(i).category() != QChar::Mark_NonSpacing)
            return std::nullopt;
    return decomposed.at(0);
}
} // namespace

MorseText morseText(const QString &text)
{
    MorseText out;
    const QVector<uint> upper = text.toUpper().toUcs4(); // ß becomes SS here
    // Ä, Ö and Ü are tested before baseLetter(), which would give plain A, O and U. Going by code
    // points keeps a character beyond U+FFFF whole, so it is refused as one.
    for (const uint c : upper) {
        if (isMorseSign(c)) {
            out.text += QChar(c);
        } else if (QChar::isSpace(c)) {
            out.text += QLatin1Char(' ');
        } else if (c == 0x00C4) {
            out.text += QLatin1String("AE");
        } else if (c == 0x00D6) {
            out.text += QLatin1String("OE");
        } else if (c == 0x00DC) {
            out.text += QLatin1String("UE");
        } else if (c == 0x1E9E) {
            out.text += QLatin1String("SS");
        } else if (const std::optional<QChar> base = baseLetter(c)) {
            out.text += *base;
        } else {
            const QString refused = QString::fromUcs4(&c, 1);
            if (!out.refused.contains(refused))
                out.refused << refused;
        }
    }
    return out;
}

QString refusedNote(const QStringList &refused)
{
    return QStringLiteral("nicht sendbar: ") + refused.join(QStringLiteral(", "));
}

QString rstCut(const QString &rst)
{
    QString cut = rst;
    cut.replace(QLatin1Char('9'), QLatin1Char('N'));
    return cut;
}

QString prepareMessage(const QString &entry, const Variables &vars)
{
    QString text = entry.toUpper();
    const int first = text.indexOf(QLatin1Char(';'));
    if (first >= 0) {
        const int second = text.indexOf(QLatin1Char(';'), first + 1);
        // For "Call;CQ TEST;x" first is 4 and second is 12, so mid(5, 7) gives CQ TEST.
        text = second >= 0 ? text.mid(first + 1, second - first - 1) : text.mid(first + 1);
    }
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    // The entry is already upper case here, so $mycall is found too; the inserted values keep
    // their own case.
    text.replace(QStringLiteral("$MYCALL"), vars.mycall);
    // $RSTCUT goes before $RST, which is its beginning: the other way round, $RSTCUT would become
    // 599CUT.
    text.replace(QStringLiteral("$RSTCUT"), rstCut(vars.rst));
    text.replace(QStringLiteral("$RST"), vars.rst);
    text.replace(QStringLiteral("$MYEXCH"), vars.myexch);
    text.replace(QStringLiteral("$UREXCH"), vars.urexch);
    text.replace(QStringLiteral("$OTHERCALL"), vars.othercall);
    return text.trimmed();
}

QString caption(const QString &entry)
{
    const int first = entry.indexOf(QLatin1Char(';'));
    return first >= 0 ? entry.left(first) : entry;
}

std::optional<QString> storedMessage(const QString &entry)
{
    const int first = entry.indexOf(QLatin1Char(';'));
    // A missing ";" is told apart from an empty message: "Call;" gives an empty string, not
    // nullopt.
    if (first < 0)
        return std::nullopt;
    const int second = entry.indexOf(QLatin1Char(';'), first + 1);
    return second >= 0 ? entry.mid(first + 1, second - first - 1) : entry.mid(first + 1);
}

int entryForKey(const QString &runSnpText, int key)
{
    // Key 3 gives 2 in RUN mode and 9 otherwise. The key is not range-checked, so callers must
    // pass 1 to 7.
    return runSnpText == QLatin1String("RUN") ? key - 1 : key + 6;
}

Keyer route(const QString &radioBackend, bool radioConnected, const QString &keyerSelected, bool winkeyerConnected)
{
    if (radioConnected && keyerSelected == radioBackend)
        return Keyer::Radio;
    if (keyerSelected == QLatin1String("WinKeyer") && winkeyerConnected)
        return Keyer::WinKeyer;
    return Keyer::None;
}

} // namespace CwMessages

namespace CatRules {

QString frequencyLabel(double hertz) { return QString::number(hertz / 1000.0, 'f', 2); }

QString contestMode(const QString &rigMode)
{
    if (rigMode.contains(QLatin1String("LSB")) || rigMode.contains(QLatin1String("USB"))
        || rigMode.contains(QLatin1String("SSB")))
        return QStringLiteral("SSB");
    if (rigMode.startsWith(QLatin1String("CW")))
        return QStringLiteral("CW");
    return rigMode;
}

QString frequencyStyle(const QString &band, const QString &contestname, double hertz)
{
    if (band == QLatin1String("OUT OF BAND"))
        return QStringLiteral("QLabel{background : red;}");
    if (contestname == QLatin1String("ZEFA 80/40m")) {
        static const double ranges[][2] = {{3500000, 3510000}, {3560000, 3600000}, {3650000, 3700000},
                                           {7040000, 7060000}, {7100000, 7130000}};
        // Both ends count: 3510000 Hz is shown in wheat, 3510001 Hz is not.
        for (const auto &r : ranges)
            if (hertz >= r[0] && hertz <= r[1])
                return QStringLiteral("QLabel{background : wheat;}");
    }
    return QStringLiteral("QLabel{background : ;}");
}

// The lower limit is tested as !(x > 0) so that NaN falls back to bandBox as well.
QString bandFieldForContact(bool radioUp, double radioHertz, const QString &bandBox)
{
    // No reading (0), or one no log reader would take back, leaves the band of the form.
    if (!radioUp || !(radioHertz > 0) || radioHertz > 1e15)
        return bandBox;
    return QsoText::frequencyField(radioHertz);
}

int bandIndex(const QStringList &bands, const QString &band)
{
    // With 160m and 80m in the list, "80" gives 1. An empty band matches the first name.
    for (int i = 0; i < bands.size(); ++i)
        if (bands.at(i).startsWith(band))
            return i;
    return -1;
}

} // namespace CatRules
