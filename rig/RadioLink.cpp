/*
 * Keeps the connection to a radio on a worker thread and hands its frequency and mode to the
 * window. RadioLink's calls only emit signals; the worker gathers them in LinkRequests and pump()
 * sends one per turn of the event loop, while poll() reads the radio on a timer and reports
 * changes. A failed reading leads through goDown() to retries with growing pauses, and requests
 * are dropped until tryAgain() has reopened the backend. Stamps pair readings with tuning requests
 * so that outdated readings are not shown. FlrigBackend carries out the calls over XML-RPC.
 */
#include "rig/RadioLink.h"
#include "rig/XmlRpc.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

// --- merged requests ---

void LinkRequests::addText(const QString &text, int stopsBefore)
{
    if (stopsBefore < stopsDone)
        return; // a stop asked for after this text has gone out already
    texts.append({text, stopsBefore});
}

// With a text tagged 0, then a stop, then a text tagged 1, takeStop(1) drops the first text and
// keeps the second. Several stops asked for before this runs are taken as one.
bool LinkRequests::takeStop(int stopsAsked)
{
    if (stopsAsked <= stopsDone)
        return false;
    // Remembered so that addText() can refuse a text that was sent before this stop but arrives
    // after it.
    stopsDone = stopsAsked;
    QVector<Text> kept;
    for (const Text &t : texts)
        if (t.stopsBefore >= stopsAsked)
            kept.append(t);
    texts = kept;
    return true;
}

void LinkRequests::clear()
{
    texts.clear();
    wpm.reset();
    frequency.reset();
    mode.reset();
}

// With 1000 and 5000 ms, attempts 0 to 3 give 1000, 2000, 4000 and 5000. The loop ends once the
// limit is reached, so a large attempt cannot overflow the doubling.
int retryPauseMs(const RadioTiming &timing, int attempt)
{
    qint64 pause = timing.firstRetryMs;
    for (int i = 0; i < attempt && pause < timing.maxRetryMs; ++i)
        pause *= 2;
    return int(qMin<qint64>(pause, timing.maxRetryMs));
}

// --- the worker ---

RadioWorker::RadioWorker(std::unique_ptr<RadioBackend> backend, const RadioTiming &timing)
    : m_backend(std::move(backend)), m_timing(timing)
{
    m_backend->setCancel(&m_closing);
    m_pollTimer = new QTimer(this);
    // Single shot: poll() starts it again after each successful reading, so slow readings do not
    // pile up.
    m_pollTimer->setSingleShot(true);
    connect(m_pollTimer, &QTimer::timeout, this, &RadioWorker::poll);
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &RadioWorker::tryAgain);
}

RadioWorker::~RadioWorker() = default;

RadioLinkState RadioWorker::state(RadioLinkState::Kind kind, const QString &detail) const
{
    RadioLinkState s;
    s.kind = kind;
    s.backend = m_backend->name();
    s.detail = detail;
    return s;
}

void RadioWorker::start()
{
    QString summary, error;
    if (m_closing)
        return;
    // A first open that fails is final: it reports Failed and starts no retry timer, unlike a link
    // lost later, which goDown() keeps trying to bring back.
    if (!m_backend->open(&summary, &error)) {
        emit stateChanged(state(RadioLinkState::Failed, error));
        return;
    }
    m_up = true;
    emit stateChanged(state(RadioLinkState::Up, summary));
    poll();
    schedulePump();
}

void RadioWorker::requestFrequency(double hertz, quint64 stamp)
{
    // A newer frequency overwrites one still waiting, which is then never sent. The stamp records
    // how far the window's tuning requests have arrived.
    m_pending.frequency = hertz;
    m_stampReceived = qMax(m_stampReceived, stamp);
    schedulePump();
}

void RadioWorker::requestMode(const QString &mode, quint64 stamp)
{
    m_pending.mode = mode;
    m_stampReceived = qMax(m_stampReceived, stamp);
    schedulePump();
}

void RadioWorker::requestCw(const QString &text, int stopsBefore)
{
    m_pending.addText(text, stopsBefore);
    schedulePump();
}

void RadioWorker::requestStop() { schedulePump(); }

// Forgetting the last reading makes the next poll() report even an unchanged one; no reading is
// started here.
void RadioWorker::requestFreshReading() { m_current.reset(); }

