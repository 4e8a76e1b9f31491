/*
 * Keeps uploads as files on disk plus one row each in a SQLite or PostgreSQL database. A server
 * calls open() first: it takes the locks, brings the schema up to date and deals with what an
 * ended run left. store() flushes the file, commits the row together with others that wait, then
 * gives the file its final name. A pending log gets its verdict through settle(), and release()
 * lets a held one count. m_writeLock serialises the transactions of these three within the
 * process, and every thread has its own connection.
 */
#include "server/Store.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The schema, one step per version; a database is brought up to the last step at start.
const QVector<QStringList> &migrations()
{
    // Step N sits at index N - 1, and a database records the steps it has had. New steps go at the
    // end: a change to step 1 would never reach a database already at version 1 or 2. The literals
    // 'current' and 'pending' in the indexes have to match Robot::Status.
    static const QVector<QStringList> steps = {
        // 1: the uploads
        {QStringLiteral("CREATE TABLE uploads ("
                        " id TEXT PRIMARY KEY,"
                        " seq BIGINT NOT NULL UNIQUE,"
                        " kind TEXT NOT NULL,"
                        " received_at TEXT NOT NULL,"
                        " call_sign TEXT NOT NULL,"
                        " sender TEXT NOT NULL,"
                        " md5 TEXT NOT NULL,"
                        " size BIGINT NOT NULL,"
                        " file_name TEXT NOT NULL,"
                        " contest TEXT NOT NULL,"
                        " category TEXT NOT NULL,"
                        " station TEXT NOT NULL,"
                        " check_log INTEGER NOT NULL,"
                        " qsos INTEGER NOT NULL,"
                        " status TEXT NOT NULL,"
                        " reason TEXT NOT NULL,"
                        " warnings TEXT NOT NULL)"),
         QStringLiteral("CREATE INDEX uploads_call ON uploads (call_sign, contest)"),
         // At most one log counts per call and contest, also with several servers on one database.
         QStringLiteral("CREATE UNIQUE INDEX uploads_current ON uploads (call_sign, contest) WHERE status = 'current'")},
        // 2: contest logs are confirmed first and read through after; those not yet read wait
        // as pending, also over a restart
        {QStringLiteral("CREATE INDEX uploads_pending ON uploads (seq) WHERE status = 'pending'")},
    };
    return steps;
}

QString sqlError(const QSqlQuery &q) { return q.lastError().text(); }

// A null QString binds as SQL NULL; the text columns hold empty texts instead.
QVariant text(const QString &s) { return QVariant(s.isNull() ? QStringLiteral("") : s); }

QString errnoText(const char *what) { return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno))); }

// Writes `content` to the new file `path` and flushes it to disk.
bool writeFlushed(const QString &path, const QByteArray &content, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    if (fd < 0) {
        *error = errnoText("open");
        return false;
    }
    qint64 done = 0;
    bool ok = true;
    while (ok && done < content.size()) {
        // write() may take less than it was given: of 10000 bytes it might accept 4096, and the
        // next turn offers the remaining 5904. A result of 0 counts as failure, which keeps the
        // loop from spinning.
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = errnoText("write");
            ok = false;
        } else {
            done += n;
        }
    }
    if (ok && ::fsync(fd) != 0) {
        *error = errnoText("fsync");
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        *error = errnoText("close");
        ok = false;
    }
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

// Renames `from` to `to` and flushes the folder of `to`, so the new name is on disk.
bool renameFlushed(const QString &from, const QString &to, QString *error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = errnoText("rename");
        return false;
    }
    // The new name is an entry in the folder, and flushing the file does not cover it: without
    // this fsync a power cut could lose the name although the content is on disk.
    const int dir = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = dir >= 0 && ::fsync(dir) == 0;
    if (!ok)
        *error = errnoText("fsync folder");
    if (dir >= 0)
        ::close(dir);
    return ok;
}

