#pragma once
// hamlib's rigctld with its dummy radio (-m 1) on 127.0.0.1 and a free port, for one test.
// kill() plays a rigctld that went away; start() again brings it back on the same port;
// pause() and resume() play one that hangs and goes on. With `verbose`, rigctld's own
// log tells what it handed to the radio to key (keyed()).
#include "peers/PeerProcess.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class RigctldProcess
{
public:
    explicit RigctldProcess(bool verbose = false) : m_verbose(verbose)
    {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0))
            m_port = probe.serverPort();
        probe.close();
        start();
    }
    ~RigctldProcess()
    {
        // A failed test shows what rigctld went through: whether it still ran, and the end of
        // its own log.
        if (QTest::currentTestFailed()) {
            qWarning("rigctld on port %u: %s, exit code %d", unsigned(m_port),
                     m_process.state() == QProcess::Running ? "running" : "not running",
                     m_process.exitCode());
            QFile log(m_logDir.filePath(QStringLiteral("rigctld.log")));
            if (m_verbose && log.open(QIODevice::ReadOnly))
                qWarning("rigctld's log ends:\n%s", log.readAll().right(4000).constData());
        }
        kill();
    }

    bool start()
    {
        m_process.setProgram(QStringLiteral("rigctld"));
        QStringList args{QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-T"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("-t"), QString::number(m_port)};
        if (m_verbose) {
            args << QStringLiteral("-vvvvv");
            m_process.setStandardErrorFile(m_logDir.filePath(QStringLiteral("rigctld.log")), QIODevice::Append);
        } else {
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        m_process.setArguments(args);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        // Ready once it has answered a command: a connection alone is taken while rigctld
        // still opens the radio, and a busy rigctld drops such a first client now and then.
        m_running = QTest::qWaitFor([this] {
            if (m_process.state() != QProcess::Running)
                return true;
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_port);
            return s.waitForConnected(200);
        }, 15000) && m_process.state() == QProcess::Running && !ask("f").isEmpty();
        return m_running;
    }
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            resume(); // a paused rigctld ends too
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        m_running = false;
    }
    bool running() const { return m_running; }
    // Returns once every thread of rigctld has stopped: the signal alone stops one thread
    // first, and another may still answer what comes in meanwhile.
    bool pause()
    {
        signal(SIGSTOP);
        const QString tasks = QStringLiteral("/proc/%1/task").arg(m_process.processId());
        return QTest::qWaitFor([&] {
            const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString &t : threads) {
                QFile stat(tasks + QLatin1Char('/') + t + QStringLiteral("/stat"));
                if (!stat.open(QIODevice::ReadOnly))
                    return false;
                // "pid (name) S ...": the state follows the name's closing parenthesis.
                const QByteArray line = stat.readAll();
                const int close = line.lastIndexOf(')');
                if (close < 0 || line.mid(close + 2, 1) != "T")
                    return false;
            }
            return !threads.isEmpty();
        }, 5000);
    }
    void resume() { signal(SIGCONT); }

    // The texts rigctld has handed to the radio to key so far, as it got them (verbose only).
    QStringList keyed() const
    {
        QFile log(m_logDir.filePath(QStringLiteral("rigctld.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression morse(QStringLiteral("^rigctl\\(d\\): b '[^']*' '(.*)' '' ''$"));
        QStringList texts;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QRegularExpressionMatch m = morse.match(QString::fromUtf8(line));
            if (m.hasMatch())
                texts << m.captured(1);
        }
        return texts;
    }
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
    void signal(int sig)
    {
        const qint64 pid = m_process.processId();
        if (pid > 0)
            ::kill(pid_t(pid), sig);
    }

    bool m_verbose = false;
    QTemporaryDir m_logDir;
    PeerProcess m_process;
    quint16 m_port = 0;
    bool m_running = false;
};
