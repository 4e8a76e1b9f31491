#include "logfile/NativeLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cmath>

namespace NativeLog {

// A text as the JSON library writes it with ensure_ascii: quotes, backslash and control
// characters escaped, everything outside ASCII as lower-case \u escapes (surrogate pairs
// above the basic plane).
static void appendJsonString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    auto u = [&out](uint v) {
        out += "\\u";
        out += hex[(v >> 12) & 0xf];
        out += hex[(v >> 8) & 0xf];
        out += hex[(v >> 4) & 0xf];
        out += hex[v & 0xf];
    };
    out += '"';
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7f)
                u(c); // UTF-16 units are the surrogate pairs the library writes
            else
                out += char(c);
        }
    }
    out += '"';
}

// The contacts object, indented for nesting at `level` (0: top level).
static void appendContacts(QByteArray &out, const QSOStore &store, int level)
{
    if (store.isEmpty()) {
        out += "{}";
        return;
    }
    const QByteArray pad(2 * level, ' ');
    const QByteArray keyPad = pad + "  ";
    const QByteArray fieldPad = pad + "    ";
    out += "{\n";
    const QVector<QSOrecord> &records = store.records();
    for (int i = 0; i < records.size(); ++i) {
        const QSOrecord &r = records.at(i);
        out += keyPad;
        appendJsonString(out, r.value(QsoField::Id));
        if (r.isEmpty()) {
            out += ": []";
        } else {
            out += ": [\n";
            for (int f = 0; f < r.size(); ++f) {
                out += fieldPad;
                appendJsonString(out, r.at(f));
                out += (f + 1 < r.size()) ? ",\n" : "\n";
            }
            out += keyPad;
            out += ']';
        }
        out += (i + 1 < records.size()) ? ",\n" : "\n";
    }
    out += pad;
    out += '}';
}

QByteArray serializeLogFile(const ordered_json &config, const QSOStore &store)
{
    QByteArray out;
    out.reserve(store.size() * 260 + 4096);
    out += "[\n";
    const QByteArray cfg = JsonText::dump(config.is_object() ? config : ordered_json::object());
    for (const QByteArray &line : cfg.split('\n')) {
        out += "  ";
        out += line;
        out += '\n';
    }
    out.chop(1);
    out += ",\n  ";
    appendContacts(out, store, 1);
    out += "\n]";
    return out;
}

QByteArray serializeAutosave(const QSOStore &store)
{
    QByteArray out;
    out.reserve(store.size() * 250 + 16);
    appendContacts(out, store, 0);
    return out;
}

namespace {
// Reads a contacts object ("id": [twelve texts], ...) and, for a log file, the configuration
// before it, in one pass and in linear time.
class LogSax : public nlohmann::json_sax<ordered_json>
{
public:
    explicit LogSax(bool logFile) : m_logFile(logFile) {}

    QSOStore store;
    ordered_json config = ordered_json::object();
    QString error;

