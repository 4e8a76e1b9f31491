/*
 * Runs the WinKeyer's serial port on a thread of its own and lets the window drive it without
 * waiting. KeyerLink's signals cross to the worker as queued calls, which note the request in
 * m_pending; pump() then does one write per turn of the event loop, a stop first, then texts, then
 * the speed. open() must have succeeded, or pump() discards what is waiting. The count of stops is
 * raised directly from the window's thread, so a stop overtakes requests still queued.
 */
#include "rig/KeyerLink.h"

#include <QDebug>
#include <QThread>

KeyerWorker::KeyerWorker(const WinKeyer::PortSettings &settings, int wpm, int hostOpenPauseMs)
    : m_settings(settings), m_wpm(wpm), m_pauseMs(hostOpenPauseMs)
{
    // A child of the worker, so that moveToThread() takes the timer along; it is started in
    // open(), on the link's thread.
    m_statusTimer = new QTimer(this);
    connect(m_statusTimer, &QTimer::timeout, this, &KeyerWorker::readStatus);
}

KeyerWorker::~KeyerWorker() = default;

void KeyerWorker::open()
{
    QStringList log;
    m_keyer.reset(WinkeyerConnection::fromSettings(m_settings));
    m_keyer->setHostOpenPause(m_pauseMs);
    log << m_keyer->OpenSerial();
    if (!m_keyer->portOpen()) {
        m_keyer.reset();
        emit opened(false, log, false);
        return;
    }
    log << m_keyer->WK_Open();
    if (!m_keyer->WK_isconnected()) {
        // Read before the reset below destroys the connection that holds the version.
        const bool noAnswer = m_keyer->version.isEmpty();
        m_keyer.reset();
        emit opened(false, log, noAnswer);
        return;
    }
    // The keyer keys at the speed the window shows from the start.
    if (const std::optional<QString> failure = m_keyer->WK_SetWPM(m_wpm))
        log << *failure;
    emit opened(true, log, false);
    m_statusTimer->start(250);
    schedulePump();
}

void KeyerWorker::requestCw(const QString &text, int stopsBefore)
{
    m_pending.addText(text, stopsBefore);
    schedulePump();
}

// Carries no number: the stop is already counted in m_stopsAsked, and pump() only has to look.
void KeyerWorker::requestStop() { schedulePump(); }

void KeyerWorker::requestWpm(int wpm)
{
    m_pending.wpm = wpm;
    schedulePump();
}

// Still writes although m_closing is set, which keeps only pump() and readStatus() away from the
// port. quit() comes last, since host close has to be sent while the thread still runs.
void KeyerWorker::shutDown()
{
    m_statusTimer->stop();
    if (m_keyer) {
        if (const std::optional<QString> failure = m_keyer->WK_Close())
            qInfo().noquote() << *failure;
        m_keyer.reset();
    }
    thread()->quit(); // the last request of this link
}

void KeyerWorker::schedulePump()
{
    // Several requests in a row lead to one queued pump(), which finds them merged.
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QMetaObject::invokeMethod(this, &KeyerWorker::pump, Qt::QueuedConnection);
}

void KeyerWorker::pump()
{
    m_pumpScheduled = false;
    {
        if (m_closing || !m_keyer) {
            m_pending.takeStop(m_stopsAsked);
            m_pending.clear();
            return;
        }
        std::optional<QString> failure;
        QString failureText;
        if (m_pending.takeStop(m_stopsAsked)) {
            failure = m_keyer->WK_StopCW();
            failureText = QStringLiteral("CW Stopp an WinKeyer fehlgeschlagen");
        } else if (!m_pending.texts.isEmpty()) {
            // Taken off before sending, so a text that fails is reported but not keyed again.
            const QString text = m_pending.texts.takeFirst().text;
            // A blank and a half-space after each text: the word space between two texts.
            failure = m_keyer->WK_SendCW(text + QStringLiteral(" |"));
            failureText = QStringLiteral("CW nicht gesendet: WinKeyer meldet einen Fehler");
        } else if (m_pending.wpm) {
            // The keyer takes a new speed at once, also for the text it is keying.
            const int wpm = *m_pending.wpm;
            m_pending.wpm.reset();
            failure = m_keyer->WK_SetWPM(wpm);
            failureText = QStringLiteral("CW Tempo an WinKeyer setzen fehlgeschlagen");
        } else {
            return;
        }
        if (failure) {
            qWarning().noquote() << *failure;
            emit notice(failureText);
        }
        schedulePump(); // one write per turn: requests that came in meanwhile are merged first
        return;
    }
}

void KeyerWorker::readStatus()
{
    if (m_closing || !m_keyer)
        return;
    const WinkeyerConnection::Status status = m_keyer->WK_ReadStatus();
    switch (status.kind) {
    case WinkeyerConnection::Status::Knob:
        emit knob(WinKeyer::speedFromKnob(status.value));
        break;
    case WinkeyerConnection::Status::Nothing:
        break;
    case WinkeyerConnection::Status::Failure:
        // After a failed status read the port is given up and not reopened here; with m_keyer
        // gone, pump() discards later requests.
        m_statusTimer->stop();
        m_keyer.reset();
        emit lost(status.error);
        break;
    }
}

KeyerLink::KeyerLink(const WinKeyer::PortSettings &settings, int wpm, QObject *parent, int hostOpenPauseMs)
    : QObject(parent)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("WinKeyer link"));
    m_worker = new KeyerWorker(settings, wpm, hostOpenPauseMs);
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(this, &KeyerLink::openRequested, m_worker, &KeyerWorker::open);
    connect(this, &KeyerLink::cwRequested, m_worker, &KeyerWorker::requestCw);
    connect(this, &KeyerLink::stopRequested, m_worker, &KeyerWorker::requestStop);
    connect(this, &KeyerLink::wpmRequested, m_worker, &KeyerWorker::requestWpm);
    connect(this, &KeyerLink::shutDownRequested, m_worker, &KeyerWorker::shutDown);
    connect(m_worker, &KeyerWorker::opened, this, &KeyerLink::opened);
    connect(m_worker, &KeyerWorker::knob, this, &KeyerLink::knob);
    connect(m_worker, &KeyerWorker::lost, this, &KeyerLink::lost);
    connect(m_worker, &KeyerWorker::notice, this, &KeyerLink::notice);
    m_thread->start();
}

KeyerLink::~KeyerLink()
{
    // Cuts only the worker's signals to this object. The other direction stays connected, as
    // shutDownRequested still has to get through.
    disconnect(m_worker, nullptr, this, nullptr);
    m_worker->askStop(); // nothing queued is keyed any more
    m_worker->close();
    // Called without quit(), which could end the event loop before shutDown() has run; shutDown()
    // quits by itself. This comes before the emit so that the thread's finished signal cannot be
    // missed.
    retireLinkThread(m_thread, false);
    // The worker sends host close and then ends its thread, which deletes it: it is not
    // touched after this.
    emit shutDownRequested();
}

void KeyerLink::open() { emit openRequested(); }
void KeyerLink::sendCw(const QString &text) { emit cwRequested(text, m_worker->stopsAsked()); }
void KeyerLink::stopCw()
{
    // Counted before the signal is queued, so a pump() that is already waiting takes the stop.
    m_worker->askStop();
    emit stopRequested();
}
void KeyerLink::setWpm(int wpm) { emit wpmRequested(wpm); }
