/*
 * Builds the style sheets, fixed texts and small layout decisions of the main window as plain
 * functions that return a value and touch no widget. The font sizes come from one table in
 * profileSheet(); listViewSheet() takes its rule out of that finished text, so the two stay in
 * step. The label sheets have size tables of their own, and a profile they do not know gives an
 * empty sheet.
 */
#include "core/ViewTexts.h"

#include <QHash>
#include <QStringList>

namespace ViewTexts {

QString profileSheet(const QString &profile)
{
    if (profile == QLatin1String("5"))
        return dockBorderRule();
    // Index into the `size` array of each rule: profile "4" uses 0, "6" uses 1 and "7" uses 2. It
    // stays negative for an unknown profile, which must return before the table is read.
    int column = -1;
    if (profile == QLatin1String("4"))
        column = 0;
    else if (profile == QLatin1String("6"))
        column = 1;
    else if (profile == QLatin1String("7"))
        column = 2;
    if (column < 0)
        return QString();

    // One row of the sheet: a selector and its point size per profile column. `semicolon` tells
    // whether the declaration ends in "pt;}" or "pt}".
    struct Rule {
        const char *selector;
        int size[3];
        bool semicolon;
    };
    static const Rule rules[] = {
        {".QLabel ", {8, 14, 16}, true},       {".QTreeWidget", {8, 18, 24}, true},
        {".QLineEdit", {10, 24, 28}, true},    {".QGroupBox", {10, 24, 28}, true},
        {".QDateTimeEdit", {10, 24, 28}, true}, {".QCheckBox", {10, 18, 26}, true},
        {".QPushButton", {10, 18, 26}, true},  {".QListWidget", {8, 18, 26}, true},
        {".QMenuBar", {8, 14, 16}, true},      {".QMenu", {8, 14, 16}, true},
        {".QTableWidget", {8, 11, 12}, false}, {".QListView", {9, 14, 18}, false},
        {".QSpinBox", {10, 22, 28}, false},    {".QDateEdit", {10, 18, 26}, false},
        {nullptr, {0, 0, 0}, true},            {".QComboBox", {10, 18, 28}, true},
    };
    QStringList parts;
    for (const Rule &r : rules) {
        // The row without a selector marks the place of the dock border rule among the font rules;
        // its sizes are not read.
        if (!r.selector) {
            parts << dockBorderRule();
            continue;
        }
        parts << QString::fromLatin1(r.selector) + QStringLiteral("{ font-size: ") + QString::number(r.size[column]) +
                     (r.semicolon ? QStringLiteral("pt;}") : QStringLiteral("pt}"));
    }
    return parts.join(QLatin1Char(' '));
}

// For profile "6" the sheet contains ".QTreeWidget{ font-size: 18pt;}", and this returns
// ".QTreeView{ font-size: 18pt;}". The search relies on the exact spelling of that table row, with
// no blank before the brace. Profile "5" has only the border rule, so nothing is found.
QString listViewSheet(const QString &profile)
{
    const QString sheet = profileSheet(profile);
    const QString selector = QStringLiteral(".QTreeWidget{");
    const int at = sheet.indexOf(selector);
    if (at < 0)
        return QString();
    const int end = sheet.indexOf(QLatin1Char('}'), at);
    // The + 1 takes the closing brace along, so the result is a complete rule.
    return QStringLiteral(".QTreeView{") + sheet.mid(at + selector.size(), end - at - selector.size() + 1);
}

QString bigLabelSheet(const QString &profile)
{
    static const QHash<QString, int> sizes = {{"4", 20}, {"5", 30}, {"6", 40}, {"7", 60}};
    return sizes.contains(profile) ? QStringLiteral("QLabel { font-size: %1pt;}").arg(sizes.value(profile)) : QString();
}

// The sizes stop growing at profile "6": "7" uses 12 points as well.
QString multicallsLabelSheet(const QString &profile)
{
    static const QHash<QString, int> sizes = {{"4", 8}, {"5", 10}, {"6", 12}, {"7", 12}};
    return sizes.contains(profile) ? QStringLiteral("QLabel { font-size: %1pt;}").arg(sizes.value(profile)) : QString();
}

QString shortcutListTitle() { return QStringLiteral("Tastaturkürzel"); }

namespace {
// Lines of the shortcut list: separated by a line break, each after the first indented by 17
// blanks; every line but the last ends with one blank.
QString shortcutLines(const char *const *lines, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char('\n') + QString(17, QLatin1Char(' '));
        // The lines hold umlauts and a dash outside ASCII, so they are decoded as UTF-8; Latin-1
        // would garble them.
        text += QString::fromUtf8(lines[i]);
        if (i < count - 1)
            text += QLatin1Char(' ');
    }
    return text;
}
} // namespace