    bool null() override { return value(ordered_json()); }
    bool boolean(bool v) override { return value(ordered_json(v)); }
    bool number_integer(number_integer_t v) override { return value(ordered_json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(ordered_json(v)); }
    bool number_float(number_float_t v, const string_t &) override { return value(ordered_json(v)); }
    bool binary(binary_t &) override { return fail(QStringLiteral("Unerwartete Binärdaten.")); }

    bool string(string_t &v) override
    {
        if (inContacts() && m_depth == m_contactsDepth + 1) {
            m_record.append(QString::fromStdString(v));
            return true;
        }
        return value(ordered_json(v));
    }

    bool start_object(std::size_t) override
    {
        ++m_depth;
        if (m_logFile && m_depth == 2 && m_topIndex == 0)
            return startConfigContainer(ordered_json::object());
        if (inConfig())
            return startConfigContainer(ordered_json::object());
        if (m_depth == m_contactsDepth && isContactsSlot()) {
            m_seenContacts = true;
            return true;
        }
        return fail(QStringLiteral("Die Datei hat nicht den Aufbau eines ZEFA-Logs."));
    }

    bool key(string_t &k) override
    {
        if (inConfig()) {
            m_pendingKey = k;
            return true;
        }
        if (inContacts() && m_depth == m_contactsDepth) {
            m_id = QString::fromStdString(k);
            return true;
        }
        return fail(QStringLiteral("Die Datei hat nicht den Aufbau eines ZEFA-Logs."));
    }

    bool end_object() override
    {
        if (inConfig())
            return endConfigContainer();
        if (inContacts() && m_depth == m_contactsDepth)
            m_topIndex = 2;
        --m_depth;
        return true;
    }

    bool start_array(std::size_t) override
    {
        ++m_depth;
        if (m_logFile && m_depth == 1) {
            m_topArray = true;
            return true;
        }
        if (inConfig())
            return startConfigContainer(ordered_json::array());
        if (inContacts() && m_depth == m_contactsDepth + 1) {
            m_record.clear();
            return true;
        }
        return fail(QStringLiteral("Die Datei hat nicht den Aufbau eines ZEFA-Logs."));
    }

    bool end_array() override
    {
        if (inConfig())
            return endConfigContainer();
        if (m_logFile && m_depth == 1) {
            --m_depth;
            return true;
        }
        if (inContacts() && m_depth == m_contactsDepth + 1) {
            if (m_record.size() != QsoField::Count)
                return fail(QStringLiteral("QSO %1 hat nicht genau 12 Felder.").arg(m_id));
            store.insert(m_id, m_record);
        }
        --m_depth;
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e) override
    {
        if (error.isEmpty())
            error = QStringLiteral("Die Datei ist kein gültiges JSON (%1).").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }

    bool finish()
    {
        if (!error.isEmpty())
            return false;
        if (!m_seenContacts || m_topIndex != 2 || (m_logFile && (!m_topArray || !m_seenConfig)))
            return fail(QStringLiteral("Die Datei ist kein ZEFA-Log (erwartet: Liste aus Konfiguration und QSO)."));
        return true;
    }

private:
    // Top-level array of a log file: element 0 the configuration, element 1 the contacts.
    bool isContactsSlot() const { return !m_logFile || (m_topArray && m_topIndex == 1); }
    bool inConfig() const { return !m_stack.empty(); }
    bool inContacts() const { return m_seenContacts && m_depth >= m_contactsDepth; }

    bool fail(const QString &why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    // A plain value: inside the configuration it is stored; anywhere else it breaks the shape.
    bool value(ordered_json v)
    {
        if (inConfig())
            return add(std::move(v));
        if (inContacts() && m_depth == m_contactsDepth + 1)
            return fail(QStringLiteral("QSO %1 enthält ein Feld, das kein Text ist.").arg(m_id));
        if (m_logFile && m_depth == 1 && m_topIndex == 0)
            return fail(QStringLiteral("Die Stationskonfiguration im Log ist kein JSON-Objekt."));
        return fail(QStringLiteral("Die Datei hat nicht den Aufbau eines ZEFA-Logs."));
    }

    bool add(ordered_json v)
    {
        ordered_json &top = m_stack.back();
        if (top.is_object())
            top[m_pendingKey] = std::move(v);
        else
            top.push_back(std::move(v));
        return true;
    }

    bool startConfigContainer(ordered_json container)
    {
        if (!m_stack.empty())
            m_keys.push_back(m_pendingKey);
        m_stack.push_back(std::move(container));
        return true;
    }

    bool endConfigContainer()
    {
        ordered_json done = std::move(m_stack.back());
        m_stack.pop_back();
        --m_depth;
        if (m_stack.empty()) {
            if (!done.is_object())
                return fail(QStringLiteral("Die Stationskonfiguration im Log ist kein JSON-Objekt."));
            config = std::move(done);
            m_seenConfig = true;
            m_topIndex = 1;
            return true;
        }
        m_pendingKey = m_keys.back();
        m_keys.pop_back();
        return add(std::move(done));
    }

    const bool m_logFile;
    const int m_contactsDepth = m_logFile ? 2 : 1;
    int m_depth = 0;
    int m_topIndex = 0;
    bool m_topArray = false;
    bool m_seenConfig = false;
    bool m_seenContacts = false;
    std::vector<ordered_json> m_stack;
    std::vector<std::string> m_keys;
    std::string m_pendingKey;
    QString m_id;
    QSOrecord m_record;
};

bool runSax(const QByteArray &bytes, LogSax &sax, QString *error)
{
    if (bytes.trimmed().isEmpty()) {
        *error = QStringLiteral("Die Datei ist leer.");
        return false;
    }
    bool ok = false;
    try {
        ok = ordered_json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &sax);
    } catch (const std::exception &e) {
        sax.error = QStringLiteral("Die Datei ist kein gültiges JSON (%1).").arg(QString::fromLocal8Bit(e.what()));
    }
    if (!ok || !sax.finish()) {
        *error = sax.error.isEmpty() ? QStringLiteral("Die Datei ist kein gültiges JSON.") : sax.error;
        return false;
    }
    return true;
}
} // namespace

bool parseLogFile(const QByteArray &bytes, LogFileContent &out, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    LogSax sax(true);
    if (!runSax(bytes, sax, error))
        return false;
    out.config = std::move(sax.config);
    out.qsos = std::move(sax.store);
    return true;
}

bool parseAutosave(const QByteArray &bytes, QSOStore &out, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    LogSax sax(false);
    if (!runSax(bytes, sax, error))
        return false;
    out = std::move(sax.store);
    return true;
}

static bool readAll(const QString &path, QByteArray &bytes, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    bytes = f.readAll();
    return true;
}

bool readLogFile(const QString &path, LogFileContent &out, QString *error)
{
    QByteArray bytes;
    return readAll(path, bytes, error) && parseLogFile(bytes, out, error);
}

bool readAutosave(const QString &path, QSOStore &out, QString *error)
{
    QByteArray bytes;
    return readAll(path, bytes, error) && parseAutosave(bytes, out, error);
}

FileSaver::Result writeLogFile(const QString &path, const ordered_json &config, const QSOStore &store)
{
    return FileSaver::writeAtomically(path, serializeLogFile(config, store));
}

FileSaver::Result writeAutosave(const QString &workingFolder, const QSOStore &store)
{
    return FileSaver::writeAtomically(workingFolder + autosaveFileName(), serializeAutosave(store));
}

QString autosaveCopyName(const QDateTime &utc, const QString &contestfilename)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) + QLatin1Char('-')
           + contestfilename.section(QLatin1Char('.'), 0, 0) + QStringLiteral("-autosave.ZEFA");
}

