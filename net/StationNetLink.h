#pragma once
// The station network on the wire: Link wraps one libmosquitto client on a worker thread of
// its own, Node joins it to the log store and the ledger on the caller's (GUI) thread. Node
// only ever sends queued signals to the worker and never waits for the network.
#include "logfile/QsoLog.h"
#include "net/StationNet.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVector>
#include <atomic>

class QThread;
struct mosquitto;
struct mosquitto_message;

namespace StationNet {

struct LinkSettings {
    QString host;
    int port = 1883;
    bool tls = false;
    QString caFile; // TLS: the certificate authority the broker's certificate is checked against
    QString user;
    QString password;
    QString clientId;
    QString subscription;
    QString willTopic; // the retained message the broker sends when this position vanishes
    QByteArray willPayload;
    QByteArray secret; // the station's shared secret: every message sent is signed with it
};

// What the settings and the status say while a station has no shared secret.
inline QString noSecretWarning()
{
    return QStringLiteral("Ohne Stationsgeheimnis kann jeder Client am Broker das Log ändern.");
}

// "mqtt://host:1883" or "mqtts://host:8883" (the port may be left out); false with a reason
// for anything else.
bool parseBrokerUrl(const QString &url, LinkSettings *settings, QString *error);

struct Incoming {
    QString topic;
    QByteArray payload;
};

// One broker connection. Lives on its own thread; every public slot is called through a queued
// connection or QMetaObject::invokeMethod. Publishes at QoS 1, retained; keeps what it was
// asked to publish until the broker acknowledges it; reconnects by itself with a growing pause
// (1 s up to 30 s).
//
// After every connect the retained messages come first. Until they are all in, only the
// presence message (the will topic) goes out: its echo, the first message on that topic the
// broker forwards live rather than from its store, marks their end, and synced() says so. The
// owner then hands over with resync() what is to be sent, judged against what the broker held,
// so a position back from an outage never overwrites a newer revision of another position.
class Link : public QObject
{
    Q_OBJECT
public:
    enum State { Off, Connecting, Connected, Unreachable, Refused };
    Q_ENUM(State)

    explicit Link(QObject *parent = nullptr);
    ~Link() override;

    void start(const StationNet::LinkSettings &settings);
    void publish(const QString &topic, const QByteArray &payload);
    // After synced(connection): everything that waits for the broker, replacing what waited before, is
    // sent now, and publish() sends at once again.
    void resync(int connection, const QVector<StationNet::Incoming> &outgoing);
    // Leaves the broker so that it sends the last will (the position is gone).
    void stop();

signals:
    void stateChanged(int state, const QString &text);
    void received(const QVector<StationNet::Incoming> &batch);
    // The retained messages of this connection have all come with received() (or they did
    // not end within a while; then the link goes on without knowing).
    // `checked`: the presence echo came; false when the link went on after the time-out.
    void synced(int connection, bool checked);
    // What the broker acknowledged since the last time, in one batch.
    void acknowledged(const QVector<StationNet::Incoming> &batch);

private:
    // These run on the worker thread, posted there by the library's callbacks.
    void onConnect(int rc);
    void onDisconnect(int rc);
    void onPublished(int mid);
    void flushReceived();
    void flushAcknowledged();
    void send(const QString &topic, const QByteArray &payload);
    QByteArray wire(const QString &topic, const QByteArray &payload) const;
    void setState(State state, const QString &text);
    void tryConnect();
    bool createClient();
    void destroyClient();

    static void connectCallback(mosquitto *, void *self, int rc);
    static void disconnectCallback(mosquitto *, void *self, int rc);
    static void publishCallback(mosquitto *, void *self, int mid);
    static void messageCallback(mosquitto *, void *self, const mosquitto_message *message);
    static void logCallback(mosquitto *, void *self, int level, const char *text);

