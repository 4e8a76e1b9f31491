/*
 * Turns a station configuration and the stored contacts into the text lines of a contest log.
 * build() first checks the required keys and stops with only an error text if one is missing. It
 * then walks the store once, gathering operators, left-out records, band problems and a sort key
 * for each usable record. The header comes from the configuration and the operator list, and
 * qsoLine() formats the sorted records below it. textFile() is a separate last step that joins
 * finished lines into bytes. No state is kept between calls.
 */
#include "logfile/ContestLog.h"

#include "contest/UtilParameters.h"

#include <QDebug>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace {
// Configuration texts come from files: each is written as one line.
QString textOf(const ordered_json &config, const char *key, bool *present = nullptr)
{
    return QsoText::singleLine(JsonText::optionalText(config, key, present));
}

// A text longer than the width is kept whole (the last argument is false), so later columns shift
// instead of data being cut.
QString padRight(const QString &s, int width) { return s.leftJustified(width, QLatin1Char(' '), false); }
} // namespace

namespace ContestLog {

// Chosen at compile time; a system that is neither Windows nor macOS gives "linux". build() does
// not call this but takes the identifier from its input.
QString platformId()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("win32");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("darwin");
#else
    return QStringLiteral("linux");
#endif
}

// The newcomer test ignores case, like the one in build() that writes the LICENSE-DATE line. Keep
// the two alike, so that line is not written without its key having been checked.
QStringList missingKeys(const ordered_json &config)
{
    QStringList missing;
    for (const char *key : {"Stationcall", "Mydistrict", "ChecklogTrue", "Gender", "OffgridTrue", "Power", "Category"}) {
        bool present = false;
        textOf(config, key, &present);
        if (!present)
            missing << QLatin1String(key);
    }
    bool present = false;
    if (textOf(config, "Category").toUpper() == QLatin1String("NEWCOMER")) {
        textOf(config, "Licencedate", &present);
        if (!present)
            missing << QStringLiteral("Licencedate");
    }
    return missing;
}

QString frequencyValue(const QString &bandField)
{
    double hz = 0;
    // Whole kHz, rounded down: 3573500 Hz gives "3573". The conversion to an integer matters,
    // because QString::number() on a double keeps six significant digits and would write large
    // values with an exponent. A band name missing from the table below is returned unchanged.
    if (QsoText::frequencyOfField(bandField, &hz))
        return QString::number(qint64(std::floor(hz / 1000.0)));
    static const QHash<QString, QString> table = {
        {QStringLiteral("160"), QStringLiteral("1800")}, {QStringLiteral("80"), QStringLiteral("3500")},
        {QStringLiteral("40"), QStringLiteral("7000")},  {QStringLiteral("20"), QStringLiteral("14000")},
        {QStringLiteral("15"), QStringLiteral("21000")}, {QStringLiteral("10"), QStringLiteral("28000")},
        {QStringLiteral("2m"), QStringLiteral("144")},   {QStringLiteral("70cm"), QStringLiteral("432")},
        {QStringLiteral("13cm"), QStringLiteral("2.3G")}};
    return table.value(bandField, bandField);
}

QString qsoLine(const QSOrecord &record, const QString &ownCall, const QString &ownExchange, const QString &contestname)
{
    // One line per contact, whatever a record changed in place holds.
    QSOrecord r = record;
    // The cleaning overwrites fields, so it runs on the local copy and leaves the caller's record
    // alone.
    for (QString &field : r)
        field = QsoText::singleLine(field);
    QString mode = r.value(QsoField::Mode);
    // FM is not in this list and keeps its own name, although EntryRules::isPhoneMode counts it as
    // phone.
    if (mode == QLatin1String("SSB") || mode == QLatin1String("AM") || mode == QLatin1String("DV"))
        mode = QStringLiteral("PH");
    const QString stamp = r.value(QsoField::Time);
    const QString dateTime = stamp.left(15); // "YYYY-MM-DD HHMM"
    // Index 11 is the tens digit of the hour: 0730 gives period 1, 1015 gives period 2. A stamp
    // too short to have that character also gives 2.
    QString period = stamp.mid(11, 1) == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("2");
    if (contestname == QLatin1String("ZEFA 2023 QO-100"))
        period = QStringLiteral("1");
    // The order here is the column order of the line. The frequency is right-aligned in five
    // places (" 3500"), calls are filled to 14 and reports to 3; both exchanges keep their own
    // length.
    const QStringList fields = {QStringLiteral("%1").arg(frequencyValue(r.value(QsoField::Band)), 5),
                                mode,
                                dateTime,
                                period,
                                padRight(QsoText::singleLine(ownCall), 14),
                                padRight(r.value(QsoField::RstSent), 3),
                                QsoText::singleLine(ownExchange),
                                padRight(QsoText::exportCall(r.value(QsoField::Callsign)), 14),
                                padRight(r.value(QsoField::RstReceived), 3),
                                r.value(QsoField::Exchange)};
    return QStringLiteral("QSO: ") + fields.join(QLatin1Char(' '));
}

