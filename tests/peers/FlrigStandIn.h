/*
 * The constructor starts the Python script and blocks until its first line of output names the
 * port. Every later query or command is a separate XML-RPC call to that port, so the object holds
 * only the process and the port number. A test should check running() first, because a failed
 * start leaves the port at 0.
 */
#pragma once
// Runs tests/peers/flrig_standin.py on a free loopback port for one test and talks to its
// control methods. The process ends when this object goes (its standard input closes).
#include "rig/XmlRpc.h"

#include <QElapsedTimer>
#include "peers/PeerProcess.h"
#include <QProcess>
#include <QStringList>
#include <QVariantList>

class FlrigStandIn
{
public:
    explicit FlrigStandIn(const QStringList &args = {})
    {
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments(QStringList{QStringLiteral(ZEFA_TEST_PEERS "flrig_standin.py")} + args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        // The line may arrive in pieces, so output is gathered until a newline shows that the
        // number is complete, for up to about 15 seconds.
        while (clock.elapsed() < 15000 && !out.contains('\n')) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
        }
        // "PORT 12345" gives 12345; any other first output leaves m_port at 0.
        if (out.startsWith("PORT "))
            m_port = out.mid(5).trimmed().toInt();
    }
    ~FlrigStandIn()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    bool running() const { return m_port > 0; }
    QString port() const { return QString::number(m_port); }
    QString url() const { return QStringLiteral("http://127.0.0.1:") + port(); }

    // Every rig call so far, each as "method param param".
    QStringList calls() const
    {
        const XmlRpc::Result r = XmlRpc::call(url(), QStringLiteral("standin.calls"), {}, 5000);
        QStringList out;
        for (const QVariant &c : r.value.toList()) {
            QStringList parts;
            for (const QVariant &p : c.toList())
                parts << p.toString();
            out << parts.join(QLatin1Char(' '));
        }
        return out;
    }
    // Anchored at both ends of the method name, with dots escaped: "rig.set_vfo" counts
    // "rig.set_vfo 14025000" but not "rig.set_vfoA 14025000".
    int count(const QString &method) const { return calls().filter(QRegExp(QStringLiteral("^") + QRegExp::escape(method) + QStringLiteral("( |$)"))).size(); }
    bool clear() const { return XmlRpc::call(url(), QStringLiteral("standin.clear"), {}, 5000).ok; }
    bool set(const QString &key, const QVariant &value) const
    {
        return XmlRpc::call(url(), QStringLiteral("standin.set"), {key, value}, 5000).ok;
    }

private:
    PeerProcess m_process;
    int m_port = 0;
};
