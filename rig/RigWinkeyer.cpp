/*
 * Drives a WinKeyer, a Morse keyer on a serial port. Stored settings become a connection object,
 * which opens the port first and then performs the host open, where the keyer must prove itself by
 * its version byte. After that, texts, speed changes and stops all go out through one write
 * routine with a time limit, while status reads pick up whatever bytes have arrived and look for
 * the speed knob. The port object and its error state are shared by all these steps, so each step
 * clears a harmless time-out and lets a real error stand. Results are mostly texts for the
 * operator; for the commands after host open, no text means success.
 */
#include "rig/RigWinkeyer.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace WinKeyer {

PortSettings PortSettings::fromStored(const QStringList &stored)
{
    // A list of any other length is replaced as a whole, never filled up in part. The order is
    // port, baud rate, byte size, stop bits, parity, flow control, and toStored must write the
    // same order.
    const QStringList s = stored.size() == 6
                              ? stored
                              : QStringList{QStringLiteral("COM1"), QStringLiteral("1200"), QStringLiteral("EIGHTBITS"),
                                            QStringLiteral("STOPBITS_TWO"), QStringLiteral("PARITY_NONE"),
                                            QStringLiteral("None")};
    PortSettings p;
    p.port = s.at(0);
    p.baudrate = s.at(1);
    p.bytesize = s.at(2);
    p.stopbits = s.at(3);
    p.parity = s.at(4);
    p.flowcontrol = s.at(5);
    return p;
}

QStringList PortSettings::toStored() const { return {port, baudrate, bytesize, stopbits, parity, flowcontrol}; }

QStringList baudRateNames()
{
    return {QStringLiteral("1200"),  QStringLiteral("1800"),  QStringLiteral("2400"),
            QStringLiteral("4800"),  QStringLiteral("9600"),  QStringLiteral("19200"),
            QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}
QStringList byteSizeNames()
{
    // The position of a name matters: OpenSerial uses it as the index into its table of Qt values,
    // so SEVENBITS at 1 picks Data7. Change the order or add a name only together with that table.
    return {QStringLiteral("EIGHTBITS"), QStringLiteral("SEVENBITS"), QStringLiteral("SIXBITS"),
            QStringLiteral("FIVEBITS")};
}
QStringList stopBitNames()
{
    // Same order as the stopBits table in OpenSerial.
    return {QStringLiteral("STOPBITS_ONE"), QStringLiteral("STOPBITS_ONE_POINT_FIVE"), QStringLiteral("STOPBITS_TWO")};
}
QStringList parityNames()
{
    // Same order as the parities table in OpenSerial.
    return {QStringLiteral("PARITY_NONE"), QStringLiteral("PARITY_EVEN"), QStringLiteral("PARITY_ODD"),
            QStringLiteral("PARITY_MARK"), QStringLiteral("PARITY_SPACE")};
}
QStringList flowControlNames() { return {QStringLiteral("None"), QStringLiteral("DSRDTR"), QStringLiteral("RTSCTS")}; }

// Upper-cases the text and drops what is outside 0x20 to 0x7E, so no character of a text can reach
// the keyer as one of the command bytes below 0x20. For example "cq é" becomes "CQ " with the
// space kept.
QByteArray keyerText(const QString &text)
{
    QByteArray out;
    const QString upper = text.toUpper();
    out.reserve(upper.size());
    for (const QChar c : upper) {
        const ushort u = c.unicode();
        if (u >= 0x20 && u <= 0x7E)
            out.append(char(u));
    }
    return out;
}

// The top two bits decide: 10 is the speed knob (0x80 to 0xBF), 11 is status (0xC0 to 0xFF), and
// anything below 0x80 is an echo.
ByteKind classify(quint8 byte)
{
    if ((byte & 0xC0) == 0x80)
        return ByteKind::SpeedKnob;
    if ((byte & 0xC0) == 0xC0)
        return ByteKind::Status;
    return ByteKind::Echo;
}

// Maps the knob byte linearly, 128 to 15 and 153 to 40, so 140 gives 12 * 25 / 25 + 15 = 27. The
// result is not limited to that range.
int speedFromKnob(int byte) { return int(double(byte - 128) * (40 - 15) / (153 - 128) + 15); }

// Gives nothing for an empty answer or one of status bytes alone, as well as for a byte that
// cannot be a version.
std::optional<quint8> versionFromAnswer(const QByteArray &answer)
{
    // Status and speed-knob bytes (top bit set) may come with it; every other byte must be
    // the version, once for each of the two host opens.
    std::optional<quint8> version;
    int count = 0;
    for (const char c : answer) {
        const quint8 b = quint8(c);
        if (b & 0x80)
            continue;
        // The tests run from left to right, so only a byte that is in range and equal to the
        // earlier one is counted; a third one spoils the answer.
        if (b < kLowestVersion || b > kHighestVersion || (version && *version != b) || ++count > 2)
            return std::nullopt;
        version = b;
    }
    return version;
}

} // namespace WinKeyer

