#pragma once
// The WinKeyer link: a worker on a thread of its own owns the serial port. The window
// talks to it through KeyerLink, whose calls only queue a request and return at once.
// The worker reads the speed knob every 250 ms and reports it; speeds asked for while the
// keyer is busy are merged, texts go once each, a stop goes ahead of everything queued.
#include "rig/RadioLink.h"
#include "rig/RigWinkeyer.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>

class QThread;

class KeyerWorker : public QObject
{
    Q_OBJECT
public:
    KeyerWorker(const WinKeyer::PortSettings &settings, int wpm, int hostOpenPauseMs);
    ~KeyerWorker() override;
    void close() { m_closing = true; }
    int askStop() { return ++m_stopsAsked; }
    int stopsAsked() const { return m_stopsAsked; }

public slots:
    void open();
    void requestCw(const QString &text, int stopsBefore);
    void requestStop();
    void requestWpm(int wpm);
    void shutDown();

signals:
    // ok; the texts of opening the port and host open, for the log; for a failure also
    // whether the port opened but no keyer answered.
    void opened(bool ok, const QStringList &log, bool noAnswer);
    void knob(int speed);
    void lost(const QString &error);
    void notice(const QString &text);

private:
    void schedulePump();
    void pump();
    void readStatus();

    WinKeyer::PortSettings m_settings;
    int m_wpm;
    int m_pauseMs;
    std::unique_ptr<WinkeyerConnection> m_keyer;
    LinkRequests m_pending;
    QTimer *m_statusTimer = nullptr;
    bool m_pumpScheduled = false;
    std::atomic_bool m_closing{false};
    std::atomic_int m_stopsAsked{0};
};

class KeyerLink : public QObject
{
    Q_OBJECT
public:
    // `wpm` is sent right after host open. `hostOpenPauseMs`: the waits of host open.
    KeyerLink(const WinKeyer::PortSettings &settings, int wpm, QObject *parent = nullptr, int hostOpenPauseMs = 500);
    // Sends host close and lets the thread end on its own.
    ~KeyerLink() override;

    void open();
    void sendCw(const QString &text);
    void stopCw();
    void setWpm(int wpm);

signals:
    void opened(bool ok, const QStringList &log, bool noAnswer);
    void knob(int speed);
    void lost(const QString &error);
    void notice(const QString &text);

    void openRequested();
    void cwRequested(const QString &text, int stopsBefore);
    void stopRequested();
    void wpmRequested(int wpm);
    void shutDownRequested();

private:
    QThread *m_thread = nullptr;
    KeyerWorker *m_worker = nullptr;
};
