#pragma once
// One TCP connection relayed by socat from 127.0.0.1 and a free port to another local port:
// a link a test can hold still (the bytes a client sends stay unread, as on a stalled
// network) and cut, while the far end stays up for everyone else. Ends with the test.
#include "peers/PeerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>

class TcpRelay
{
public:
    explicit TcpRelay(int targetPort) : m_target(targetPort)
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    ~TcpRelay() { cut(); }

    int port() const { return m_port; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }

    // Listens for one connection (again); true once the port accepts.
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("socat"),
                        {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(m_port),
                         QStringLiteral("TCP:127.0.0.1:%1").arg(m_target)});
        if (!m_process.waitForStarted(5000))
            return false;
        // The port is listening once it shows in the kernel's table.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (listening())
                return true;
            if (m_process.waitForFinished(20))
                return false;
        }
        return false;
    }
    // Holds every byte where it is: nothing is read or forwarded.
    void hold() { signal(SIGSTOP); }
    // Ends the relay and with it both sides of the connection.
    void cut()
    {
        if (m_process.state() != QProcess::NotRunning) {
            signal(SIGKILL);
            m_process.waitForFinished(5000);
        }
    }
    // Bytes a client sent that the relay has not read (its receive queue).
    int unread() const { return field(true); }

private:
    bool listening() const { return field(false) >= 0; }

    // Reads /proc/net/tcp: the receive queue of the established connection on the port
    // (with `established`), or 0 for a listening socket on it; -1 when there is none.
    int field(bool established) const
    {
        QFile f(QStringLiteral("/proc/net/tcp"));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QString local = QStringLiteral("0100007F:%1").arg(m_port, 4, 16, QLatin1Char('0')).toUpper();
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const QList<QByteArray> cols = line.simplified().split(' ');
            if (cols.size() < 5 || QString::fromLatin1(cols.at(1)) != local)
                continue;
            const QByteArray state = cols.at(3);
            if (!established && state == "0A")
                return 0;
            if (established && state == "01")
                return cols.at(4).split(':').value(1).toInt(nullptr, 16);
        }
        return -1;
    }
    void signal(int sig)
    {
        if (m_process.state() != QProcess::NotRunning)
            ::kill(pid_t(m_process.processId()), sig);
    }

    int m_target;
    int m_port = 0;
    PeerProcess m_process;
};