// Nothing means the scan itself failed; an empty list means it ran and found no port.
std::optional<QStringList> listports()
{
    QStringList names;
    try {
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            names << info.portName();
    } catch (...) {
        std::fprintf(stdout, "Serial port scan failed\n");
        std::fflush(stdout);
        return std::nullopt;
    }
    return names;
}

// Only stores the settings; OpenSerial opens the port. The flow control text turns into two flags,
// and any text but DSRDTR and RTSCTS leaves both off.
WinkeyerConnection::WinkeyerConnection(const QString &device, const QString &baud, const QString &bytesize,
                                       const QString &parity, const QString &stopbit, const QString &hwflow,
                                       QObject *parent)
    : QObject(parent), WinkeyerDevice(device), Baudrate(baud), Bytesize(bytesize), Parity(parity), StopBit(stopbit),
      dsrdtr(hwflow == QLatin1String("DSRDTR")), rtscts(hwflow == QLatin1String("RTSCTS"))
{
}

WinkeyerConnection *WinkeyerConnection::fromSettings(const WinKeyer::PortSettings &s, QObject *parent)
{
    // The constructor takes parity before stop bits, while the stored order has them the other way
    // round. Both are strings, so the compiler would not notice a swap.
    return new WinkeyerConnection(s.port, s.baudrate, s.bytesize, /*Parity*/ s.parity, /*StopBit*/ s.stopbits,
                                  s.flowcontrol, parent);
}

// The port object has no Qt parent, so it is deleted here; that closes the port but sends the
// keyer no host close.
WinkeyerConnection::~WinkeyerConnection() { delete port; }

bool WinkeyerConnection::portOpen() const { return port && port->isOpen(); }

// Both outcomes come back as text. A failure leaves port null, so portOpen() tells the two apart.
QString WinkeyerConnection::OpenSerial()
{
    // The old port has to go first, since the same device may be opened again and a serial port is
    // held exclusively.
    if (port) {
        port->close();
        delete port;
        port = nullptr;
    }
    const QString failure = QStringLiteral("Unable to open serial port: ") + WinkeyerDevice + QStringLiteral(" at ")
                            + Baudrate + QLatin1Char(' ') + Bytesize + QLatin1Char(' ') + Parity + QLatin1Char(' ')
                            + StopBit;

    bool ok = false;
    const qint32 baud = Baudrate.toInt(&ok);
    const int bits = WinKeyer::byteSizeNames().indexOf(Bytesize);
    const int stop = WinKeyer::stopBitNames().indexOf(StopBit);
    const int parity = WinKeyer::parityNames().indexOf(Parity);
    // The baud rate must be both a number and a listed name; the other three count as known when
    // their name has an index, which also keeps the table look-ups below in range.
    if (!ok || !WinKeyer::baudRateNames().contains(Baudrate) || bits < 0 || stop < 0 || parity < 0) {
        qWarning().noquote() << "WinKeyer: a setting is not one of the known names";
        return failure;
    }
    static const QSerialPort::DataBits dataBits[] = {QSerialPort::Data8, QSerialPort::Data7, QSerialPort::Data6,
                                                     QSerialPort::Data5};
    static const QSerialPort::StopBits stopBits[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                     QSerialPort::TwoStop};
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::EvenParity,
                                                   QSerialPort::OddParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};

    // Stays local until everything has succeeded; each failure path deletes it, so port never
    // points to a half-configured object.
    auto *p = new QSerialPort;
    p->setPortName(WinkeyerDevice);
    bool set = p->setBaudRate(baud) && p->setDataBits(dataBits[bits]) && p->setParity(parities[parity])
               && p->setStopBits(stopBits[stop])
               && p->setFlowControl(rtscts ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    if (!set || !p->open(QIODevice::ReadWrite)) {
        qWarning().noquote() << "WinKeyer:" << WinkeyerDevice << p->errorString();
        delete p;
        return failure;
    }
    // The settings are applied on open; a setting the system refuses shows up here.
    if (p->baudRate() != baud || p->dataBits() != dataBits[bits] || p->parity() != parities[parity]
        || p->stopBits() != stopBits[stop]) {
        qWarning().noquote() << "WinKeyer:" << WinkeyerDevice << "refuses a setting:" << p->errorString();
        p->close();
        delete p;
        return failure;
    }
    if (dsrdtr) {
        // Serial ports here have no DSR/DTR handshake: DTR stays on while the port is open,
        // and every write waits for the keyer's DSR (see waitForDsr).
        p->setDataTerminalReady(true);
        // An adapter that cannot set DTR leaves an error behind, and writeBounded would refuse to
        // write because of it.
        p->clearError();
    }
    port = p;
    return QStringLiteral("WinKeyer connected to port ") + WinkeyerDevice;
}

