#include "logfile/QsoLog.h"

#include "logfile/EntryRules.h"

QsoLog::QsoLog(QObject *parent) : QObject(parent)
{
    m_store.setObserver([this](const StoreEvent &event) { announce(event); });
}

void QsoLog::announce(const StoreEvent &event)
{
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

QStringList QsoLog::updateDupeFlags(const QVector<TimeSegment> &segments, BandTable &bands)
{
    const QStringList flags = EntryRules::dupeFlags(m_store.records(), segments, bands);
    QStringList renewed;
    for (int i = 0; i < flags.size() && i < m_store.size(); ++i) {
        const QSOrecord &r = m_store.records().at(i);
        if (r.value(QsoField::Dupe) == flags.at(i))
            continue;
        QSOrecord record = r;
        record[QsoField::Dupe] = flags.at(i);
        renewed.append(record.at(QsoField::Id));
        m_store.insert(record.at(QsoField::Id), record);
    }
    return renewed;
}

QsoLog::SaveResult QsoLog::save(const SaveTargets &targets, const std::function<void()> &meanwhile)
{
    m_serialised.update(m_store);
    SaveResult out;
    out.jobs.append({targets.autosavePath, m_serialised.autosave()});
    if (!targets.logFile.isEmpty() || !targets.copyFile.isEmpty()) {
        const QByteArray logFile = m_serialised.logFile(targets.config);
        if (!targets.logFile.isEmpty())
            out.jobs.append({targets.logFile, logFile});
        if (!targets.copyFile.isEmpty())
            out.jobs.append({targets.copyFile, logFile});
    }
    out.results = FileSaver::writeAllAtomically(out.jobs, meanwhile);
    return out;
}