QString shortcutListText()
{
    static const char *const lines[] = {
        "Folgende Kürzel können genutzt werden:",
        "Alt + W: Löschen der aktuellen QSO Eingabe (Wipe)",
        "Strg + S: Speichern",
        "Leertaste: Zwischen Rufzeichen und Bezirk/Exchange wechseln",
        "Enter: QSO Loggen",
        "Strg + O: Operatorliste durchschalten",
        "Strg + B: Bänderliste durchschalten",
        "Strg + M: Modi durchschalten",
        "Bindestrich - anstatt des Schrägstriches / Slash",
        "---- CW Tastenkürzel ----",
        "# Zwischen Run und SnP Makros umschalten",
        "F1 \u2013 F7:  CW Makro geben",
        "Bild-Auf: CW WPM schneller",
        "Bild-Runter:  WPM langsamer",
        "Einfügen:  Wie Enter jedoch wird eine definiertes CW Makro geschickt",
    };
    // The keys the list above leaves out, in a block of their own below it.
    static const char *const more[] = {
        "---- Weitere Tasten ----",
        "Enter am Ziffernblock: QSO Loggen (im ganzen Fenster)",
        "Strg + F: QSO Suche zeigen/verbergen",
        "F8 / F9 / F10 / F12: Karte / Uhrzeit / Statistik / Teilrufzeichen zeigen/verbergen",
        "Esc: CW Aussendung stoppen",
        "Entf (in der QSO Liste): gewähltes QSO löschen",
        "Strg + Enter (in der QSO Liste): gewähltes QSO bearbeiten",
    };
    // shortcutLines() does not indent its first line, so the second block gets its 17 blanks here.
    // The counts come from sizeof, which works only while both lists are arrays and not pointers.
    return shortcutLines(lines, int(sizeof lines / sizeof lines[0])) + QStringLiteral("\n\n")
           + QString(17, QLatin1Char(' ')) + shortcutLines(more, int(sizeof more / sizeof more[0]));
}

QString windowSystemTitle() { return QStringLiteral("Linux Window Manager Hinweis"); }

QString windowSystemText(const QString &sessionType)
{
    return QStringLiteral("Es wurde \n ") + sessionType + QStringLiteral(" \n als Window compositor detektiert.") +
           QString(89, QLatin1Char(' ')) +
           QStringLiteral("Abdocken von Fenstern führt zu Problemen. Es wird empfohlen auf X11 zu wechsel.") +
           QString(88, QLatin1Char(' ')) + QStringLiteral("Siehe Handbuch!");
}

// With three entries, 2 goes to 0. A `current` of -1, as a box without a selection reports it,
// leads to the first entry.
int nextIndex(int current, int count)
{
    if (count < 2)
        return -1;
    return (current + 1) % count;
}

// The minimum is applied last and wins: a wanted 1200 x 900 on a 1024 x 768 screen, with a frame
// of 4 on three sides and 30 on top, gives 1016 x 734, but with a minimum height of 750 it becomes
// 1016 x 750.
QSize firstWindowSize(const QSize &wanted, const QSize &minimum, const QSize &available, const QMargins &frame)
{
    const int width = qMin(wanted.width(), available.width() - frame.left() - frame.right());
    const int height = qMin(wanted.height(), available.height() - frame.top() - frame.bottom());
    return {qMax(width, minimum.width()), qMax(height, minimum.height())};
}

// With contents of 80, a column at 60 grows to 80. One at 120 shrinks to 80 if the last fitted
// width was 120, and stays at 120 if that was 100 or 0.
int columnWidthForProfile(int current, int contents, int lastFitted)
{
    if (current < contents || (lastFitted > 0 && current == lastFitted))
        return contents;
    return current;
}

} // namespace ViewTexts
