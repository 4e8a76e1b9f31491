/*
 * Holds the log's records in one store and turns the store's events into signals. An event first
 * updates the serialised text and the dupe index, then goes out as a signal unless a merge is
 * running. The index remembers the ids touched since the last renewal, so updateDupeFlags can
 * recompute just the keys they left or joined; it renews the whole log when the index does not
 * match the store's revision, the segments or the band table. Saving writes from the serialised
 * text.
 */
#include "logfile/QsoLog.h"

#include "logfile/EntryRules.h"
#include "logfile/QsoKeys.h"

#include <algorithm>

QsoLog::QsoLog(QObject *parent) : QObject(parent)
{
    m_store.setObserver([this](const StoreEvent &event) { announce(event); });
}

void QsoLog::announce(const StoreEvent &event)
{
    // Both followers run before the quiet check, so a merge that emits no signals per record still
    // reaches them, and a slot finds them up to date.
    m_serialised.follow(m_store, event);
    followForDupes(event);
    if (m_quiet)
        return;
    switch (event.kind) {
    case StoreEvent::AboutToAppend: emit aboutToAppend(event.position); break;
    case StoreEvent::Appended: emit appended(event.id, event.position); break;
    case StoreEvent::Changed: emit changed(event.id, event.position); break;
    case StoreEvent::AboutToRemove: emit aboutToRemove(event.id, event.position); break;
    case StoreEvent::Removed: emit removed(event.id, event.position); break;
    case StoreEvent::AboutToReset: emit aboutToReset(); break;
    case StoreEvent::Reset: emit reset(); break;
    }
}

void QsoLog::insert(const QString &id, const QSOrecord &record) { m_store.insert(id, record); }

bool QsoLog::remove(const QString &id) { return m_store.remove(id); }

void QsoLog::clear() { m_store.clear(); }

void QsoLog::replaceAll(const QSOStore &records) { m_store = records; }

int QsoLog::merge(const QSOStore &incoming)
{
    emit aboutToReset();
    m_quiet = true;
    const int added = NativeLog::mergeContacts(m_store, incoming);
    m_quiet = false;
    emit reset();
    return added;
}

QStringList QsoLog::transact(const std::function<QStringList(QSOStore &)> &change) { return change(m_store); }

void QsoLog::followForDupes(const StoreEvent &event)
{
    switch (event.kind) {
    case StoreEvent::Appended:
    case StoreEvent::Changed:
    case StoreEvent::Removed:
        // The index is kept only while changes join up without a gap: this one must start at the
        // revision followed last. Otherwise, and after a reset, it is dropped and the next renewal
        // covers the whole log.
        if (m_dupes.valid && m_store.changedFrom() == m_dupes.followed) {
            if (!m_renewing)
                m_dupes.touched.insert(event.id);
            // Advanced for flag writes too, or the next change of a contact would seem to leave a
            // gap.
            m_dupes.followed = m_store.revision();
            return;
        }
        break;
    case StoreEvent::Reset: break;
    default: return;
    }
    m_dupes.valid = false;
}

void QsoLog::setDupeFlag(const QString &id, const QString &flag)
{
    QSOrecord record = m_store.value(id);
    record[QsoField::Dupe] = flag;
    m_renewing = true;
    m_store.insert(id, record);
    m_renewing = false;
}

QStringList QsoLog::updateDupeFlags(const QVector<TimeSegment> &segments, BandTable &bands)
{
    const bool follows = m_dupes.valid && m_dupes.followed == m_store.revision() && m_dupes.segments == segments
                         && m_dupes.bands == &bands;
    QStringList renewed = follows ? renewDupeFlags(segments, bands) : renewDupeFlagsOfLog(segments, bands);
    m_dupes.touched.clear();
    m_dupes.followed = m_store.revision();
    return renewed;
}