// Reads by position, so the numbers 0 to 16 follow the order in `columns`. A new column has to go
// in here, into `columns`, into the values and placeholders in commit(), and into a new schema
// step.
UploadRow rowFrom(const QSqlQuery &q)
{
    UploadRow r;
    r.id = q.value(0).toString();
    r.seq = q.value(1).toLongLong();
    r.kind = q.value(2).toString();
    r.receivedAt = QDateTime::fromString(q.value(3).toString(), Qt::ISODateWithMs);
    r.receivedAt.setTimeSpec(Qt::UTC);
    r.call = q.value(4).toString();
    r.sender = q.value(5).toString();
    r.md5 = q.value(6).toString();
    r.size = q.value(7).toLongLong();
    r.fileName = q.value(8).toString();
    r.contest = q.value(9).toString();
    r.category = q.value(10).toString();
    r.station = q.value(11).toString();
    r.checkLog = q.value(12).toInt() != 0;
    r.qsos = q.value(13).toInt();
    r.status = q.value(14).toString();
    r.reason = q.value(15).toString();
    const QString warnings = q.value(16).toString();
    // Splitting an empty text would give a list with one empty warning. The warnings are stored
    // joined by line breaks, so a warning that contained one would come back as two.
    r.warnings = warnings.isEmpty() ? QStringList() : warnings.split(QLatin1Char('\n'));
    return r;
}

const QString columns = QStringLiteral("id, seq, kind, received_at, call_sign, sender, md5, size, file_name, contest, category,"
                                       " station, check_log, qsos, status, reason, warnings");

} // namespace

LogStore::LogStore(QString dataDir, QString databaseUrl)
    : m_dataDir(std::move(dataDir)), m_databaseUrl(std::move(databaseUrl)),
      m_instance(QStringLiteral("logstore-") + QUuid::createUuid().toString(QUuid::Id128))
{
}

LogStore::~LogStore() = default;

QString LogStore::filePath(const QString &id) const { return m_dataDir + QStringLiteral("/uploads/") + id; }

int LogStore::latestSchemaVersion() { return migrations().size(); }

// Opens the connection on a thread's first use and returns its name; later calls on that thread
// find it by name. A failed open leaves the name registered too, so a returned name does not mean
// an open connection.
QString LogStore::connectionName()
{
    // A Qt database connection belongs to the thread that opened it: one per thread.
    const QString name = m_instance + QLatin1Char('-') + QString::number(quintptr(QThread::currentThreadId()));
    if (QSqlDatabase::contains(name))
        return name;
    if (isPostgres()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        const QUrl url(m_databaseUrl);
        const QUrlQuery query(url);
        // A `host` in the query part wins over the one in the address; PostgreSQL addresses name a
        // socket folder this way, as in ?host=/run/postgresql.
        db.setHostName(query.hasQueryItem(QStringLiteral("host")) ? query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded)
                                                                  : url.host());
        if (url.port() > 0)
            db.setPort(url.port());
        db.setUserName(url.userName(QUrl::FullyDecoded));
        db.setPassword(url.password(QUrl::FullyDecoded));
        // The path starts with a slash: "/logs" becomes the database name "logs".
        db.setDatabaseName(url.path(QUrl::FullyDecoded).mid(1));
        db.open();
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_dataDir + QStringLiteral("/logserver.sqlite"));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            // A commit is on disk when it returns.
            q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        }
    }
    return name;
}

// The locks come before the database, so a second server on the same SQLite folder stops before it
// touches a table. migrate() comes before recoverIncoming(), which looks up rows in uploads.
bool LogStore::open()
{
    // Each running server writes new files into an incoming folder of its own, held by a lock
    // while it runs; what a server that ended left there is dealt with at the next start.
    m_incoming = m_dataDir + QStringLiteral("/uploads/incoming/") + m_instance;
    QDir dir;
    if (!dir.mkpath(m_incoming)) {
        m_error = QStringLiteral("Datenordner %1 kann nicht angelegt werden").arg(m_dataDir);
        return false;
    }
    m_incomingLock = std::make_unique<QLockFile>(m_incoming + QStringLiteral("/.lock"));
    // 0 turns off expiry by age. QLockFile would otherwise treat a lock older than 30 seconds as
    // abandoned, and another process could take it from a running server. The lock of a process
    // that is gone can still be taken over.
    m_incomingLock->setStaleLockTime(0);
    if (!m_incomingLock->tryLock(0)) {
        m_error = QStringLiteral("Ordner %1 kann nicht gesperrt werden").arg(m_incoming);
        return false;
    }
    if (!isPostgres()) {
        m_lock = std::make_unique<QLockFile>(m_dataDir + QStringLiteral("/logserver.lock"));
        m_lock->setStaleLockTime(0);
        if (!m_lock->tryLock(0)) {
            m_error = QStringLiteral("Im Datenordner %1 läuft schon ein Log-Server").arg(m_dataDir);
            return false;
        }
    } else {
        const QUrl url(m_databaseUrl);
        if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres"))) {
            m_error = QStringLiteral("Datenbankadresse muss mit postgresql:// beginnen");
            return false;
        }
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    if (!db.isOpen()) {
        m_error = QStringLiteral("Datenbank nicht geöffnet: %1").arg(db.lastError().text());
        return false;
    }
    return migrate() && recoverIncoming();
}

