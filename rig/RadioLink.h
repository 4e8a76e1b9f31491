#pragma once
// The radio link: one worker per link on a thread of its own, owning the connection to
// flrig or rigctld. The window talks to it through RadioLink, whose calls only queue a
// request and return at once; readings, the link's state and notices for the operator
// come back as signals.
//
// Requests that pile up while the radio is slow are merged: only the latest frequency,
// mode and speed are sent. CW texts are sent once each, in order; a stop goes ahead of
// every queued request and drops the texts queued before it. A link that drops tries
// again by itself, with a pause that grows from try to try.
#include "rig/RigControlCAT.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

class QThread;

// What one call to the radio came to.
struct RadioCall {
    enum Kind { Done, Unsupported, Failed } kind = Done;
    QString error;
    static RadioCall done() { return {}; }
    static RadioCall unsupported(const QString &why) { return {Unsupported, why}; }
    static RadioCall failed(const QString &why) { return {Failed, why}; }
};

// The program that speaks to the radio, as the worker uses it; every call is bounded.
// Used on the worker's thread only.
class RadioBackend
{
public:
    virtual ~RadioBackend() = default;
    // "flRig" or "rigctld".
    virtual QString name() const = 0;
    // Learns what the peer offers. True when it can read frequency and mode; `summary`
    // then describes the peer for the log.
    virtual bool open(QString *summary, QString *error) = 0;
    virtual bool read(RigReading *reading, QString *error) = 0;
    virtual RadioCall setFrequency(double hertz) = 0;
    // `mode` is a contest mode ("SSB", "CW", ...); the backend maps it for the radio.
    virtual RadioCall setMode(const QString &mode) = 0;
    // Keys `text` followed by a word space. The text is handed over only to a peer that has
    // just answered: a peer that hangs must not hold a text it could key later, after the
    // window has reported it as not sent.
    virtual RadioCall sendCw(const QString &text) = 0;
    virtual RadioCall stopCw() = 0;
    virtual RadioCall setWpm(int wpm) = 0;
    // Calls in progress end early once this becomes true.
    virtual void setCancel(const std::atomic_bool *cancel) = 0;
};

// The requests a worker has not sent yet, merged: the latest frequency, mode and speed,
// the CW texts in order. Stops are counted by the window's side as they are asked for;
// a text remembers how many stops had been asked for before it, so a stop drops exactly
// the texts asked for before it, however late the worker hears of either.
struct LinkRequests {
    struct Text {
        QString text;
        int stopsBefore = 0;
    };
    QVector<Text> texts;
    std::optional<int> wpm;
    std::optional<double> frequency;
    std::optional<QString> mode;
    int stopsDone = 0;

    // Queues a text unless a stop asked for after it has been sent already.
    void addText(const QString &text, int stopsBefore);
    // True when a stop is due (`stopsAsked` is the count of stops asked for so far);
    // it is then counted as done and the texts asked for before it are dropped.
    bool takeStop(int stopsAsked);
    bool empty() const { return texts.isEmpty() && !wpm && !frequency && !mode; }
    void clear();
};

struct RadioLinkState {
    enum Kind {
        Connecting, // the first attempt runs
        Up,         // frequency and mode are read
        Down,       // the link dropped; it tries again in `retryInMs`
        Failed      // the first attempt failed; the link does not try again
    } kind = Connecting;
    QString backend;   // "flRig" or "rigctld"
    int retryInMs = 0; // Down: the pause before the next try
    QString detail;    // Up: the peer's summary; Down, Failed: why
};
Q_DECLARE_METATYPE(RadioLinkState)

struct RadioTiming {
    int pollPeriodMs = RigControl::kPollPeriodMs;
    int firstRetryMs = 1000; // the pause before the first new try; doubled after each failed one
    int maxRetryMs = 16000;
};

// The pause before try `attempt` (0 is the first new try after the drop).
int retryPauseMs(const RadioTiming &timing, int attempt);

// Lives on the link's thread; the window reaches it only through RadioLink.
class RadioWorker : public QObject
{
    Q_OBJECT
public:
    RadioWorker(std::unique_ptr<RadioBackend> backend, const RadioTiming &timing);
    ~RadioWorker() override;

