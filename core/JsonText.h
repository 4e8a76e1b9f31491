#pragma once
// Bridges between the JSON library and Qt texts.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

namespace JsonText {
inline std::string toStd(const QString &s) { return s.toStdString(); }
inline QString fromStd(const std::string &s) { return QString::fromStdString(s); }

// Two-space indentation, key order kept, every non-ASCII character as a lower-case \u escape.
QByteArray dump(const ordered_json &value);

// Parses UTF-8 text; throws std::runtime_error with a readable message on failure.
ordered_json parse(const QByteArray &utf8);

// Typed reads of an object member; each throws std::runtime_error naming the key when the
// key is missing or has an unusable type.
QString text(const ordered_json &obj, const char *key);
QStringList textList(const ordered_json &obj, const char *key);
// A JSON number or a decimal text; a whole number outside the range of int throws too.
int wholeNumber(const ordered_json &obj, const char *key);
double number(const ordered_json &obj, const char *key);

// A text member, or an empty text when `obj` is no object or the member is missing or not a
// text; `present` tells which.
QString optionalText(const ordered_json &obj, const char *key, bool *present = nullptr);
} // namespace JsonText
