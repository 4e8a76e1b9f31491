/*
 * start() runs initdb to its end, launches postgres on the folder it made and asks SELECT 1 until
 * a connection succeeds; newDatabase() needs that server running. Both programs run through
 * UnprivilegedPeer, which takes its uid and gid before it starts. Each SQL statement goes through
 * exec() on a short-lived connection of its own. Failures come back as false or an empty string,
 * with the reason left in error.
 */
#pragma once
// A PostgreSQL cluster of the test's own: initdb in a temporary folder, the server on a
// private socket in that folder (no TCP at all), ended with the test. PostgreSQL refuses to
// run as root, so under root the cluster runs as the user "nobody".
#include "peers/PeerProcess.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

// A peer process that drops root for an unprivileged user before it runs.
class UnprivilegedPeer : public QProcess
{
public:
    using QProcess::QProcess;
    // 0 means no change of user. Both ids must be set before start(), because the child reads its
    // copy of them right after the fork.
    uid_t uid = 0;
    gid_t gid = 0;

protected:
    void setupChildProcess() override
    {
        // Groups and gid go first: once setuid() has given up root, the process may no longer
        // change them. If a step fails the child exits with 126, so the program never runs as root
        // by accident.
        if (uid != 0) {
            // Changing the user clears the parent-death signal, so it is set afterwards.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(126);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != m_parent)
            ::_exit(127);
    }

private:
    // Taken when the object is constructed, in the parent, so the child has a value to compare
    // getppid() with.
    const pid_t m_parent = ::getpid();
};

class PostgresCluster
{
public:
    // Declared before server and so destroyed after it: the folder is removed only once the
    // process using it is gone.
    QTemporaryDir dir;
    UnprivilegedPeer server;
    QString error;
    const int port = 5432; // only names the socket file; the socket lies in our own folder

    ~PostgresCluster() { stop(); }

    static QString binDir()
    {
        // The last folder by name wins: with 14 and 16 installed the result ends in 16/bin/. The
        // closing slash lets callers append the program's name directly.
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        return versions.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(versions.last());
    }

    bool start()
    {
        const QString bin = binDir();
        if (bin.isEmpty())
            return fail(QStringLiteral("PostgreSQL is not installed (/usr/lib/postgresql)"));
        uid_t uid = 0;
        gid_t gid = 0;
        // The temporary folder belongs to root here, so it is handed to the user that has to
        // create the cluster and the socket in it. Without root both ids stay 0 and the peers keep
        // the current user.
        if (::geteuid() == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody)
                return fail(QStringLiteral("no user nobody"));
            uid = nobody->pw_uid;
            gid = nobody->pw_gid;
            if (::chown(QFile::encodeName(dir.path()).constData(), uid, gid) != 0)
                return fail(QStringLiteral("chown of the cluster folder failed"));
        }
        UnprivilegedPeer initdb;
        initdb.uid = uid;
        initdb.gid = gid;
        initdb.setProcessChannelMode(QProcess::MergedChannels);
        initdb.start(bin + QStringLiteral("initdb"),
                     {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), user(), QStringLiteral("-A"), QStringLiteral("trust"),
                      QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")});
        // Also false when initdb could not be started at all or ran longer than two minutes.
        if (!initdb.waitForFinished(120000) || initdb.exitCode() != 0)
            return fail(QStringLiteral("initdb: ") + QString::fromLocal8Bit(initdb.readAll()));
        server.uid = uid;
        server.gid = gid;
        server.setProcessChannelMode(QProcess::MergedChannels);
        // The -k folder and the port must match what exec() and newDatabase() use, since together
        // they locate the socket. fsync=off trades crash safety for speed, which a throwaway
        // cluster can afford.
        server.start(bin + QStringLiteral("postgres"),
                     {QStringLiteral("-D"), dataDir(), QStringLiteral("-k"), dir.path(), QStringLiteral("-p"), QString::number(port),
                      QStringLiteral("-c"), QStringLiteral("listen_addresses="), QStringLiteral("-c"), QStringLiteral("fsync=off")});
        if (!server.waitForStarted(10000))
            return fail(QStringLiteral("postgres did not start"));
        // Ready when a connection succeeds.
        for (int i = 0; i < 300; ++i) {
            if (server.state() != QProcess::Running)
                return fail(QStringLiteral("postgres ended: ") + QString::fromLocal8Bit(server.readAll()));
            if (exec(QStringLiteral("postgres"), QStringLiteral("SELECT 1")))
                return true;
            // Pauses up to 100 ms, so 300 rounds give about 30 seconds, less when the server
            // writes output. The wait also lets QProcess notice an exit without an event loop.
            server.waitForReadyRead(100);
        }
        return fail(QStringLiteral("postgres did not accept connections: ") + error);
    }

    // Does nothing when the server is not running, so the destructor may follow an explicit
    // stop().
    void stop()
    {
        if (server.state() != QProcess::NotRunning) {
            ::kill(pid_t(server.processId()), SIGQUIT); // immediate shutdown
            if (!server.waitForFinished(10000)) {
                server.kill();
                server.waitForFinished(5000);
            }
        }
    }

    // A fresh database and the address the log server takes for it.
    QString newDatabase()
    {
        // Id128 gives bare hex digits without braces or hyphens, so the name can stand unquoted in
        // the SQL statement.
        const QString name = QStringLiteral("logs_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        if (!exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") + name))
            return QString();
        QUrl url;
        url.setScheme(QStringLiteral("postgresql"));
        url.setUserName(user());
        url.setHost(QStringLiteral("localhost"));
        url.setPort(port);
        url.setPath(QLatin1Char('/') + name);
        QUrlQuery query;
        // A folder path does not fit the host part of a URL, so the socket folder travels as a
        // query item, where ZefaLogServer::rows() also looks for it.
        query.addQueryItem(QStringLiteral("host"), dir.path());
        url.setQuery(query);
        return url.toString();
    }

private:
    QString dataDir() const { return dir.path() + QStringLiteral("/cluster"); }
    static QString user() { return QStringLiteral("zefa"); }
    bool fail(const QString &why)
    {
        error = why;
        return false;
    }
    bool exec(const QString &database, const QString &statement)
    {
        // Qt registers connections by name, and a fresh one keeps this call from replacing another
        // connection.
        const QString name = QUuid::createUuid().toString();
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(dir.path());
            db.setPort(port);
            db.setUserName(user());
            db.setDatabaseName(database);
            if (db.open()) {
                QSqlQuery q(db);
                ok = q.exec(statement);
                if (!ok)
                    error = q.lastError().text();
            } else {
                error = db.lastError().text();
            }
        }
        // Must come after the inner block: db and the query have to be destroyed first, or Qt
        // warns that the connection is still in use.
        QSqlDatabase::removeDatabase(name);
        return ok;
    }
};