    // Thread-safe: asks the worker to end; calls in progress are cut short.
    void close() { m_closing = true; }
    // Thread-safe: counts a stop; returns the new count. The worker sends it before any
    // further request, even while it is busy with a queue of them.
    int askStop() { return ++m_stopsAsked; }
    int stopsAsked() const { return m_stopsAsked; }
    // The stamp of a reading the window shows whatever it asked for (the link went down).
    static constexpr quint64 kAlwaysShown = ~quint64(0);

public slots:
    void start();
    // `stamp` counts the window's tuning requests; a reading names the last one it reflects.
    void requestFrequency(double hertz, quint64 stamp);
    void requestMode(const QString &mode, quint64 stamp);
    void requestCw(const QString &text, int stopsBefore);
    void requestStop();
    void requestWpm(int wpm);
    // The next reading is reported even when the radio has not changed.
    void requestFreshReading();

signals:
    // `stamp`: the last tuning request applied before the radio was read (0 for none yet).
    void reading(const RigReading &reading, quint64 stamp);
    void stateChanged(const RadioLinkState &state);
    // A text for the operator's status bar.
    void notice(const QString &text);

private:
    void schedulePump();
    void pump();
    void poll();
    void tryAgain();
    void goDown(const QString &why);
    void dropRequestsWhileDown();
    bool handle(const RadioCall &call, const QString &what, bool *told);
    QString notSentWhileDown() const;
    RadioLinkState state(RadioLinkState::Kind kind, const QString &detail) const;

    std::unique_ptr<RadioBackend> m_backend;
    RadioTiming m_timing;
    LinkRequests m_pending;
    QTimer *m_pollTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
    bool m_pumpScheduled = false;
    bool m_up = false;
    int m_attempt = 0;
    std::optional<RigReading> m_current;
    quint64 m_stampReceived = 0; // the newest tuning request that came in
    quint64 m_stampApplied = 0;  // the newest one that went out (or was given up)
    bool m_toldNoCwText = false;
    bool m_toldNoCwStop = false;
    bool m_toldNoWpm = false;
    std::atomic_bool m_closing{false};
    std::atomic_int m_stopsAsked{0};
};

// The window's side of a radio link. Never waits for the radio.
class RadioLink : public QObject
{
    Q_OBJECT
public:
    RadioLink(std::unique_ptr<RadioBackend> backend, const RadioTiming &timing = {}, QObject *parent = nullptr);
    // Lets the worker finish on its own: nothing is emitted afterwards, and the thread
    // goes once its call in progress has been cut short.
    ~RadioLink() override;

    QString backendName() const { return m_backendName; }
    void start();
    void setFrequency(double hertz);
    void setMode(const QString &mode);
    void sendCw(const QString &text);
    void stopCw();
    void setWpm(int wpm);
    // The next reading is reported even when the radio has not changed (the window set its
    // boxes itself and wants them to show the radio again).
    void showNextReading();

    // Waits (bounded) until every link thread that was let go has ended; for shutdown.
    static void waitForRetiredLinks(int timeoutMs = 3000);

signals:
    void reading(const RigReading &reading);
    void stateChanged(const RadioLinkState &state);
    void notice(const QString &text);

    // To the worker (queued).
    void startRequested();
    void frequencyRequested(double hertz, quint64 stamp);
    void modeRequested(const QString &mode, quint64 stamp);
    void cwRequested(const QString &text, int stopsBefore);
    void stopRequested();
    void wpmRequested(int wpm);
    void freshReadingRequested();

private:
    void takeReading(const RigReading &taken, quint64 stamp);

    QString m_backendName;
    QThread *m_thread = nullptr;
    RadioWorker *m_worker = nullptr;
    quint64 m_stamp = 0; // tuning requests made so far
};

// Lets a link's thread end on its own and deletes it afterwards; RadioLink::waitForRetiredLinks
// waits for it. With `quit` its event loop is told to end now; otherwise the worker ends it
// after its last request.
void retireLinkThread(QThread *thread, bool quit = true);

// flrig behind the worker.
class FlrigBackend : public RadioBackend
{
public:
    FlrigBackend(const QString &address, const QString &port);
    QString name() const override { return QStringLiteral("flRig"); }
    bool open(QString *summary, QString *error) override;
    bool read(RigReading *reading, QString *error) override;
    RadioCall setFrequency(double hertz) override;
    RadioCall setMode(const QString &mode) override;
    RadioCall sendCw(const QString &text) override;
    RadioCall stopCw() override;
    RadioCall setWpm(int wpm) override;
    void setCancel(const std::atomic_bool *cancel) override;
    void setCallTimeout(int ms) { m_timeoutMs = ms; }

private:
    QString m_address;
    QString m_port;
    std::unique_ptr<flRigConnection> m_rig;
    const std::atomic_bool *m_cancel = nullptr;
    int m_timeoutMs = RigControl::kGuiCallTimeoutMs;
};
