/*
 * Carries values between nlohmann JSON and Qt types. The strict readers look a member up through
 * member(), check its type and throw std::runtime_error on a mismatch; both number readers share
 * numberOf(). optionalText is the lenient one and reports through its flag instead.
 */
#include "core/JsonText.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace JsonText {

QByteArray dump(const ordered_json &value)
{
    // The last argument asks for ASCII output. A string in the tree that is not valid UTF-8 makes
    // dump throw the library's own exception.
    const std::string s = value.dump(2, ' ', true);
    return QByteArray(s.data(), int(s.size()));
}

ordered_json parse(const QByteArray &utf8)
{
    try {
        return ordered_json::parse(utf8.constData(), utf8.constData() + utf8.size());
    } catch (const std::exception &e) {
        // Rethrown as runtime_error, so callers handle the same type as from the typed readers.
        throw std::runtime_error(std::string("not valid JSON: ") + e.what());
    }
}

static const ordered_json &member(const ordered_json &obj, const char *key)
{
    // Tested first so that a list or a number is reported as the wrong kind of value, not as a
    // missing key. The reference returned below points into obj and lives no longer than it.
    if (!obj.is_object())
        throw std::runtime_error("not a JSON object");
    auto it = obj.find(key);
    if (it == obj.end())
        throw std::runtime_error(std::string("missing key '") + key + "'");
    return *it;
}

QString text(const ordered_json &obj, const char *key)
{
    const ordered_json &v = member(obj, key);
    if (!v.is_string())
        throw std::runtime_error(std::string("key '") + key + "' is not a text");
    return fromStd(v.get<std::string>());
}

QStringList textList(const ordered_json &obj, const char *key)
{
    const ordered_json &v = member(obj, key);
    if (!v.is_array())
        throw std::runtime_error(std::string("key '") + key + "' is not a list");
    QStringList out;
    for (const auto &e : v) {
        // One element of another type fails the whole list; nothing is skipped or converted.
        if (!e.is_string())
            throw std::runtime_error(std::string("key '") + key + "' holds a value that is not a text");
        out.append(fromStd(e.get<std::string>()));
    }
    return out;
}

static double numberOf(const ordered_json &v, const char *key, bool whole)
{
    if (v.is_number_integer() || v.is_number_unsigned())
        return double(v.get<long long>());
    if (v.is_number_float()) {
        // A JSON number is cut toward zero: 7.9 gives 7 and -7.9 gives -7.
        if (whole)
            return std::trunc(v.get<double>());
        return v.get<double>();
    }
    if (v.is_string()) {
        const QString t = fromStd(v.get<std::string>()).trimmed();
        bool ok = false;
        // A text must itself be whole: " 42 " passes after trimming, but "7.9" is refused here
        // although the number 7.9 is accepted.
        if (whole) {
            const int i = t.toInt(&ok);
            if (ok)
                return i;
        } else {
            const double d = t.toDouble(&ok);
            if (ok)
                return d;
        }
    }
    throw std::runtime_error(std::string("key '") + key + "' is not a number");
}

int wholeNumber(const ordered_json &obj, const char *key)
{
    const double n = numberOf(member(obj, key), key, true);
    // Checked before the cast, which would be undefined outside int; 3000000000 throws here. The
    // negated form also catches NaN.
    if (!(n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()))
        throw std::runtime_error(std::string("key '") + key + "' is out of range");
    return int(n);
}

double number(const ordered_json &obj, const char *key)
{
    return numberOf(member(obj, key), key, false);
}

QString optionalText(const ordered_json &obj, const char *key, bool *present)
{
    auto it = obj.is_object() ? obj.find(key) : obj.end();
    // A missing member, a null and a number all count as not present.
    const bool has = obj.is_object() && it != obj.end() && it->is_string();
    if (present)
        *present = has;
    return has ? QString::fromStdString(it->get<std::string>()) : QString();
}
} // namespace JsonText
