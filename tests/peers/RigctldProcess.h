#pragma once
// hamlib's rigctld with its dummy radio (-m 1) on 127.0.0.1 and a free port, for one test.
// kill() plays a rigctld that went away; start() again brings it back on the same port.
#include "peers/PeerProcess.h"
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class RigctldProcess
{
public:
    RigctldProcess()
    {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0))
            m_port = probe.serverPort();
        probe.close();
        start();
    }
    ~RigctldProcess() { kill(); }

    bool start()
    {
        m_process.setProgram(QStringLiteral("rigctld"));
        m_process.setArguments({QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-T"),
                                QStringLiteral("127.0.0.1"), QStringLiteral("-t"), QString::number(m_port)});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        m_running = QTest::qWaitFor([this] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_port);
            return s.waitForConnected(200);
        }, 15000);
        return m_running;
    }
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        m_running = false;
    }
    bool running() const { return m_running; }
    QString port() const { return QString::number(m_port); }

    // One command on a connection of the test's own, answered in rigctld's plain form:
    // the answer's lines. rigctld now and then resets a new connection while another
    // client is served; the command is then asked again on a new one.
    QStringList ask(const QByteArray &command) const
    {
        QStringList lines;
        QTest::qWaitFor([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_port);
            if (!s.waitForConnected(2000))
                return false;
            s.write(command + '\n');
            QByteArray data;
            // f answers one line, m two.
            const int wanted = command == "m" ? 2 : 1;
            const bool complete = QTest::qWaitFor([&] {
                s.waitForReadyRead(50);
                data += s.readAll();
                return data.count('\n') >= wanted || s.state() != QAbstractSocket::ConnectedState;
            }, 3000);
            if (!complete || data.count('\n') < wanted)
                return false;
            lines = QString::fromUtf8(data).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return true;
        }, 5000);
        return lines;
    }

private:
    PeerProcess m_process;
    quint16 m_port = 0;
    bool m_running = false;
};
