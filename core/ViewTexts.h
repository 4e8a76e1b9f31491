#pragma once
// Texts and small rules of the window's view: the font profiles, the shortcut list, the
// window-system warning, the cycling of the form's choice boxes, the window's first size
// and the list's column widths.
#include <QMargins>
#include <QSize>
#include <QString>

namespace ViewTexts {

// The sheet every profile keeps: a thin border around the docks' contents.
inline QString dockBorderRule() { return QStringLiteral(".QDockWidget > QWidget { border: 1px solid lightgrey;}"); }

// The main window's style sheet of a font profile ("4" small, "6" big, "7" giant); profile
// "5" is the start-up sheet, the dock border rule alone. Empty for an unknown profile.
QString profileSheet(const QString &profile);
// The profile's font rule for the QSO list, written for the list's own class (a QTreeView,
// which the profile's ".QTreeWidget" rule does not reach); "" when the profile has none.
QString listViewSheet(const QString &profile);
// The sheet of the clock and own-exchange labels, and of the multiplier label.
QString bigLabelSheet(const QString &profile);
QString multicallsLabelSheet(const QString &profile);

// The text of the shortcut list box, and its title. The text is the classic fifteen lines and,
// after an empty line, a block with the keys they leave out.
QString shortcutListTitle();
QString shortcutListText();

// The warning for a Linux desktop whose window system is not X11.
QString windowSystemTitle();
QString windowSystemText(const QString &sessionType);

// The entry after `current` in a list of `count`, wrapping to the first; -1 (nothing to
// do) with fewer than two entries.
int nextIndex(int current, int count);

// The size the main window first opens with, before any saved geometry: `wanted`, shrunk in
// each direction where the screen's available area, less the window frame around it, is
// smaller; never below `minimum`.
QSize firstWindowSize(const QSize &wanted, const QSize &minimum, const QSize &available, const QMargins &frame);

// The width of a list column once a font profile is applied: at least what its contents
// need now (`contents`). A wider column keeps its width (the operator widened it), unless
// that width is the one the program last fitted it to (`lastFitted`, 0 for none): then it
// follows its contents down again.
int columnWidthForProfile(int current, int contents, int lastFitted);

} // namespace ViewTexts
