#pragma once
// The log of the open exercise: its records, their dupe flags and their crash-safe saving.
// Every change of a contact goes through here, whether typed, read from a file or received
// from the station network, and every change is announced: the list, the counts and the
// network follow the signals instead of looking at the records after each operation.
#include "contest/ContestDefinition.h"
#include "contest/UtilParameters.h"
#include "core/FileSaver.h"
#include "core/JsonText.h"
#include "logfile/NativeLog.h"
#include "logfile/QSOrecord.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>

class QsoLog : public QObject
{
    Q_OBJECT
public:
    explicit QsoLog(QObject *parent = nullptr);

    // --- reading ---
    const QSOStore &store() const { return m_store; }
    operator const QSOStore &() const { return m_store; }
    const QVector<QSOrecord> &records() const { return m_store.records(); }
    bool contains(const QString &id) const { return m_store.contains(id); }
    QSOrecord value(const QString &id) const { return m_store.value(id); }
    int position(const QString &id) const { return m_store.position(id); }
    int size() const { return m_store.size(); }
    bool isEmpty() const { return m_store.isEmpty(); }
    QStringList ids() const { return m_store.ids(); }
    const QSOrecord &last() const { return m_store.last(); }
    QString nextId() const { return m_store.nextId(); }
    quint64 revision() const { return m_store.revision(); }
    // The revision before the latest change when that change appended one record, else 0.
    quint64 appendedTo() const { return m_store.appendedTo(); }

    // --- changing ---
    // A new record at the end, or the record of that id replaced in its place.
    void insert(const QString &id, const QSOrecord &record);
    bool remove(const QString &id);
    void clear();
    // Every record replaced by those of `records` (a file read, the autosave reloaded).
    void replaceAll(const QSOStore &records);
    // Adds the contacts of another log that this one does not hold (NativeLog::mergeContacts);
    // announced as one reset. Returns how many were added.
    int merge(const QSOStore &incoming);
    // Lets a rule of the log layer change the records (the station network's bookkeeping);
    // each of its changes is announced as it happens. Returns what `change` returns.
    QStringList transact(const std::function<QStringList(QSOStore &)> &change);

    // Renews field 10 of every record (EntryRules::dupeFlags); only records whose flag
    // changes are announced. Returns their ids, in log order. After the first call only the
    // records of the keys that the changes since touched are looked at (for the same
    // segments and band table; anything else renews the whole log).
    QStringList updateDupeFlags(const QVector<TimeSegment> &segments, BandTable &bands);

    // --- saving ---
    // Where a change of the log goes: "autosave.json" always, the current log file and a
    // time-stamped copy when their paths are given.
    struct SaveTargets {
        QString autosavePath;
        QString logFile;  // "" for none
        QString copyFile; // "" for none
        ordered_json config = ordered_json::object();
    };
    struct SaveResult {
        QVector<FileSaver::Job> jobs; // paths and bytes, in the order of SaveTargets
        QVector<FileSaver::Result> results;
    };
    // Serialises the log once (an appended contact alone when it is the only change since the
    // last save) and writes every target durably, side by side, while `meanwhile` runs.
    SaveResult save(const SaveTargets &targets, const std::function<void()> &meanwhile = {});
    // Serialises the whole log ahead of the next save (after the log was loaded or replaced),
    // so that the next change costs only its own record's text.
    void prepareSave();

signals:
    // Before and after a record is appended at `position` (the end).
    void aboutToAppend(int position);
    void appended(const QString &id, int position);
    // A record's texts changed in its place.
    void changed(const QString &id, int position);
    void aboutToRemove(const QString &id, int position);
    void removed(const QString &id, int position);
    // Everything may have changed: read the whole log again.
    void aboutToReset();
    void reset();

private:
    void announce(const StoreEvent &event);
    void followForDupes(const StoreEvent &event);
    QStringList renewDupeFlags(const QVector<TimeSegment> &segments, BandTable &bands);
    QStringList renewDupeFlagsOfLog(const QVector<TimeSegment> &segments, BandTable &bands);
    void setDupeFlag(const QString &id, const QString &flag);

    QSOStore m_store;
    NativeLog::SerialisedLog m_serialised;
    // Every record's dupe key and the records of each key, as of the last renewal, and the
    // records changed since.
    struct DupeIndex {
        bool valid = false;
        QVector<TimeSegment> segments;
        const BandTable *bands = nullptr;
        quint64 followed = 0; // the revision after the last change followed
        QHash<QString, QString> keyOf;     // id -> key
        QHash<QString, QStringList> idsOf; // key -> ids
        QSet<QString> touched;
    } m_dupes;
    bool m_renewing = false; // writing dupe flags, which change no key
    bool m_quiet = false; // inside a change announced as one reset
};
