#pragma once
// Where the log server keeps what it received: every upload byte-exact as a file under a
// generated name in the data folder, and one row per upload in a database (SQLite in the data
// folder, or PostgreSQL). A file is on disk (written, flushed, renamed) before its row is
// committed, and a reply confirms an upload only after the commit; what a killed server left
// half-done is finished or removed at the next start.
#include "server/Robot.h"

#include <QDateTime>
#include <QLockFile>
#include <memory>
#include <QMutex>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <optional>
#include <vector>

struct UploadRow {
    QString id;          // generated; also the stored file's name
    qint64 seq = 0;      // order of arrival
    QString kind;
    QDateTime receivedAt; // UTC
    QString call;
    QString sender;
    QString md5;
    qint64 size = 0;
    QString fileName;    // the name the sender gave (shown, never used as a path)
    QString contest;
    QString category;
    QString station;
    bool checkLog = false;
    int qsos = 0;
    QString status;
    QString reason;
    QStringList warnings;
};

class LogStore
{
public:
    // `dataDir` holds the stored uploads (and the SQLite file when `databaseUrl` is empty);
    // `databaseUrl` is empty or postgresql://user:password@host:port/name (host may be a
    // socket folder given as ?host=/path).
    LogStore(QString dataDir, QString databaseUrl);
    ~LogStore();

    // Creates the folders, opens the database, runs the migrations, finishes or removes what an
    // earlier run left half-stored. False with `error()` set when any of it fails.
    bool open();
    // For a command beside a running server: opens the database only; stores nothing.
    bool openForReading();
    QString error() const { return m_error; }

    // The schema version after open().
    int schemaVersion();
    static int latestSchemaVersion();

    // Stores one upload: the file durably, then its row in one transaction. A contest log keeps
    // the status it comes with (pending, or refused with its reason); every other upload is
    // received. Fills in id, seq and status. False with `error` when anything failed; nothing
    // of it is then kept.
    bool store(UploadRow &row, const QByteArray &content, QString *error);

    // The contest logs that wait for the robot's full reading, in the order they arrived.
    QVector<UploadRow> pending();
    enum class Settled { Done, Waits, Failed };
    // Records the full reading of the pending `row` and the robot's decision on it, in one
    // transaction. Waits while an earlier log of the same call is pending (another server on
    // the same database reads it); Done also when another server settled it first.
    Settled settle(const UploadRow &row, const Robot::Inspection &inspection, QString *error);

    std::optional<UploadRow> upload(const QString &id);
    // The organiser lets a held contest log count: it becomes the entry of its call and
    // contest, and the entry it waited behind becomes an earlier one. False with `error` when
    // `id` is no held contest log.
    bool release(const QString &id, QString *error);
    // Every contest log of `call`, oldest first.
    QVector<UploadRow> history(const QString &call);
    // The contest logs for the list: every one that is not history, by call.
    QVector<UploadRow> listed();
    // The contest logs that count for `contest`, by call.
    QVector<UploadRow> currentLogs(const QString &contest);
    // Every upload of any kind, oldest first.
    QVector<UploadRow> all();
    QString filePath(const QString &id) const;

private:
    // An upload whose row waits for a commit.
    struct Queued {
        UploadRow *row;
        bool done = false; // set under m_writeLock
        bool ok = false;
        QString error;
    };
    // Inserts the rows of `batch` in one transaction (under m_writeLock) and marks them done.
    void commit(const std::vector<Queued *> &batch);
    bool migrate();
    bool recoverIncoming();
    // The rows of "SELECT ... FROM uploads " + `whereAndOrder`, with `values` bound in order.
    QVector<UploadRow> select(const QString &whereAndOrder, const QVariantList &values);
    QString connectionName();
    bool isPostgres() const { return !m_databaseUrl.isEmpty(); }

    const QString m_dataDir;
    const QString m_databaseUrl;
    QString m_error;
    QMutex m_writeLock; // one writer at a time in this process
    QMutex m_queueLock;
    std::vector<Queued *> m_queue; // rows waiting for the next commit
    const QString m_instance;
    std::unique_ptr<QLockFile> m_lock; // one server per SQLite data folder
    QString m_incoming;                 // this server's folder for files being stored
    std::unique_ptr<QLockFile> m_incomingLock;
};