// Needs an open port. Looks at the lines every 10 ms, and before the deadline is tested, so a
// ready keyer is accepted even with no time left.
bool WinkeyerConnection::waitForDsr(int timeoutMs, QString *error)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QSerialPort::PinoutSignals lines = port->pinoutSignals();
        if (port->error() != QSerialPort::NoError) {
            // The adapter does not report its lines (a virtual port): nothing to wait for.
            port->clearError();
            return true;
        }
        if (lines & QSerialPort::DataSetReadySignal)
            return true;
        if (deadline.hasExpired()) {
            *error = QStringLiteral("the keyer does not set DSR");
            return false;
        }
        QThread::msleep(10);
    }
}

bool WinkeyerConnection::writeBounded(const QByteArray &bytes, QString *error)
{
    if (!portOpen()) {
        *error = QStringLiteral("port not open");
        return false;
    }
    // An earlier time-out does not block a new write, but any other error does, and its text is
    // passed on.
    if (port->error() != QSerialPort::NoError && port->error() != QSerialPort::TimeoutError) {
        *error = port->errorString();
        return false;
    }
    port->clearError();
    // Started before the wait for DSR, so time spent there is taken from the time left for the
    // write.
    const QDeadlineTimer deadline(WinKeyer::kWriteTimeoutMs);
    if (dsrdtr && !waitForDsr(WinKeyer::kWriteTimeoutMs, error))
        return false;
    if (port->write(bytes) != bytes.size()) {
        *error = port->errorString();
        return false;
    }
    while (port->bytesToWrite() > 0) {
        // The wait gets at least 1 ms, as the time left can reach 0 between the two tests.
        if (deadline.hasExpired() || !port->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // NoError counts as a time-out too: when the deadline passes between two waits, the
            // port itself has nothing to report. The error is read before the buffer is cleared
            // and the error reset.
            const bool timedOut = port->error() == QSerialPort::TimeoutError || port->error() == QSerialPort::NoError;
            *error = timedOut ? QStringLiteral("write timed out (the keyer or adapter takes no data)")
                              : port->errorString();
            port->clear(QSerialPort::Output); // nothing stale goes out later
            // Only a time-out is forgotten; a real error stays, and the next write fails on it at
            // once.
            if (timedOut)
                port->clearError();
            return false;
        }
    }
    return true;
}

// Needs OpenSerial first; without an open port the first write fails. Sets connected to true only
// when a valid version byte came back, and to false on every other way out.
QString WinkeyerConnection::WK_Open()
{
    QString error;
    QThread::msleep(ulong(m_pauseMs));
    if (portOpen()) {
        // What the device sent before host open is no answer to it.
        port->waitForReadyRead(0);
        port->readAll();
        port->clearError();
    }
    // The length is given because the command starts with a zero byte, which would otherwise end
    // the string at once.
    if (!writeBounded(QByteArray("\x00\x02", 2), &error)) {
        connected = false;
        return QStringLiteral("Host open on WinKeyer device error: ") + error;
    }
    QThread::msleep(ulong(m_pauseMs));
    // The second host open may bring a second version byte, which is why versionFromAnswer accepts
    // the same one twice.
    if (!writeBounded(QByteArray("\x00\x02", 2), &error)) {
        connected = false;
        return QStringLiteral("Host open on WinKeyer device error: ") + error;
    }
    // A WinKeyer answers host open with its version byte, and only with that; a port
    // without one stays silent or sends something else.
    // Once a version byte is there, a short while more shows whether the device goes on
    // talking, which a WinKeyer does not.
    QDeadlineTimer answer(m_answerMs);
    bool settling = false;
    QByteArray answered;
    std::optional<quint8> found;
    while (!answer.hasExpired()) {
        // Waits in slices of at most 50 ms, so the deadline and the bytes so far are looked at
        // again and again.
        port->waitForReadyRead(int(qBound<qint64>(1, answer.remainingTime(), 50)));
        if (port->error() != QSerialPort::NoError && port->error() != QSerialPort::TimeoutError) {
            connected = false;
            return QStringLiteral("Host open on WinKeyer device error: ") + port->errorString();
        }
        port->clearError();
        answered += port->read(255);
        // Worked out anew from all bytes so far, so a version found earlier is lost again when a
        // later byte does not fit.
        found = WinKeyer::versionFromAnswer(answered);
        // True for an empty answer as well, so silence keeps the loop waiting instead of ending
        // it.
        const bool onlyStatus =
            std::all_of(answered.cbegin(), answered.cend(), [](char c) { return (quint8(c) & 0x80) != 0; });
        if (answered.size() > 8 || (!found && !onlyStatus))
            break; // plainly no WinKeyer talking
        if (found && !settling) {
            settling = true;
            // Shortens the wait once and never extends it: with less than kSettleMs left, the old
            // deadline stands.
            answer.setRemainingTime(qMin<qint64>(answer.remainingTime(), kSettleMs));
        }
    }
    version = found ? QByteArray(1, char(*found)) : QByteArray();
    if (answered.isEmpty()) {
        std::fprintf(stdout, "%s is open but WinKeyer is not responding\n", qPrintable(WinkeyerDevice));
        std::fflush(stdout);
        connected = false;
        return QStringLiteral("Host open on WinKeyer device error: no answer within %1 ms").arg(m_answerMs);
    }
    // Status bytes alone until the deadline also end here, since something came but no version.
    if (!found) {
        connected = false;
        return QStringLiteral("Host open on WinKeyer device error: the answer is no WinKeyer version: ")
               + QString::fromLatin1(answered.left(16).toHex(' '));
    }
    connected = true;
    return QStringLiteral("Host open on WinKeyer device - successfull");
}