void RadioWorker::requestWpm(int wpm)
{
    m_pending.wpm = wpm;
    schedulePump();
}

void RadioWorker::schedulePump()
{
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QMetaObject::invokeMethod(this, &RadioWorker::pump, Qt::QueuedConnection);
}

void RadioWorker::dropRequestsWhileDown()
{
    // Done first, so that texts the operator has already stopped cause no notice about not being
    // sent.
    m_pending.takeStop(m_stopsAsked);
    if (!m_pending.texts.isEmpty())
        emit notice(notSentWhileDown());
    if (m_pending.frequency)
        qWarning().noquote() << QStringLiteral("Setting freq via %1 failed: the link is down").arg(m_backend->name());
    if (m_pending.mode)
        qWarning().noquote() << QStringLiteral("Setting mode via %1 failed: the link is down").arg(m_backend->name());
    m_pending.clear();
    m_stampApplied = m_stampReceived; // given up: the next reading is what the radio has
}

QString RadioWorker::notSentWhileDown() const
{
    return QStringLiteral("CW nicht gesendet: keine Verbindung zu %1").arg(m_backend->name());
}

// Returns false only when the link itself is in doubt, and pump() then takes a reading.
// Unsupported counts as true, because repeating or checking would not help. With `told` given, the
// operator hears of it once; with nullptr, as for frequency and mode, it goes to the log alone.
bool RadioWorker::handle(const RadioCall &call, const QString &what, bool *told)
{
    switch (call.kind) {
    case RadioCall::Done:
        return true;
    case RadioCall::Unsupported:
        qWarning().noquote() << what << "via" << m_backend->name() << "is not possible:" << call.error;
        if (told && !*told) {
            *told = true;
            emit notice(call.error);
        }
        return true;
    case RadioCall::Failed:
        qWarning().noquote() << what << "via" << m_backend->name() << "failed:" << call.error;
        return false;
    }
    return false;
}

void RadioWorker::pump()
{
    m_pumpScheduled = false;
    if (m_closing)
        return;
    if (!m_up) {
        dropRequestsWhileDown();
        return;
    }
    {
        bool ok = true;
        std::optional<QString> failedText; // why a text did not go out
        // The order of the branches is the priority: a stop, then texts one by one, then speed,
        // frequency and mode. Each request is cleared before its call, so a failed one is not
        // repeated.
        if (m_pending.takeStop(m_stopsAsked)) {
            ok = handle(m_backend->stopCw(), QStringLiteral("Stopping CW"), &m_toldNoCwStop);
        } else if (!m_pending.texts.isEmpty()) {
            const QString text = m_pending.texts.takeFirst().text; // taken before it goes: never sent twice
            const RadioCall call = m_backend->sendCw(text);
            ok = handle(call, QStringLiteral("Sending CW"), &m_toldNoCwText);
            if (!ok)
                failedText = call.error;
        } else if (m_pending.wpm) {
            const int wpm = *m_pending.wpm;
            m_pending.wpm.reset();
            ok = handle(m_backend->setWpm(wpm), QStringLiteral("Setting the CW speed"), &m_toldNoWpm);
        } else if (m_pending.frequency) {
            const double hz = *m_pending.frequency;
            m_pending.frequency.reset();
            ok = handle(m_backend->setFrequency(hz), QStringLiteral("Setting freq"), nullptr);
        } else if (m_pending.mode) {
            const QString mode = *m_pending.mode;
            m_pending.mode.reset();
            ok = handle(m_backend->setMode(mode), QStringLiteral("Setting mode"), nullptr);
        } else {
            return;
        }
        // Say a frequency stamped 5 and a mode stamped 6 are waiting. After the frequency has gone
        // out the mode is still pending, so m_stampApplied keeps its old value and the window
        // ignores readings taken in between. After the mode it becomes 6 and readings are shown
        // again.
        if (!m_pending.frequency && !m_pending.mode && m_stampApplied != m_stampReceived) {
            // Every tuning request has gone out: the next reading shows their outcome, and
            // it is reported even when the radio kept what it had.
            m_stampApplied = m_stampReceived;
            m_current.reset();
        }
        // Has to run before the notice below: poll() may call goDown(), which clears m_up and so
        // decides the wording. A reading that succeeds leaves the link up and the other requests
        // waiting.
        if (!ok) {
            // A failed call may mean the peer has gone: a reading tells; the rest waits for it.
            poll();
        }
        if (failedText) {
            // The operator is told either way: the peer refused the text, or it has gone.
            if (m_up)
                emit notice(QStringLiteral("CW nicht gesendet: %1 meldet einen Fehler (%2)")
                                .arg(m_backend->name(), *failedText));
            else
                emit notice(notSentWhileDown());
        }
        // One call per turn of the event loop: requests that came in meanwhile are merged
        // with what waits before the next call goes out.
        schedulePump();
        return;
    }
}