QStringList QsoLog::renewDupeFlagsOfLog(const QVector<TimeSegment> &segments, BandTable &bands)
{
    QStringList keys;
    const QStringList flags = EntryRules::dupeFlags(m_store.records(), segments, bands, &keys);
    DupeIndex &d = m_dupes;
    d.keyOf.clear();
    d.idsOf.clear();
    d.keyOf.reserve(m_store.size());
    d.idsOf.reserve(m_store.size());
    QStringList renewed;
    const QVector<QSOrecord> &records = m_store.records();
    for (int i = 0; i < records.size(); ++i) {
        const QString &id = records.at(i).at(QsoField::Id);
        d.keyOf.insert(id, keys.at(i));
        d.idsOf[keys.at(i)].append(id);
    }
    for (int i = 0; i < flags.size(); ++i) {
        const QSOrecord &r = m_store.records().at(i);
        if (r.value(QsoField::Dupe) == flags.at(i))
            continue;
        const QString id = r.at(QsoField::Id);
        renewed.append(id);
        setDupeFlag(id, flags.at(i));
    }
    // Set after the flags are written, because those writes pass through followForDupes, which may
    // clear valid again.
    d.segments = segments;
    d.bands = &bands;
    d.valid = true;
    return renewed;
}

QStringList QsoLog::renewDupeFlags(const QVector<TimeSegment> &segments, BandTable &bands)
{
    DupeIndex &d = m_dupes;
    // The keys each touched record left and joined: only their records can change flags.
    QSet<QString> keys;
    // An edit from key A to key B renews both groups, since a later record under A may no longer
    // be a dupe. A removed record has no position and only leaves its old key.
    for (const QString &id : qAsConst(d.touched)) {
        const auto was = d.keyOf.find(id);
        if (was != d.keyOf.end()) {
            keys.insert(*was);
            QStringList &ids = d.idsOf[*was];
            ids.removeOne(id);
            if (ids.isEmpty())
                d.idsOf.remove(*was);
            // Erased last: until here the iterator supplies the old key.
            d.keyOf.erase(was);
        }
        const int position = m_store.position(id);
        if (position < 0)
            continue;
        const QString key = QsoKeys::recordKey(m_store.records().at(position), segments, bands).key;
        keys.insert(key);
        d.keyOf.insert(id, key);
        d.idsOf[key].append(id);
    }
    QVector<QPair<int, QString>> changed; // position and new flag of the records whose flag changes
    for (const QString &key : qAsConst(keys)) {
        const auto it = d.idsOf.find(key);
        if (it == d.idsOf.end())
            continue;
        QVector<int> positions;
        positions.reserve(it->size());
        for (const QString &id : qAsConst(*it))
            positions.append(m_store.position(id));
        // Ids stand in the order they joined the key: a record at position 3 edited into a key
        // held by 5 and 9 gives 5, 9, 3, sorted to 3, 5, 9, so the group is judged in log order.
        std::sort(positions.begin(), positions.end());
        QVector<QSOrecord> group;
        group.reserve(positions.size());
        for (int p : qAsConst(positions))
            group.append(m_store.records().at(p));
        const QStringList flags = EntryRules::dupeFlags(group, segments, bands);
        for (int i = 0; i < group.size(); ++i) {
            if (group.at(i).value(QsoField::Dupe) != flags.at(i))
                changed.append({positions.at(i), flags.at(i)});
        }
    }
    // The set of keys has no order, so this sort is what returns the ids in log order. Writing a
    // flag replaces the record in its place, so the collected positions stay right.
    std::sort(changed.begin(), changed.end());
    QStringList renewed;
    for (const auto &c : qAsConst(changed)) {
        renewed.append(m_store.records().at(c.first).at(QsoField::Id));
        setDupeFlag(renewed.last(), c.second);
    }
    return renewed;
}

void QsoLog::prepareSave() { m_serialised.update(m_store); }

QsoLog::SaveResult QsoLog::save(const SaveTargets &targets, const std::function<void()> &meanwhile)
{
    m_serialised.update(m_store);
    SaveResult out;
    out.jobs.append({targets.autosavePath, m_serialised.autosave()});
    if (!targets.logFile.isEmpty() || !targets.copyFile.isEmpty()) {
        // Built once and shared by both targets, and not at all when neither path is given.
        const QByteArray logFile = m_serialised.logFile(targets.config);
        if (!targets.logFile.isEmpty())
            out.jobs.append({targets.logFile, logFile});
        if (!targets.copyFile.isEmpty())
            out.jobs.append({targets.copyFile, logFile});
    }
    out.results = FileSaver::writeAllAtomically(out.jobs, meanwhile);
    return out;
}
