/*
 * Reads, checks, edits and writes the station configuration as a JSON object whose key order is
 * kept. read() checks the file itself and hands its bytes to parse(), and write() passes the
 * serialised object to FileSaver. The small text rules below validate or clean single fields
 * without touching the configuration; applyDialogValues() combines several of them to store a
 * confirmed dialog. Apart from two compiled patterns nothing is kept between calls, so the caller
 * owns the configuration.
 */
#include "core/StationConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

namespace StationConfig {

namespace {
// Each ConfigKey needs a row in the table built from this type, because keyName() treats a key
// without one as unreachable.
struct KeyEntry {
    ConfigKey key;
    const char *name;
};
// The one place where the names of the file's keys are spelled.
constexpr KeyEntry keyTable[] = {
    {ConfigKey::Stationcall, "Stationcall"},
    {ConfigKey::Contestdate, "Contestdate"},
    {ConfigKey::QTH, "QTH"},
    {ConfigKey::Power, "Power"},
    {ConfigKey::Gender, "Gender"},
    {ConfigKey::OffgridTrue, "OffgridTrue"},
    {ConfigKey::ChecklogTrue, "ChecklogTrue"},
    {ConfigKey::UploadLog, "UploadLog"},
    {ConfigKey::Mydistrict, "Mydistrict"},
    {ConfigKey::Category, "Category"},
    {ConfigKey::Licencedate, "Licencedate"},
    {ConfigKey::Operatorlist, "Operatorlist"},
    {ConfigKey::Stationdescription, "Stationdescription"},
    {ConfigKey::Contestdefinitionfile, "Contestdefinitionfile"},
    {ConfigKey::Name, "Name"},
    {ConfigKey::Adresse, "Adresse"},
    {ConfigKey::Email, "Email"},
    {ConfigKey::Phone, "Phone"},
    {ConfigKey::LogUpload, "LogUpload"},
    {ConfigKey::LastUsedBand, "LastUsedBand"},
    {ConfigKey::LastUsedMode, "LastUsedMode"},
};
} // namespace

const char *keyName(ConfigKey key)
{
    for (const KeyEntry &e : keyTable)
        if (e.key == key)
            return e.name;
    Q_UNREACHABLE();
    return "";
}

QVector<ConfigKey> allKeys()
{
    QVector<ConfigKey> keys;
    for (const KeyEntry &e : keyTable)
        keys.append(e.key);
    return keys;
}

QString text(const ordered_json &config, ConfigKey key)
{
    if (!config.is_object())
        return QString();
    auto it = config.find(keyName(key));
    // A value of another type reads as empty text: a number 100 gives "", and so does the operator
    // array.
    if (it == config.end() || !it->is_string())
        return QString();
    return JsonText::fromStd(it->get<std::string>());
}

void setText(ordered_json &config, ConfigKey key, const QString &value)
{
    // Looking up a name in a JSON array or number throws, so anything but an object is replaced,
    // and its old content is dropped.
    if (!config.is_object())
        config = ordered_json::object();
    config[keyName(key)] = JsonText::toStd(value);
}

bool contains(const ordered_json &config, ConfigKey key)
{
    return config.is_object() && config.contains(keyName(key));
}

ordered_json newConfiguration()
{
    ordered_json c = ordered_json::object();
    auto set = [&c](ConfigKey key, const char *value) { c[keyName(key)] = value; };
    set(ConfigKey::Stationcall, "OE");
    set(ConfigKey::Contestdate, "2020-05-01");
    set(ConfigKey::QTH, "JN00AA");
    set(ConfigKey::Power, "Low-Power bis 100 W");
    set(ConfigKey::Gender, "OM");
    set(ConfigKey::OffgridTrue, "False");
    set(ConfigKey::ChecklogTrue, "False");
    set(ConfigKey::UploadLog, "True");
    set(ConfigKey::Mydistrict, "AM");
    set(ConfigKey::Category, "SSB");
    set(ConfigKey::Licencedate, "2023-01-01");
    // The one value here that is a list and not a text, so text() cannot read it and setText()
    // would turn it into a string.
    c[keyName(ConfigKey::Operatorlist)] = ordered_json::array();
    set(ConfigKey::Stationdescription, "");
    set(ConfigKey::Contestdefinitionfile, "ZEFA_40m_80m.contest");
    set(ConfigKey::Name, "");
    set(ConfigKey::Adresse, "");
    set(ConfigKey::Email, "");
    set(ConfigKey::Phone, "");
    return c;
}

ReadResult parse(const QByteArray &content)
{
    ReadResult r;
    // Set first, so that an exception at any step below leaves the result marked as invalid.
    r.status = ReadResult::Invalid;
    try {
        ordered_json obj = JsonText::parse(content);
        if (!obj.is_object())
            throw std::runtime_error("the content is not a JSON object");
        // The returned texts are not used. The calls are here for their checks: an exception from
        // either one skips the assignments below.
        JsonText::text(obj, keyName(ConfigKey::Contestdefinitionfile));
        JsonText::text(obj, keyName(ConfigKey::Stationcall));
        // Moved only after the checks, so a rejected file leaves `config` as the empty object it
        // started as.
        r.config = std::move(obj);
        r.status = ReadResult::Ok;
    } catch (const std::exception &e) {
        r.error = QString::fromStdString(e.what());
    }
    return r;
}

ReadResult read(const QString &path)
{
    ReadResult r;
    const QFileInfo info(path);
    if (!info.exists()) {
        r.status = ReadResult::NoFile;
        r.error = QStringLiteral("no file ") + path;
        return r;
    }
    // Checked before opening, so an oversized file is never loaded into memory. A file of exactly
    // 67108864 bytes still passes.
    if (info.size() > maxFileSize) {
        r.status = ReadResult::Invalid;
        r.error = QStringLiteral("%1 is too large (%2 bytes)").arg(path).arg(info.size());
        return r;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.status = ReadResult::Unreadable;
        r.error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return r;
    }
    const QByteArray content = file.readAll();
    // readAll() returns whatever it got before a failure, so only error() tells a broken read from
    // a short file. Without this check a partial read would be reported as invalid JSON.
    if (file.error() != QFileDevice::NoError) {
        r.status = ReadResult::Unreadable;
        r.error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return r;
    }
    // Replaces the whole result, including the NoFile status it was created with. parse() does not
    // know the path, so it is put before the reason here.
    r = parse(content);
    if (!r.ok())
        r.error = path + QStringLiteral(": ") + r.error;
    return r;
}

QByteArray serialise(const ordered_json &config)
{
    return JsonText::dump(config);
}

FileSaver::Result write(const QString &path, const ordered_json &config)
{
    return FileSaver::writeAtomically(path, serialise(config));
}

// For "config.json" at 13:07:09 on 1 May 2024 this gives "config.json.broken-20240501-130709".
QString brokenCopyPath(const QString &path, const QDateTime &now)
{
    return path + QStringLiteral(".broken-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// The original stays where it is, and `error` is written only on failure, so after a success it
// still holds what the caller had in it.
QString keepBrokenCopy(const QString &path, const QDateTime &now, QString *error)
{
    const QString base = brokenCopyPath(path, now);
    QString target = base;
    // QFile::copy() refuses to overwrite, so a second copy within the same second needs a free
    // name. Counting starts at 2 because the name without a number is the first.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    QFile source(path);
    if (!source.copy(target)) {
        if (error)
            *error = source.errorString();
        return QString();
    }
    return target;
}

bool isCallsignValid(const QString &text)
{
    // The digit must be followed by at least one letter: "OE1ABC" matches as "OE", "1", "AB", "C",
    // while "OE1" does not. Since the search is not anchored, "OE1ABC/P" passes as well.
    static const QRegularExpression pattern(QStringLiteral("[a-zA-Z0-9]{1,3}[0-9][a-zA-Z0-9]{0,3}[a-zA-Z]"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

QString callsignTyped(const QString &text)
{
    return text.toUpper().replace(QLatin1Char('-'), QLatin1Char('/'));
}

// " oe1abc-p" becomes "OE1ABC/P". Only the blank character is removed, so a tab would stay.
QString callsignStored(const QString &text)
{
    return callsignTyped(text).remove(QLatin1Char(' '));
}

QString stationTitle(const QString &stationcall)
{
    return QStringLiteral("Stationcall: ") + stationcall;
}

bool isLocatorValid(const QString &text)
{
    // The anchor makes a leading blank fail: "jn77aa" passes and " jn77aa" does not, although
    // locatorStored() would turn both into the same text.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]{2}[0-9]{2}[A-Z]{2}"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

QString locatorStored(const QString &text)
{
    return QString(text).remove(QLatin1Char(' '));
}

// The limit itself still counts: a licence of 2023-01-01 is exactly 1095 days old on 2025-12-31
// and passes, and fails one day later. An invalid licence date is rejected before any days are
// counted.
bool isLicenceDateValid(const QDate &licence, const QDate &today)
{
    return licence.isValid() && licence.daysTo(today) <= newcomerMaxDays;
}

QString withoutQuotes(const QString &text)
{
    return QString(text).remove(QLatin1Char('"')).remove(QLatin1Char('\''));
}

QString addressStored(const QString &text)
{
    return withoutQuotes(text).replace(QStringLiteral("ß"), QStringLiteral("ss"));
}

// With an empty list, "oe1abc/p" gives the single entry "OE1ABC". The result has at least one
// entry, which is an empty text when the station call is empty too.
QStringList operatorListOrDefault(const QStringList &operators, const QString &stationcall)
{
    if (!operators.isEmpty())
        return operators;
    return {stationcall.section(QLatin1Char('/'), 0, 0).toUpper()};
}

// Both sides are compared in upper case, so "oe1abc" is not added beside "OE1ABC". The whole
// answer is returned, not just the part that matched the pattern.
QString operatorToAdd(const QStringList &operators, const QString &answer)
{
    if (!isCallsignValid(answer))
        return QString();
    const QString call = answer.toUpper();
    for (const QString &o : operators)
        if (o.toUpper() == call)
            return QString();
    return call;
}

// An entry without "-" is returned whole, so a bare code works here like a full entry.
QString codeOfEntry(const QString &entry)
{
    return entry.section(QLatin1Char('-'), 0, 0);
}

QStringList codeEntries(const QVector<QPair<QString, QString>> &codesAndLabels)
{
    QStringList out;
    out.reserve(codesAndLabels.size());
    for (const auto &c : codesAndLabels)
        out.append(c.first + QLatin1Char('-') + c.second);
    return out;
}

// `nameOf` is called once per code and must hold a function unless `codes` is empty.
QStringList exchangeEntries(const QStringList &codes, const std::function<QString(const QString &)> &nameOf)
{
    QStringList out;
    out.reserve(codes.size());
    for (const QString &code : codes)
        out.append(code + QLatin1Char('-') + nameOf(code));
    return out;
}

// The first match wins and case matters. Codes must not contain "-", because codeOfEntry() cuts
// there and such a code would never be found.
int entryIndexForCode(const QStringList &entries, const QString &code)
{
    for (int i = 0; i < entries.size(); ++i)
        if (codeOfEntry(entries.at(i)) == code)
            return i;
    return -1;
}

// Keys the dialog does not cover, such as Contestdate or LastUsedBand, keep their values. A freely
// typed exchange is only trimmed, so "12-3" stays whole, while a chosen entry is cut to its code.
void applyDialogValues(ordered_json &c, const DialogValues &v)
{
    if (!c.is_object())
        c = ordered_json::object();
    auto set = [&c](ConfigKey key, const QString &value) { setText(c, key, value); };
    // Stored as the texts a new configuration uses; text() would read a JSON boolean as "".
    auto yesNo = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };

    set(ConfigKey::Mydistrict, v.ownExchangeFree ? v.myExchange.trimmed() : codeOfEntry(v.myExchange));
    // Cleaned once and used twice: "oe1abc-p" is stored as "OE1ABC/P", and with no operators
    // listed it also yields the operator "OE1ABC".
    const QString call = callsignStored(v.stationcall);
    set(ConfigKey::Stationcall, call);
    set(ConfigKey::QTH, locatorStored(v.locator));
    set(ConfigKey::Power, v.power);
    set(ConfigKey::Gender, codeOfEntry(v.genderEntry));
    set(ConfigKey::Category, v.category);
    set(ConfigKey::Licencedate, dateText(v.licenceDate));
    set(ConfigKey::Stationdescription, withoutQuotes(v.stationDescription));
    set(ConfigKey::OffgridTrue, yesNo(v.offgrid));
    set(ConfigKey::ChecklogTrue, yesNo(v.checklog));
    // Built afresh, so operators removed in the dialog do not survive from the old array.
    ordered_json ops = ordered_json::array();
    for (const QString &o : operatorListOrDefault(v.operators, call))
        ops.push_back(JsonText::toStd(o));
    c[keyName(ConfigKey::Operatorlist)] = ops;
    set(ConfigKey::Name, withoutQuotes(v.name));
    set(ConfigKey::Email, withoutQuotes(v.email));
    set(ConfigKey::Phone, withoutQuotes(v.phone));
    set(ConfigKey::Adresse, addressStored(v.address));
}

} // namespace StationConfig