void RadioWorker::poll()
{
    if (m_closing || !m_up)
        return;
    // pump() and tryAgain() call this directly, so a timer still running is stopped and the period
    // starts anew after this reading.
    m_pollTimer->stop();
    RigReading r;
    QString error;
    if (!m_backend->read(&r, &error)) {
        if (m_closing)
            return;
        goDown(error);
        return;
    }
    // m_stampApplied goes along so that takeReading() can tell whether the reading is newer than
    // the window's last tuning request.
    if (!m_current || *m_current != r) {
        m_current = r;
        emit reading(r, m_stampApplied);
    }
    m_pollTimer->start(m_timing.pollPeriodMs);
}

void RadioWorker::goDown(const QString &why)
{
    const bool wasUp = m_up;
    m_up = false;
    m_pollTimer->stop();
    if (wasUp) {
        qWarning().noquote() << m_backend->name() << "does not answer:" << why;
        m_current = RigControl::errorReading();
        emit reading(*m_current, kAlwaysShown); // the link is down, whatever was asked for
    }
    dropRequestsWhileDown();
    const int pause = retryPauseMs(m_timing, m_attempt);
    RadioLinkState s = state(RadioLinkState::Down, why);
    s.retryInMs = pause;
    emit stateChanged(s);
    m_retryTimer->start(pause);
}

void RadioWorker::tryAgain()
{
    if (m_closing)
        return;
    QString summary, error;
    if (!m_backend->open(&summary, &error)) {
        // Counted before goDown(), which works out the next pause from it; the first retry after a
        // loss uses attempt 0.
        ++m_attempt;
        goDown(error);
        return;
    }
    qInfo().noquote() << m_backend->name() << "answers again";
    m_attempt = 0;
    m_up = true;
    emit stateChanged(state(RadioLinkState::Up, summary));
    poll();
    schedulePump();
}

// --- the window's side ---

namespace {
// Guards the list of threads that have outlived their link object and may still be finishing.
QMutex retiredMutex;
QList<QThread *> &retiredThreads()
{
    static QList<QThread *> list;
    return list;
}
} // namespace

RadioLink::RadioLink(std::unique_ptr<RadioBackend> backend, const RadioTiming &timing, QObject *parent)
    : QObject(parent), m_backendName(backend->name())
{
    qRegisterMetaType<RigReading>("RigReading");
    qRegisterMetaType<RadioLinkState>("RadioLinkState");
    // Has no parent, because the thread may outlive this object; retireLinkThread() sees to its
    // deletion.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("radio link ") + m_backendName);
    m_worker = new RadioWorker(std::move(backend), timing);
    m_worker->moveToThread(m_thread);
    // The worker has no parent either, so the end of its thread is what deletes it.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);

    connect(this, &RadioLink::startRequested, m_worker, &RadioWorker::start);
    connect(this, &RadioLink::frequencyRequested, m_worker, &RadioWorker::requestFrequency);
    connect(this, &RadioLink::modeRequested, m_worker, &RadioWorker::requestMode);
    connect(this, &RadioLink::cwRequested, m_worker, &RadioWorker::requestCw);
    connect(this, &RadioLink::stopRequested, m_worker, &RadioWorker::requestStop);
    connect(this, &RadioLink::wpmRequested, m_worker, &RadioWorker::requestWpm);
    connect(this, &RadioLink::freshReadingRequested, m_worker, &RadioWorker::requestFreshReading);

    connect(m_worker, &RadioWorker::reading, this, &RadioLink::takeReading);
    connect(m_worker, &RadioWorker::stateChanged, this, &RadioLink::stateChanged);
    connect(m_worker, &RadioWorker::notice, this, &RadioLink::notice);
    m_thread->start();
}

