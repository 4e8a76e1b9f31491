#pragma once
// Rules of starting a new exercise: which definitions are current, the proposed date and
// log file name, and the wrapped info text.
#include "core/JsonText.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace NewExercise {

// Listed under "current only": "ValidDate" begins with "XXXX" (any case), or its first four
// characters are a year not before `currentYear`.
bool isCurrent(const ordered_json &definition, int currentYear);

// The date proposed for a definition: "XXXX-MM-DD" becomes that day of `today`'s year,
// "YYYY-MM-DD" stays; anything else gives `today`.
QDate proposedDate(const ordered_json &definition, const QDate &today);

// "Contestname" with every "/" replaced by "_".
QString fileLabelName(const QString &contestname);

// working folder + "YYYY-MM-DD" + "-" + name + ".ZEFA".
QString proposedFileName(const QString &workingFolder, const QDate &date, const QString &fileLabel);

// Words separated by white space into lines of at most `width` characters; lines may break
// after a hyphen inside a word, and longer words are cut.
QString wrapText(const QString &text, int width = 40);

// The last `count` characters of a path, for the file name label.
inline QString tail(const QString &path, int count = 250) { return path.right(count); }

} // namespace NewExercise