// Takes no lock and changes no table, so it can be used beside a running server. Any other schema
// version is refused, older or newer, because the queries name the columns of the latest one.
bool LogStore::openForReading()
{
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    if (!db.isOpen()) {
        m_error = QStringLiteral("Datenbank nicht geöffnet: %1").arg(db.lastError().text());
        return false;
    }
    if (schemaVersion() != latestSchemaVersion()) {
        m_error = QStringLiteral("Die Datenbank hat Schema %1, erwartet %2: zuerst den Server starten")
                      .arg(schemaVersion())
                      .arg(latestSchemaVersion());
        return false;
    }
    return true;
}

// 0 covers a missing table as well as an empty one: MAX() over no rows gives a row with NULL, and
// toInt() makes that 0.
int LogStore::schemaVersion()
{
    QSqlQuery q(QSqlDatabase::database(connectionName(), false));
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_migrations")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool LogStore::migrate()
{
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)"))) {
        m_error = QStringLiteral("Datenbank: %1").arg(sqlError(q));
        return false;
    }
    // A new database is at 0 and runs steps 1 and 2; one at 1 runs only step 2. One ahead of
    // latestSchemaVersion() skips the loop and is left as it is.
    for (int version = schemaVersion() + 1; version <= latestSchemaVersion(); ++version) {
        // The step and its entry in schema_migrations commit together, so a failed step leaves
        // neither and can be run again.
        db.transaction();
        bool ok = true;
        for (const QString &statement : migrations().at(version - 1))
            if (!q.exec(statement)) {
                m_error = QStringLiteral("Datenbank, Schema %1: %2").arg(version).arg(sqlError(q));
                ok = false;
                break;
            }
        if (ok) {
            q.prepare(QStringLiteral("INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)"));
            q.addBindValue(version);
            q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
            ok = q.exec() && db.commit();
            if (!ok && m_error.isEmpty())
                m_error = QStringLiteral("Datenbank, Schema %1: %2").arg(version).arg(db.lastError().text());
        }
        if (!ok) {
            // The rollback comes before schemaVersion() is asked: PostgreSQL refuses further
            // queries in a failed transaction, and the answer has to show what another server has
            // committed.
            db.rollback();
            // Another server on the same database may have just done this step.
            if (schemaVersion() >= version) {
                m_error.clear();
                continue;
            }
            return false;
        }
        qInfo().noquote() << "Database schema now at version" << version;
    }
    return true;
}

bool LogStore::recoverIncoming()
{
    QDir incoming(m_dataDir + QStringLiteral("/uploads/incoming"));
    int completed = 0;
    int dropped = 0;
    for (const QString &name : incoming.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = incoming.filePath(name);
        if (folder == m_incoming)
            continue;
        // A folder whose lock can be taken belongs to a server that has ended.
        QLockFile lock(folder + QStringLiteral("/.lock"));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        QDir left(folder);
        for (const QString &file : left.entryList({QStringLiteral("*.part")}, QDir::Files)) {
            // ".part" has 5 characters; what remains is the id that store() gave the file.
            const QString id = file.chopped(5);
            QString error;
            // With its row committed, the upload was stored but its file not yet moved: finish it.
            if (upload(id) && renameFlushed(left.filePath(file), filePath(id), &error)) {
                ++completed;
            } else {
                left.remove(file);
                ++dropped;
            }
        }
        lock.unlock();
        left.removeRecursively();
    }
    if (completed > 0 || dropped > 0)
        qWarning().noquote() << "Uploads interrupted by the end of an earlier run:" << completed << "completed," << dropped
                             << "never confirmed and removed";
    return true;
}