Output build(const Input &in, const QSOStore &store)
{
    Output out;
    const QStringList missing = missingKeys(in.config);
    if (!missing.isEmpty()) {
        out.error = QStringLiteral("Stationseinstellungen unvollständig, es fehlt: ") + missing.join(QStringLiteral(", "));
        return out;
    }
    const ordered_json &c = in.config;
    // For example, "oe3xyz-p" becomes "OE3XYZ/P".
    const QString ownCall = textOf(c, "Stationcall").replace(QLatin1Char('-'), QLatin1Char('/')).toUpper();
    const QString ownExchange = textOf(c, "Mydistrict");
    out.ownCall = ownCall;

    // Operators in order of first appearance; records sorted by time stamp, then id.
    QStringList operators;
    // Holds pointers to the records, not copies, so the store must stay unchanged until the QSO
    // lines at the end are written.
    QVector<QPair<QString, const QSOrecord *>> sorted;
    sorted.reserve(store.size());
    for (const QSOrecord &r : store.records()) {
        // Operators are collected before the call is checked, so one whose contacts are all left
        // out still appears under OPERATORS and counts for single or multi operator.
        const QString op = QsoText::singleLine(r.value(QsoField::Operator));
        if (!op.isEmpty() && !operators.contains(op))
            operators << op;
        if (QsoText::exportCall(r.value(QsoField::Callsign)).isEmpty()) {
            out.skipped << QsoText::exportCallProblem(r);
            continue;
        }
        // The id is filled with blanks to five places so that comparing text gives number order: "
        // 9" sorts before "   10". This holds for ids of up to five digits.
        sorted.append({r.value(QsoField::Time) + QLatin1Char('_') + QStringLiteral("%1").arg(r.value(QsoField::Id), 5), &r});
        double hz = 0;
        // Only a field holding a frequency is checked, not a plain band name. The contact stays in
        // the log; the entry in problems is just a notice.
        if (QsoText::frequencyOfField(r.value(QsoField::Band), &hz) && Frequency_to_Band(hz) == QLatin1String("OUT OF BAND"))
            out.problems << QStringLiteral("QSO Out of Band ") + QsoText::singleLine(r.value(QsoField::Time)) + QLatin1Char(' ')
                                + QsoText::singleLine(r.value(QsoField::Callsign));
    }
    // Records with equal keys keep their order in the store.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QStringList &L = out.lines;
    L << QStringLiteral("START-OF-LOG: 3.0") << QStringLiteral("CALLSIGN: ") + ownCall;
    // The checklog setting wins over the number of operators. Exactly one distinct operator gives
    // SINGLE-OP; any other number, zero included, gives MULTI-OP.
    if (textOf(c, "ChecklogTrue") == QLatin1String("True"))
        L << QStringLiteral("CATEGORY-OPERATOR: CHECKLOG");
    else if (operators.size() == 1)
        L << QStringLiteral("CATEGORY-OPERATOR: SINGLE-OP");
    else
        L << QStringLiteral("CATEGORY-OPERATOR: MULTI-OP");
    const QString gender = textOf(c, "Gender");
    if (gender == QLatin1String("YL") || gender == QLatin1String("IN") || gender == QLatin1String("DV"))
        L << QStringLiteral("CATEGORY-OVERLAY: YL");
    else if (gender == QLatin1String("OM"))
        L << QStringLiteral("CATEGORY-OVERLAY: OM");
    else
        L << QStringLiteral("CATEGORY-OVERLAY:");
    L << (textOf(c, "OffgridTrue") == QLatin1String("True") ? QStringLiteral("CATEGORY-STATION: 2")
                                                             : QStringLiteral("CATEGORY-STATION: 0"));
    const QString power = textOf(c, "Power");
    // The cut to four characters comes before the dash is removed, so "low-power" gives "LOW-" and
    // then "LOW".
    L << QStringLiteral("CATEGORY-POWER: ") + power.left(4).toUpper().remove(QLatin1Char('-'));
    // The longer form for the CATEGORY line keeps its dash; trimming drops a blank left at the
    // cut, which would otherwise double the separator.
    const QString powerClass = power.left(10).toUpper().trimmed();
    const QString category = textOf(c, "Category");
    // The first two categories must match exactly and are written without the power class. The
    // second needs QStringLiteral because QLatin1String would read the UTF-8 bytes of "ö" as two
    // characters.
    if (category == QLatin1String("Staatsfunkstelle")) {
        L << QStringLiteral("CATEGORY: STAATSFUNKSTELLEN");
    } else if (category == QStringLiteral("Org.öffentl.Interesse")) {
        L << QStringLiteral("CATEGORY: ORGANISATION OEFFENT. INTERESSE");
    } else if (category.toUpper() == QLatin1String("NEWCOMER")) {
        L << QStringLiteral("CATEGORY: ") + powerClass + QStringLiteral(" NEWCOMER");
        L << QStringLiteral("LICENSE-DATE: ") + textOf(c, "Licencedate");
    } else {
        L << QStringLiteral("CATEGORY: ") + powerClass + QLatin1Char(' ') + category.toUpper();
    }
    L << QStringLiteral("CLAIMED-SCORE: ") + QString::number(in.claimedScore);
    L << QStringLiteral("CONTEST: ") + QsoText::singleLine(in.contestname);
    L << QStringLiteral("CREATED-BY: BrisolvaneZEFA ") + in.version + QStringLiteral(" for ") + in.platformId.toUpper()
             + QStringLiteral(" by QQ0ZZZ");
    L << QStringLiteral("LOCATION: ") + ownExchange;

    struct Optional {
        const char *key;
        const char *tag;
        int width;
        const char *missingLog;
    };
    // These keys may be missing: the header line is then left out with a log message, while an
    // empty value drops it silently. A width of -1 means the value is not cut.
    for (const Optional &o : {Optional{"Name", "NAME: ", 75, ".log Export : No Name set"},
                              Optional{"Adresse", "ADDRESS: ", 45, ".log Export : No Adress set"},
                              Optional{"Email", "EMAIL: ", -1, ".log Export : No Email set"}}) {
        bool present = false;
        const QString value = textOf(c, o.key, &present);
        if (!present) {
            qInfo().noquote() << o.missingLog;
            continue;
        }
        if (!value.isEmpty())
            L << QLatin1String(o.tag) + (o.width > 0 ? value.left(o.width) : value);
    }
    L << QStringLiteral("OPERATORS: ") + operators.join(QLatin1Char(' '));
    // Its line breaks (CR LF, LF or CR) become blanks (textOf).
    const QString soapbox = textOf(c, "Stationdescription");
    // Cuts the text into pieces of 60 characters: 130 characters give lines of 60, 60 and 10. An
    // empty text gives no line.
    for (int i = 0; i < soapbox.size(); i += 60)
        L << QStringLiteral("SOAPBOX: ") + soapbox.mid(i, 60);
    for (const auto &entry : qAsConst(sorted))
        L << qsoLine(*entry.second, ownCall, ownExchange, in.contestname);
    // Counts the contacts written, so records in skipped are not included.
    out.qsoCount = sorted.size();
    L << QStringLiteral("END-OF-LOG:");
    out.ok = true;
    return out;
}

} // namespace ContestLog

namespace ExportText {
QByteArray textFile(const QStringList &lines)
{
#if defined(Q_OS_WIN)
    // The line ends are already complete here, so the bytes must be written without text-mode
    // translation, which would turn CR LF into CR CR LF.
    return lines.join(QStringLiteral("\r\n")).toLocal8Bit();
#else
    return lines.join(QLatin1Char('\n')).toLocal8Bit();
#endif
}
} // namespace ExportText
