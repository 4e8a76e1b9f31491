/*
 * Builds the server's German HTML pages as strings from upload rows. The public functions put
 * together a body, mostly from the small cell helpers, and hand it to page(), which adds the frame
 * and heading. Text has to be escaped while the body is built, because page() inserts the body as
 * it is. Nothing is stored or looked up here, so a page shows just the rows passed in.
 */
#include "server/Pages.h"

namespace Pages {
namespace {
// Takes the title as plain text but the body as finished HTML. Both go into one arg() call, which
// replaces in a single pass, so a "%1" inside a file name or reason in the body stays as it is;
// chained calls would fill it in.
QString page(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body>\n<h1>%1</h1>\n%2</body>\n</html>\n")
        .arg(escape(title), body);
}

// The quotes make the format copy UTC literally instead of reading its letters as date fields.
QString time(const UploadRow &row) { return row.receivedAt.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")); }

// Joins status, check log mark and reason as plain text and escapes once at the end. The result is
// ready for HTML, and escaping it again would show the entities to the reader.
QString statusCell(const UploadRow &row)
{
    QString text = Robot::statusText(row.status);
    if (row.checkLog)
        text += QStringLiteral(" (Kontrolllog)");
    if (!row.reason.isEmpty())
        text += QStringLiteral(": ") + row.reason;
    return escape(text);
}

// The contacts, once the robot has counted them.
QString qsoCell(const UploadRow &row)
{
    return row.status == Robot::Status::pending ? QStringLiteral("…") : QString::number(row.qsos);
}

QString receiptLink(const UploadRow &row)
{
    return QStringLiteral("receipt.cgi?id=") + escape(row.id);
}
} // namespace

// Works through the text once, so the ampersand of an entity just written is not escaped again:
// "a<b" grows from 3 to 6 characters. Quotes are replaced too, since results also land inside
// quoted href attributes. The extra eighth in the reservation, 90 for 80 characters, saves
// regrowth when few characters need replacing.
QString escape(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString stored(const UploadRow &row)
{
    QString body = QStringLiteral("<p>MD5-Prüfsumme: <span id=\"md5\">%1</span></p>\n").arg(row.md5);
    body += QStringLiteral("<p>Rufzeichen %1, %2 Bytes, empfangen %3.</p>\n").arg(escape(row.call), QString::number(row.size), time(row));
    // Uploads of another kind get neither a status nor a receipt link.
    if (row.kind == Robot::Kind::log) {
        body += QStringLiteral("<p>Status: %1</p>\n").arg(statusCell(row));
        body += QStringLiteral("<p><a href=\"%1\">Empfangsbestätigung mit Hinweisen</a></p>\n").arg(receiptLink(row));
    }
    return page(QStringLiteral("Log empfangen"), body);
}

QString refused(const QString &title, const QString &reason)
{
    return page(title, QStringLiteral("<p>%1</p>\n").arg(escape(reason)));
}

// Keeps the order of the rows given; with none, the page has the table header and "0 Logs".
QString show(const QVector<UploadRow> &rows)
{
    QString body = QStringLiteral("<table>\n<tr><th>Rufzeichen</th><th>Bewerb</th><th>Kategorie</th><th>Empfangen</th>"
                                  "<th>QSO</th><th>Status</th></tr>\n");
    for (const UploadRow &r : rows)
        body += QStringLiteral("<tr><td><a href=\"%1\">%2</a></td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td></tr>\n")
                    .arg(receiptLink(r), escape(r.call), escape(r.contest), escape(r.category), time(r), qsoCell(r),
                         statusCell(r));
    body += QStringLiteral("</table>\n<p>%1 Logs</p>\n").arg(rows.size());
    return page(QStringLiteral("Eingesendete Logs"), body);
}

QString receipt(const UploadRow &row, const QVector<UploadRow> &history)
{
    // Until the check is done, category and contact count are left out of the first line.
    const bool pending = row.status == Robot::Status::pending;
    QString body = pending ? QStringLiteral("<p>Rufzeichen %1, Bewerb %2</p>\n").arg(escape(row.call), escape(row.contest))
                           : QStringLiteral("<p>Rufzeichen %1, Bewerb %2, Kategorie %3, %4 QSO</p>\n")
                                 .arg(escape(row.call), escape(row.contest), escape(row.category), QString::number(row.qsos));
    body += QStringLiteral("<p>Empfangen %1 von %2, Datei %3, %4 Bytes, MD5 %5</p>\n")
                .arg(time(row), escape(row.sender), escape(row.fileName), QString::number(row.size), escape(row.md5));
    body += QStringLiteral("<p>Status: %1</p>\n").arg(statusCell(row));
    body += QStringLiteral("<p>Einsendung <code>%1</code></p>\n").arg(escape(row.id));
    // Pending is tested before the warnings, as an unchecked log with an empty list would
    // otherwise be reported as having no remarks.
    if (pending) {
        body += QStringLiteral("<p>Das Log ist sicher gespeichert und wird noch geprüft; Kategorie, QSO-Zahl und Hinweise "
                               "stehen hier, sobald die Prüfung fertig ist.</p>\n");
    } else if (row.warnings.isEmpty()) {
        body += QStringLiteral("<p>Keine Hinweise.</p>\n");
    } else {
        body += QStringLiteral("<h2>Hinweise</h2>\n<ul>\n");
        for (const QString &w : row.warnings)
            body += QStringLiteral("<li>%1</li>\n").arg(escape(w));
        body += QStringLiteral("</ul>\n");
    }
    body += QStringLiteral("<h2>Alle Einsendungen dieses Rufzeichens</h2>\n<table>\n"
                           "<tr><th>Empfangen</th><th>Bewerb</th><th>QSO</th><th>Absender</th><th>Status</th></tr>\n");
    // Each entry links to its own receipt and shows its own status, whatever the state of the row
    // above.
    for (const UploadRow &h : history)
        body += QStringLiteral("<tr><td><a href=\"%1\">%2</a></td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>\n")
                    .arg(receiptLink(h), time(h), escape(h.contest), qsoCell(h), escape(h.sender), statusCell(h));
    body += QStringLiteral("</table>\n");
    return page(QStringLiteral("Empfangsbestätigung"), body);
}

} // namespace Pages