void retireLinkThread(QThread *thread, bool quit)
{
    {
        QMutexLocker lock(&retiredMutex);
        retiredThreads().append(thread);
    }
    // The thread object is also the receiver, so this runs on the thread that owns it and not on
    // the one that is ending. The pointer leaves the list before the deletion is asked for, so the
    // list holds no dangling entry.
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        {
            QMutexLocker lock(&retiredMutex);
            retiredThreads().removeAll(thread);
        }
        thread->deleteLater();
    });
    if (quit)
        thread->quit(); // the event loop ends once the call in progress returns
}

RadioLink::~RadioLink()
{
    disconnect(m_worker, nullptr, this, nullptr);
    m_worker->close(); // the call in progress is cut short
    retireLinkThread(m_thread);
}

void RadioLink::waitForRetiredLinks(int timeoutMs)
{
    // One deadline for all threads: with 2000 ms, if the first takes 1500, the second gets at most
    // 500.
    const QDeadlineTimer deadline(timeoutMs);
    QList<QThread *> threads;
    {
        QMutexLocker lock(&retiredMutex);
        threads = retiredThreads();
    }
    for (QThread *t : threads)
        t->wait(deadline);
}

void RadioLink::start() { emit startRequested(); }
// Frequency and mode draw from the same counter. With the last request at 6, takeReading() drops a
// reading stamped 5 and passes one stamped 6.
void RadioLink::setFrequency(double hertz) { emit frequencyRequested(hertz, ++m_stamp); }
void RadioLink::setMode(const QString &mode) { emit modeRequested(mode, ++m_stamp); }

void RadioLink::takeReading(const RigReading &taken, quint64 stamp)
{
    // A reading taken before the window's latest band or mode change reached the radio would
    // turn the boxes back, and their change would then ask the radio for the old values.
    if (stamp < m_stamp) // never true for RadioWorker::kAlwaysShown
        return;
    emit reading(taken);
}
void RadioLink::sendCw(const QString &text) { emit cwRequested(text, m_worker->stopsAsked()); }
void RadioLink::stopCw()
{
    // Raised here and not by the queued signal, so the worker learns of the stop at its next
    // pump(), even with requests queued ahead of it.
    m_worker->askStop();
    emit stopRequested();
}
void RadioLink::setWpm(int wpm) { emit wpmRequested(wpm); }
void RadioLink::showNextReading() { emit freshReadingRequested(); }

// --- flrig ---

FlrigBackend::FlrigBackend(const QString &address, const QString &port) : m_address(address), m_port(port) {}

void FlrigBackend::setCancel(const std::atomic_bool *cancel)
{
    m_cancel = cancel;
    if (m_rig)
        m_rig->setCancel(cancel);
}

