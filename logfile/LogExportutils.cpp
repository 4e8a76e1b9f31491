/*
 * Builds the lines of an ADIF file from the station configuration and the log. exportadif reads
 * the station values once, writes a fixed header and then turns each record into one line of
 * tagged fields made by field(). That function cleans a value before counting it, so the length in
 * the tag fits what follows. Records without an exportable call are left out and can be reported
 * to the caller. Missing configuration keys do not stop the export, so missingKeys is to be asked
 * beforehand.
 */
#include "logfile/LogExportutils.h"

#include "contest/UtilParameters.h"

namespace {
QString textOf(const ordered_json &config, const char *key, bool *present = nullptr)
{
    return JsonText::optionalText(config, key, present);
}

// Characters as the length counts them: code points, a surrogate pair being one.
int codePoints(const QString &text)
{
    int n = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A valid surrogate pair takes two QChars but counts once; a lone surrogate counts as one
        // by itself.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

QString withMetre(const QString &band)
{
    return band.endsWith(QLatin1Char('m')) ? band : band + QLatin1Char('m');
}
} // namespace

QStringList Loggenerator::missingKeys(const ordered_json &configdict)
{
    QStringList missing;
    for (const char *key : {"Stationcall", "QTH", "Mydistrict", "Contestdefinitionfile"}) {
        // Reset for each key, so a result from the previous key cannot carry over.
        bool present = false;
        textOf(configdict, key, &present);
        if (!present)
            missing << QLatin1String(key);
    }
    return missing;
}

QString Loggenerator::field(const QString &tag, const QString &given)
{
    // One record per line: a value never carries a line break or a control character.
    const QString value = QsoText::singleLine(QsoText::validText(given));
    // The length is taken from the cleaned value: tag CALL with "OE3ABC" gives "<CALL:6>OE3ABC".
    return QLatin1Char('<') + tag + QLatin1Char(':') + QString::number(codePoints(value)) + QLatin1Char('>') + value;
}

QStringList Loggenerator::exportadif(const ordered_json &configdict, const QSOStore &QSOdict, QStringList *skipped)
{
    // The lengths in these tags are written by hand and must change with their values: 14 and 5
    // characters here.
    QStringList lines = {QStringLiteral("ADIF Export BrisolvaneZEFA"), QStringLiteral("<PROGRAMID:14>BrisolvaneZEFA"),
                         QStringLiteral("<ADIF_VER:5>3.0.6"), QStringLiteral("<EOH>")};
    const QString stationCall = textOf(configdict, "Stationcall").remove(QLatin1Char('-'));
    const QString grid = textOf(configdict, "QTH");
    const QString myDistrict = textOf(configdict, "Mydistrict").toUpper();
    // The contest definition's name decides the satellite form for the whole export, not for
    // single records.
    const bool satellite = textOf(configdict, "Contestdefinitionfile").contains(QLatin1String("QO100"));

    for (const QSOrecord &r : QSOdict.records()) {
        const QString call = QsoText::exportCall(r.value(QsoField::Callsign));
        // `skipped` may be null; the record is then left out without a report.
        if (call.isEmpty()) {
            if (skipped)
                skipped->append(QsoText::exportCallProblem(r));
            continue;
        }
        const QString stamp = r.value(QsoField::Time);
        const QString bandField = r.value(QsoField::Band);
        double hz = 0;
        const bool isFrequency = QsoText::frequencyOfField(bandField, &hz);
        // A stored frequency is turned into its band first; a stored band name is used directly,
        // with the "m" added if it is missing.
        const QString band = withMetre(isFrequency ? Frequency_to_Band(hz) : bandField);
        const QString exchange = r.value(QsoField::Exchange).toUpper();
        const QString qsl = r.value(QsoField::Qsl);
        // Both stored values lead to "R" in QSL_SENT below, and everything else to "N".
        const bool qslSent = qsl == QLatin1String("True") || qsl == QLatin1String("PLS");

        QStringList f;
        // From a stamp "YYYY-MM-DD HHMMSS" the date becomes YYYYMMDD and the time HHMM, without
        // the seconds.
        f << field(QStringLiteral("STATION_CALLSIGN"), stationCall) << field(QStringLiteral("MY_GRIDSQUARE"), grid)
          << field(QStringLiteral("CALL"), call)
          << field(QStringLiteral("QSO_DATE"), stamp.left(10).remove(QLatin1Char('-')))
          << field(QStringLiteral("TIME_ON"), stamp.mid(11, 4)) << field(QStringLiteral("BAND"), band);
        // Written in MHz, so 7060000 Hz becomes 7.06. Records that hold only a band name have no
        // frequency to give, and the satellite form leaves it out.
        if (isFrequency && !satellite)
            f << field(QStringLiteral("FREQUENCY"), QsoText::shortestDecimal(hz / 1e6));
        f << field(QStringLiteral("MODE"), r.value(QsoField::Mode))
          << field(QStringLiteral("RST_SENT"), r.value(QsoField::RstSent))
          << field(QStringLiteral("RST_RCVD"), r.value(QsoField::RstReceived))
          << field(QStringLiteral("OPERATOR"), r.value(QsoField::Operator))
          << field(QStringLiteral("COMMENT"), r.value(QsoField::Comment))
          << field(QStringLiteral("NOTES"), exchange + QLatin1Char(' ') + myDistrict);
        const QString qslField = field(QStringLiteral("QSL_SENT"), qslSent ? QStringLiteral("R") : QStringLiteral("N"));
        // The satellite form has two blanks before QSL_SENT.
        f << (satellite ? QLatin1Char(' ') + qslField : qslField);
        if (satellite)
            f << field(QStringLiteral("SAT_NAME"), QStringLiteral("QO-100")) << field(QStringLiteral("PROP_MODE"), QStringLiteral("SAT"));
        f << field(QStringLiteral("SRX_STRING"), exchange) << field(QStringLiteral("STX_STRING"), myDistrict);
        // The join puts one blank between fields, so the blank added in front of the satellite
        // form's QSL_SENT makes two.
        lines << f.join(QLatin1Char(' ')) + QStringLiteral(" <EOR>");
    }
    return lines;
}
