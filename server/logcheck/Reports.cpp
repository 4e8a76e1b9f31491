/*
 * Turns one finished CheckResult into what is published: the ranking as HTML and CSV, a report per
 * station and the reverse logs, built as texts in memory. ranking() settles order and places for
 * both result tables, and reverseEntries() does the same for the call list, the single reverse
 * logs and their CSV. Rows and entries hold indexes instead of copies, and StationResult::qsos
 * runs parallel to the contacts of its log, so the result must keep its order and each station its
 * log while they are in use. writeReports() builds every text before it writes the first file;
 * checkAndPublish() puts the reading of the rulings and the cross-check in front of it.
 */
#include "server/logcheck/Reports.h"

#include "core/FileSaver.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <algorithm>

namespace LogCheck {

namespace {

// The Julian day number of 1970-01-01, which turns days since the epoch into the number QDate
// counts in.
constexpr qint64 unixEpochJulianDay = 2440588;

// Also the key ranking() groups by, so all logs that name no category compete in one table under
// the substitute text.
QString categoryOf(const StationResult &s)
{
    return s.log->header.category.isEmpty() ? QStringLiteral("ohne Kategorie") : s.log->header.category;
}

// Replaces <, >, & and the double quote by entities. Text from a log must pass through here before
// it joins the HTML; numbers are appended directly.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// A CSV cell: quoted when it holds the separator, a quote or a line break; a text from a log
// that a spreadsheet would take for a formula starts with an apostrophe.
QString cell(const QString &text, bool fromLog = false)
{
    // The apostrophe goes in before the quoting so that it ends up inside the quotes and stays the
    // first character of the cell: =1;2 becomes "'=1;2".
    QString t = text;
    if (fromLog && !t.isEmpty() && QStringLiteral("=+-@").contains(t.at(0)))
        t.prepend(QLatin1Char('\''));
    // Inner quotes are doubled, so a"b becomes "a""b". A cell with none of these characters is
    // left bare.
    if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n'))
        || t.contains(QLatin1Char('\r')))
        t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return t;
}

// Minutes since the epoch as "YYYY-MM-DD HHMM" in UTC.
QString timeText(qint64 minute)
{
    // Rounds down for negative minutes too, where plain division would round towards zero. Minute
    // -1 gives day -((1 + 1439) / 1440) = -1 and m = -1 + 1440 = 1439, which is 1969-12-31 2359.
    // That keeps m within 0 to 1439.
    const qint64 day = minute >= 0 ? minute / 1440 : -((-minute + 1439) / 1440);
    const int m = int(minute - day * 1440);
    return QDate::fromJulianDay(day + unixEpochJulianDay).toString(Qt::ISODate) + QLatin1Char(' ')
           + QStringLiteral("%1%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// A ruling is asked for first, because it holds however few pairs there are. Without one, an
// offset resting on fewer than minPairsForOffset pairs is not shown as a number.
QString offsetText(const StationResult &s, const CheckSettings &settings)
{
    if (!s.offsetRuling.isEmpty())
        return QString::number(s.clockOffset) + QStringLiteral(" min (Entscheidung)");
    if (s.offsetPairs < settings.minPairsForOffset)
        return QStringLiteral("nicht schätzbar");
    return QString::number(s.clockOffset) + QStringLiteral(" min");
}

// Goes by the counts flag and not by the status, because a contact of the same status (Unique, for
// example) may count or not.
int countingQsos(const StationResult &s)
{
    return int(std::count_if(s.qsos.cbegin(), s.qsos.cend(), [](const CheckedQso &q) { return q.counts; }));
}

// A claimed score of 0 in the header is shown as 0. The total worked out from the log stands in
// only where the header holds no score at all.
int claimedShown(const StationResult &s)
{
    return s.log->header.claimedScore.value_or(s.claimedTotal);
}

// A contact of another log that names a call without a log.
struct ReverseEntry {
    // Corrected by the offset of the logging station, so that contacts from logs with different
    // clocks sort on one time line.
    qint64 minute;
    int station;
    // Valid both in StationResult::qsos and in the contacts of that station's log.
    int qso;
};

// Collects, per call that sent no log, the contacts other stations logged with it. A call gets a
// key with its first entry, so no list in the map is empty, and QMap keeps the calls in text order
// for every caller.
QMap<QString, QVector<ReverseEntry>> reverseEntries(const CheckResult &r)
{
    // Check logs are in this set as well: a station that sent one has submitted a log and gets no
    // reverse log.
    QSet<QString> submitted;
    for (const StationResult &s : r.stations)
        submitted.insert(s.call);
    QMap<QString, QVector<ReverseEntry>> byCall;
    for (int s = 0; s < r.stations.size(); ++s) {
        const StationResult &st = r.stations.at(s);
        for (int i = 0; i < st.qsos.size(); ++i) {
            const CheckedQso &c = st.qsos.at(i);
            // Contacts with any other status, a busted call for instance, stay out, so that a call
            // already judged wrong does not get a reverse log of its own.
            if (c.status != QsoStatus::Unverified && c.status != QsoStatus::Unique)
                continue;
            // The verdict and the contact as read share the index i; the call is the one the log
            // holds.
            const QString &call = st.log->qsos.at(i).call;
            if (!submitted.contains(call))
                byCall[call].append(ReverseEntry{c.correctedMinute, s, i});
        }
    }
    for (auto &list : byCall)
        std::sort(list.begin(), list.end(), [](const ReverseEntry &a, const ReverseEntry &b) {
            // Station and contact index break ties between equal minutes. No two entries agree in
            // all three, so the order is the same on every run although std::sort is not stable.
            return a.minute != b.minute ? a.minute < b.minute : a.station != b.station ? a.station < b.station : a.qso < b.qso;
        });
    return byCall;
}

// Puts the verdict on one contact into words, in a fixed order: status, correction, whether it
// counts, penalty, ruling.
QString changeText(const CheckedQso &c)
{
    QString text = statusText(c.status);
    if (c.status == QsoStatus::BustedCall)
        text += QStringLiteral(" (richtig: ") + c.correctCall + QLatin1Char(')');
    else if (c.status == QsoStatus::BustedExchange)
        text += QStringLiteral(" (gesendet: ") + c.correctExchange + QLatin1Char(')');
    // These two statuses do not settle by themselves whether the contact counts, so the text has
    // to say it.
    if (c.status == QsoStatus::Unique || c.status == QsoStatus::BustedExchange)
        text += c.counts ? QStringLiteral(", zählt") : QStringLiteral(", gestrichen");
    if (c.penaltyQsos > 0)
        text += QStringLiteral(", Strafabzug ") + QString::number(c.penaltyQsos) + QStringLiteral(" QSO");
    // Last, because the ruling is free text that explains what stands before it.
    if (!c.ruling.isEmpty())
        text += QStringLiteral(" – ") + c.ruling;
    return text;
}

// 1 takes the singular, every other number the plural.
QString stations(int n)
{
    return n == 1 ? QStringLiteral("1 Station") : QString::number(n) + QStringLiteral(" Stationen");
}

} // namespace

// Groups station indexes by category, sorts each group and numbers it. Rows of one category come
// out next to each other, which resultsHtml() relies on to open one table per category.
QVector<RankingRow> ranking(const CheckResult &r)
{
    QMap<QString, QVector<int>> byCategory;
    QVector<int> checkLogs;
    for (int s = 0; s < r.stations.size(); ++s) {
        // Asked before the category, so a check log stays out of the ranking whatever category its
        // header names.
        if (r.stations.at(s).checkLog)
            checkLogs << s;
        else
            byCategory[categoryOf(r.stations.at(s))] << s;
    }
    QVector<RankingRow> rows;
    for (auto it = byCategory.begin(); it != byCategory.end(); ++it) {
        QVector<int> &list = it.value();
        // The call decides between equal scores, which keeps the order within a shared place the
        // same from run to run.
        std::sort(list.begin(), list.end(), [&](int a, int b) {
            const StationResult &x = r.stations.at(a), &y = r.stations.at(b);
            return x.checkedTotal != y.checkedTotal ? x.checkedTotal > y.checkedTotal : x.call < y.call;
        });
        int place = 0, shown = 0, last = -1;
        for (int s : list) {
            // shown counts every row, while place moves up to it only when the score changes.
            // Scores 50, 40, 40, 30 therefore give places 1, 2, 2, 4: after a shared place the
            // next number is skipped.
            ++shown;
            if (r.stations.at(s).checkedTotal != last)
                place = shown; // equal scores share a place
            last = r.stations.at(s).checkedTotal;
            rows << RankingRow{place, s, it.key()};
        }
    }
    // Place 0 marks them as unranked; they keep the order of the result and are not sorted by
    // score.
    for (int s : checkLogs)
        rows << RankingRow{0, s, QStringLiteral("Kontroll-Logs")};
    return rows;
}

QString resultsHtml(const CheckResult &r)
{
    // The contest may be null; the headings then go without its name.
    const QString contest = r.contest ? r.contest->name() : QString();
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>Ergebnisse ")
         + esc(contest) + QStringLiteral("</title>\n<style>body{font-family:sans-serif}table{border-collapse:collapse}"
                                         "td,th{border:1px solid #999;padding:2px 6px}td.n{text-align:right}</style>\n"
                                         "</head>\n<body>\n<h1>Ergebnisse ")
         + esc(contest) + QStringLiteral("</h1>\n");
    QString category;
    bool open = false;
    for (const RankingRow &row : ranking(r)) {
        // A change of category closes the table before it and opens the next. open tells whether
        // there is one to close, which is not so at the first row.
        if (!open || row.category != category) {
            if (open)
                h += QStringLiteral("</table>\n");
            category = row.category;
            open = true;
            h += QStringLiteral("<h2>") + esc(category) + QStringLiteral("</h2>\n<table>\n<tr><th>Platz</th><th>Rufzeichen</th>"
                                                                          "<th>QSO</th><th>QSO gewertet</th><th>Punkte beansprucht</th>"
                                                                          "<th>Punkte geprüft</th><th>Uhrabweichung</th></tr>\n");
        }
        // The row carries the place and the index; all figures are taken from the station itself.
        const StationResult &s = r.stations.at(row.station);
        h += QStringLiteral("<tr><td class=\"n\">") + (row.place > 0 ? QString::number(row.place) : QString())
             + QStringLiteral("</td><td>") + esc(s.call) + QStringLiteral("</td><td class=\"n\">") + QString::number(s.qsos.size())
             + QStringLiteral("</td><td class=\"n\">") + QString::number(countingQsos(s)) + QStringLiteral("</td><td class=\"n\">")
             + QString::number(claimedShown(s)) + QStringLiteral("</td><td class=\"n\">") + QString::number(s.checkedTotal)
             + QStringLiteral("</td><td class=\"n\">") + esc(offsetText(s, r.settings)) + QStringLiteral("</td></tr>\n");
    }
    // With no stations no table was opened, so there is none to close.
    if (open)
        h += QStringLiteral("</table>\n");
    // Rulings that matched nothing are listed on this page alone; the CSV has no room for them in
    // its columns.
    if (!r.unusedRulings.isEmpty()) {
        h += QStringLiteral("<h2>Entscheidungen ohne Wirkung</h2>\n<ul>\n");
        for (const QString &u : r.unusedRulings)
            h += QStringLiteral("<li>") + esc(u) + QStringLiteral("</li>\n");
        h += QStringLiteral("</ul>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    return h;
}

QByteArray resultsCsv(const CheckResult &r)
{
    // The nine headings must stay in step with the nine cells joined below; a new column has to be
    // added in both places.
    QStringList lines{QStringLiteral("Kategorie;Platz;Rufzeichen;QSO;QSO gewertet;Punkte beansprucht;Punkte geprüft;"
                                     "Strafabzug QSO;Uhrabweichung min")};
    for (const RankingRow &row : ranking(r)) {
        const StationResult &s = r.stations.at(row.station);
        // Numbers do not go through cell(): a clock offset of -3 has to stay a number, while a
        // call or category starting with "-" gets the apostrophe. The offset is written as it is,
        // even where the HTML page says it cannot be estimated.
        lines << QStringList{cell(row.category, true),
                             row.place > 0 ? QString::number(row.place) : QString(),
                             cell(s.call, true),
                             QString::number(s.qsos.size()),
                             QString::number(countingQsos(s)),
                             QString::number(claimedShown(s)),
                             QString::number(s.checkedTotal),
                             QString::number(s.penaltyQsos),
                             QString::number(s.clockOffset)}
                     .join(QLatin1Char(';'));
    }
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// index must be a valid position in r.stations, since at() does not tolerate any other.
QString stationReport(const CheckResult &r, int index)
{
    const StationResult &s = r.stations.at(index);
    const LogHeader &h = s.log->header;
    // The contest's own word for the exchange, used in the sentences further down; a general word
    // where the contest is null or names none.
    const QString execname = r.contest && !r.contest->def.execname.isEmpty() ? r.contest->def.execname : QStringLiteral("Austausch");
    QStringList L;
    L << QStringLiteral("Prüfbericht ") + (r.contest ? r.contest->name() : QString()) + QStringLiteral(" – ") + s.call;
    L << QString();
    L << QStringLiteral("Kategorie: ") + categoryOf(s) + (s.checkLog ? QStringLiteral(" (Kontroll-Log, ohne Wertung)") : QString());
    L << QStringLiteral("QSO im Log: ") + QString::number(s.qsos.size()) + QStringLiteral(", gewertet: ")
             + QString::number(countingQsos(s));
    QString points = QStringLiteral("Punkte beansprucht: ") + QString::number(claimedShown(s)) + QStringLiteral(", geprüft: ")
                     + QString::number(s.checkedTotal);
    if (s.penaltyQsos > 0)
        points += QStringLiteral(" (Strafabzug: ") + QString::number(s.penaltyQsos) + QStringLiteral(" QSO)");
    L << points;
    // The order of the cases matters. A ruling overrides any estimate, too few pairs rule out a
    // statement about the clock, and only then do zero and the sign count. An offset of 3 reads "3
    // min vor" (the clock was fast), -3 reads "3 min nach".
    if (!s.offsetRuling.isEmpty())
        L << QStringLiteral("Uhrabweichung: ") + QString::number(s.clockOffset) + QStringLiteral(" min, festgelegt durch die Auswertung");
    else if (s.offsetPairs < r.settings.minPairsForOffset)
        L << QStringLiteral("Uhrabweichung: nicht schätzbar (nur ") + QString::number(s.offsetPairs)
                 + QStringLiteral(" QSO-Paare mit anderen Logs); Ihre Zeiten wurden unverändert verglichen");
    else if (s.clockOffset == 0)
        L << QStringLiteral("Uhrabweichung: keine (aus ") + QString::number(s.offsetPairs) + QStringLiteral(" QSO-Paaren geschätzt)");
    else
        L << QStringLiteral("Uhrabweichung: Ihre Uhr ging ") + QString::number(qAbs(s.clockOffset))
                 + (s.clockOffset > 0 ? QStringLiteral(" min vor") : QStringLiteral(" min nach")) + QStringLiteral(" (aus ")
                 + QString::number(s.offsetPairs) + QStringLiteral(" QSO-Paaren geschätzt); alle Zeiten wurden darum berichtigt");
    L << QString();

    QStringList changes;
    for (int i = 0; i < s.qsos.size(); ++i) {
        const CheckedQso &c = s.qsos.at(i);
        // Contacts with these two statuses need no explanation. All others are listed, even a
        // unique one that counts; changeText() then says so.
        if (c.status == QsoStatus::Confirmed || c.status == QsoStatus::Unverified)
            continue;
        const ReadQso &q = s.log->qsos.at(i);
        // left(15) cuts "YYYY-MM-DD HHMMSS" down to the minute, and the time is the logged one so
        // that the station finds the line again. After the line number has filled %1, the six
        // texts are put in by a single arg() call; chained calls would replace a "%3" that a log
        // text happens to contain.
        changes << QStringLiteral("Zeile %1  %2  %3  %4 %5  %6 – %7")
                       .arg(q.line)
                       .arg(q.time().left(15), q.call, q.band, q.mode, q.exchangeReceived, changeText(c));
    }
    if (changes.isEmpty()) {
        L << QStringLiteral("Kein QSO wurde gestrichen oder geändert.");
    } else {
        L << QStringLiteral("Gestrichene oder geänderte QSO (Zeile der eingereichten Datei, Zeit wie geloggt):");
        L += changes;
    }
    L << QString();

    QStringList copied;
    // Each key is a wrong version and its value the number of stations that logged it: "12" with 3
    // reads as three stations having taken it down as 12. An empty key means the exchange was
    // missing, hence "(leer)".
    for (auto it = s.exchangeCopiedAs.cbegin(); it != s.exchangeCopiedAs.cend(); ++it)
        copied << QStringLiteral("Ihr ") + execname + QStringLiteral(" wurde von ") + stations(it.value()) + QStringLiteral(" als ")
                      + (it.key().isEmpty() ? QStringLiteral("(leer)") : it.key()) + QStringLiteral(" aufgenommen.");
    for (auto it = s.callCopiedAs.cbegin(); it != s.callCopiedAs.cend(); ++it)
        copied << QStringLiteral("Ihr Rufzeichen wurde von ") + stations(it.value()) + QStringLiteral(" als ") + it.key()
                      + QStringLiteral(" aufgenommen.");
    if (copied.isEmpty()) {
        L << QStringLiteral("Ihr Rufzeichen und Ihr ") + execname + QStringLiteral(" wurden von allen richtig aufgenommen.");
    } else {
        L << QStringLiteral("Was andere von Ihnen falsch aufgenommen haben:");
        L += copied;
    }
    if (!s.rulings.isEmpty()) {
        L << QString() << QStringLiteral("Entscheidungen der Auswertung:");
        L += s.rulings;
    }
    if (!s.log->warnings.isEmpty()) {
        L << QString() << QStringLiteral("Hinweise beim Einlesen des Logs:");
        for (const LogIssue &w : s.log->warnings)
            L << (w.line > 0 ? QStringLiteral("Zeile ") + QString::number(w.line) + QStringLiteral(": ") : QString()) + w.text;
    }
    return L.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList reverseLogCalls(const CheckResult &r)
{
    // The keys of a QMap are sorted, which gives the text order. The entries are gathered anew on
    // each call.
    return reverseEntries(r).keys();
}

namespace {
// Takes the entries ready-made, so that writeReports() can go through the result once for all
// calls instead of once per call.
QString reverseLogText(const CheckResult &r, const QString &call, const QVector<ReverseEntry> &entries)
{
    QStringList L;
    L << QStringLiteral("Gegenlog ") + (r.contest ? r.contest->name() : QString()) + QStringLiteral(" – ") + call;
    L << QStringLiteral("Diese Station hat kein Log eingereicht. So haben andere Stationen sie geloggt (Zeit berichtigt um deren "
                        "Uhrabweichung):");
    L << QString();
    for (const ReverseEntry &e : entries) {
        const StationResult &st = r.stations.at(e.station);
        const ReadQso &q = st.log->qsos.at(e.qso);
        // Sent and received change sides here: what the other station received is what this one
        // gave. One arg() call with eight texts keeps a "%" sequence inside a log text from being
        // replaced.
        L << QStringLiteral("%1  %2 %3  %4  gegeben %5 %6  erhalten %7 %8")
                 .arg(timeText(e.minute), q.band, q.mode, st.call, q.rstReceived, q.exchangeReceived, q.rstSent, q.exchangeSent);
    }
    return L.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
} // namespace

QString reverseLog(const CheckResult &r, const QString &call)
{
    // For a call with no entries value() gives an empty list, and the text consists of its heading
    // alone.
    return reverseLogText(r, call, reverseEntries(r).value(call));
}

QByteArray reverseLogsCsv(const CheckResult &r)
{
    QStringList lines{QStringLiteral("Rufzeichen;Zeit UTC;Band;Betriebsart;Geloggt von;RST gegeben;Austausch gegeben;"
                                     "RST erhalten;Austausch erhalten")};
    // Rows follow the map and its sorted lists: by call, then by corrected time.
    const auto all = reverseEntries(r);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        for (const ReverseEntry &e : it.value()) {
            const StationResult &st = r.stations.at(e.station);
            const ReadQso &q = st.log->qsos.at(e.qso);
            // Everything taken from a log is marked as such, so a report of -10 is written '-10.
            // The time is made here from numbers and needs no cell(). Given and received change
            // sides as in reverseLogText().
            lines << QStringList{cell(it.key(), true), timeText(e.minute), cell(q.band, true), cell(q.mode, true),
                                 cell(st.call, true), cell(q.rstReceived, true), cell(q.exchangeReceived, true),
                                 cell(q.rstSent, true), cell(q.exchangeSent, true)}
                         .join(QLatin1Char(';'));
        }
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// Slashes and dots become "_" too, so the result is a single path component: AB1/P gives AB1_P.
// Different calls can give the same name, which uniqueName in writeReports() sorts out.
QString fileNameOf(const QString &call)
{
    QString name;
    // The second condition is needed because isLetterOrNumber() also accepts letters outside
    // ASCII, such as umlauts.
    for (const QChar c : call)
        name += (c.isLetterOrNumber() && c.unicode() < 0x80) ? c : QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("_") : name;
}

WriteReportsResult writeReports(const CheckResult &r, const QString &folder)
{
    WriteReportsResult out;
    QDir dir(folder);
    // mkpath() makes the missing parents as well, the folder itself among them, and succeeds when
    // the folder already exists.
    if (!dir.mkpath(QStringLiteral("pruefberichte")) || !dir.mkpath(QStringLiteral("gegenlogs"))) {
        out.error = QStringLiteral("Ordner kann nicht angelegt werden: ") + folder;
        return out;
    }
    // All contents are gathered here first, so writing starts only when every text is complete.
    QVector<FileSaver::Job> jobs;
    jobs.append({dir.filePath(QStringLiteral("ergebnisse.html")), resultsHtml(r).toUtf8()});
    jobs.append({dir.filePath(QStringLiteral("ergebnisse.csv")), resultsCsv(r)});
    jobs.append({dir.filePath(QStringLiteral("gegenlogs.csv")), reverseLogsCsv(r)});
    // Two calls that give the same file name are told apart by a number.
    auto uniqueName = [](QSet<QString> &used, const QString &call) {
        QString name = fileNameOf(call);
        // Names are compared in upper case because some file systems do not tell "ab1" from "AB1".
        // AB1/P and AB1.P become AB1_P and AB1_P-2. fileNameOf() gives no hyphen, so a numbered
        // name cannot equal the plain name of another call.
        for (int n = 2; used.contains(name.toUpper()); ++n)
            name = fileNameOf(call) + QLatin1Char('-') + QString::number(n);
        used.insert(name.toUpper());
        return name + QStringLiteral(".txt");
    };
    // One set per folder: the same name in both folders is no clash.
    QSet<QString> usedReports, usedReverse;
    for (int s = 0; s < r.stations.size(); ++s)
        jobs.append({dir.filePath(QStringLiteral("pruefberichte/") + uniqueName(usedReports, r.stations.at(s).call)),
                     stationReport(r, s).toUtf8()});
    const auto reverse = reverseEntries(r);
    for (auto it = reverse.cbegin(); it != reverse.cend(); ++it)
        jobs.append({dir.filePath(QStringLiteral("gegenlogs/") + uniqueName(usedReverse, it.key())),
                     reverseLogText(r, it.key(), it.value()).toUtf8()});
    // The first failure ends the writing. Files written up to then stay in place and are listed in
    // out.files, while ok remains false.
    for (const FileSaver::Job &job : qAsConst(jobs)) {
        const FileSaver::Result w = FileSaver::writeAtomically(job.path, job.content);
        if (!w.ok) {
            out.error = QStringLiteral("Fehler beim Schreiben von ") + job.path + QStringLiteral(": ") + w.error;
            return out;
        }
        out.files << dir.relativeFilePath(job.path);
    }
    out.ok = true;
    return out;
}

WriteReportsResult checkAndPublish(const QVector<ReadResult> &logs, const ContestCatalog &catalog,
                                   const ContestInfo &contest, const QString &rulingsPath, const QString &folder)
{
    QVector<Ruling> rulings;
    // An empty path means a check without rulings; a path that is given must be readable.
    if (!rulingsPath.isEmpty()) {
        QFile file(rulingsPath);
        if (!file.open(QIODevice::ReadOnly)) {
            WriteReportsResult out;
            out.error = QStringLiteral("Entscheidungen nicht lesbar: ") + rulingsPath + QStringLiteral(": ") + file.errorString();
            return out;
        }
        const RulingsReadResult read = readRulings(file.readAll());
        // Returning here comes before the cross-check and before any writing, so a faulty rulings
        // file leaves the reports already in the folder as they are.
        if (!read.ok) {
            WriteReportsResult out;
            out.error = QStringLiteral("Entscheidungen nicht lesbar: ") + rulingsPath + QStringLiteral(": ") + read.error;
            return out;
        }
        rulings = read.rulings;
    }
    const CheckResult result = crossCheck(logs, contest, catalog.multicalls(), CheckSettings::ofContest(contest), rulings);
    return writeReports(result, folder);
}

} // namespace LogCheck