// The host close must go out while the port is still open. The port is then closed even if that
// write failed; its object stays until OpenSerial or the destructor deletes it.
std::optional<QString> WinkeyerConnection::WK_Close()
{
    QString error;
    const bool ok = writeBounded(QByteArray("\x00\x03", 2), &error);
    if (port)
        port->close();
    connected = false;
    if (!ok)
        return QStringLiteral("Closing connection to WinKeyer device error: ") + error;
    return std::nullopt;
}

// Does not wait for data. Without a knob byte the status stays as it was constructed, so echoes
// and status bytes alone change nothing.
WinkeyerConnection::Status WinkeyerConnection::WK_ReadStatus()
{
    Status s;
    const QString prefix = QStringLiteral("Read status on WinKeyer device error: ");
    auto failed = [&](const QString &why) {
        s.kind = Status::Failure;
        s.error = prefix + why;
        return s;
    };
    if (!portOpen())
        return failed(QStringLiteral("port not open"));
    // A wait of 0 ms lets Qt fetch bytes that have already arrived, which it may not have done
    // without a running event loop.
    if (port->bytesAvailable() == 0)
        port->waitForReadyRead(0);
    if (port->error() != QSerialPort::NoError && port->error() != QSerialPort::TimeoutError)
        return failed(port->errorString());
    port->clearError();
    if (!port->isOpen())
        return failed(QStringLiteral("port closed"));
    // Everything waiting is read at once (echoes of a long text come in bursts); the last
    // speed-knob byte among it is the knob's position now.
    const QByteArray bytes = port->readAll();
    if (port->error() != QSerialPort::NoError && port->error() != QSerialPort::TimeoutError)
        return failed(port->errorString());
    for (const char byte : bytes) {
        if (WinKeyer::classify(quint8(byte)) == WinKeyer::ByteKind::SpeedKnob) {
            s.kind = Status::Knob;
            // The raw byte is kept, and speedFromKnob turns it into a speed: of 0x85, C, 0x8C the
            // last knob byte 0x8C wins, which is 27.
            s.value = quint8(byte);
        }
    }
    return s;
}

// Success means the bytes were handed over to the port, not that the keyer has finished sending
// them.
std::optional<QString> WinkeyerConnection::WK_SendCW(const QString &CWmessage)
{
    QString error;
    if (!writeBounded(WinKeyer::keyerText(CWmessage), &error))
        return QStringLiteral("Send morse on WinKeyer device error: ") + error;
    return std::nullopt;
}

std::optional<QString> WinkeyerConnection::WK_SetWPM(int cwwpm)
{
    QString error;
    QByteArray bytes;
    bytes.append(char(0x02));
    // The speed is held within 5 to 99, so 3 goes out as 5 and 120 as 99; the two bytes for 28 are
    // 0x02 0x1C.
    bytes.append(char(qBound(5, cwwpm, 99)));
    if (!writeBounded(bytes, &error))
        return QStringLiteral("Set WPM on WinKeyer device error: ") + error;
    return std::nullopt;
}

std::optional<QString> WinkeyerConnection::WK_StopCW()
{
    QString error;
    // Takes the same path as a text, so with DSRDTR it too waits for the keyer's DSR and can fail
    // on that.
    if (!writeBounded(QByteArray("\x0A", 1), &error))
        return QStringLiteral("Stop CW on WinKeyer device error: ") + error;
    return std::nullopt;
}
