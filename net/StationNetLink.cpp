#include "net/StationNetLink.h"
#include "core/Now.h"
#include "logfile/NativeLog.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QRegularExpression>
#include <QUrl>
#include <mosquitto.h>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace StationNet {

bool parseBrokerUrl(const QString &url, LinkSettings *settings, QString *error)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts"))
        || (!u.path().isEmpty() && u.path() != QLatin1String("/"))) {
        if (error)
            *error = QStringLiteral("Die Broker-Adresse \"%1\" ist keine Adresse der Form mqtt://host:1883 oder "
                                    "mqtts://host:8883.")
                         .arg(url);
        return false;
    }
    settings->tls = scheme == QLatin1String("mqtts");
    settings->host = u.host();
    settings->port = u.port(settings->tls ? 8883 : 1883);
    return true;
}

// --- Link ----------------------------------------------------------------------------------

static void initLibrary()
{
    static std::once_flag once;
    // The library's TLS set-up keeps global state that only its clean-up releases.
    std::call_once(once, [] {
        mosquitto_lib_init();
        std::atexit([] { mosquitto_lib_cleanup(); });
    });
}

Link::Link(QObject *parent)
    : QObject(parent), m_watchdog(new QTimer(this)), m_retry(new QTimer(this)), m_syncTimeout(new QTimer(this))
{
    m_syncTimeout->setSingleShot(true);
    m_syncTimeout->setInterval(15000);
    connect(m_syncTimeout, &QTimer::timeout, this, [this] {
        if (!m_holding)
            return;
        qWarning().noquote() << "Station network: the broker did not echo this position's presence; sending without "
                                "knowing all it holds";
        {
            QMutexLocker lock(&m_receivedMutex);
            m_awaitingEcho = false;
        }
        flushReceived();
        emit synced(m_connection, false);
    });
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &Link::tryConnect);
    m_watchdog->setSingleShot(true);
    m_watchdog->setInterval(3000);
    connect(m_watchdog, &QTimer::timeout, this, [this] {
        if (!m_mosq || m_connected || m_state == Refused)
            return;
        QString error;
        {
            QMutexLocker lock(&m_receivedMutex);
            error = m_lastError;
        }
        setState(Unreachable, error.isEmpty() ? QStringLiteral("Broker nicht erreichbar (keine Antwort)")
                                              : QStringLiteral("Broker nicht erreichbar (%1)").arg(error));
    });
    qRegisterMetaType<StationNet::LinkSettings>();
    qRegisterMetaType<StationNet::Incoming>();
    qRegisterMetaType<QVector<StationNet::Incoming>>();
}

Link::~Link() { stop(); }

void Link::setState(State state, const QString &text)
{
    m_state = state;
    emit stateChanged(state, text);
}

void Link::connectCallback(mosquitto *, void *self, int rc)
{
    auto *link = static_cast<Link *>(self);
    const int client = link->m_client.load();
    QMetaObject::invokeMethod(
        link,
        [link, rc, client] {
            if (client == link->m_client.load())
                link->onConnect(rc);
        },
        Qt::QueuedConnection);
}

void Link::disconnectCallback(mosquitto *mosq, void *self, int rc)
{
    // The library would connect again by itself and first send again every message of the
    // lost connection that the broker had not acknowledged, before this position has learnt
    // what the broker holds now: a change beaten meanwhile would overwrite the newer one. Its
    // loop ends here instead; the worker starts a fresh client, and what still waits goes
    // out only after the broker's retained messages are in (see resync()).
    mosquitto_disconnect(mosq);
    auto *link = static_cast<Link *>(self);
    // A client already replaced (its end reported late) is none of the new one's business.
    const int client = link->m_client.load();
    QMetaObject::invokeMethod(
        link,
        [link, rc, client] {
            if (client == link->m_client.load())
                link->onDisconnect(rc);
        },
        Qt::QueuedConnection);
}

void Link::publishCallback(mosquitto *, void *self, int mid)
{
    auto *link = static_cast<Link *>(self);
    QMetaObject::invokeMethod(link, [link, mid] { link->onPublished(mid); }, Qt::QueuedConnection);
}

void Link::messageCallback(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *link = static_cast<Link *>(self);
    Incoming in;
    in.topic = QString::fromUtf8(message->topic);
    in.payload = QByteArray(static_cast<const char *>(message->payload), message->payloadlen);
    bool first = false;
    {
        QMutexLocker lock(&link->m_receivedMutex);
        // Retained messages come with the retain flag; what the broker forwards live comes
        // without it, so the first live echo of this position's presence follows all of them.
        if (link->m_awaitingEcho && !message->retain && in.topic == link->m_settings.willTopic) {
            link->m_awaitingEcho = false;
            link->m_echoSeen = true;
        } else if (!message->retain) {
            auto echo = link->m_echoes.find(in.topic);
            if (echo != link->m_echoes.end() && echo.value() == in.payload) {
                link->m_echoes.erase(echo);
                return;
            }
        }
        first = link->m_received.isEmpty();
        link->m_received.append(std::move(in));
    }
    // Messages that come in while the worker is busy are handed on as one batch.
    if (first)
        QMetaObject::invokeMethod(link, [link] { link->flushReceived(); }, Qt::QueuedConnection);
}

