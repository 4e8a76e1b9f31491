#include "rig/Rigctld.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace Rigctld {

QString Answer::value(const QString &key) const
{
    const QString prefix = key + QStringLiteral(": ");
    for (const QString &l : lines)
        if (l.startsWith(prefix))
            return l.mid(prefix.size()).trimmed();
    return QString();
}

bool parseAnswer(const QByteArray &data, Answer *answer, int *used)
{
    int pos = 0;
    QStringList lines;
    for (;;) {
        const int nl = data.indexOf('\n', pos);
        if (nl < 0)
            return false;
        const QString line = QString::fromUtf8(data.mid(pos, nl - pos)).trimmed();
        pos = nl + 1;
        if (line.startsWith(QLatin1String("RPRT "))) {
            bool ok = false;
            const int code = line.mid(5).trimmed().toInt(&ok);
            answer->ok = ok;
            answer->code = code;
            answer->lines = lines;
            if (!ok)
                answer->error = QStringLiteral("malformed answer: ") + line;
            *used = pos;
            return true;
        }
        lines << line;
    }
}

bool isUnsupportedCode(int code)
{
    // RIG_ENIMPL (-4), RIG_ENAVAIL (-11), RIG_ENTARGET (-12)
    return code == -4 || code == -11 || code == -12;
}

std::optional<QString> modeToSet(const QString &mode, double frequencyHz, const QStringList &rigModes)
{
    if (mode == QLatin1String("SSB") && frequencyHz < 10000000.0)
        return QStringLiteral("LSB");
    if (mode == QLatin1String("SSB") && frequencyHz > 10000000.0)
        return QStringLiteral("USB");
    if (rigModes.contains(mode) || (rigModes.isEmpty() && mode == QLatin1String("CW")))
        return mode;
    return std::nullopt;
}

} // namespace Rigctld

RigctldClient::RigctldClient(const QString &host, quint16 port) : m_host(host), m_port(port) {}

RigctldClient::~RigctldClient() = default;

void RigctldClient::disconnectFromHost()
{
    if (m_socket)
        m_socket->abort();
    m_socket.reset();
}

bool RigctldClient::ensureConnected(QString *error)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        return true;
    disconnectFromHost();
    if (m_port == 0) {
        *error = QStringLiteral("no port");
        return false;
    }
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(m_host, m_port);
    const QDeadlineTimer deadline(m_timeoutMs);
    while (m_socket->state() != QAbstractSocket::ConnectedState) {
        if (m_cancel && *m_cancel) {
            *error = QStringLiteral("cancelled");
            disconnectFromHost();
            return false;
        }
        if (deadline.hasExpired() || m_socket->state() == QAbstractSocket::UnconnectedState) {
            *error = QStringLiteral("cannot connect to rigctld at %1:%2: %3")
                         .arg(m_host)
                         .arg(m_port)
                         .arg(deadline.hasExpired() ? QStringLiteral("timed out") : m_socket->errorString());
            disconnectFromHost();
            return false;
        }
        m_socket->waitForConnected(int(qBound<qint64>(1, deadline.remainingTime(), 50)));
    }
    return true;
}

Rigctld::Answer RigctldClient::command(const QString &line)
{
    // rigctld that serves other programs too now and then drops a new connection before it
    // reads from it. A command that met that is sent once more on a connection of its own;
    // a CW text is not, since it might have gone out.
    const bool mayRepeat = !line.startsWith(QLatin1String("b "));
    for (int attempt = 0;; ++attempt) {
        const bool fresh = !m_socket || m_socket->state() != QAbstractSocket::ConnectedState;
        bool droppedUnread = false;
        Rigctld::Answer a = commandOnce(line, &droppedUnread);
        if (a.ok || !droppedUnread || !fresh || !mayRepeat || attempt > 0)
            return a;
    }
}

Rigctld::Answer RigctldClient::commandOnce(const QString &line, bool *droppedUnread)
{
    Rigctld::Answer a;
    if (!ensureConnected(&a.error))
        return a;
    // Anything left over belongs to no command of ours.
    m_socket->readAll();
    m_socket->write(QByteArray("+") + line.toUtf8() + '\n');
    const QDeadlineTimer deadline(m_timeoutMs);
    QByteArray data;
    for (;;) {
        if (m_socket->bytesToWrite() > 0)
            m_socket->waitForBytesWritten(0);
        data += m_socket->readAll();
        int used = 0;
        if (Rigctld::parseAnswer(data, &a, &used))
            return a;
        if (m_cancel && *m_cancel) {
            a.error = QStringLiteral("cancelled");
            break;
        }
        if (deadline.hasExpired()) {
            a.error = QStringLiteral("no answer to \"%1\" within %2 ms").arg(line).arg(m_timeoutMs);
            break;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            a.error = QStringLiteral("rigctld closed the connection");
            *droppedUnread = data.isEmpty();
            break;
        }
        m_socket->waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 50)));
    }
    disconnectFromHost(); // a late answer must not be taken for the next one
    return a;
}

