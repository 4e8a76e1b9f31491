/*
 * Decides from a definition's ValidDate whether it is current and which date to propose, builds a
 * log file name from a date and a label, and wraps text. The functions keep no state;
 * fileLabelName has to run before proposedFileName, which uses its label as given, so a "/" would
 * be read as a folder.
 */
#include "contest/NewExercise.h"

#include <QDir>
#include <QRegularExpression>

namespace NewExercise {

// Gives an empty string for a missing or non-text value, which then counts as not current and
// leads to today's date.
static QString validDate(const ordered_json &def)
{
    if (!def.is_object())
        return QString();
    auto it = def.find("ValidDate");
    if (it == def.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

bool isCurrent(const ordered_json &definition, int currentYear)
{
    const QString v = validDate(definition);
    if (v.toUpper().startsWith(QLatin1String("XXXX")))
        return true;
    bool ok = false;
    const int year = v.left(4).toInt(&ok);
    return v.size() >= 4 && ok && year >= currentYear;
}

QDate proposedDate(const ordered_json &definition, const QDate &today)
{
    QString v = validDate(definition);
    if (v.toUpper().startsWith(QLatin1String("XXXX")))
        v = QString::number(today.year()) + v.mid(4);
    // Also catches days the year lacks: "XXXX-02-29" in a year without a leap day is invalid and
    // gives today.
    const QDate d = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d : today;
}

QString fileLabelName(const QString &contestname)
{
    QString n = contestname;
    n.replace(QLatin1Char('/'), QLatin1Char('_'));
    return n;
}

QString proposedFileName(const QString &workingFolder, const QDate &date, const QString &fileLabel)
{
    return workingFolder + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('-') + fileLabel
           + QStringLiteral(".ZEFA");
}

QString wrapText(const QString &text, int width)
{
    // Chunks: runs of white space, and words split after a hyphen that joins two letters.
    QStringList chunks;
    // The letter after the hyphen is only looked at, not consumed: "Low-Power" gives "Low-" and
    // "Power", while "80-40" stays whole.
    static const QRegularExpression re(QStringLiteral("\\s+|[^\\s]+?-(?=[A-Za-zÄÖÜäöüß])|[^\\s]+"));
    auto it = re.globalMatch(text);
    while (it.hasNext())
        chunks << it.next().captured(0);

    QStringList lines;
    QString line;
    auto finish = [&] {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (!line.isEmpty())
            lines << line;
        line.clear();
    };
    for (int i = 0; i < chunks.size(); ++i) {
        QString chunk = chunks.at(i);
        const bool space = chunk.at(0).isSpace();
        if (space) {
            if (line.isEmpty())
                continue;
            chunk = QString(chunk.size(), QLatin1Char(' '));
        }
        if (line.size() + chunk.size() <= width) {
            line += chunk;
            continue;
        }
        // A blank that does not fit ends the line and is dropped, so it does not indent the next
        // one.
        if (space) {
            finish();
            continue;
        }
        if (chunk.size() > width) {
            // A word longer than a line fills the current line and goes on below.
            while (!chunk.isEmpty()) {
                // With width 10 and "ab " in the line, a word of 15 letters puts 7 here and leaves
                // 8 as the open line, to which later chunks are added.
                const int room = width - line.size();
                if (room <= 0) {
                    finish();
                    continue;
                }
                line += chunk.left(room);
                chunk = chunk.mid(room);
                if (!chunk.isEmpty())
                    finish();
            }
            continue;
        }
        finish();
        line = chunk;
    }
    finish();
    return lines.join(QLatin1Char('\n'));
}

} // namespace NewExercise
