/*
 * Keeps the logged contacts in a vector, in insertion order, beside a hash that gives each id its
 * place in that vector; the two must change together. Each change takes a new revision number and
 * is announced to the one observer, with a call before and a call after when rows come, go or are
 * reset. Field texts are cleaned on their way in by validText and singleLine, so the store can
 * rely on one-line, writable texts. The QsoText functions also turn times and frequencies into
 * text for the file, the exports and the list.
 */
#include "logfile/QSOrecord.h"

#include <atomic>
#include <charconv>
#include <cmath>

// m_observer is left out on purpose: the copy starts unobserved. The revision numbers come along,
// so the copy and its source compare as the same content until one of them changes.
QSOStore::QSOStore(const QSOStore &other)
    : m_records(other.m_records), m_index(other.m_index), m_maxId(other.m_maxId), m_revision(other.m_revision),
      m_appendedTo(other.m_appendedTo), m_changedFrom(other.m_changedFrom)
{
}

// The revision is taken over from the other store instead of counted up, because equal revisions
// stand for equal content. The observer stays the one of this store and hears a reset around the
// exchange.
QSOStore &QSOStore::operator=(const QSOStore &other)
{
    if (this == &other)
        return *this;
    notify(StoreEvent::AboutToReset);
    m_records = other.m_records;
    m_index = other.m_index;
    m_maxId = other.m_maxId;
    m_revision = other.m_revision;
    m_appendedTo = other.m_appendedTo;
    m_changedFrom = other.m_changedFrom;
    notify(StoreEvent::Reset);
    return *this;
}

void QSOStore::notify(StoreEvent::Kind kind, const QString &id, int position) const
{
    if (m_observer)
        m_observer(StoreEvent{kind, id, position});
}

void QSOStore::insert(const QString &id, const QSOrecord &given)
{
    // The cleaning works on a copy, so the caller's record stays as it was and may even be one
    // held by this store.
    QSOrecord record = given;
    while (record.size() < QsoField::Count)
        record.append(QString());
    for (QString &field : record)
        field = QsoText::singleLine(QsoText::validText(field));
    // The cleaned id is both field 0 and the key of the hash. reindexFrom reads the key back from
    // field 0, so the two must be the same text.
    record[QsoField::Id] = QsoText::singleLine(QsoText::validText(id));
    const QString &key = record.at(QsoField::Id);

    auto it = m_index.constFind(key);
    // A known id keeps its place: neither m_index nor m_maxId needs an update, and the observer
    // gets a single Changed.
    if (it != m_index.constEnd()) {
        const int pos = it.value();
        m_records[pos] = record;
        changed(false);
        notify(StoreEvent::Changed, key, pos);
        return;
    }
    // The size before the append is the new record's place. It is announced while the store is
    // still unchanged, because a list model must open its row before the row exists.
    const int pos = m_records.size();
    notify(StoreEvent::AboutToAppend, key, pos);
    m_index.insert(key, pos);
    m_records.append(record);
    changed(true);
    bool ok = false;
    const qint64 v = key.toLongLong(&ok);
    // Ids that are no whole number are stored but do not count here: after "5" and "abc" the
    // largest is 5 and nextId gives "6".
    if (ok && v > m_maxId)
        m_maxId = v;
    notify(StoreEvent::Appended, key, pos);
}

bool QSOStore::remove(const QString &id)
{
    auto it = m_index.find(id);
    if (it == m_index.end())
        return false;
    const int pos = it.value();
    const QString key = it.key(); // the id as stored: `id` may be a reference into the store
    notify(StoreEvent::AboutToRemove, key, pos);
    m_index.remove(key);
    m_records.remove(pos);
    // The records behind the gap moved up by one. Removing place 2 of 5 puts the old places 3 and
    // 4 at 2 and 3, and those two hash entries are rewritten.
    reindexFrom(pos);
    changed(false);
    bool ok = false;
    // A search for the new largest id is needed only when the largest one went. An id that is no
    // number converts to 0 with ok false, so the test of ok keeps it from passing for id 0.
    if (key.toLongLong(&ok) == m_maxId && ok)
        recomputeMaxId();
    notify(StoreEvent::Removed, key, pos);
    return true;
}

void QSOStore::clear()
{
    notify(StoreEvent::AboutToReset);
    m_records.clear();
    m_index.clear();
    m_maxId = -1;
    changed(false);
    notify(StoreEvent::Reset);
}

// The old revision must be noted before it is overwritten. The counter is shared by all stores and
// starts giving at 1, so 0 remains the revision of a store never changed. Example: a store at
// revision 5 appends while the counter stands at 8; appendedTo and changedFrom become 5, revision
// becomes 9.
void QSOStore::changed(bool append)
{
    static std::atomic<quint64> counter{0};
    m_appendedTo = append ? m_revision : 0;
    m_changedFrom = m_revision;
    m_revision = ++counter;
}

QSOrecord QSOStore::value(const QString &id) const
{
    auto it = m_index.constFind(id);
    return it == m_index.constEnd() ? QSOrecord() : m_records.at(it.value());
}

// The revision moves before the caller edits, and no event is sent. The pointer leads into
// m_records, so it must not be kept across an insert, a removal or an assignment. The id field
// must stay unchanged, as the hash is not told of an edit.
QSOrecord *QSOStore::find(const QString &id)
{
    auto it = m_index.constFind(id);
    if (it == m_index.constEnd())
        return nullptr;
    changed(false);
    return &m_records[it.value()];
}

