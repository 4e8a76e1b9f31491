#pragma once
// The flrig client: a connection that learns which XML-RPC methods and modes flrig offers
// and wraps the few calls the program makes, and a thread that polls frequency and mode
// twice a second and reports changes.
//
// Every call is bounded: about 2 s for a call from the GUI thread and about 1 s for one
// poll pass (both calls). An expired call counts as a failure like any other.
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>
#include <QWaitCondition>
#include <atomic>
#include <optional>
#include <stdexcept>

// One reading of the radio: frequency in hertz and mode name.
using RigReading = QPair<double, QString>;

// A call to flrig failed (refused, timed out, malformed answer, fault).
class flRigError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace RigControl {
constexpr int kGuiCallTimeoutMs = 2000;
constexpr int kPollPassTimeoutMs = 1000;
constexpr int kPollPeriodMs = 500;

// The report of a failed poll pass.
inline RigReading errorReading() { return {0.0, QStringLiteral("ERROR")}; }

// The mode to send for a contest mode at a frequency, given the modes flrig lists; nothing
// when nothing is to be set. "SSB" becomes "LSB" below and "USB" above 10 MHz (exactly
// 10 MHz falls through to the plain rule), "CW" becomes "CW-U" when listed and "CW"
// otherwise, any other mode is sent unchanged when listed.
std::optional<QString> modeToSet(const QString &mode, double frequencyHz, const QStringList &rigModes);

// "['a', 'b'] Modes: ['LSB', 'USB']"
QString featureSummary(const QStringList &methods, const QStringList &modes);
} // namespace RigControl

class flRigConnection : public QObject
{
    Q_OBJECT
public:
    // Builds the address from the two values; contacts nobody.
    flRigConnection(const QString &ipv4adress, const QString &port, QObject *parent = nullptr);

    QString geturl() const { return serverurl; }
    bool IsConnected() const { return isconnected; }

    // Reads the method list and the mode list. Throws flRigError.
    QString RigFeatures();
    bool RighasFeature(const QString &name) const { return featurelist.contains(name); }
    bool RighasMode(const QString &mode) const { return rig_modes_list.contains(mode); }
    // flrig's version when it offers main.get_version, else nothing. Throws flRigError.
    std::optional<QString> flRigGetVersion();
    // Runs RigFeatures; any failure ends in false, silently.
    bool testconnection();
    // Throws flRigError when a call fails.
    bool SetMode(const QString &mode);
    // Nothing when the call failed (it is caught here).
    std::optional<bool> SetFrequency(double frequency);
    bool Set_WPM(int cwwpm);                    // throws flRigError
    bool SendCW(const QString &cwmessage);      // throws flRigError
    bool StopCWtoflRig();                       // throws flRigError

    // The summary of the last successful feature query.
    QString lastFeatureSummary() const { return m_summary; }
    // The time-out of each call (2 s unless changed).
    void setCallTimeout(int ms) { m_timeoutMs = ms; }
    // A call in progress ends early once this becomes true.
    void setCancel(const std::atomic_bool *cancel) { m_cancel = cancel; }

    QString serverurl;
    QStringList featurelist;
    QStringList rig_modes_list;
    bool isconnected = false;

private:
    QVariant callOrThrow(const QString &method, const QVariantList &params = {});
    QString m_summary;
    int m_timeoutMs = RigControl::kGuiCallTimeoutMs;
    const std::atomic_bool *m_cancel = nullptr;
};

// Polls frequency and mode. The signal must be connected queued: it is emitted under a
// lock that makes sure nothing is emitted once stop() has returned.
class ReadfromflRig : public QThread
{
    Q_OBJECT
public:
    explicit ReadfromflRig(const QString &serverurl, QObject *parent = nullptr);
    ~ReadfromflRig() override;

    // Ends polling. Returns within one pass deadline; after it returns nothing is emitted.
    void stop();
    // For tests: shorter deadline and period.
    void setTiming(int passTimeoutMs, int periodMs);

    const QString serverurl;
    RigReading rigstatus;
    RigReading current_rigstatus;

signals:
    void signal(const RigReading &result);

protected:
    void run() override;

private:
    bool readOnce(RigReading *reading);
    void deliver(const RigReading &reading);

    QMutex m_mutex;
    QWaitCondition m_wake;
    std::atomic_bool m_stop{false};
    bool m_haveCurrent = false;
    int m_passTimeoutMs = RigControl::kPollPassTimeoutMs;
    int m_periodMs = RigControl::kPollPeriodMs;
};