void Link::logCallback(mosquitto *, void *self, int level, const char *text)
{
    if (level != MOSQ_LOG_ERR || !text)
        return;
    auto *link = static_cast<Link *>(self);
    QMutexLocker lock(&link->m_receivedMutex);
    link->m_lastError = QString::fromUtf8(text);
}

void Link::flushReceived()
{
    QVector<Incoming> batch;
    bool echo = false;
    {
        QMutexLocker lock(&m_receivedMutex);
        batch.swap(m_received);
        std::swap(echo, m_echoSeen);
    }
    if (!batch.isEmpty())
        emit received(batch);
    if (echo && m_holding) {
        m_syncTimeout->stop();
        emit synced(m_connection, true);
    }
}

void Link::start(const LinkSettings &settings)
{
    stop();
    initLibrary();
    m_settings = settings;
    m_outgoing.clear();
    m_presence.clear();
    if (!createClient())
        return;
    setState(Connecting, QStringLiteral("verbinde mit %1:%2").arg(settings.host).arg(settings.port));
    m_retryDelay = 1000;
    tryConnect();
    m_watchdog->start();
}

bool Link::createClient()
{
    const LinkSettings &settings = m_settings;
    m_mosq = mosquitto_new(settings.clientId.toUtf8().constData(), true, this);
    if (!m_mosq) {
        setState(Refused, QStringLiteral("MQTT-Client konnte nicht angelegt werden"));
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_reconnect_delay_set(m_mosq, 1, 30, true);
    mosquitto_connect_callback_set(m_mosq, &Link::connectCallback);
    mosquitto_disconnect_callback_set(m_mosq, &Link::disconnectCallback);
    mosquitto_publish_callback_set(m_mosq, &Link::publishCallback);
    mosquitto_message_callback_set(m_mosq, &Link::messageCallback);
    mosquitto_log_callback_set(m_mosq, &Link::logCallback);
    if (!settings.user.isEmpty())
        mosquitto_username_pw_set(m_mosq, settings.user.toUtf8().constData(),
                                  settings.password.isEmpty() ? nullptr : settings.password.toUtf8().constData());
    if (settings.tls) {
        const int rc = mosquitto_tls_set(m_mosq, settings.caFile.isEmpty() ? nullptr : QFile::encodeName(settings.caFile).constData(),
                                         settings.caFile.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            setState(Refused, QStringLiteral("TLS nicht nutzbar: %1").arg(QString::fromUtf8(mosquitto_strerror(rc))));
            return false;
        }
    }
    if (!settings.willTopic.isEmpty()) {
        const QByteArray will = wire(settings.willTopic, settings.willPayload);
        mosquitto_will_set(m_mosq, settings.willTopic.toUtf8().constData(), will.size(), will.constData(), 1, true);
    }
    return true;
}

void Link::destroyClient()
{
    mosquitto *m = m_mosq;
    m_mosq = nullptr;
    if (!m)
        return;
    // Reason 0x04, "disconnect with will message": the broker tells the others that this
    // position is gone.
    mosquitto_disconnect_v5(m, 4, nullptr);
    if (m_loopRunning)
        mosquitto_loop_stop(m, false);
    m_loopRunning = false;
    mosquitto_destroy(m);
    ++m_client;
}

void Link::tryConnect()
{
    if (!m_mosq)
        return;
    // The library sets up its TLS state on the first TLS connection without a lock of its own;
    // two links connecting at once on their threads would both set it up (and leak one).
    static std::mutex connecting;
    int rc;
    {
        std::lock_guard<std::mutex> lock(connecting);
        rc = mosquitto_connect_async(m_mosq, m_settings.host.toUtf8().constData(), m_settings.port, 10);
    }
    // The library's own thread reads and writes the socket.
    if (!m_loopRunning)
        m_loopRunning = mosquitto_loop_start(m_mosq) == MOSQ_ERR_SUCCESS;
    if (rc == MOSQ_ERR_SUCCESS)
        return;
    setState(Unreachable, QStringLiteral("Broker nicht erreichbar (%1)").arg(QString::fromUtf8(mosquitto_strerror(rc))));
    m_retry->start(m_retryDelay);
    m_retryDelay = qMin(m_retryDelay * 2, 30000);
}

void Link::onConnect(int rc)
{
    if (!m_mosq)
        return;
    if (rc != 0) {
        m_connected = false;
        setState(Refused, QStringLiteral("Broker lehnt ab: %1").arg(QString::fromUtf8(mosquitto_reason_string(rc))));
        return;
    }
    m_connected = true;
    m_watchdog->stop();
    m_retry->stop();
    m_retryDelay = 1000;
    m_inFlight.clear();
    // A link without a presence (the connection test) has no echo to wait for.
    m_holding = !m_settings.willTopic.isEmpty();
    {
        QMutexLocker lock(&m_receivedMutex);
        m_awaitingEcho = m_holding;
        m_echoSeen = false;
        m_echoes.clear();
    }
    ++m_connection;
    mosquitto_subscribe(m_mosq, nullptr, m_settings.subscription.toUtf8().constData(), 1);
    if (m_holding) {
        if (!m_presence.isEmpty())
            send(m_settings.willTopic, m_presence);
        m_syncTimeout->start();
    } else {
        for (auto it = m_outgoing.constBegin(); it != m_outgoing.constEnd(); ++it)
            send(it.key(), it.value());
    }
    setState(Connected, QStringLiteral("verbunden mit %1:%2").arg(m_settings.host).arg(m_settings.port));
}

void Link::onDisconnect(int rc)
{
    Q_UNUSED(rc)
    if (!m_mosq)
        return;
    m_connected = false;
    m_holding = false;
    m_syncTimeout->stop();
    m_inFlight.clear();
    // The library's queue goes with its client; only m_outgoing is sent again.
    destroyClient();
    if (!createClient())
        return;
    if (m_state != Refused)
        setState(Unreachable, QStringLiteral("Broker nicht erreichbar"));
    m_retry->start(m_retryDelay);
    m_retryDelay = qMin(m_retryDelay * 2, 30000);
    m_watchdog->start();
}

QByteArray Link::wire(const QString &topic, const QByteArray &payload) const
{
    return m_settings.secret.isEmpty() ? payload : sign(m_settings.secret, topic, payload);
}

void Link::send(const QString &topic, const QByteArray &payload)
{
    // What goes out is signed; what the owner hears back of it (acknowledged()) is not.
    const QByteArray message = wire(topic, payload);
    if (topic != m_settings.willTopic) {
        QMutexLocker lock(&m_receivedMutex);
        m_echoes.insert(topic, message);
    }
    int mid = 0;
    const int rc = mosquitto_publish(m_mosq, &mid, topic.toUtf8().constData(), message.size(), message.constData(), 1, true);
    if (rc == MOSQ_ERR_SUCCESS)
        m_inFlight.insert(mid, {topic, payload});
    else
        qWarning().noquote() << "Station network: cannot send" << topic << mosquitto_strerror(rc);
}

void Link::publish(const QString &topic, const QByteArray &payload)
{
    m_outgoing.insert(topic, payload);
    const bool presence = topic == m_settings.willTopic;
    if (presence)
        m_presence = payload;
    if (m_connected && (!m_holding || presence))
        send(topic, payload);
}

void Link::resync(int connection, const QVector<Incoming> &outgoing)
{
    if (!m_mosq)
        return;
    // What waits for the presence echo stays as it was; everything else is what the owner says.
    auto presence = m_outgoing.constFind(m_settings.willTopic);
    const bool presenceWaits = presence != m_outgoing.constEnd();
    const QByteArray presenceMessage = presenceWaits ? presence.value() : QByteArray();
    m_outgoing.clear();
    for (const Incoming &out : outgoing)
        m_outgoing.insert(out.topic, out.payload);
    if (presenceWaits)
        m_outgoing.insert(m_settings.willTopic, presenceMessage);
    // A resync meant for a connection already lost changes only what waits.
    if (connection != m_connection || !m_connected)
        return;
    m_syncTimeout->stop();
    m_holding = false;
    for (auto it = m_outgoing.constBegin(); it != m_outgoing.constEnd(); ++it) {
        if (it.key() != m_settings.willTopic)
            send(it.key(), it.value());
    }
}

void Link::onPublished(int mid)
{
    auto it = m_inFlight.find(mid);
    if (it == m_inFlight.end())
        return;
    const Incoming done = it.value();
    m_inFlight.erase(it);
    auto out = m_outgoing.find(done.topic);
    if (out != m_outgoing.end() && out.value() == done.payload)
        m_outgoing.erase(out);
    // A burst of acknowledgements (thousands after a connect) goes on as one batch.
    if (m_acknowledged.isEmpty())
        QMetaObject::invokeMethod(this, &Link::flushAcknowledged, Qt::QueuedConnection);
    m_acknowledged.append(done);
}

void Link::flushAcknowledged()
{
    QVector<Incoming> batch;
    batch.swap(m_acknowledged);
    if (!batch.isEmpty())
        emit acknowledged(batch);
}

void Link::stop()
{
    if (!m_mosq)
        return;
    destroyClient();
    m_watchdog->stop();
    m_retry->stop();
    m_syncTimeout->stop();
    m_connected = false;
    m_holding = false;
    m_inFlight.clear();
    setState(Off, QStringLiteral("getrennt"));
}

// --- Node ----------------------------------------------------------------------------------

Node::Node(QsoLog &log, QObject *parent)
    : QObject(parent), m_log(log), m_store(log.store()), m_dropReport(new QTimer(this)), m_presenceTimer(new QTimer(this))
{
    // The others learn of this position's count and digest a moment after its log changed,
    // once for a burst of changes.
    m_presenceTimer->setSingleShot(true);
    m_presenceTimer->setInterval(1000);
    connect(m_presenceTimer, &QTimer::timeout, this, &Node::publishPresence);
    m_dropReport->setInterval(60000);
    connect(m_dropReport, &QTimer::timeout, this, &Node::reportDrops);
}

Node::~Node()
{
    // The owner may be half gone already: it hears nothing more.
    blockSignals(true);
    stop(true);
}

bool Node::start(const QString &brokerUrl, const LinkSettings &credentials, const Scope &scope,
                 const QString &position, const QString &workingFolder, int *renamed, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (running())
        stop();
    m_url = brokerUrl;
    m_credentials = credentials;
    m_positionName = position;
    if (!scope.isValid())
        return fail(QStringLiteral("Für das Stationsnetz müssen Stationsrufzeichen, Übungsdatum und Contest gesetzt sein."));
    const QString name = cleanPositionName(position);
    if (name.isEmpty())
        return fail(QStringLiteral("Der Platzname ist leer."));
    LinkSettings settings = credentials;
    if (!parseBrokerUrl(brokerUrl, &settings, error))
        return false;
    if (settings.tls && !settings.caFile.isEmpty() && !QFileInfo(settings.caFile).isReadable())
        return fail(QStringLiteral("Die CA-Datei \"%1\" ist nicht lesbar.").arg(settings.caFile));

    openLedger(scope, name, workingFolder);
    const QStringList restored = m_log.transact([this](QSOStore &s) { return m_ledger.restoreQueued(s); });
    if (!restored.isEmpty())
        qInfo().noquote() << "Station network:" << restored.size()
                          << "changes of this position waiting for the broker were not yet in the log files";
    QStringList plain;
    for (const QSOrecord &r : m_store.records()) {
        if (!splitNetworkId(r.value(QsoField::Id)))
            plain << r.value(QsoField::Id);
    }
    const QStringList adopted = m_log.transact([this](QSOStore &s) { return m_ledger.adopt(s); });
    m_adopted.clear();
    for (int i = 0; i < adopted.size(); ++i) {
        m_ledger.localAdd(m_store.value(adopted.at(i)));
        // adopt() renames the plain ids in the store's order.
        if (i < plain.size())
            m_adopted.insert(adopted.at(i), plain.at(i));
    }
    if (renamed)
        *renamed = adopted.size() + restored.size();

    // Every start is a client of its own: a second program under this position's name does
    // not knock this one off the broker, it is seen and gives way (see onReceived()).
    m_presence.instance = QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    m_presence.since = Now::utc().toMSecsSinceEpoch();
    m_nameInUse.clear();
    const QByteArray hash = QCryptographicHash::hash(scope.prefix().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    settings.clientId = QStringLiteral("zefa-%1-%2-%3")
                            .arg(QString::fromLatin1(hash), m_presence.instance.left(8), topicLevel(name))
                            .left(200);
    settings.subscription = scope.subscription();
    settings.willTopic = scope.presenceTopic(name);
    Presence gone;
    gone.position = name;
    gone.instance = m_presence.instance;
    gone.since = m_presence.since;
    settings.willPayload = encodePresence(gone);
    m_presence.position = name;
    m_presence.online = true;
    m_positions.clear();
    m_heardAt.clear();
    m_otherSecret.clear();

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("StationNet"));
    auto *link = new Link;
    link->moveToThread(m_thread);
    m_link = link;
    connect(m_thread, &QThread::finished, link, &QObject::deleteLater);
    connect(link, &Link::received, this, &Node::onReceived);
    connect(link, &Link::acknowledged, this, &Node::onAcknowledged);
    connect(link, &Link::synced, this, &Node::onSynced);
    connect(link, &Link::stateChanged, this, &Node::onState);
    m_thread->start();
    QMetaObject::invokeMethod(link, [link, settings] { link->start(settings); }, Qt::QueuedConnection);
    m_state = Link::Connecting;
    m_stateText.clear();
    emit statusChanged();
    return true;
}

void Node::openLedger(const Scope &scope, const QString &position, const QString &workingFolder)
{
    const QString name = cleanPositionName(position);
    if (m_ledgerOpen && m_ledger.scope() == scope && m_ledger.position() == name && m_workingFolder == workingFolder)
        return; // what is in memory is newer than or the same as the file
    if (m_ledgerOpen)
        saveState();
    m_ledgerOpen = true;
    m_workingFolder = workingFolder;
    m_ledger = Ledger(scope, name);
    m_digestKnown = false;
    m_stateWritten = m_ledger.durableChanges();
    const QString statePath = workingFolder + Ledger::fileName(scope);
    QFile file(statePath);
    if (!file.exists())
        return;
    m_stateWritten = ~quint64(0); // written again at the next chance unless read below
    QString why;
    if (!file.open(QIODevice::ReadOnly) || !m_ledger.parse(file.readAll(), &why)) {
        if (why.isEmpty())
            why = file.errorString();
        QString copyError;
        const QString copy = NativeLog::keepCopy(statePath, workingFolder, Now::utc(), &copyError);
        qWarning().noquote() << "Station network: cannot read" << statePath << why << "- kept as" << copy << copyError;
        drop(QStringLiteral("%1 unlesbar (%2), Kopie: %3").arg(statePath, why, copy));
        m_ledger = Ledger(scope, name);
        m_digestKnown = false;
        return;
    }
    m_stateWritten = m_ledger.durableChanges();
}

bool Node::openFor(const Scope &scope, const QString &workingFolder) const
{
    return m_ledgerOpen && m_ledger.scope() == scope && m_workingFolder == workingFolder;
}

bool Node::restart(const Scope &scope, const QString &workingFolder, int *renamed, QString *error)
{
    if (m_url.isEmpty()) {
        if (error)
            *error = QStringLiteral("Das Stationsnetz war noch nicht verbunden.");
        return false;
    }
    return start(m_url, m_credentials, scope, m_positionName, workingFolder, renamed, error);
}

void Node::stop(bool wait)
{
    if (!m_thread)
        return;
    Link *link = m_link;
    QThread *thread = m_thread;
    m_link = nullptr;
    m_thread = nullptr;
    disconnect(link, nullptr, this, nullptr);
    // The worker leaves the broker and ends on its own; only the end of the program waits.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QMetaObject::invokeMethod(
        link,
        [link] {
            link->stop();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (wait)
        thread->wait(5000);
    saveState();
    m_presenceTimer->stop();
    m_synced = false;
    m_state = Link::Off;
    m_positions.clear();
    m_heardAt.clear();
    emit statusChanged();
}

void Node::presenceSoon()
{
    if (m_link && !m_presenceTimer->isActive())
        m_presenceTimer->start();
}

void Node::publishChange(const Change &change)
{
    m_logChangedAt = Now::utc().toMSecsSinceEpoch();
    presenceSoon();
    if (m_link) {
        const QString topic = m_ledger.scope().qsoTopic(change.id);
        const QByteArray payload = m_ledger.pending().isEmpty() || m_ledger.pending().constLast().topic != topic
                                       ? encode(change)
                                       : m_ledger.pending().constLast().payload;
        Link *link = m_link;
        QMetaObject::invokeMethod(link, [link, topic, payload] { link->publish(topic, payload); }, Qt::QueuedConnection);
    }
    emit statusChanged();
}

void Node::added(const QSOrecord &record) { publishChange(m_ledger.localAdd(record)); }
void Node::edited(const QSOrecord &record) { publishChange(m_ledger.localEdit(record)); }
void Node::deleted(const QString &id) { publishChange(m_ledger.localDelete(id)); }

QStringList Node::adoptImported()
{
    const QStringList ids = m_log.transact([this](QSOStore &s) { return m_ledger.adopt(s); });
    for (const QString &id : ids)
        publishChange(m_ledger.localAdd(m_store.value(id)));
    return ids;
}

void Node::setPresence(const QString &band, const QString &mode, const QString &op)
{
    if (band == m_presence.band && mode == m_presence.mode && op == m_presence.op)
        return;
    m_presence.band = band;
    m_presence.mode = mode;
    m_presence.op = op;
    publishPresence();
}

void Node::publishPresence()
{
    if (!m_link)
        return;
    Link *link = m_link;
    m_presenceTimer->stop();
    const QString topic = m_ledger.scope().presenceTopic(m_presence.position);
    m_presence.count = m_store.size();
    m_presence.digest = digest();
    const QByteArray payload = encodePresence(m_presence);
    QMetaObject::invokeMethod(link, [link, topic, payload] { link->publish(topic, payload); }, Qt::QueuedConnection);
}

FileSaver::Job Node::stateFileJob() const
{
    m_stateWritten = m_ledger.durableChanges();
    return m_ledger.fileJob(m_workingFolder);
}

bool Node::saveState(QString *error)
{
    if (m_workingFolder.isEmpty())
        return true;
    const FileSaver::Job job = stateFileJob();
    const FileSaver::Result r = FileSaver::writeAtomically(job.path, job.content);
    if (!r.ok) {
        m_stateWritten = ~quint64(0);
        qWarning().noquote() << "Station network: cannot write" << job.path << r.error;
        if (error)
            *error = r.error;
    }
    return r.ok;
}

// The kind of a reason: its text without what names one message (ids, numbers, quoted texts).
static QString dropKind(const QString &reason)
{
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|\\d+"));
    return QString(reason).replace(quoted, QStringLiteral("…")).left(120);
}

void Node::drop(const QString &reason)
{
    if (m_dropped < std::numeric_limits<int>::max())
        ++m_dropped;
    m_dropReasons.append(reason);
    if (m_dropReasons.size() > keptDropReasons)
        m_dropReasons.erase(m_dropReasons.begin(), m_dropReasons.end() - keptDropReasons);
    const QString kind = dropKind(reason);
    auto it = m_unreported.find(kind);
    if (it == m_unreported.end()) {
        // The first of its kind in this minute goes to the log at once; a flood of hostile
        // messages of few kinds stays a few lines a minute and a few entries here.
        qWarning().noquote() << "Station network: message dropped:" << reason;
        if (m_unreported.size() < 100)
            m_unreported.insert(kind, DropCount());
        if (!m_dropReport->isActive())
            m_dropReport->start();
        return;
    }
    ++it->count;
    it->latest = reason;
}

void Node::reportDrops()
{
    for (auto it = m_unreported.constBegin(); it != m_unreported.constEnd(); ++it) {
        if (it->count > 0)
            qWarning().noquote() << "Station network:" << it->count << "more messages dropped in the last minute like:"
                                 << it->latest;
    }
    m_unreported.clear();
    m_dropReport->stop();
}

void Node::onReceived(const QVector<Incoming> &batch)
{
    if (sender() != m_link.data())
        return; // a link of a scope already left
    QStringList changed;
    bool status = false;
    bool left = false; // this position gave its name up to another program
    for (const Incoming &in : batch) {
        if (left)
            break;
        QByteArray payload = in.payload;
        if (!m_credentials.secret.isEmpty() && !authentic(in, &payload)) {
            status = true;
            continue;
        }
        const Decoded d = decode(m_ledger.scope(), in.topic, payload);
        switch (d.kind) {
        case Decoded::Invalid:
            drop(d.reason);
            status = true;
            break;
        case Decoded::PositionState:
            if (d.presence.position == m_presence.position) {
                left = ownNameElsewhere(d.presence, &changed);
                break;
            }
            // A position coming online hears this one's count and digest at once, also when
            // the broker could not send it every retained message.
            if (d.presence.online && !m_positions.value(d.presence.position).online)
                presenceSoon();
            m_positions.insert(d.presence.position, d.presence);
            m_heardAt.insert(d.presence.position, Now::utc().toMSecsSinceEpoch());
            status = true;
            break;
        case Decoded::Contact: {
            if (!d.change.deleted) {
                const QString problem = contactProblem(d.change.record, m_checks);
                if (!problem.isEmpty()) {
                    drop(QStringLiteral("QSO \"%1\" %2").arg(d.change.id, problem));
                    status = true;
                    break;
                }
            }
            QString reason;
            Ledger::Outcome outcome = Ledger::Outcome::Stale;
            m_log.transact([&](QSOStore &s) {
                outcome = m_ledger.apply(s, d.change, &reason);
                return QStringList();
            });
            // An older revision than the one known here is as good as none at the broker.
            if (m_collecting && outcome != Ledger::Outcome::Stale)
                m_heldByBroker.insert(d.change.id);
            switch (outcome) {
            case Ledger::Outcome::Applied:
                changed.append(d.change.id);
                break;
            case Ledger::Outcome::Clash:
                drop(reason);
                status = true;
                break;
            case Ledger::Outcome::Stale: {
                // The broker holds an older revision than this position knows: the newest is
                // sent again, so a late joiner gets it. Not only by the position that made it:
                // that one may be gone for good (two positions offering a contact to a broker
                // that lost its store, the one with an older revision last, leave the older
                // one there). Every position that knows better answers; the same revision from
                // several is the same to all.
                const Version known = m_ledger.version(m_store, d.change.id);
                if (m_link) {
                    Change mine;
                    mine.id = d.change.id;
                    mine.revision = known.revision;
                    mine.position = known.position;
                    mine.deleted = known.deleted;
                    if (!known.deleted)
                        mine.record = m_store.value(d.change.id);
                    Link *link = m_link;
                    const QString topic = in.topic;
                    const QByteArray payload = encode(mine);
                    QMetaObject::invokeMethod(link, [link, topic, payload] { link->publish(topic, payload); },
                                              Qt::QueuedConnection);
                }
                break;
            }
            case Ledger::Outcome::Same:
                break;
            }
            break;
        }
        }
    }
    if (!changed.isEmpty()) {
        m_logChangedAt = Now::utc().toMSecsSinceEpoch();
        presenceSoon();
        emit storeChanged(changed);
    }
    if (status || !changed.isEmpty())
        emit statusChanged();
}

bool Node::authentic(const Incoming &in, QByteArray *payload)
{
    const Tag tag = verify(m_credentials.secret, in.topic, in.payload, payload);
    if (tag == Tag::Valid)
        return true;
    const QString presencePrefix = m_ledger.scope().presenceTopic(QString());
    if (tag == Tag::Wrong && in.topic.startsWith(presencePrefix)) {
        // A position of this station with another secret: shown as such, not as one of
        // the station's positions.
        const QString name = QUrl::fromPercentEncoding(in.topic.mid(presencePrefix.size()).toLatin1()).left(64);
        if (m_otherSecret.size() < 100)
            m_otherSecret.insert(cleanPositionName(name));
    }
    drop(QStringLiteral("Nachricht auf %1 %2").arg(in.topic.left(120),
                                                   tag == Tag::Missing ? QStringLiteral("ohne Signatur")
                                                                       : QStringLiteral("mit falscher Signatur")));
    return false;
}

bool Node::ownNameElsewhere(const Presence &other, QStringList *changed)
{
    if (other.instance.isEmpty() || other.instance == m_presence.instance)
        return false;
    // Another program under this position's name: the one that runs longer keeps the name
    // (on a tie, the greater instance), the other leaves the broker and says why. The one
    // that stays sends its presence again, as the other's replaced it at the broker.
    const bool otherFirst = other.since < m_presence.since
                            || (other.since == m_presence.since && other.instance > m_presence.instance);
    if (!other.online || !otherFirst) {
        presenceSoon();
        return false;
    }
    const QString name = m_presence.position;
    qWarning().noquote() << "Station network: the position name" << name
                         << "is in use by another program on the broker; this position leaves";
    // Until the broker's retained messages are in, nothing but the presence goes out: the
    // contacts this start made this position's get their plain numbers back and become the
    // position's under the name it takes next. Under this name they would carry the other
    // program's ids.
    *changed += m_log.transact([this](QSOStore &s) { return m_ledger.unadopt(s, m_adopted); });
    m_adopted.clear();
    stop();
    m_nameInUse = name;
    m_suggestedName = uniquePositionName(name);
    emit statusChanged();
    return true;
}

void Node::onSynced(int connection, bool checked)
{
    if (sender() != m_link.data())
        return;
    m_synced = true;
    m_checked = checked;
    m_adopted.clear(); // offered below: the name is this position's
    // All the broker held is in: what this position made last is offered again, and so is
    // every contact the broker did not hold (a broker that lost its retained messages gets
    // them back from any position), and the queue follows, less what a newer revision from
    // elsewhere has beaten meanwhile.
    // The messages are made on the network thread: some ten thousand of them take a while.
    const QVector<Change> own = m_ledger.offers(m_store, m_heldByBroker);
    m_collecting = false;
    m_heldByBroker.clear();
    QVector<Incoming> pending;
    pending.reserve(m_ledger.pending().size());
    for (const Ledger::Pending &p : m_ledger.pending())
        pending.append({p.topic, p.payload});
    const Scope scope = m_ledger.scope();
    Link *link = m_link;
    QMetaObject::invokeMethod(
        link,
        [link, connection, scope, own, pending] {
            QVector<Incoming> outgoing;
            outgoing.reserve(own.size() + pending.size());
            for (const Change &c : own)
                outgoing.append({scope.qsoTopic(c.id), encode(c)});
            // The queue's own messages last: the acknowledgement of exactly these empties it.
            outgoing += pending;
            link->resync(connection, outgoing);
        },
        Qt::QueuedConnection);
    emit statusChanged();
}

void Node::onAcknowledged(const QVector<Incoming> &batch)
{
    if (sender() != m_link.data())
        return;
    QVector<Ledger::Pending> done;
    done.reserve(batch.size());
    for (const Incoming &in : batch)
        done.append({in.topic, in.payload});
    if (m_ledger.acknowledged(done))
        emit statusChanged();
}

void Node::onState(int state, const QString &text)
{
    if (sender() != m_link.data())
        return;
    const bool nowConnected = state == Link::Connected && m_state != Link::Connected;
    m_state = Link::State(state);
    m_stateText = text;
    if (state != Link::Connected)
        qInfo().noquote() << "Station network:" << text;
    if (nowConnected) {
        qInfo().noquote() << "Station network:" << text;
        m_collecting = true;
        m_heldByBroker.clear();
        m_synced = false;
        m_checked = false;
        publishPresence();
    }
    emit statusChanged();
}

int Node::positionsOnline() const
{
    int n = m_state == Link::Connected ? 1 : 0;
    for (const Presence &p : m_positions)
        n += p.online ? 1 : 0;
    return n;
}

static QString contactsWaiting(int n)
{
    return n == 1 ? QStringLiteral("1 Kontakt wartet") : QStringLiteral("%1 Kontakte warten").arg(n);
}

QString Node::statusText() const
{
    if (!m_nameInUse.isEmpty())
        return QStringLiteral("Stationsnetz: der Platzname \u201e%1\u201c ist schon an einem anderen Platz in Betrieb – "
                              "bitte einen anderen wählen, etwa \u201e%2\u201c")
            .arg(m_nameInUse, m_suggestedName);
    const int waiting = this->waiting();
    switch (m_state) {
    case Link::Off:
        return QStringLiteral("Stationsnetz: getrennt") + (waiting ? QStringLiteral(" – ") + contactsWaiting(waiting) : QString());
    case Link::Connecting:
        return QStringLiteral("Stationsnetz: verbinde …") + (waiting ? QStringLiteral(" – ") + contactsWaiting(waiting) : QString());
    case Link::Unreachable:
        return QStringLiteral("Stationsnetz: Broker nicht erreichbar – ") + contactsWaiting(waiting);
    case Link::Refused:
        return QStringLiteral("Stationsnetz: Broker lehnt die Anmeldung ab – ") + contactsWaiting(waiting);
    case Link::Connected:
        break;
    }
    const int n = positionsOnline();
    const QString places = n == 1 ? QStringLiteral("1 Platz") : QStringLiteral("%1 Plätze").arg(n);
    return QStringLiteral("Stationsnetz: ") + places + QStringLiteral(" · ") + syncText();
}

QString Node::syncText() const
{
    if (const int waiting = this->waiting())
        return contactsWaiting(waiting);
    if (!m_synced)
        return QStringLiteral("gleiche ab …");
    // The most contacts another position holds, whether one holds the same log, and the
    // first that holds as many contacts at other revisions when it spoke after this log
    // last changed (by then it had heard of that change).
    int most = -1;
    bool sameAsOne = false;
    QString differs;
    const QString &digest = this->digest();
    for (const Presence &p : m_positions) {
        if (!p.online || p.count < 0)
            continue;
        most = qMax(most, p.count);
        const bool same = p.count == m_store.size() && p.digest == digest;
        sameAsOne = sameAsOne || same;
        if (!same && p.count == m_store.size() && differs.isEmpty()
            && m_heardAt.value(p.position) - m_logChangedAt >= settleMs)
            differs = p.position;
    }
    if (most > m_store.size())
        return QStringLiteral("unvollständig – %1 von %2 Kontakten").arg(m_store.size()).arg(most);
    if (!differs.isEmpty())
        return QStringLiteral("abweichend – Platz %1 hat einen anderen Stand").arg(differs);
    // Without the broker's sign that all it holds is in, only another position's equal log
    // says that nothing is missing.
    if (!m_checked && !sameAsOne)
        return QStringLiteral("unvollständig – nicht geprüft");
    return QStringLiteral("alles abgeglichen");
}

const QString &Node::digest() const
{
    if (!m_digestKnown || m_digestOfStore != m_store.revision() || m_digestOfLedger != m_ledger.durableChanges()) {
        m_digest = m_ledger.digest(m_store);
        m_digestOfStore = m_store.revision();
        m_digestOfLedger = m_ledger.durableChanges();
        m_digestKnown = true;
    }
    return m_digest;
}

QString Node::statusToolTip() const
{
    QStringList lines;
    lines << QStringLiteral("Platz %1: %2").arg(m_presence.position, m_stateText);
    for (const Presence &p : m_positions) {
        if (p.online)
            lines << QStringLiteral("Platz %1: %2 %3, Operator %4").arg(p.position, p.band, p.mode, p.op);
        else
            lines << QStringLiteral("Platz %1: nicht mehr da").arg(p.position);
    }
    for (const QString &name : m_otherSecret)
        lines << QStringLiteral("Platz %1: anderes Stationsgeheimnis, seine Nachrichten werden verworfen").arg(name);
    if (m_credentials.secret.isEmpty())
        lines << noSecretWarning();
    if (!m_dropReasons.isEmpty()) {
        lines << QStringLiteral("%1 Nachrichten verworfen, zuletzt: %2").arg(m_dropped).arg(m_dropReasons.constLast());
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace StationNet
