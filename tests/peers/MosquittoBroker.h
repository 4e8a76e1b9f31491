#pragma once
// A throw-away mosquitto broker for tests: its own configuration in a temporary folder, one
// listener on 127.0.0.1 and a free port, no persistence unless asked for. Optionally a password
// file (made with mosquitto_passwd) and TLS with a certificate authority and server certificate
// made here with openssl. Started again on the same port after stop() or kill(). Stopped when
// the object goes.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include "peers/PeerProcess.h"
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <csignal>
#include <unistd.h>

class MosquittoBroker
{
public:
    struct Options {
        QString user;     // non-empty: anonymous clients are refused
        QString password;
        bool tls = false;
        // Messages queued per client beyond those in flight; 0: no limit (what a station's
        // broker should have), mosquitto's own default is 1000.
        int maxQueued = 0;
        // Keeps retained messages in a store file in its folder, written when the broker ends
        // with stop(); wipeStore() removes it, so the next start is a broker without a past.
        bool persistence = false;
    };

    MosquittoBroker() = default;
    explicit MosquittoBroker(const Options &options) : m_options(options) {}
    ~MosquittoBroker() { stop(); }

    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    QString dir() const { return m_dir.path(); }
    int port() const { return m_port; }
    QString url() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_options.tls ? "mqtts" : "mqtt").arg(m_port);
    }
    QString caFile() const { return m_dir.filePath("ca.crt"); }
    QString error() const { return m_error; }

    // Writes the configuration (once) and starts the broker; true when it accepts connections.
    bool start()
    {
        if (m_port == 0 && !configure())
            return false;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("mosquitto"), {"-c", m_dir.filePath("mosquitto.conf")});
        if (!m_process.waitForStarted(5000)) {
            m_error = "mosquitto did not start: " + m_process.errorString();
            return false;
        }
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (s.waitForConnected(200))
                return true;
            if (m_process.state() == QProcess::NotRunning) {
                m_error = "mosquitto ended: " + QString::fromLocal8Bit(m_process.readAll());
                return false;
            }
            m_process.waitForFinished(50);
        }
        m_error = "mosquitto does not accept connections";
        return false;
    }

    QString storeFile() const { return m_dir.filePath("mosquitto.db"); }
    bool wipeStore() { return !QFile::exists(storeFile()) || QFile::remove(storeFile()); }

    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // A broker that holds every message it gets without answering (a stalled PC), and back.
    void pause() { signal(SIGSTOP); }
    void resume() { signal(SIGCONT); }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                kill();
        }
    }

private:
    void signal(int sig)
    {
        if (m_process.state() != QProcess::NotRunning)
            ::kill(pid_t(m_process.processId()), sig);
    }

    bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(m_dir.path());
        p.start(program, args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            m_error = program + " failed: " + QString::fromLocal8Bit(p.readAll());
            return false;
        }
        return true;
    }

    bool configure()
    {
        m_port = freePort();
        QString conf;
        QTextStream out(&conf);
        out << "listener " << m_port << " 127.0.0.1\n"
            << "persistence " << (m_options.persistence ? "true" : "false") << "\n";
        if (m_options.persistence)
            out << "persistence_location " << m_dir.path() << "/\n"
                << "persistence_file mosquitto.db\n";
        out
            // A position joining late gets the whole log at once: one retained message per
            // contact, more than the default queue of 1000 messages per client holds.
            << "max_queued_messages " << m_options.maxQueued << "\n"
            << "log_dest stderr\n"
            << "log_type error\n"
            << "log_type warning\n";
        // Started as root, mosquitto would switch to its own user, which cannot read the
        // private temporary folder.
        if (::getuid() == 0)
            out << "user root\n";
        if (m_options.user.isEmpty()) {
            out << "allow_anonymous true\n";
        } else {
            if (!run("mosquitto_passwd", {"-c", "-b", m_dir.filePath("passwd"), m_options.user, m_options.password}))
                return false;
            out << "allow_anonymous false\n"
                << "password_file " << m_dir.filePath("passwd") << "\n";
        }
        if (m_options.tls) {
            const QString subj = "/CN=127.0.0.1";
            if (!run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout", "ca.key",
                                 "-out", "ca.crt", "-subj", "/CN=ZEFA test CA"})
                || !run("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                                    "server.csr", "-subj", subj})) {
                return false;
            }
            QFile ext(m_dir.filePath("san.ext"));
            ext.open(QIODevice::WriteOnly);
            ext.write("subjectAltName=IP:127.0.0.1\n");
            ext.close();
            if (!run("openssl", {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                                 "-CAcreateserial", "-out", "server.crt", "-days", "2", "-extfile", "san.ext"}))
                return false;
            out << "cafile " << m_dir.filePath("ca.crt") << "\n"
                << "certfile " << m_dir.filePath("server.crt") << "\n"
                << "keyfile " << m_dir.filePath("server.key") << "\n";
        }
        out.flush();
        QFile f(m_dir.filePath("mosquitto.conf"));
        if (!f.open(QIODevice::WriteOnly)) {
            m_error = "cannot write the broker configuration";
            return false;
        }
        f.write(conf.toUtf8());
        return true;
    }

    Options m_options;
    QTemporaryDir m_dir;
    PeerProcess m_process;
    int m_port = 0;
    QString m_error;
};
