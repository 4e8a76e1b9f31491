#pragma once
// hamlib's rigctld: its TCP text protocol, spoken with the extended answer form ("+f"),
// in which every answer ends with a line "RPRT n". rigctld sends nothing at all for a
// command it does not know, so every command has a deadline; after a command that timed
// out the connection is dropped, so a late answer can never be read as the answer to the
// next command.
#include "rig/RadioLink.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QTcpSocket;

namespace Rigctld {
constexpr int kDefaultPort = 4532;
constexpr int kCommandTimeoutMs = 1000;

// One answer: the lines before "RPRT n" and n (0 is success).
struct Answer {
    bool ok = false;   // an answer arrived and ended with RPRT
    int code = 0;      // n of "RPRT n"
    QStringList lines; // the lines before it (the first echoes the command's name)
    QString error;     // why there is no answer
    // The value of a "Key: value" line.
    QString value(const QString &key) const;
};

// Reads one extended answer from the start of `data`; false while it is not complete.
// `used` tells how many bytes it took.
bool parseAnswer(const QByteArray &data, Answer *answer, int *used);

// Hamlib's error codes that mean "the radio or its backend cannot do this".
bool isUnsupportedCode(int code);

// The hamlib mode for a contest mode at a frequency, given the modes the radio lists.
std::optional<QString> modeToSet(const QString &mode, double frequencyHz, const QStringList &rigModes);
} // namespace Rigctld

// A connection to rigctld, used on one thread.
class RigctldClient
{
public:
    RigctldClient(const QString &host, quint16 port);
    ~RigctldClient();
    void setTimeout(int ms) { m_timeoutMs = ms; }
    void setCancel(const std::atomic_bool *cancel) { m_cancel = cancel; }
    // Sends one command (without "+" and newline) and reads its answer.
    Rigctld::Answer command(const QString &line);
    void disconnectFromHost();

private:
    bool ensureConnected(QString *error);
    // `droppedUnread`: rigctld closed the connection without a byte of answer.
    Rigctld::Answer commandOnce(const QString &line, bool *droppedUnread);
    QString m_host;
    quint16 m_port;
    std::unique_ptr<QTcpSocket> m_socket;
    int m_timeoutMs = Rigctld::kCommandTimeoutMs;
    const std::atomic_bool *m_cancel = nullptr;
};

class RigctldBackend : public RadioBackend
{
public:
    RigctldBackend(const QString &host, const QString &port);
    QString name() const override { return QStringLiteral("rigctld"); }
    bool open(QString *summary, QString *error) override;
    bool read(RigReading *reading, QString *error) override;
    RadioCall setFrequency(double hertz) override;
    RadioCall setMode(const QString &mode) override;
    RadioCall sendCw(const QString &text) override;
    RadioCall stopCw() override;
    RadioCall setWpm(int wpm) override;
    void setCancel(const std::atomic_bool *cancel) override { m_client.setCancel(cancel); }

private:
    RadioCall simple(const QString &command, const QString &unsupportedText);
    RigctldClient m_client;
    QStringList m_modes;
};
