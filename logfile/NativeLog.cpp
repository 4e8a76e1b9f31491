#include "logfile/NativeLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace NativeLog {

// A text as the JSON library writes it with ensure_ascii: quotes, backslash and control
// characters escaped, everything outside ASCII as lower-case \u escapes (surrogate pairs
// above the basic plane). An unpaired surrogate, which no reader accepts, is written as
// U+FFFD.
static void appendJsonString(QByteArray &out, const QString &given)
{
    const QString text = QsoText::validText(given);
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

// One contact, "id": [twelve texts], its key indented by `pad`.
static void appendRecord(QByteArray &out, const QSOrecord &r, const QByteArray &pad)
{
    const QByteArray keyPad = pad + "  ";
    const QByteArray fieldPad = pad + "    ";
    out += keyPad;
    appendJsonString(out, r.value(QsoField::Id));
    // Always the twelve texts the reader asks for, missing ones empty.
    out += ": [\n";
    const int fields = std::max(int(r.size()), int(QsoField::Count));
    for (int f = 0; f < fields; ++f) {
        out += fieldPad;
        appendJsonString(out, r.value(f));
        out += (f + 1 < fields) ? ",\n" : "\n";
    }
    out += keyPad;
    out += ']';
}

// The contacts object, indented for nesting at `level` (0: top level); `starts` gets where
// each record's text starts.
static void appendContacts(QByteArray &out, const QSOStore &store, int level, QVector<int> *starts = nullptr)
{
    if (store.isEmpty()) {
        out += "{}";
        return;
    }
    const QByteArray pad(2 * level, ' ');
    out += "{\n";
    const QVector<QSOrecord> &records = store.records();
    if (starts)
        starts->reserve(records.size());
    for (int i = 0; i < records.size(); ++i) {
        if (starts)
            starts->append(out.size());
        appendRecord(out, records.at(i), pad);
        out += (i + 1 < records.size()) ? ",\n" : "\n";
    }
    out += pad;
    out += '}';
}

// The configuration as the first element of a log file, up to the contacts.
static QByteArray logFileHead(const ordered_json &config)
{
    QByteArray out = "[\n";
    const QByteArray cfg = JsonText::dump(config.is_object() ? config : ordered_json::object());
    for (const QByteArray &line : cfg.split('\n')) {
        out += "  ";
        out += line;
        out += '\n';
    }
    out.chop(1);
    out += ",\n  ";
    return out;
}

// More changes than this since the last write are serialised whole: each change moves the
// bytes after it once.
static constexpr int kMaxFollowed = 32;

void SerialisedLog::follow(const QSOStore &store, const StoreEvent &event)
{
    switch (event.kind) {
    case StoreEvent::Appended:
    case StoreEvent::Changed:
    case StoreEvent::Removed:
        if (m_valid && store.changedFrom() == m_followed && m_pending.size() < kMaxFollowed) {
            m_pending.append(event);
            m_followed = store.revision();
            return;
        }
        break;
    case StoreEvent::Reset: break;
    default: return;
    }
    m_valid = false;
    m_pending.clear();
}

void SerialisedLog::update(const QSOStore &store)
{
    if (m_valid && store.revision() == m_revision)
        return;
    // Unfollowed, one contact appended to the log the bytes hold is still taken alone.
    if (m_valid && m_pending.isEmpty() && store.appendedTo() == m_revision && !store.isEmpty())
        m_pending.append({StoreEvent::Appended, store.last().value(QsoField::Id), store.size() - 1});
    else if (!m_valid || store.revision() != m_followed)
        return rebuild(store);
    for (const StoreEvent &event : qAsConst(m_pending)) {
        // A record changed again later is written as it is now; one that left the store since
        // is cut out again by a later change, so any text does for it meanwhile.
        const QSOrecord record = store.contains(event.id) ? store.value(event.id) : QSOrecord{event.id};
        take(m_top, event, record);
        take(m_nested, event, record);
    }
    m_pending.clear();
    m_revision = m_followed = store.revision();
}

void SerialisedLog::take(Text &text, const StoreEvent &event, const QSOrecord &record)
{
    QByteArray &bytes = text.bytes;
    QVector<int> &starts = text.starts;
    const QByteArray pad(2 * text.level, ' ');
    const int closing = 1 + pad.size() + 1; // "\n", pad, "}"
    const int count = starts.size();
    const int at = event.position;
    // Where the text of the record at `at` ends (before ",\n" or the closing).
    const auto endOf = [&](int i) { return i + 1 < count ? starts.at(i + 1) - 2 : bytes.size() - closing; };
    const auto shiftAfter = [&](int i, int by) {
        for (int j = i + 1; j < starts.size(); ++j)
            starts[j] += by;
    };
    QByteArray piece;
    if (event.kind != StoreEvent::Removed)
        appendRecord(piece, record, pad);
    switch (event.kind) {
    case StoreEvent::Appended:
        if (count == 0) {
            bytes = "{\n";
        } else {
            bytes.chop(closing);
            bytes += ",\n";
        }
        starts.append(bytes.size());
        bytes += piece;
        bytes += '\n';
        bytes += pad;
        bytes += '}';
        break;
    case StoreEvent::Changed: {
        const int start = starts.at(at);
        const int length = endOf(at) - start;
        bytes.replace(start, length, piece);
        shiftAfter(at, piece.size() - length);
        break;
    }
    case StoreEvent::Removed:
        if (count == 1) {
            bytes = "{}";
        } else if (at + 1 < count) {
            const int length = starts.at(at + 1) - starts.at(at); // the record and ",\n"
            bytes.remove(starts.at(at), length);
            shiftAfter(at, -length);
        } else {
            const int start = starts.at(at) - 2; // ",\n" before the last record
            bytes.remove(start, endOf(at) - start);
        }
        starts.remove(at);
        break;
    default: break;
    }
}

void SerialisedLog::rebuild(const QSOStore &store)
{
    for (Text *text : {&m_top, &m_nested}) {
        text->bytes.clear();
        text->starts.clear();
        text->bytes.reserve(store.size() * (250 + 30 * text->level) + 16);
        appendContacts(text->bytes, store, text->level, &text->starts);
    }
    m_pending.clear();
    m_revision = m_followed = store.revision();
    m_valid = true;
}

QByteArray SerialisedLog::logFile(const ordered_json &config) const
{
    QByteArray out = logFileHead(config);
    out.reserve(out.size() + m_nested.bytes.size() + 2);
    out += m_nested.bytes;
    out += "\n]";
    return out;
}

QByteArray serializeLogFile(const ordered_json &config, const QSOStore &store)
{
    return logFileFromContacts(config, serializeAutosave(store));
}

QByteArray logFileFromContacts(const ordered_json &config, const QByteArray &contacts)
{
    QByteArray out = logFileHead(config);
    out.reserve(out.size() + contacts.size() + contacts.size() / 8 + 16);
    // The contacts one level deeper: two more blanks after every line break.
    const char *p = contacts.constData();
    const char *end = p + contacts.size();
    while (p < end) {
        const char *nl = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        if (!nl) {
            out.append(p, int(end - p));
            break;
        }
        out.append(p, int(nl - p) + 1);
        out += "  ";
        p = nl + 1;
    }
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
// QString::fromUtf8 drops a byte-order mark at the start of its input; in a field it is text.
QString textOf(const std::string &utf8)
{
    static const std::string bom("\xEF\xBB\xBF");
    if (utf8.compare(0, bom.size(), bom) == 0)
        return QChar(0xFEFF) + QString::fromUtf8(utf8.data() + bom.size(), int(utf8.size() - bom.size()));
    return QString::fromStdString(utf8);
}
// Reads a contacts object ("id": [twelve texts], ...) and, for a log file, the configuration
// before it, in one pass and in linear time. A record that cannot be used (not a list, not
// twelve texts, its key not its id, a key given twice) is left out and named in `skipped`;
// the rest of the file still loads.
class LogSax : public nlohmann::json_sax<ordered_json>
{
public:
    explicit LogSax(bool logFile) : m_logFile(logFile) {}

    QSOStore store;
    ordered_json config = ordered_json::object();
    QString error;
    QStringList skipped;

    bool null() override { return value(ordered_json()); }
    bool boolean(bool v) override { return value(ordered_json(v)); }
    bool number_integer(number_integer_t v) override { return value(ordered_json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(ordered_json(v)); }
    bool number_float(number_float_t v, const string_t &) override { return value(ordered_json(v)); }
    bool binary(binary_t &) override { return fail(QStringLiteral("Unerwartete Binärdaten.")); }

    bool string(string_t &v) override
    {
        if (m_skipFrom)
            return true;
        if (inRecord()) {
            m_record.append(textOf(v));
            return true;
        }
        return value(ordered_json(v));
    }

    bool start_object(std::size_t) override
    {
        ++m_depth;
        if (m_skipFrom)
            return true;
        if (m_logFile && m_depth == 2 && m_topIndex == 0)
            return startConfigContainer(ordered_json::object());
        if (inConfig())
            return startConfigContainer(ordered_json::object());
        if (m_depth == m_contactsDepth && isContactsSlot()) {
            m_seenContacts = true;
            return true;
        }
        if (atRecordSlot(m_depth - 1))
            return skipRecord(notAList());
        if (inRecord(m_depth - 1))
            return skipField();
        return fail(QStringLiteral("Die Datei hat nicht den Aufbau eines ZEFA-Logs."));
    }

    bool key(string_t &k) override
    {
        if (m_skipFrom)
            return true;
        if (inConfig()) {
            m_pendingKey = k;
            return true;
        }
        if (inContacts() && m_depth == m_contactsDepth) {
            m_id = textOf(k);
            return true;
        }
        return fail(QStringLiteral("Die Datei hat nicht den Aufbau eines ZEFA-Logs."));
    }

    bool end_object() override
    {
        if (m_skipFrom)
            return endSkipped();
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
        if (m_skipFrom)
            return true;
        if (m_logFile && m_depth == 1) {
            m_topArray = true;
            return true;
        }
        if (inConfig())
            return startConfigContainer(ordered_json::array());
        if (atRecordSlot(m_depth - 1)) {
            m_record.clear();
            m_recordProblem.clear();
            m_inRecord = true;
            return true;
        }
        if (inRecord(m_depth - 1))
            return skipField();
        return fail(QStringLiteral("Die Datei hat nicht den Aufbau eines ZEFA-Logs."));
    }

    bool end_array() override
    {
        if (m_skipFrom)
            return endSkipped();
        if (inConfig())
            return endConfigContainer();
        if (m_logFile && m_depth == 1) {
            --m_depth;
            return true;
        }
        if (inRecord()) {
            m_inRecord = false;
            finishRecord();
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
    bool inContacts() const { return m_seenContacts && m_topIndex < 2 && m_depth >= m_contactsDepth; }
    // The value of a contact's key is at depth `depth` + 1 inside the contacts object.
    bool atRecordSlot(int depth) const { return inContacts() && depth == m_contactsDepth; }
    bool inRecord(int depth) const { return m_inRecord && depth == m_contactsDepth + 1; }
    bool inRecord() const { return inRecord(m_depth); }

    static QString notAList() { return QStringLiteral("ist keine Liste von Texten"); }
    static QString notText() { return QStringLiteral("enthält ein Feld, das kein Text ist"); }

    void reject(const QString &why) { skipped.append(QStringLiteral("QSO \"%1\" %2").arg(m_id, why)); }

    void finishRecord()
    {
        // Texts from a file are cleaned as typed ones are (one line, no control characters)
        // before they are checked, so that two keys the store would hold as one are found.
        m_id = cleaned(m_id);
        for (QString &field : m_record)
            field = cleaned(field);
        QString why = m_recordProblem;
        if (why.isEmpty() && m_record.size() != QsoField::Count)
            why = QStringLiteral("hat %1 statt 12 Felder").arg(m_record.size());
        if (why.isEmpty() && m_record.at(QsoField::Id) != m_id)
            why = QStringLiteral("trägt in Feld 0 die Nummer \"%1\"").arg(m_record.at(QsoField::Id));
        if (why.isEmpty() && !QsoText::isValidBandField(m_record.at(QsoField::Band)))
            why = QStringLiteral("hat kein Band und keine gültige Frequenz (\"%1\")").arg(m_record.at(QsoField::Band));
        if (why.isEmpty() && store.contains(m_id))
            why = QStringLiteral("kommt mehrfach vor");
        if (why.isEmpty())
            store.insert(m_id, m_record);
        else
            reject(why);
    }

    static QString cleaned(const QString &text) { return QsoText::singleLine(QsoText::validText(text)); }

    // A record that is an object: everything up to its end is passed over.
    bool skipRecord(const QString &why)
    {
        reject(why);
        m_skipFrom = m_depth;
        return true;
    }

    // A list or object inside a record: passed over, the record is not used.
    bool skipField()
    {
        if (m_recordProblem.isEmpty())
            m_recordProblem = notText();
        m_skipFrom = m_depth;
        return true;
    }

    bool endSkipped()
    {
        if (m_depth == m_skipFrom)
            m_skipFrom = 0;
        --m_depth;
        return true;
    }

    bool fail(const QString &why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    // A plain value: inside the configuration it is stored; in a record or in place of one
    // it makes that record unusable; anywhere else it breaks the shape.
    bool value(ordered_json v)
    {
        if (m_skipFrom)
            return true;
        if (inConfig())
            return add(std::move(v));
        if (inRecord()) {
            if (m_recordProblem.isEmpty())
                m_recordProblem = notText();
            return true;
        }
        if (atRecordSlot(m_depth)) {
            reject(notAList());
            return true;
        }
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
    int m_skipFrom = 0; // depth of the container being passed over, 0 for none
    bool m_topArray = false;
    bool m_seenConfig = false;
    bool m_seenContacts = false;
    bool m_inRecord = false;
    std::vector<ordered_json> m_stack;
    std::vector<std::string> m_keys;
    std::string m_pendingKey;
    QString m_id;
    QSOrecord m_record;
    QString m_recordProblem;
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
    out.skipped = std::move(sax.skipped);
    return true;
}

bool parseAutosave(const QByteArray &bytes, QSOStore &out, QString *error, QStringList *skipped)
{
    QString dummy;
    if (!error)
        error = &dummy;
    LogSax sax(false);
    if (!runSax(bytes, sax, error))
        return false;
    out = std::move(sax.store);
    if (skipped)
        *skipped = std::move(sax.skipped);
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

bool readAutosave(const QString &path, QSOStore &out, QString *error, QStringList *skipped)
{
    QByteArray bytes;
    return readAll(path, bytes, error) && parseAutosave(bytes, out, error, skipped);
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
    return keepCopy(workingFolder + autosaveFileName(), workingFolder, utc, error);
}

QString keepCopy(const QString &file, const QString &workingFolder, const QDateTime &utc, QString *error)
{
    if (!QFileInfo::exists(file))
        return QString();
    const QString folder = workingFolder + QStringLiteral("autosave");
    const QString keep = folder + QDir::separator() + utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))
                         + QLatin1Char('-') + QFileInfo(file).fileName();
    if (!QDir().mkpath(folder) || (!QFileInfo::exists(keep) && !QFile::copy(file, keep))) {
        if (error)
            *error = QStringLiteral("cannot copy %1 to %2").arg(file, keep);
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
