// From a native log file to the organiser's formats: whatever a log file holds, the
// Cabrillo-like log and the ADIF file keep one line per line they write (no text read from
// the file breaks one), and every contact read is written and reads back from both.
#include "FuzzSupport.h"
#include "logfile/ContestLog.h"
#include "logfile/LogExportutils.h"
#include "logfile/NativeLog.h"

namespace {

// Config texts the exports need, overlaid with the texts the file brings.
ordered_json configFor(const ordered_json &fromFile)
{
    ordered_json c = ordered_json::object();
    c["Stationcall"] = "OE1XYZ";
    c["Mydistrict"] = "W";
    c["ChecklogTrue"] = "False";
    c["Gender"] = "OM";
    c["OffgridTrue"] = "False";
    c["Power"] = "LOW";
    c["Category"] = "Einzel";
    c["QTH"] = "JN88";
    c["Contestdefinitionfile"] = "ZEFA_40m_80m.contest";
    if (fromFile.is_object())
        for (auto it = fromFile.begin(); it != fromFile.end(); ++it)
            if (it.value().is_string())
                c[it.key()] = it.value();
    return c;
}

void checkLine(const QString &line, const char *format)
{
    for (const QChar ch : line) {
        const bool breaks = ch.category() == QChar::Other_Control || ch == QChar::LineSeparator
                            || ch == QChar::ParagraphSeparator;
        FUZZ_CHECK(!breaks, QStringLiteral("%1 line holds U+%2: %3")
                                .arg(QLatin1String(format))
                                .arg(ch.unicode(), 4, 16, QLatin1Char('0'))
                                .arg(line));
    }
}

// Reads the ADIF records after the header: fields "<TAG:n>value" with n counted in code
// points; the next thing after a value is a blank, a tag or the end of the line.
// Code points to text, one by one: QString::fromUcs4 would drop a byte-order mark at the start.
QString textOf(const uint *points, int n)
{
    QString text;
    for (int k = 0; k < n; ++k) {
        if (QChar::requiresSurrogates(points[k])) {
            text.append(QChar(QChar::highSurrogate(points[k])));
            text.append(QChar(QChar::lowSurrogate(points[k])));
        } else {
            text.append(QChar(points[k]));
        }
    }
    return text;
}

QVector<QHash<QString, QString>> adifRecords(const QStringList &lines)
{
    QVector<QHash<QString, QString>> records;
    int eoh = lines.indexOf(QStringLiteral("<EOH>"));
    FUZZ_CHECK(eoh >= 0, QStringLiteral("ADIF without <EOH>"));
    for (int li = eoh + 1; li < lines.size(); ++li) {
        const QVector<uint> u = lines.at(li).toUcs4();
        int i = 0;
        QHash<QString, QString> fields;
        bool eor = false;
        while (i < u.size()) {
            if (u[i] == ' ') {
                ++i;
                continue;
            }
            FUZZ_CHECK(u[i] == '<', QStringLiteral("ADIF text outside a field: ") + lines.at(li));
            int close = i;
            while (close < u.size() && u[close] != '>')
                ++close;
            FUZZ_CHECK(close < u.size(), QStringLiteral("ADIF tag not closed: ") + lines.at(li));
            const QString tag = textOf(u.constData() + i + 1, close - i - 1);
            i = close + 1;
            if (tag == QLatin1String("EOR")) {
                eor = true;
                FUZZ_CHECK(i == u.size(), QStringLiteral("ADIF text after <EOR>: ") + lines.at(li));
                break;
            }
            const int colon = tag.indexOf(QLatin1Char(':'));
            bool ok = false;
            const int n = colon > 0 ? tag.mid(colon + 1).toInt(&ok) : -1;
            FUZZ_CHECK(ok && n >= 0 && i + n <= u.size(), QStringLiteral("ADIF length wrong: ") + lines.at(li));
            fields.insert(tag.left(colon), textOf(u.constData() + i, n));
            i += n;
            FUZZ_CHECK(i == u.size() || u[i] == ' ' || u[i] == '<',
                       QStringLiteral("ADIF value longer than its length: ") + lines.at(li));
        }
        FUZZ_CHECK(eor && fields.contains(QStringLiteral("CALL")), QStringLiteral("ADIF record incomplete: ") + lines.at(li));
        records.append(fields);
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    NativeLog::LogFileContent log;
    QString error;
    if (!NativeLog::parseLogFile(Fuzz::bytes(data, size), log, &error))
        return 0;
    const ordered_json config = configFor(log.config);

    ContestLog::Input in;
    in.config = config;
    in.contestname = QStringLiteral("ZEFA 80/40m");
    in.version = QStringLiteral("1.20");
    in.platformId = QStringLiteral("linux");
    const ContestLog::Output cab = ContestLog::build(in, log.qsos);
    FUZZ_CHECK(cab.ok, cab.error);
    int qsoLines = 0;
    for (const QString &line : cab.lines) {
        checkLine(line, "Cabrillo");
        if (line.startsWith(QLatin1String("QSO: "))) {
            ++qsoLines;
            FUZZ_CHECK(!line.mid(5).trimmed().startsWith(QLatin1Char('-')), QStringLiteral("negative frequency: ") + line);
        }
    }
    // Every contact is written, or left out for its call and named.
    QVector<const QSOrecord *> exported;
    for (const QSOrecord &r : log.qsos.records())
        if (!QsoText::exportCall(r.value(QsoField::Callsign)).isEmpty())
            exported.append(&r);
    FUZZ_CHECK(qsoLines == exported.size() && cab.qsoCount == exported.size()
                   && cab.skipped.size() == log.qsos.size() - exported.size(),
               QStringLiteral("%1 contacts, %2 QSO lines, %3 left out").arg(log.qsos.size()).arg(qsoLines).arg(cab.skipped.size()));
    // The file as written reads back line by line.
    const QStringList cabBack = QString::fromUtf8(ExportText::textFile(cab.lines)).split(QLatin1Char('\n'));
    FUZZ_CHECK(cabBack.size() == cab.lines.size(), QStringLiteral("Cabrillo file has more lines than written"));

    QStringList adifSkipped;
    const QStringList adif = Loggenerator::exportadif(config, log.qsos, &adifSkipped);
    for (const QString &line : adif)
        checkLine(line, "ADIF");
    const QVector<QHash<QString, QString>> records = adifRecords(adif);
    FUZZ_CHECK(records.size() == exported.size() && adifSkipped == cab.skipped,
               QStringLiteral("%1 contacts, %2 ADIF records").arg(log.qsos.size()).arg(records.size()));
    // Texts written as they are read back as they were; the call as one field.
    for (int i = 0; i < records.size(); ++i) {
        const QSOrecord &r = *exported.at(i);
        FUZZ_CHECK(records.at(i).value(QStringLiteral("CALL")) == QsoText::exportCall(r.value(QsoField::Callsign)),
                   QStringLiteral("ADIF CALL reads back as \"%1\", written from \"%2\"")
                       .arg(records.at(i).value(QStringLiteral("CALL")), r.value(QsoField::Callsign)));
        for (const auto &f : {qMakePair(QStringLiteral("COMMENT"), int(QsoField::Comment)),
                              qMakePair(QStringLiteral("OPERATOR"), int(QsoField::Operator))})
            FUZZ_CHECK(records.at(i).value(f.first) == r.value(f.second),
                       QStringLiteral("ADIF %1 reads back as \"%2\", written from \"%3\"")
                           .arg(f.first, records.at(i).value(f.first), r.value(f.second)));
    }
    return 0;
}