bool FlrigBackend::open(QString *summary, QString *error)
{
    auto rig = std::make_unique<flRigConnection>(m_address, m_port);
    rig->setCallTimeout(m_timeoutMs);
    rig->setCancel(m_cancel);
    try {
        rig->RigFeatures();
    } catch (const std::exception &e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
    // read() depends on both calls, so without them the link does not come up.
    if (!rig->RighasFeature(QStringLiteral("rig.get_vfo")) || !rig->RighasFeature(QStringLiteral("rig.get_mode"))) {
        *error = QStringLiteral("flrig offers no rig.get_vfo or rig.get_mode");
        return false;
    }
    rig->isconnected = true;
    *summary = rig->lastFeatureSummary();
    // Stored only after the checks have passed; a failed attempt leaves m_rig as it was.
    m_rig = std::move(rig);
    return true;
}

bool FlrigBackend::read(RigReading *reading, QString *error)
{
    if (!m_rig) {
        *error = QStringLiteral("not connected");
        return false;
    }
    const QString url = m_rig->geturl();
    // Both calls share this limit. The mode call gets what the frequency call left, but at least 1
    // ms, so the pass is planned to last about one limit and not two.
    const QDeadlineTimer pass(RigControl::kPollPassTimeoutMs);
    const XmlRpc::Result vfo = XmlRpc::call(url, QStringLiteral("rig.get_vfo"), {}, int(pass.remainingTime()), m_cancel);
    double hertz = 0;
    if (!vfo.ok || !XmlRpc::toHertz(vfo.value, &hertz)) {
        *error = vfo.ok ? QStringLiteral("rig.get_vfo: not a frequency") : vfo.error;
        return false;
    }
    const XmlRpc::Result mode = XmlRpc::call(url, QStringLiteral("rig.get_mode"), {},
                                             int(qMax<qint64>(1, pass.remainingTime())), m_cancel);
    QString modeText;
    if (!mode.ok || !XmlRpc::toText(mode.value, &modeText)) {
        *error = mode.ok ? QStringLiteral("rig.get_mode: not a text") : mode.error;
        return false;
    }
    *reading = {hertz, modeText};
    return true;
}

RadioCall FlrigBackend::setFrequency(double hertz)
{
    if (!m_rig)
        return RadioCall::failed(QStringLiteral("not connected"));
    // A missing feature is reported as unsupported, not failed, so the worker does not start to
    // doubt the link.
    if (!m_rig->RighasFeature(QStringLiteral("rig.set_vfo")))
        return RadioCall::unsupported(QStringLiteral("flRig bietet kein rig.set_vfo: die Frequenz wird nicht gesetzt"));
    try {
        // Through the call that throws, so a failure reaches the worker.
        const XmlRpc::Result r = XmlRpc::call(m_rig->geturl(), QStringLiteral("rig.set_vfo"), {double(hertz)},
                                              m_timeoutMs, m_cancel);
        if (!r.ok)
            return RadioCall::failed(r.error);
    } catch (const std::exception &e) {
        return RadioCall::failed(QString::fromStdString(e.what()));
    }
    return RadioCall::done();
}

RadioCall FlrigBackend::setMode(const QString &mode)
{
    if (!m_rig)
        return RadioCall::failed(QStringLiteral("not connected"));
    try {
        // A false result is taken as a missing feature, while a failed call arrives as an
        // exception. The two become unsupported and failed, and the CW calls below follow the same
        // pattern.
        if (!m_rig->SetMode(mode))
            return RadioCall::unsupported(QStringLiteral("flRig bietet kein rig.set_mode: der Mode wird nicht gesetzt"));
    } catch (const std::exception &e) {
        return RadioCall::failed(QString::fromStdString(e.what()));
    }
    return RadioCall::done();
}

RadioCall FlrigBackend::sendCw(const QString &text)
{
    if (!m_rig)
        return RadioCall::failed(QStringLiteral("not connected"));
    try {
        if (m_rig->RighasFeature(QStringLiteral("rig.cwio_text"))) {
            // flrig must answer right now before it gets the text (see RadioBackend::sendCw).
            const XmlRpc::Result alive =
                XmlRpc::call(m_rig->geturl(), QStringLiteral("rig.get_vfo"), {}, m_timeoutMs, m_cancel);
            // Only the fact of an answer counts; the frequency in it is not used. Without one, the
            // text is not handed over.
            if (!alive.ok)
                return RadioCall::failed(alive.error);
        }
        if (!m_rig->SendCW(text))
            return RadioCall::unsupported(
                QStringLiteral("flRig bietet kein rig.cwio_text: CW-Texte können über flRig nicht gesendet werden"));
    } catch (const std::exception &e) {
        return RadioCall::failed(QString::fromStdString(e.what()));
    }
    return RadioCall::done();
}

RadioCall FlrigBackend::stopCw()
{
    if (!m_rig)
        return RadioCall::failed(QStringLiteral("not connected"));
    try {
        if (!m_rig->StopCWtoflRig())
            return RadioCall::unsupported(
                QStringLiteral("flRig bietet kein rig.cwio_send: CW kann über flRig nicht gestoppt werden"));
    } catch (const std::exception &e) {
        return RadioCall::failed(QString::fromStdString(e.what()));
    }
    return RadioCall::done();
}

RadioCall FlrigBackend::setWpm(int wpm)
{
    if (!m_rig)
        return RadioCall::failed(QStringLiteral("not connected"));
    try {
        // No probe goes ahead of this as in sendCw(); a failure shows only in the call itself.
        if (!m_rig->Set_WPM(wpm))
            return RadioCall::unsupported(
                QStringLiteral("flRig bietet kein rig.cwio_set_wpm: das CW-Tempo wird nicht gesetzt"));
    } catch (const std::exception &e) {
        return RadioCall::failed(QString::fromStdString(e.what()));
    }
    return RadioCall::done();
}
