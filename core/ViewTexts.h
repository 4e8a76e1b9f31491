#pragma once
// Texts and small rules of the window's view: the font profiles, the shortcut list, the
// window-system warning and the cycling of the form's choice boxes.
#include <QString>

namespace ViewTexts {

// The sheet every profile keeps: a thin border around the docks' contents.
inline QString dockBorderRule() { return QStringLiteral(".QDockWidget > QWidget { border: 1px solid lightgrey;}"); }

// The main window's style sheet of a font profile ("4" small, "6" big, "7" giant); profile
// "5" is the start-up sheet, the dock border rule alone. Empty for an unknown profile.
QString profileSheet(const QString &profile);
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

} // namespace ViewTexts
