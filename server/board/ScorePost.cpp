/*
 * Reads a posted contest score from XML into a ScorePost and totals its breakdown. parseScorePost
 * walks the document once as a stream, picks the fields it knows by their place in the element
 * tree, and checks call, score and timestamp after the last token, so their order in the document
 * does not matter. A refusal returns a reason and no post. total works on the kept breakdown lines
 * and prefers a stated overall total to a sum.
 */
#include "server/board/ScorePost.h"

#include <QXmlStreamReader>

namespace Board {

// A line with band "total" and mode "all" wins as soon as it is met. Otherwise CW 10 and SSB 5 on
// 40m give 15, and a 40m line with mode "all" and 15 is skipped, as it would double the sum to 30.
// No usable line of the kind gives nullopt, not 0.
std::optional<int> ScorePost::total(const QString &kind) const
{
    std::optional<int> sum;
    for (const BreakdownLine &line : breakdown) {
        if (line.kind != kind)
            continue;
        if (line.band.compare(QLatin1String("total"), Qt::CaseInsensitive) == 0
            && line.mode.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
            return line.value;
        if (line.band.compare(QLatin1String("total"), Qt::CaseInsensitive) == 0
            || line.mode.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
            continue; // a partial total; the lines per band and mode are summed instead
        sum = sum.value_or(0) + line.value;
    }
    return sum;
}

namespace {
ParsedScorePost refuse(const QString &reason) { return {std::nullopt, reason}; }

// The call becomes the station's key on the board. Invisible control and format characters are
// refused because two calls could then look alike and still be different keys.
bool isCallText(const QString &call)
{
    if (call.isEmpty() || call.size() > 32)
        return false;
    for (const QChar c : call)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return true;
}

// Accepts surrounding blanks but no sign below zero, fraction or empty text: " 12 " gives 12,
// while "12.5", "-3" and 2147483648, one above the int range, give nullopt.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}
} // namespace

ParsedScorePost parseScorePost(const QByteArray &body, const QDateTime &nowUtc)
{
    if (body.size() > maxScorePostBytes)
        return refuse(QStringLiteral("Zu groß: höchstens %1 KiB").arg(maxScorePostBytes / 1024));
    if (body.trimmed().isEmpty())
        return refuse(QStringLiteral("Kein XML: der Inhalt ist leer"));

    QXmlStreamReader xml(body);
    ScorePost post;
    QString scoreText, timestampText;
    bool sawScore = false, sawTimestamp = false;
    // The names of the open elements, root first. Unknown elements are pushed too, so the depth
    // stays right and a <call> nested deeper is not taken for the station's call.
    QStringList path;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            return refuse(QStringLiteral("Kein gültiges Dokument: eine Dokumenttyp-Deklaration ist nicht erlaubt"));
        if (token == QXmlStreamReader::EntityReference)
            return refuse(QStringLiteral("Kein gültiges Dokument: unbekannte Entität"));
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            if (path.isEmpty() && name != QLatin1String("dynamicresults"))
                return refuse(QStringLiteral("Kein <dynamicresults>-Dokument"));
            path << name;
            const QXmlStreamAttributes a = xml.attributes();
            if (path.size() == 2 && name == QLatin1String("class")) {
                post.ops = a.value(QLatin1String("ops")).toString();
                post.mode = a.value(QLatin1String("mode")).toString();
                post.power = a.value(QLatin1String("power")).toString();
                post.bands = a.value(QLatin1String("bands")).toString();
                post.transmitter = a.value(QLatin1String("transmitter")).toString();
                post.assisted = a.value(QLatin1String("assisted")).toString();
            } else if (path.size() == 2
                       && (name == QLatin1String("contest") || name == QLatin1String("call") || name == QLatin1String("score")
                           || name == QLatin1String("timestamp"))) {
                const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
                // readElementText has already consumed the end tag, so the EndElement branch will
                // not see it; the name must be removed here or the following elements would seem
                // one level too deep. The two other calls below need the same.
                path.removeLast();
                if (name == QLatin1String("contest"))
                    post.contest = text;
                else if (name == QLatin1String("call"))
                    post.call = text.toUpper();
                else if (name == QLatin1String("score"))
                    scoreText = text, sawScore = true;
                else
                    timestampText = text, sawTimestamp = true;
            } else if (path.size() == 3 && path.at(1) == QLatin1String("breakdown")
                       && (name == QLatin1String("qso") || name == QLatin1String("mult") || name == QLatin1String("point"))) {
                BreakdownLine line;
                line.kind = name;
                line.band = a.value(QLatin1String("band")).toString();
                line.mode = a.value(QLatin1String("mode")).toString();
                const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                path.removeLast();
                const std::optional<int> value = wholeNumber(text);
                // After an XML error the text may be incomplete, so the number is not blamed; the
                // loop ends and the error itself is reported below.
                if (!xml.hasError() && !value)
                    return refuse(QStringLiteral("Aufschlüsselung: „%1“ ist keine Zahl").arg(text.trimmed().left(20)));
                line.value = value.value_or(0);
                // Lines beyond 200 are still checked for a valid number but not kept, so they do
                // not enter total.
                if (post.breakdown.size() < 200)
                    post.breakdown.append(line);
            } else if (path.size() == 3 && path.at(1) == QLatin1String("qth") && name == QLatin1String("stprvoth")) {
                post.district = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed().toUpper().left(16);
                path.removeLast();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (!path.isEmpty())
                path.removeLast();
        }
    }
    // Comes before the field checks, because a document that breaks off early would otherwise be
    // reported as lacking its call or score.
    if (xml.hasError())
        return refuse(QStringLiteral("Kein XML: %1 (Zeile %2)").arg(xml.errorString()).arg(xml.lineNumber()));
    if (post.call.isEmpty())
        return refuse(QStringLiteral("Das Rufzeichen fehlt (<call>)"));
    if (!isCallText(post.call))
        return refuse(QStringLiteral("Das Rufzeichen ist ungültig"));
    // The flag tells a missing element from an empty one, which fails as not a whole number
    // instead.
    if (!sawScore)
        return refuse(QStringLiteral("Der Punktestand fehlt (<score>)"));
    const std::optional<int> score = wholeNumber(scoreText);
    if (!score)
        return refuse(QStringLiteral("Der Punktestand ist keine ganze Zahl"));
    post.score = *score;
    if (!sawTimestamp)
        return refuse(QStringLiteral("Der Zeitstempel fehlt (<timestamp>)"));
    post.timestamp = QDateTime::fromString(timestampText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!post.timestamp.isValid())
        return refuse(QStringLiteral("Der Zeitstempel ist nicht von der Form jjjj-mm-tt hh:mm:ss"));
    // Declares the parsed digits to be UTC without shifting them, so the comparison with nowUtc
    // holds.
    post.timestamp.setTimeSpec(Qt::UTC);
    // Allows for a sender's clock running up to five minutes fast: at 12:00:00 a stamp of 12:05:00
    // passes and 12:05:01 is refused. The board keeps the post with the latest stamp, so one far
    // ahead would shut out the station's later posts until that time.
    if (post.timestamp > nowUtc.addSecs(5 * 60))
        return refuse(QStringLiteral("Der Zeitstempel liegt in der Zukunft"));
    return {post, QString()};
}

} // namespace Board