QString keepAutosaveFile(const QString &workingFolder, const QDateTime &utc, QString *error)
{
    const QString autosave = workingFolder + autosaveFileName();
    if (!QFileInfo::exists(autosave))
        return QString();
    const QString folder = workingFolder + QStringLiteral("autosave");
    const QString keep = folder + QDir::separator() + utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))
                         + QStringLiteral("-autosave.json");
    if (!QDir().mkpath(folder) || (!QFileInfo::exists(keep) && !QFile::copy(autosave, keep))) {
        if (error)
            *error = QStringLiteral("cannot copy %1 to %2").arg(autosave, keep);
        return QString();
    }
    return keep;
}

QString withZefaExtension(const QString &path)
{
    return path.endsWith(QLatin1String(".ZEFA")) ? path : path + QStringLiteral(".ZEFA");
}

bool daysSinceContest(const QString &contestdate, const QDateTime &nowLocal, qint64 *days)
{
    const QDate d = QDate::fromString(contestdate, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return false;
    // Calendar days: across a change of daylight saving time a day is not 24 hours.
    *days = d.daysTo(nowLocal.date());
    return true;
}

int mergeContacts(QSOStore &current, const QSOStore &incoming)
{
    QSet<QString> before;
    for (const QSOrecord &r : current.records())
        before.insert(r.join(QChar(0x1f)));
    qint64 next = current.nextId().toLongLong();
    int added = 0;
    for (QSOrecord r : incoming.records()) {
        if (before.contains(r.join(QChar(0x1f))))
            continue;
        const QString id = QString::number(next++);
        r[QsoField::Id] = id;
        current.insert(id, r);
        ++added;
    }
    return added;
}

} // namespace NativeLog
