/*
 * start() launches the script, which reports its port as the first line on standard output. What
 * the server received is then read from files in the temporary folder, not over the network, so
 * requests() and stored() still work after stop(). The folder lasts as long as this object.
 */
#pragma once
// Runs tests/peers/logserver.py on a loopback port and reads back what it received.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include "peers/PeerProcess.h"
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

class LogServerProcess
{
public:
    QTemporaryDir dir;
    PeerProcess process;
    quint16 port = 0;

    // A loopback port that nothing listens on (refused connections).
    static quint16 closedPort()
    {
        // Port 0 lets the system pick a free port; the number must be read before close(), after
        // which serverPort() returns 0.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 p = probe.serverPort();
        probe.close();
        return p;
    }

    // Starts the server with `script` (see logserver.py) on `wantedPort` (0: any free one).
    bool start(const QString &script, quint16 wantedPort = 0)
    {
        process.setProgram(QStringLiteral("python3"));
        process.setArguments({QStringLiteral(ZEFA_TEST_PEERS "logserver.py"), QStringLiteral("--port"),
                              QString::number(wantedPort), QStringLiteral("--script"), script,
                              QStringLiteral("--record"), recordPath(), QStringLiteral("--store"), storePath()});
        process.start();
        if (!process.waitForStarted(5000))
            return false;
        // At most 100 waits of 100 ms, so about ten seconds for the port line.
        for (int i = 0; i < 100 && !process.canReadLine(); ++i)
            process.waitForReadyRead(100);
        if (!process.canReadLine())
            return false;
        // Text that is no number, or one above 65535, converts to 0 and counts as a failed start.
        port = quint16(process.readLine().trimmed().toUShort());
        return port != 0;
    }
    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    ~LogServerProcess() { stop(); }

    QString url(const QString &path = QStringLiteral("/cgi-bin/upload.cgi")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    QString recordPath() const { return dir.path() + QStringLiteral("/record.jsonl"); }
    QString storePath() const { return dir.path() + QStringLiteral("/store"); }

    // One object per request received, oldest first.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> out;
        QFile f(recordPath());
        // No record file yet means no requests, not an error.
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }
    QByteArray stored(const QString &name) const
    {
        QFile f(storePath() + QLatin1Char('/') + name);
        // A missing file and an empty one both give an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