// Fills in id and size, and commit() sets seq; the caller provides the rest, including the status
// of a contest log. True comes only after the row is committed and the file has its final name.
bool LogStore::store(UploadRow &row, const QByteArray &content, QString *error)
{
    row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.size = content.size();
    if (row.kind != Robot::Kind::log)
        row.status = Robot::Status::received;
    // The file is on disk before its row, and under its final name only once the row is
    // committed: a file in the uploads folder always has its row.
    const QString part = m_incoming + QLatin1Char('/') + row.id + QStringLiteral(".part");
    if (!writeFlushed(part, content, error))
        return false;

    // Rows that arrive while a commit is on its way to the disk wait for the next one and go
    // together: the uploads of many stations at once cost a few commits, not one each.
    Queued mine{&row};
    {
        // `mine` lives on this stack frame. That works because store() does not go on before
        // `done` is set, and the thread that takes the batch sets it for every entry before it
        // gives up m_writeLock.
        QMutexLocker queue(&m_queueLock);
        m_queue.push_back(&mine);
    }
    QMutexLocker locker(&m_writeLock);
    // Say three threads queue up while another commits. The first of them to get m_writeLock takes
    // all three rows as one batch; the other two then find `done` set and skip the commit.
    // m_queueLock is held only briefly, so new uploads can queue during a commit.
    if (!mine.done) {
        std::vector<Queued *> batch;
        {
            QMutexLocker queue(&m_queueLock);
            batch.swap(m_queue);
        }
        commit(batch);
    }
    locker.unlock();
    if (!mine.ok) {
        *error = mine.error;
        QFile::remove(part);
        return false;
    }
    // Between the commit and this rename a row can be visible without its file;
    // PendingReader::round() passes over such a log and meets it again on a later round.
    if (renameFlushed(part, filePath(row.id), error))
        return true;
    // The row stays; the file is moved into place at the next start.
    qCritical().noquote() << "Stored upload" << row.id << "not moved into place:" << *error;
    return false;
}