    mosquitto *m_mosq = nullptr;
    bool m_loopRunning = false;
    std::atomic<int> m_client{0}; // counts the clients made, so a late callback of an old one is known
    LinkSettings m_settings;
    bool m_connected = false;
    State m_state = Off;
    QHash<QString, QByteArray> m_outgoing;    // topic -> the newest payload not yet acknowledged
    QMap<int, Incoming> m_inFlight;           // message id -> what was sent
    QVector<Incoming> m_acknowledged;         // handed on as one batch per pass of the worker
    QMutex m_receivedMutex;                   // guards m_received (filled on the library's thread)
    QVector<Incoming> m_received;
    // topic -> what this position sent last (guarded by m_receivedMutex): the broker's live
    // echo of it is dropped here, the GUI thread knows it already.
    QHash<QString, QByteArray> m_echoes;
    QString m_lastError;       // the library's latest error message (guarded by m_receivedMutex)
    bool m_awaitingEcho = false; // guarded by m_receivedMutex: the presence echo ends the retained messages
    bool m_echoSeen = false;     // guarded by m_receivedMutex
    bool m_holding = false;      // connected, but the retained messages are not all in yet
    int m_connection = 0;        // counts the connects, so a late resync() of a lost one is known
    QByteArray m_presence;       // the newest presence message, sent first after every connect
    QTimer *m_syncTimeout = nullptr; // a broker that never echoes (no read right on the topic)
    QTimer *m_watchdog = nullptr; // an attempt that neither connects nor fails (a TLS handshake) ends as unreachable
    // The library reconnects only a connection it has once begun: a broker that refuses or a
    // host that cannot be found at the first attempt is tried again from here.
    QTimer *m_retry = nullptr;
    int m_retryDelay = 1000;
};

// The station network for one log, on the thread that owns the log. It changes the log only
// through the log's own operations, so every change from the network is announced there.
class Node : public QObject
{
    Q_OBJECT
public:
    Node(QsoLog &log, QObject *parent = nullptr);
    ~Node() override;

    // Reads the state file of `workingFolder`, puts its queue back into the store where the
    // log files are behind it, renames plain-number contacts to this position's network ids
    // (`renamed` counts both; the caller rewrites its files when it is > 0) and starts the link. False with a reason when the settings cannot be used.
    bool start(const QString &brokerUrl, const LinkSettings &credentials, const Scope &scope, const QString &position,
               const QString &workingFolder, int *renamed, QString *error);
    // The same broker, credentials and position for another exercise or working folder: the
    // old scope is left (its state file keeps its queue) and the new one joined.
    bool restart(const Scope &scope, const QString &workingFolder, int *renamed, QString *error);
    // Leaves the broker; `wait` waits (bounded) for the worker to end, as the end of the
    // program must.
    void stop(bool wait = false);
    bool running() const { return m_link != nullptr; }

    // The bookkeeping of one exercise without the broker: changes made while the network is
    // off are counted and queued in it (added(), edited(), deleted()) and its state file is
    // written with the log, so they go out at the next connect, after a restart too. Reads the
    // state file unless this exercise, position and folder are open already; an unreadable
    // file is kept as a copy and the exercise starts afresh.
    void openLedger(const Scope &scope, const QString &position, const QString &workingFolder);
    // True when the bookkeeping of this exercise and working folder is open.
    bool openFor(const Scope &scope, const QString &workingFolder) const;

    const Ledger &ledger() const { return m_ledger; }
    const QString &workingFolder() const { return m_workingFolder; }
    QString nextId() const { return m_ledger.nextId(m_store); }

    // Changes made at this position, after the store holds them.
    void added(const QSOrecord &record);
    void edited(const QSOrecord &record);
    void deleted(const QString &id);
    // Contacts with plain numbers that came into the store at this position (an import)
    // become this position's contacts and are sent; gives their new ids.
    QStringList adoptImported();
    // The contest's checks every contact from the network must pass.
    void setContestChecks(const ContestChecks &checks) { m_checks = checks; }
    // What this position tells the others (band, mode, operator).
    void setPresence(const QString &band, const QString &mode, const QString &op);

    // The state file as a job for the caller's durable write of its log files, and written
    // on its own. It must go with the log files when stateChanged(): a revision or a delete
    // is known there and nowhere else. A contact added here, or a message acknowledged, need
    // not: the log holds the contact, and every connect offers this position's contacts
    // again anyway.
    FileSaver::Job stateFileJob() const;
    bool stateChanged() const { return m_ledger.durableChanges() != m_stateWritten; }
    bool saveState(QString *error = nullptr);