QStringList QSOStore::ids() const
{
    QStringList out;
    out.reserve(m_records.size());
    for (const QSOrecord &r : m_records)
        out.append(r.value(QsoField::Id));
    return out;
}

QString QSOStore::nextId() const
{
    return QString::number(m_maxId + 1);
}

// Walks all keys; with no numeric id left the result is -1, from which nextId makes "0".
void QSOStore::recomputeMaxId()
{
    m_maxId = -1;
    for (auto it = m_index.constBegin(); it != m_index.constEnd(); ++it) {
        bool ok = false;
        const qint64 v = it.key().toLongLong(&ok);
        if (ok && v > m_maxId)
            m_maxId = v;
    }
}

// Needs the entries before the given place to be right already; it rewrites the rest from field 0
// of each record.
void QSOStore::reindexFrom(int position)
{
    for (int i = position; i < m_records.size(); ++i)
        m_index[m_records.at(i).value(QsoField::Id)] = i;
}

namespace QsoText {

QString timeStamp(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HHmmss"));
}

QString shortestDecimal(double value)
{
    // Fixed notation writes out all places: a double needs up to 309 digits before the point, and
    // the tiniest ones more than 320 characters, which 400 still hold.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString frequencyField(double hertz)
{
    return QStringLiteral("f") + shortestDecimal(hertz);
}

// The target is written only on success and may be null when just the answer matters, as in
// isValidBandField.
bool frequencyOfField(const QString &bandField, double *hertz)
{
    if (!bandField.startsWith(QLatin1Char('f')))
        return false;
    bool ok = false;
    const double v = bandField.midRef(1).toDouble(&ok);
    // Not-a-number, infinity, zero, negative and absurd values are no frequency: they would
    // reach the exports as a broken number.
    if (!ok || !std::isfinite(v) || v <= 0 || v > 1e15)
        return false;
    if (hertz)
        *hertz = v;
    return true;
}

bool isValidBandField(const QString &bandField)
{
    if (frequencyOfField(bandField, nullptr))
        return true;
    return !bandField.isEmpty() && BandTable::shared().row(bandField) != nullptr;
}

QString singleLine(const QString &text)
{
    const int n = text.size();
    int i = 0;
    // Most texts are plain: copy only when something needs cleaning.
    while (i < n) {
        const QChar c = text.at(i);
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            break;
        ++i;
    }
    if (i == n)
        return text;
    QString out = text.left(i);
    out.reserve(n);
    // Starts at the first character that needs work; the plain part before it is already copied.
    // "a", CR, LF, "b" becomes "a b", while a NUL between two letters vanishes without a blank.
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (u == '\r' && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            continue; // CR LF is one line break: the LF gives the blank
        if (u == '\r' || u == '\n' || u == '\t' || u == 0x0b || u == 0x0c || u == 0x85 || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            out += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control)
            out += c;
    }
    return out;
}

QString exportCall(const QString &call)
{
    const QString text = singleLine(validText(call)).trimmed();
    for (const QChar c : text)
        if (c.isSpace())
            return QString();
    return text;
}

// Both texts are cleaned so that the message stays on one line. They go into one call of arg,
// which fills both places at once: a "%2" inside the id is not taken for a placeholder.
QString exportCallProblem(const QSOrecord &record)
{
    return QStringLiteral("QSO \"%1\" hat kein Rufzeichen aus einem Wort (\"%2\") und fehlt im Export")
        .arg(singleLine(validText(record.value(QsoField::Id))), singleLine(validText(record.value(QsoField::Callsign))));
}

QString validText(const QString &text)
{
    const int n = text.size();
    int i = 0;
    // Most texts are plain: copy only when a surrogate needs mending.
    while (i < n && !text.at(i).isSurrogate())
        ++i;
    if (i == n)
        return text;
    QString out = text;
    // Each lone surrogate is exchanged for one character, so the length and the positions still to
    // visit stay valid. With two high surrogates before a low one, the first is replaced and the
    // second forms the pair.
    for (; i < n; ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < n && out.at(i + 1).isLowSurrogate()) {
            ++i; // a proper pair
        } else if (c.isSurrogate()) {
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

QString cleanComment(const QString &comment)
{
    QString c = comment;
    c.remove(QLatin1Char('"'));
    c.remove(QLatin1Char('\''));
    return c;
}

QSOrecord displayForm(const QSOrecord &record, const QString &contestdate)
{
    QSOrecord d = record;
    // The size tests let short records pass unchanged. In "2024-05-01 143000" the hour stands at
    // 11 and the minute at 13, giving "14:30" on the contest date and "2024-05-01 14:30" on
    // another.
    if (d.size() > QsoField::Time) {
        const QString &t = record.at(QsoField::Time);
        const QString hhmm = t.mid(11, 2) + QLatin1Char(':') + t.mid(13, 2);
        d[QsoField::Time] = (t.left(10) == contestdate) ? hhmm : t.left(10) + QLatin1Char(' ') + hhmm;
    }
    if (d.size() > QsoField::Band) {
        double hz = 0;
        if (frequencyOfField(record.at(QsoField::Band), &hz))
            d[QsoField::Band] = QString::number(hz / 1000.0, 'f', 2) + QStringLiteral(" kHz");
    }
    return d;
}

} // namespace QsoText
