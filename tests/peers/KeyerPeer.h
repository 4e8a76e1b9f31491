#pragma once
// A pseudo-terminal pair (socat) with the WinKeyer emulator on its far end, for one test.
// hostPort() is what the program opens; killing socat plays a pulled USB adapter.
#include <QDir>
#include <QFileInfo>
#include "peers/PeerProcess.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class KeyerPeer
{
public:
    // `far`: "" for the WinKeyer emulator; "--silent" for a device that never answers;
    // "--nmea" for one that streams text of its own (a GPS receiver).
    explicit KeyerPeer(const QString &far = QString())
    {
        m_socat.setProgram(QStringLiteral("socat"));
        m_socat.setArguments({QStringLiteral("pty,raw,echo=0,link=") + hostPort(),
                              QStringLiteral("pty,raw,echo=0,link=") + m_dir.filePath(QStringLiteral("keyer"))});
        m_socat.setProcessChannelMode(QProcess::ForwardedChannels);
        m_socat.start();
        if (!m_socat.waitForStarted(10000))
            return;
        if (!QTest::qWaitFor([this] { return QFileInfo::exists(hostPort())
                                             && QFileInfo::exists(m_dir.filePath(QStringLiteral("keyer"))); },
                             10000))
            return;
        m_emulator.setProgram(QStringLiteral("python3"));
        QStringList args{QStringLiteral(ZEFA_TEST_PEERS "winkeyer_emulator.py"), m_dir.filePath(QStringLiteral("keyer"))};
        if (!far.isEmpty())
            args << far;
        m_emulator.setArguments(args);
        m_emulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_emulator.start();
        if (!m_emulator.waitForStarted(10000))
            return;
        m_ready = QTest::qWaitFor([this] { return readOutput().contains("READY"); }, 15000);
    }
    ~KeyerPeer()
    {
        m_emulator.closeWriteChannel();
        if (!m_emulator.waitForFinished(3000)) {
            m_emulator.kill();
            m_emulator.waitForFinished(3000);
        }
        killSocat();
    }

    bool ready() const { return m_ready; }
    QString hostPort() const { return m_dir.filePath(QStringLiteral("host")); }

    // Everything the keyer received so far, in order.
    QByteArray received()
    {
        readOutput();
        return m_received;
    }
    // Waits until at least `count` bytes have arrived (bounded).
    bool waitReceived(int count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([this, count] { return received().size() >= count; }, timeoutMs);
    }
    void clearReceived()
    {
        readOutput();
        m_received.clear();
    }
    // Bytes the keyer sends to the program.
    void send(const QByteArray &bytes) { command("send " + bytes.toHex(' ')); }
    void stall() { command("stall"); }
    void killSocat()
    {
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.kill();
            m_socat.waitForFinished(3000);
        }
    }

private:
    void command(const QByteArray &line)
    {
        m_emulator.write(line + '\n');
        m_emulator.waitForBytesWritten(3000);
    }
    QByteArray readOutput()
    {
        m_emulator.waitForReadyRead(0);
        m_out += m_emulator.readAllStandardOutput();
        int nl;
        QByteArray seen;
        while ((nl = m_out.indexOf('\n')) >= 0) {
            const QByteArray line = m_out.left(nl);
            m_out.remove(0, nl + 1);
            seen += line + '\n';
            if (line.startsWith("rx "))
                m_received += QByteArray::fromHex(line.mid(3).replace(' ', ""));
        }
        m_lines += seen;
        return m_lines;
    }

    QTemporaryDir m_dir;
    PeerProcess m_socat;
    PeerProcess m_emulator;
    QByteArray m_out;
    QByteArray m_lines;
    QByteArray m_received;
    bool m_ready = false;
};
