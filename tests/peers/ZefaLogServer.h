#pragma once
// Runs the real zefa-logserver on a free loopback port with a data folder of the test's own,
// and reads back what it stored (the database rows and the stored files).
#include "peers/PeerProcess.h"

#include <algorithm>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <csignal>

class ZefaLogServer
{
public:
    QTemporaryDir dir;
    PeerProcess process;
    quint16 port = 0;
    QString databaseUrl; // empty: SQLite in the data folder
    QByteArray output;   // what the server wrote to standard error

    struct Row {
        QString id, kind, call, md5, status, fileName;
        int qsos = 0;
    };

    QString dataDir() const { return dir.path() + QStringLiteral("/data"); }

    bool start(const QStringList &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        if (!databaseUrl.isEmpty())
            env.insert(QStringLiteral("ZEFA_LOGSERVER_DATABASE"), databaseUrl);
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(ZEFA_LOGSERVER));
        process.setArguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"),
                                         dataDir()} + extra);
        process.setReadChannel(QProcess::StandardOutput);
        process.start();
        if (!process.waitForStarted(5000))
            return false;
        while (!process.canReadLine() && process.state() == QProcess::Running)
            process.waitForReadyRead(10000);
        const QString line = QString::fromUtf8(process.readLine());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")).match(line);
        port = m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
        if (port == 0)
            output += process.readAllStandardError();
        return port != 0;
    }
    // Runs the program once more beside the server (a command such as "check") on the same
    // data; the exit code, with its output in `out`.
    int runCommand(const QStringList &args, QByteArray *out) const
    {
        QProcess command;
        QProcessEnvironment env = process.processEnvironment();
        command.setProcessEnvironment(env);
        command.setProcessChannelMode(QProcess::MergedChannels);
        command.start(QStringLiteral(ZEFA_LOGSERVER), args + QStringList{QStringLiteral("--data"), dataDir()});
        if (!command.waitForFinished(60000))
            return -1;
        *out = command.readAll();
        return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
    }

    // Ends the server as the system would (SIGTERM); the exit code.
    int stop()
    {
        if (process.state() == QProcess::NotRunning)
            return process.exitCode();
        process.terminate();
        process.waitForFinished(10000);
        output += process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    void kill()
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(10000);
        output += process.readAllStandardError();
    }
    ~ZefaLogServer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

    // Every stored upload in order of arrival, read from the database itself.
    QList<Row> rows(QString *error = nullptr) const
    {
        QList<Row> out;
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db;
            if (databaseUrl.isEmpty()) {
                db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(dataDir() + QStringLiteral("/logserver.sqlite"));
            } else {
                db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
                const QUrl u(databaseUrl);
                db.setHostName(QUrlQuery(u).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded));
                db.setPort(u.port());
                db.setUserName(u.userName());
                db.setDatabaseName(u.path().mid(1));
            }
            QSqlQuery q(db);
            if (!db.open() || !q.exec(QStringLiteral("SELECT id, kind, call_sign, md5, status, file_name, qsos FROM uploads ORDER BY seq"))) {
                if (error)
                    *error = db.lastError().text() + q.lastError().text();
            } else {
                while (q.next())
                    out << Row{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString(), q.value(4).toString(), q.value(5).toString(), q.value(6).toInt()};
            }
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }
    // The robot has read through every contest log it confirmed (none waits as pending).
    bool inspected() const
    {
        QString error;
        const QList<Row> all = rows(&error);
        return error.isEmpty() && std::none_of(all.begin(), all.end(), [](const Row &r) { return r.status == QLatin1String("pending"); });
    }
    QByteArray storedFile(const QString &id) const
    {
        QFile f(dataDir() + QStringLiteral("/uploads/") + id);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList storedFiles() const
    {
        return QDir(dataDir() + QStringLiteral("/uploads")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};
