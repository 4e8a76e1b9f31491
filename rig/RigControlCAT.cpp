/*
 * Talks to flrig over XML-RPC in two independent ways. One object makes single calls on request: a
 * feature query fills its lists of methods and modes, and the setters look in these lists before
 * they call, so with empty lists they refuse. The other is a thread that reads frequency and then
 * mode in a loop, compares the pair with the last one and emits a changed reading or an error.
 * Both ways hand a time limit and a cancel flag to each call; a failed single call becomes an
 * exception, a failed poll an error reading.
 */
#include "rig/RigControlCAT.h"
#include "rig/XmlRpc.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>
#include <cstdio>

namespace RigControl {

std::optional<QString> modeToSet(const QString &mode, double frequencyHz, const QStringList &rigModes)
{
    // The sideband follows from the frequency alone, without a look at rigModes: 7100000 gives
    // LSB, 14200000 gives USB.
    if (mode == QLatin1String("SSB") && frequencyHz < 10000000.0)
        return QStringLiteral("LSB");
    if (mode == QLatin1String("SSB") && frequencyHz > 10000000.0)
        return QStringLiteral("USB");
    if (mode == QLatin1String("CW"))
        return rigModes.contains(QStringLiteral("CW-U")) ? QStringLiteral("CW-U") : QStringLiteral("CW");
    // A mode that the list lacks gives nothing, and SetMode then sends no set call.
    if (rigModes.contains(mode))
        return mode;
    return std::nullopt;
}

static QString quotedList(const QStringList &items)
{
    QStringList quoted;
    quoted.reserve(items.size());
    for (const QString &i : items)
        quoted << QLatin1Char('\'') + i + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString featureSummary(const QStringList &methods, const QStringList &modes)
{
    return quotedList(methods) + QStringLiteral(" Modes: ") + quotedList(modes);
}

} // namespace RigControl

flRigConnection::flRigConnection(const QString &ipv4adress, const QString &port, QObject *parent)
    : QObject(parent), serverurl(QStringLiteral("http://") + ipv4adress + QLatin1Char(':') + port)
{
}

// Turns a failed result into an exception, so callers go on only with an answer; the type of the
// value is still theirs to check.
QVariant flRigConnection::callOrThrow(const QString &method, const QVariantList &params)
{
    const XmlRpc::Result r = XmlRpc::call(serverurl, method, params, m_timeoutMs, m_cancel);
    if (!r.ok)
        throw flRigError(r.error.toStdString());
    return r.value;
}

QString flRigConnection::RigFeatures()
{
    const QVariant methods = callOrThrow(QStringLiteral("rig.list_methods"));
    if (methods.type() != QVariant::List)
        throw flRigError("rig.list_methods: not an array");
    // Names and modes are gathered in local lists first, so a throw part-way leaves the stored
    // lists as they were.
    QStringList names;
    for (const QVariant &m : methods.toList()) {
        if (m.type() != QVariant::Map || !m.toMap().contains(QStringLiteral("name")))
            throw flRigError("rig.list_methods: an element without a name");
        names << m.toMap().value(QStringLiteral("name")).toString();
    }
    const QVariant modes = callOrThrow(QStringLiteral("rig.get_modes"));
    if (modes.type() != QVariant::List)
        throw flRigError("rig.get_modes: not an array");
    QStringList modeNames;
    for (const QVariant &m : modes.toList()) {
        QString text;
        if (!XmlRpc::toText(m, &text))
            throw flRigError("rig.get_modes: a mode that is not a name");
        modeNames << text;
    }
    featurelist << names;
    rig_modes_list = modeNames;
    m_summary = RigControl::featureSummary(featurelist, rig_modes_list);
    return m_summary;
}

std::optional<QString> flRigConnection::flRigGetVersion()
{
    // Depends on the list RigFeatures fills; before that the result is nothing and no call goes
    // out.
    if (!RighasFeature(QStringLiteral("main.get_version")))
        return std::nullopt;
    const QVariant v = callOrThrow(QStringLiteral("main.get_version"));
    QString text;
    if (!XmlRpc::toText(v, &text))
        throw flRigError("main.get_version: not a text");
    return text;
}

bool flRigConnection::testconnection()
{
    try {
        RigFeatures();
        isconnected = true;
    } catch (const std::exception &) {
        isconnected = false;
    }
    return isconnected;
}

// Asks for the current frequency first, because modeToSet needs it to choose the sideband. That
// makes up to two calls, each with its own time-out. False means a needed method is not offered;
// true covers the case where there was nothing to set.
bool flRigConnection::SetMode(const QString &mode)
{
    if (!RighasFeature(QStringLiteral("rig.get_vfo")) || !RighasFeature(QStringLiteral("rig.set_mode")))
        return false;
    double hertz = 0;
    if (!XmlRpc::toHertz(callOrThrow(QStringLiteral("rig.get_vfo")), &hertz))
        throw flRigError("rig.get_vfo: not a frequency");
    const std::optional<QString> target = RigControl::modeToSet(mode, hertz, rig_modes_list);
    if (target)
        callOrThrow(QStringLiteral("rig.set_mode"), {*target});
    return true;
}

// Three outcomes: false when flrig lacks the methods, true when the call went through, nothing
// when it failed.
std::optional<bool> flRigConnection::SetFrequency(double frequency)
{
    if (!RighasFeature(QStringLiteral("rig.get_vfo")) || !RighasFeature(QStringLiteral("rig.set_vfo")))
        return false;
    try {
        callOrThrow(QStringLiteral("rig.set_vfo"), {double(frequency)});
    } catch (const std::exception &e) {
        std::fprintf(stdout, "flRig Setting frequency failed\n");
        std::fflush(stdout);
        qInfo().noquote() << "flRig Setting frequency failed:" << e.what();
        return std::nullopt;
    }
    return true;
}

bool flRigConnection::Set_WPM(int cwwpm)
{
    // The second method is a fallback for a flrig that does not list the first; a failed first
    // call throws and does not lead to it.
    if (RighasFeature(QStringLiteral("rig.cwio_set_wpm"))) {
        callOrThrow(QStringLiteral("rig.cwio_set_wpm"), {cwwpm});
        return true;
    }
    if (RighasFeature(QStringLiteral("rig.cwio_wpm"))) {
        callOrThrow(QStringLiteral("rig.cwio_wpm"), {cwwpm});
        return true;
    }
    return false;
}

bool flRigConnection::SendCW(const QString &cwmessage)
{
    if (!RighasFeature(QStringLiteral("rig.cwio_text")))
        return false;
    // The added space keeps texts sent one after the other apart: CQ and then TEST arrive as "CQ
    // TEST ".
    callOrThrow(QStringLiteral("rig.cwio_text"), {cwmessage + QLatin1Char(' ')});
    return true;
}

bool flRigConnection::StopCWtoflRig()
{
    if (!RighasFeature(QStringLiteral("rig.cwio_send")))
        return false;
    callOrThrow(QStringLiteral("rig.cwio_send"), {0});
    QThread::msleep(50);
    callOrThrow(QStringLiteral("rig.cwio_send"), {1});
    return true;
}

ReadfromflRig::ReadfromflRig(const QString &url, QObject *parent) : QThread(parent), serverurl(url)
{
    // A queued connection can carry a RigReading to another thread only once the type is
    // registered.
    qRegisterMetaType<RigReading>("RigReading");
}

ReadfromflRig::~ReadfromflRig()
{
    // stop() waits for a limited time only; the wait after it makes sure the thread has ended
    // before its members are destroyed.
    stop();
    wait(); // every call in the loop is bounded, so this ends within one pass
}

void ReadfromflRig::setTiming(int passTimeoutMs, int periodMs)
{
    m_passTimeoutMs = passTimeoutMs;
    m_periodMs = periodMs;
}

void ReadfromflRig::stop()
{
    {
        // The flag is set under the mutex that run() holds from its check to its wait, so the
        // wake-up cannot fall between the two and be lost.
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_wake.wakeAll();
    }
    // A thread that waited for itself would never get done, hence the test of currentThread().
    if (isRunning() && currentThread() != this)
        wait(QDeadlineTimer(m_passTimeoutMs));
}

bool ReadfromflRig::readOnce(RigReading *reading)
{
    // One deadline covers both calls: with 1000 ms and a first call that took 700, the second gets
    // 300.
    const QDeadlineTimer pass(m_passTimeoutMs);
    const XmlRpc::Result vfo =
        XmlRpc::call(serverurl, QStringLiteral("rig.get_vfo"), {}, int(pass.remainingTime()), &m_stop);
    double hertz = 0;
    if (!vfo.ok || !XmlRpc::toHertz(vfo.value, &hertz) || pass.hasExpired())
        return false;
    const XmlRpc::Result mode =
        XmlRpc::call(serverurl, QStringLiteral("rig.get_mode"), {}, int(qMax<qint64>(1, pass.remainingTime())), &m_stop);
    QString modeText;
    if (!mode.ok || !XmlRpc::toText(mode.value, &modeText))
        return false;
    *reading = {hertz, modeText};
    return true;
}

void ReadfromflRig::deliver(const RigReading &reading)
{
    // The mutex is held during the emit, so a slot run directly here that called stop() would
    // block on it.
    QMutexLocker lock(&m_mutex);
    if (m_stop)
        return;
    emit signal(reading);
}

void ReadfromflRig::run()
{
    while (!m_stop) {
        RigReading reading;
        if (readOnce(&reading)) {
            rigstatus = reading;
            // Both frequency and mode count: the same frequency with a new mode is reported, an
            // equal pair is not.
            if (!m_haveCurrent || reading != current_rigstatus) {
                current_rigstatus = reading;
                m_haveCurrent = true;
                deliver(reading);
            }
        } else {
            // The error also becomes the current reading, so the first good one after it differs
            // and is reported, even if the radio has not moved. Errors themselves are delivered on
            // each failed pass.
            rigstatus = RigControl::errorReading();
            current_rigstatus = rigstatus;
            m_haveCurrent = true;
            deliver(rigstatus);
        }
        QMutexLocker lock(&m_mutex);
        if (m_stop)
            break;
        m_wake.wait(&m_mutex, QDeadlineTimer(m_periodMs));
    }
}