// Needs m_writeLock held and uses the calling thread's connection. The batch is one transaction:
// either all rows are stored, or none is and each entry gets the same error text. `done` is set in
// both cases, since the waiting threads go by it.
void LogStore::commit(const std::vector<Queued *> &batch)
{
    QString error;
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    if (!db.isOpen() && !db.open())
        error = db.lastError().text();
    // Another server on the same database may win a race for the order: then the transaction
    // is tried again.
    for (int attempt = 0; error.isEmpty() && attempt < 5; ++attempt) {
        if (!db.transaction()) {
            error = db.lastError().text();
            break;
        }
        QSqlQuery q(db);
        bool ok = q.exec(QStringLiteral("SELECT COALESCE(MAX(seq), 0) + 1 FROM uploads")) && q.next();
        // Numbers go on from the highest in the table: with 41 there, a batch of three gets 42, 43
        // and 44; an empty table starts at 1. The order in the queue thus becomes the order of
        // arrival that settle() relies on.
        const qint64 first = ok ? q.value(0).toLongLong() : 0;
        ok = ok && q.prepare(QStringLiteral("INSERT INTO uploads (") + columns +
                             QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (size_t i = 0; ok && i < batch.size(); ++i) {
            UploadRow &row = *batch[i]->row;
            row.seq = first + qint64(i);
            int column = 0;
            for (const QVariant &v : {text(row.id), QVariant(row.seq), text(row.kind),
                                      text(row.receivedAt.toUTC().toString(Qt::ISODateWithMs)), text(row.call),
                                      text(row.sender), text(row.md5), QVariant(row.size), text(row.fileName),
                                      text(row.contest), text(row.category), text(row.station),
                                      QVariant(row.checkLog ? 1 : 0), QVariant(row.qsos), text(row.status),
                                      text(row.reason), text(row.warnings.join(QLatin1Char('\n')))})
                q.bindValue(column++, v);
            ok = q.exec();
        }
        if (ok && db.commit()) {
            for (Queued *queued : batch) {
                queued->ok = true;
                queued->done = true;
            }
            return;
        }
        error = q.lastError().isValid() ? sqlError(q) : db.lastError().text();
        db.rollback();
    }
    for (Queued *queued : batch) {
        queued->error = error;
        queued->done = true;
    }
}

// Oldest first: settle() answers Waits for a log while an earlier one of its call is pending, so
// another order would cost extra readings.
QVector<UploadRow> LogStore::pending()
{
    return select(QStringLiteral("WHERE status = ? ORDER BY seq"), {Robot::Status::pending});
}

// Judges one pending log with Robot::decide() and writes the verdict in one transaction. Waits and
// Failed leave the row as it was, for a later round. `error` counts only with Failed, because a
// failed attempt may leave its text there before a later one succeeds.
LogStore::Settled LogStore::settle(const UploadRow &row, const Robot::Inspection &inspection, QString *error)
{
    QMutexLocker locker(&m_writeLock);
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    if (!db.isOpen() && !db.open()) {
        *error = db.lastError().text();
        return Settled::Failed;
    }
    // A reading lost in a crash is only done again (the upload is still pending then): its
    // commit need not wait for the disk, and so does not hold up the commits of new uploads.
    QSqlQuery relaxed(db);
    // SQLite does not allow this change inside a transaction, so it comes before the first one,
    // and the guard puts FULL back after the last has ended. The setting belongs to the
    // connection, and a later store() on the same thread needs FULL.
    if (!isPostgres())
        relaxed.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    const auto durableAgain = qScopeGuard([&relaxed, this] {
        if (!isPostgres())
            relaxed.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    });
    // Another server on the same database may take the current entry of the same call first:
    // then the transaction is tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!db.transaction()) {
            *error = db.lastError().text();
            return Settled::Failed;
        }
        QSqlQuery q(db);
        // SET LOCAL ends with the transaction, so nothing has to be put back and each attempt sets
        // it anew.
        if (isPostgres())
            q.exec(QStringLiteral("SET LOCAL synchronous_commit = off"));
        // The logs of one call are decided on in the order they arrived.
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM uploads WHERE kind = ? AND call_sign = ? AND status = ? AND seq < ?"));
        for (const QVariant &v : {QVariant(Robot::Kind::log), text(row.call), QVariant(Robot::Status::pending), QVariant(row.seq)})
            q.addBindValue(v);
        bool ok = q.exec() && q.next();
        // Example: uploads 7 and 9 of one call are both pending. Judged first, 9 could become
        // current and then be replaced by the older 7, so 9 waits until 7 is settled. The count
        // does not look at the contest.
        if (ok && q.value(0).toLongLong() > 0) {
            db.rollback();
            return Settled::Waits;
        }
        std::optional<Robot::Current> current;
        if (ok) {
            q.prepare(QStringLiteral("SELECT id, sender, station, check_log FROM uploads"
                                     " WHERE kind = ? AND call_sign = ? AND contest = ? AND status = ?"));
            for (const QVariant &v : {QVariant(Robot::Kind::log), text(row.call), text(inspection.contest),
                                      QVariant(Robot::Status::current)})
                q.addBindValue(v);
            ok = q.exec();
            if (ok && q.next())
                current = Robot::Current{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt() != 0};
        }
        const Robot::Decision decision = Robot::decide(inspection, row.sender, current);
        // The old entry steps down first: uploads_current allows one current row per call and
        // contest, and the next UPDATE would break that rule. decide() sets demoteCurrent only
        // when it was given a current entry, so current->id exists here.
        if (ok && decision.demoteCurrent) {
            q.prepare(QStringLiteral("UPDATE uploads SET status = ? WHERE id = ?"));
            q.addBindValue(Robot::Status::history);
            q.addBindValue(current->id);
            ok = q.exec();
        }
        bool mine = true;
        if (ok) {
            q.prepare(QStringLiteral("UPDATE uploads SET contest = ?, category = ?, station = ?, check_log = ?, qsos = ?,"
                                     " status = ?, reason = ?, warnings = ? WHERE id = ? AND status = ?"));
            for (const QVariant &v : {text(inspection.contest), text(inspection.category), text(inspection.station),
                                      QVariant(inspection.checkLog ? 1 : 0), QVariant(inspection.qsos), text(decision.status),
                                      text(decision.reason), text(inspection.warnings.join(QLatin1Char('\n'))), text(row.id),
                                      QVariant(Robot::Status::pending)})
                q.addBindValue(v);
            ok = q.exec();
            // The UPDATE asks for status pending, so 0 rows means the log was settled since it was
            // read. The rollback then also takes back the demotion made above.
            mine = ok && q.numRowsAffected() == 1;
        }
        if (ok && !mine) {
            // Another server settled it first.
            db.rollback();
            return Settled::Done;
        }
        if (ok && db.commit())
            return Settled::Done;
        *error = q.lastError().isValid() ? sqlError(q) : db.lastError().text();
        // The next attempt reads the current entry afresh, so decide() judges by what another
        // server has committed.
        db.rollback();
    }
    return Settled::Failed;
}

