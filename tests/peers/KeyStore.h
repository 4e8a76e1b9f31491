/*
 * start() brings up the bus, reads its address, starts the keyring daemon against that address and
 * returns once the secrets name is owned on the bus. Each step needs the one before it, and a
 * failure goes through fail(), which keeps the reason for error() and ends whatever already runs.
 * The temporary folder holds the bus configuration, the socket and the daemon's home, so it has to
 * outlive both processes.
 */
#pragma once
// A throw-away desktop key store for tests: a private D-Bus session bus (its socket in a
// temporary folder, no services started on demand) and gnome-keyring-daemon on it, with a
// login keyring of its own unlocked by a password of the test's. A test points
// DBUS_SESSION_BUS_ADDRESS at address() before anything in the process opens the session bus.
// Stopped when the object goes.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QElapsedTimer>
#include "peers/PeerProcess.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>

class KeyStore
{
public:
    static constexpr const char *service = "org.freedesktop.secrets";

    ~KeyStore() { stop(); }

    QString address() const { return m_address; }
    // 0 while the daemon is not running.
    qint64 daemonPid() const { return m_keyring.processId(); }
    QString error() const { return m_error; }

    bool start()
    {
        if (!m_dir.isValid())
            return fail("no temporary folder");
        QDir root(m_dir.path());
        for (const char *sub : {"data", "runtime", "home"})
            root.mkpath(sub);
        // Owner-only access (0700) is what the XDG rules ask of a runtime directory.
        QFile::setPermissions(root.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner);
        QFile conf(root.filePath("bus.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return fail("cannot write " + conf.fileName());
        conf.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig>\n"
                                  "  <type>session</type>\n"
                                  "  <listen>unix:dir=%1</listen>\n"
                                  "  <auth>EXTERNAL</auth>\n"
                                  "  <policy context=\"default\">\n"
                                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                  "    <allow eavesdrop=\"true\"/>\n"
                                  "    <allow own=\"*\"/>\n"
                                  "  </policy>\n"
                                  "</busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        conf.close();

        // With --nofork the bus stays this object's own child, so end() can stop it;
        // --print-address=1 sends the address to standard output, where it is read below.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {"--config-file=" + conf.fileName(), "--nofork", "--print-address=1"});
        if (!m_bus.waitForStarted(5000))
            return fail("dbus-daemon did not start: " + m_bus.errorString());
        QElapsedTimer t;
        t.start();
        while (!m_bus.canReadLine() && t.elapsed() < 10000)
            m_bus.waitForReadyRead(200);
        // Without a complete line after ten seconds this is normally empty, and the start fails
        // with whatever the bus wrote to its error output.
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        if (m_address.isEmpty())
            return fail("dbus-daemon gave no address: " + QString::fromLocal8Bit(m_bus.readAllStandardError()));

        // The inherited environment keeps PATH and the like; the four overrides tie the daemon to
        // the private bus and keep it away from the user's own keyrings.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
        env.insert("XDG_DATA_HOME", root.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
        env.insert("HOME", root.filePath("home"));
        m_keyring.setProcessEnvironment(env);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"), {"--foreground", "--components=secrets", "--unlock"});
        if (!m_keyring.waitForStarted(5000))
            return fail("gnome-keyring-daemon did not start: " + m_keyring.errorString());
        // --unlock reads the login keyring's password up to the end of its input.
        m_keyring.write("key store of the test");
        m_keyring.waitForBytesWritten(5000); // no event loop runs here to write it
        m_keyring.closeWriteChannel();

        bool up = false;
        {
            // The inner block makes the watcher and this connection handle go before
            // disconnectFromBus() drops the named connection.
            QDBusConnection probe = QDBusConnection::connectToBus(m_address, QStringLiteral("keystore-probe"));
            QDBusServiceWatcher watcher(QString::fromLatin1(service), probe,
                                        QDBusServiceWatcher::WatchForRegistration);
            QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
            // The watcher exists before the question is asked, so a name registered just after a
            // "no" is still signalled during the wait. An unconnected probe skips both checks.
            up = probe.isConnected()
                 && (probe.interface()->isServiceRegistered(QString::fromLatin1(service)).value()
                     || registered.wait(10000));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("keystore-probe"));
        if (!up)
            return fail("gnome-keyring-daemon did not offer " + QString::fromLatin1(service) + ": "
                        + QString::fromLocal8Bit(m_keyring.readAllStandardError()));
        return true;
    }

    // Ends gnome-keyring-daemon; the bus stays: a desktop without a key store.
    void stopKeyring() { end(m_keyring); }

    // The daemon goes first because it is a client of the bus. Calling this again is harmless, as
    // happens when fail() has run and the destructor follows.
    void stop()
    {
        end(m_keyring);
        end(m_bus);
    }

private:
    static void end(QProcess &p)
    {
        // Covers a process that was never started or has already ended.
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        // A process that ignores the polite request for three seconds is killed, so one call waits
        // about six seconds at most.
        if (!p.waitForFinished(3000)) {
            p.kill();
            p.waitForFinished(3000);
        }
    }

    bool fail(const QString &why)
    {
        m_error = why;
        stop();
        return false;
    }

    // Declared before the processes, so it is destroyed, and the folder removed, after them.
    QTemporaryDir m_dir;
    PeerProcess m_bus;
    PeerProcess m_keyring;
    // Set as soon as the bus reports it and not cleared by stop(), so a value here does not prove
    // that the bus still runs.
    QString m_address;
    QString m_error;
};
