#pragma once
// The WinKeyer driver: the serial ports of the system and a connection that opens a port
// with the stored settings and speaks the few host-mode commands the program needs.
//
// Every write is bounded (about 1 s): a keyer that holds CTS off or an adapter that hangs
// ends in a failure text instead of a frozen window. Text goes to the keyer as printable
// ASCII only, because bytes below 0x20 are keyer commands.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QSerialPort;

namespace WinKeyer {
constexpr int kWriteTimeoutMs = 1000;

// The six stored settings, in the order they are stored: port, baud rate, byte size,
// stop bits, parity, flow control.
struct PortSettings {
    QString port;
    QString baudrate;
    QString bytesize;
    QString stopbits;
    QString parity;
    QString flowcontrol;
    // Reads a stored list; a list that is not six long gives the defaults.
    static PortSettings fromStored(const QStringList &stored);
    QStringList toStored() const;
};

// The names the keyer dialog offers, in its order.
QStringList baudRateNames();
QStringList byteSizeNames();
QStringList stopBitNames();
QStringList parityNames();
QStringList flowControlNames();

// What goes to the keyer for a text: upper case, then only the characters 0x20 to 0x7E
// (the window maps texts for Morse before; this keeps command bytes off the line).
QByteArray keyerText(const QString &text);

enum class ByteKind { SpeedKnob, Status, Echo };
// Bytes from the keyer: top bits 10 speed knob, 11 status, anything else an echo.
ByteKind classify(quint8 byte);
// The speed for a speed-knob byte: int((b − 128) × (40 − 15) / (153 − 128) + 15).
int speedFromKnob(int byte);

// WinKeyers answer host open with their firmware version as one byte, its tens the
// generation (10 for the first, 20 to 23 for WinKeyer 2, 30 and 31 for WinKeyer 3).
constexpr quint8 kLowestVersion = 10;
constexpr quint8 kHighestVersion = 63;
// The version in what came back after host open (sent twice): nothing when the answer is
// not a WinKeyer's, such as text from another device.
std::optional<quint8> versionFromAnswer(const QByteArray &answer);
} // namespace WinKeyer

// The names of the serial ports the system reports; nothing when the scan fails.
std::optional<QStringList> listports();

class WinkeyerConnection : public QObject
{
    Q_OBJECT
public:
    // Note the order: parity comes before stop bits here, while the stored settings list
    // stop bits first. Build it from PortSettings with fromSettings() to stay safe.
    WinkeyerConnection(const QString &WinkeyerDevice, const QString &Baudrate, const QString &Bytesize,
                       const QString &Parity, const QString &StopBit, const QString &hwflow, QObject *parent = nullptr);
    static WinkeyerConnection *fromSettings(const WinKeyer::PortSettings &s, QObject *parent = nullptr);
    ~WinkeyerConnection() override;

    QString OpenSerial();
    QString WK_Open();
    std::optional<QString> WK_Close();
    bool WK_isconnected() const { return connected; }

    struct Status {
        enum Kind { Knob, Nothing, Failure } kind = Nothing;
        int value = 0;  // the speed-knob byte (128 to 191)
        QString error;  // the failure text
    };
    Status WK_ReadStatus();
    std::optional<QString> WK_SendCW(const QString &CWmessage);
    std::optional<QString> WK_SetWPM(int cwwpm);
    std::optional<QString> WK_StopCW();

    bool portOpen() const;
    // The waits of host open (0.5 s each unless changed).
    void setHostOpenPause(int ms) { m_pauseMs = ms; }
    // How long host open waits for the keyer's answer (1 s unless changed).
    void setAnswerTimeout(int ms) { m_answerMs = ms; }

    QString WinkeyerDevice;
    QString Baudrate;
    QString Bytesize;
    QString Parity;
    QString StopBit;
    bool dsrdtr = false;
    bool rtscts = false;
    QSerialPort *port = nullptr;
    bool connected = false;
    QByteArray version; // the version byte, once host open was answered by a WinKeyer

private:
    bool writeBounded(const QByteArray &bytes, QString *error);
    bool waitForDsr(int timeoutMs, QString *error);
    int m_pauseMs = 500;
    int m_answerMs = 1000;
    static constexpr int kSettleMs = 200;
};