// Makes a held log the one that counts. The first check runs before the lock and gives a precise
// message; the UPDATE further down tests the status again inside the transaction.
bool LogStore::release(const QString &id, QString *error)
{
    const std::optional<UploadRow> row = upload(id);
    if (!row) {
        *error = QStringLiteral("keine Einsendung %1").arg(id);
        return false;
    }
    if (row->kind != Robot::Kind::log || row->status != Robot::Status::held) {
        *error = QStringLiteral("Einsendung %1 ist nicht zurückgehalten (%2)").arg(id, Robot::statusText(row->status));
        return false;
    }
    QMutexLocker locker(&m_writeLock);
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // Changing no row is fine here, as there may be no current log. This has to run before the
    // held log is made current, or uploads_current would reject the second UPDATE.
    q.prepare(QStringLiteral("UPDATE uploads SET status = ? WHERE kind = ? AND call_sign = ? AND contest = ? AND status = ?"));
    for (const QVariant &v : {QVariant(Robot::Status::history), QVariant(Robot::Kind::log), text(row->call),
                              text(row->contest), QVariant(Robot::Status::current)})
        q.addBindValue(v);
    bool ok = q.exec();
    if (ok) {
        // Only while it is still held: another command may have been quicker.
        q.prepare(QStringLiteral("UPDATE uploads SET status = ?, reason = ? WHERE id = ? AND status = ?"));
        for (const QVariant &v : {QVariant(Robot::Status::current), QVariant(QStringLiteral("vom Veranstalter freigegeben")),
                                  text(id), QVariant(Robot::Status::held)})
            q.addBindValue(v);
        // With 0 rows changed, the rollback below restores the former current entry; q has no
        // error then, so the text says that the upload was changed in the meantime.
        ok = q.exec() && q.numRowsAffected() == 1;
    }
    if (ok && db.commit())
        return true;
    *error = q.lastError().isValid() ? sqlError(q) : QStringLiteral("Einsendung %1 wurde inzwischen geändert").arg(id);
    db.rollback();
    return false;
}

// `whereAndOrder` goes into the statement as it is, so callers pass fixed text and hand over
// values through the placeholders. A failed query is logged and gives an empty list, the same as
// no match.
QVector<UploadRow> LogStore::select(const QString &whereAndOrder, const QVariantList &values)
{
    QVector<UploadRow> rows;
    QSqlQuery q(QSqlDatabase::database(connectionName(), false));
    q.prepare(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM uploads ") + whereAndOrder);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (q.exec())
        while (q.next())
            rows << rowFrom(q);
    else
        qWarning().noquote() << "Database query failed:" << sqlError(q);
    return rows;
}

std::optional<UploadRow> LogStore::upload(const QString &id)
{
    const QVector<UploadRow> rows = select(QStringLiteral("WHERE id = ?"), {text(id)});
    return rows.isEmpty() ? std::nullopt : std::optional<UploadRow>(rows.first());
}

QVector<UploadRow> LogStore::history(const QString &call)
{
    return select(QStringLiteral("WHERE kind = ? AND call_sign = ? ORDER BY seq"), {Robot::Kind::log, text(call)});
}

QVector<UploadRow> LogStore::listed()
{
    // Replaced logs are left out, while held, refused and pending ones stay in. Sorting by call
    // and contest puts the uploads for one entry together.
    return select(QStringLiteral("WHERE kind = ? AND status <> ? ORDER BY call_sign, contest, seq"),
                  {Robot::Kind::log, Robot::Status::history});
}

QVector<UploadRow> LogStore::currentLogs(const QString &contest)
{
    // One row per call, since uploads_current allows a single current log for a call within a
    // contest.
    return select(QStringLiteral("WHERE kind = ? AND status = ? AND contest = ? ORDER BY call_sign"),
                  {Robot::Kind::log, Robot::Status::current, text(contest)});
}

// Includes connection tests, backups and score posts, which listed() and currentLogs() filter out
// by kind.
QVector<UploadRow> LogStore::all() { return select(QStringLiteral("ORDER BY seq"), {}); }