RigctldBackend::RigctldBackend(const QString &host, const QString &port)
    : m_client(host, quint16(qBound(0, port.toInt(), 65535)))
{
}

bool RigctldBackend::open(QString *summary, QString *error)
{
    m_client.disconnectFromHost();
    RigReading r;
    if (!read(&r, error))
        return false;
    // The modes the radio knows ("M ?"); without them the contest modes are sent as they are.
    const Rigctld::Answer modes = m_client.command(QStringLiteral("M ?"));
    m_modes.clear();
    if (modes.ok && modes.code == 0 && modes.lines.size() >= 2)
        m_modes = modes.lines.at(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    *summary = QStringLiteral("rigctld modes: ") + m_modes.join(QLatin1Char(' '));
    return true;
}

bool RigctldBackend::read(RigReading *reading, QString *error)
{
    const Rigctld::Answer f = m_client.command(QStringLiteral("f"));
    if (!f.ok || f.code != 0) {
        *error = f.ok ? QStringLiteral("f: RPRT %1").arg(f.code) : f.error;
        return false;
    }
    bool ok = false;
    const double hz = f.value(QStringLiteral("Frequency")).toDouble(&ok);
    if (!ok) {
        *error = QStringLiteral("f: no frequency in the answer");
        return false;
    }
    const Rigctld::Answer m = m_client.command(QStringLiteral("m"));
    if (!m.ok || m.code != 0) {
        *error = m.ok ? QStringLiteral("m: RPRT %1").arg(m.code) : m.error;
        return false;
    }
    const QString mode = m.value(QStringLiteral("Mode"));
    if (mode.isEmpty()) {
        *error = QStringLiteral("m: no mode in the answer");
        return false;
    }
    *reading = {hz, mode};
    return true;
}

RadioCall RigctldBackend::simple(const QString &command, const QString &unsupportedText)
{
    const Rigctld::Answer a = m_client.command(command);
    if (!a.ok)
        return RadioCall::failed(a.error);
    if (a.code == 0)
        return RadioCall::done();
    if (Rigctld::isUnsupportedCode(a.code))
        return RadioCall::unsupported(unsupportedText);
    return RadioCall::failed(QStringLiteral("%1: RPRT %2").arg(command.section(QLatin1Char(' '), 0, 0)).arg(a.code));
}

RadioCall RigctldBackend::setFrequency(double hertz)
{
    return simple(QStringLiteral("F %1").arg(qint64(hertz)),
                  QStringLiteral("rigctld kann die Frequenz dieses Funkgeräts nicht setzen"));
}

RadioCall RigctldBackend::setMode(const QString &mode)
{
    RigReading now;
    QString error;
    if (!read(&now, &error))
        return RadioCall::failed(error);
    const std::optional<QString> target = Rigctld::modeToSet(mode, now.first, m_modes);
    if (!target)
        return RadioCall::done();
    return simple(QStringLiteral("M %1 0").arg(*target),
                  QStringLiteral("rigctld kann den Mode dieses Funkgeräts nicht setzen"));
}

RadioCall RigctldBackend::sendCw(const QString &text)
{
    if (text.trimmed().isEmpty())
        return RadioCall::done(); // "b" needs a text; a lone blank keys nothing anyway
    // rigctld keeps what it has received, also on a connection that was dropped, and keys
    // it whenever it goes on: a text written to a rigctld that hangs would go on the air
    // long after it was reported as not sent. So it goes only on a connection rigctld has
    // just answered on.
    const Rigctld::Answer alive = m_client.command(QStringLiteral("f"));
    if (!alive.ok)
        return RadioCall::failed(alive.error);
    // The blank after the text is the word space every keyer path keys between two texts.
    return simple(QStringLiteral("b ") + text + QLatin1Char(' '),
                  QStringLiteral("rigctld kann über dieses Funkgerät kein CW senden"));
}

RadioCall RigctldBackend::stopCw()
{
    return simple(QStringLiteral("\\stop_morse"), QStringLiteral("rigctld kann CW bei diesem Funkgerät nicht stoppen"));
}

RadioCall RigctldBackend::setWpm(int wpm)
{
    return simple(QStringLiteral("L KEYSPD %1").arg(wpm),
                  QStringLiteral("rigctld kann das CW-Tempo dieses Funkgeräts nicht setzen"));
}