    // --- what the status field shows ---
    Link::State linkState() const { return m_state; }
    QString linkText() const { return m_stateText; }
    int waiting() const { return m_ledger.pending().size(); }
    // Messages dropped since the start; the reasons of the latest of them (at most
    // keptDropReasons).
    int dropped() const { return m_dropped; }
    // The positions whose messages carry a tag of another secret than this one's.
    const QSet<QString> &otherSecret() const { return m_otherSecret; }
    const QStringList &dropReasons() const { return m_dropReasons; }
    static constexpr int keptDropReasons = 50;
    const QMap<QString, Presence> &positions() const { return m_positions; } // the other positions
    int positionsOnline() const; // this one included
    bool synced() const { return m_synced; } // the broker's retained messages of this connection are in
    // The name this position left the broker for, since another program uses it there; ""
    // while that is not so. suggestedName() is a free name to take instead.
    const QString &nameInUse() const { return m_nameInUse; }
    const QString &suggestedName() const { return m_suggestedName; }
    // "Stationsnetz: 3 Plätze · alles abgeglichen", "Stationsnetz: Broker nicht erreichbar – 4 Kontakte warten";
    // "alles abgeglichen" only when nothing waits, the broker's retained messages are all in
    // (or another position holds the same log) and no other position holds more contacts;
    // else "unvollständig – 980 von 10000 Kontakten" or "unvollständig – nicht geprüft"; and
    // "abweichend – Platz B hat einen anderen Stand" while a position that holds as many
    // contacts announces another digest, heard settleMs or more after this log last changed
    // (a presence heard sooner may not have taken in that change yet).
    QString statusText() const;
    static constexpr qint64 settleMs = 2000;
    // The digest of this position's log (Ledger::digest()), worked out again only after the
    // log or its revisions changed.
    const QString &digest() const;
    QString statusToolTip() const;

signals:
    // Contacts from other positions were applied to the store (ids of added, changed or
    // removed records); the caller writes its files and refreshes its views.
    void storeChanged(const QStringList &ids);
    void statusChanged();

private:
    void onReceived(const QVector<StationNet::Incoming> &batch);
    void onAcknowledged(const QVector<StationNet::Incoming> &batch);
    void onSynced(int connection, bool checked);
    void presenceSoon();
    bool ownNameElsewhere(const Presence &other, QStringList *changed);
    bool authentic(const Incoming &in, QByteArray *payload);
    QString syncText() const;
    void onState(int state, const QString &text);
    void publishChange(const Change &change);
    void publishPresence();
    void drop(const QString &reason);
    void reportDrops();

    QsoLog &m_log;
    const QSOStore &m_store; // the log's records, read
    Ledger m_ledger;
    bool m_ledgerOpen = false;
    QString m_workingFolder;
    QString m_url;            // what start() was given, for restart()
    LinkSettings m_credentials;
    QString m_positionName;
    QThread *m_thread = nullptr;
    QPointer<Link> m_link;
    Link::State m_state = Link::Off;
    QString m_stateText;
    Presence m_presence;
    QMap<QString, Presence> m_positions;
    QHash<QString, qint64> m_heardAt; // position -> when its latest presence came (ms since 1970)
    qint64 m_logChangedAt = 0;        // when this position's log last changed (ms since 1970)
    mutable QString m_digest;
    mutable quint64 m_digestOfStore = 0, m_digestOfLedger = 0;
    mutable bool m_digestKnown = false;
    QStringList m_dropReasons;
    int m_dropped = 0; // stops at the largest int
    // The log hears of the first dropped message of a kind at once, of the others of that kind
    // once a minute in one line: kind -> {dropped since that line, the latest reason}.
    struct DropCount {
        quint64 count = 0;
        QString latest;
    };
    QMap<QString, DropCount> m_unreported;
    QTimer *m_dropReport = nullptr;
    ContestChecks m_checks;
    // From a connect until the broker's retained messages are in: the contacts it holds.
    bool m_collecting = false;
    QSet<QString> m_heldByBroker;
    QSet<QString> m_otherSecret;
    // The contacts this start renamed from plain numbers (network id -> plain id), until the
    // broker's retained messages are in and the name is known to be this position's alone.
    QHash<QString, QString> m_adopted;
    QString m_nameInUse;     // set when this position gave way to another under its name
    QString m_suggestedName; // ... and a name it could take instead
    bool m_synced = false;  // the broker's retained messages of this connection are in
    bool m_checked = false; // ... and the broker said so (its echo of this position's presence)
    QTimer *m_presenceTimer = nullptr;
    mutable quint64 m_stateWritten = 0; // the ledger's durable change count the state file holds
};

} // namespace StationNet

Q_DECLARE_METATYPE(StationNet::LinkSettings)
Q_DECLARE_METATYPE(StationNet::Incoming)
