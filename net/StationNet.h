#pragma once
// The station network: several operating positions of one station share one log through an
// MQTT broker. This file holds the rules without any network: the topic scheme, the message
// codec and its checks, the contact ids of a networked station, the merge rule for changes
// made at two positions, and the queue of messages the broker has not yet acknowledged.
//
// Topics (each level percent-encoded, so "/", "+" and "#" of a call sign stay in one level):
//   zefa/<station call>/<exercise date>/<contest>/qso/<contact id>     one retained message per contact
//   zefa/<station call>/<exercise date>/<contest>/presence/<position>  one retained message per position
// A contact message carries the twelve-field record, its revision and the position that made
// that revision; a delete is a tombstone with the same header and no record.
#include "core/FileSaver.h"
#include "core/JsonText.h"
#include "logfile/QSOrecord.h"

#include <QHash>
#include <QSet>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace StationNet {

// The largest payload sent or accepted. A contact is some hundred bytes.
constexpr int maxPayloadBytes = 4096;
// The largest contact number of a network id and the largest revision. Far beyond any real
// exercise, and far from the end of their types: a number or revision from the network above
// them is refused, and the next number or revision of this position never passes them.
constexpr qint64 maxContactNumber = 999999999;
constexpr quint32 maxRevision = 99999999;

// What one network is scoped to: two stations or two exercises on one broker never mix.
struct Scope {
    QString call;    // the station call
    QString date;    // the exercise date, YYYY-MM-DD
    QString contest; // the contest type (definition file name up to its first ".")

    bool isValid() const { return !call.isEmpty() && !date.isEmpty() && !contest.isEmpty(); }
    QString prefix() const;                        // "zefa/<call>/<date>/<contest>"
    QString subscription() const;                  // prefix + "/#"
    QString qsoTopic(const QString &id) const;     // prefix + "/qso/<id>"
    QString presenceTopic(const QString &position) const; // prefix + "/presence/<position>"
    bool operator==(const Scope &o) const { return call == o.call && date == o.date && contest == o.contest; }
};

// One topic level: percent-encoded UTF-8, so it never contains "/", "+", "#" or a blank.
QString topicLevel(const QString &text);

// --- contact ids ---------------------------------------------------------------------------
// With the network on, a contact's id is "<number>@<position>": unique across positions
// (each numbers its own) and stable (it never changes once given). A station with one
// position keeps the plain numbers of its files.
QString networkId(qint64 number, const QString &position);
// True for "<number>@<position>" with a non-empty position and a number from 0 to
// maxContactNumber; gives the parts.
bool splitNetworkId(const QString &id, qint64 *number = nullptr, QString *position = nullptr);
// The position that logged a contact ("" for a plain number).
QString originOf(const QString &id);

// A position's name as used in ids and topics: one line without control characters, trimmed,
// without "@"; "" when nothing is left.
QString cleanPositionName(const QString &name);
// A name for a new position: the host name (cleaned; "Platz" when none is left) and a short
// random part, so two fresh computers of one make never share a name.
QString uniquePositionName(const QString &hostName);

// --- the contest's own checks ---------------------------------------------------------------
struct ContestChecks {
    QString contestname; // decides which characters an exchange may have
    QStringList modes;   // the contest's modes; empty: any mode of capital letters and digits
};
// Why a contact from another position cannot be taken into this position's log, "" when it
// can: what typing it here would not let through. The time must be a valid "YYYY-MM-DD
// HHMMSS" of a year from 1900 to 2199; the band a name of the band table or a
// frequency from 100 kHz to 300 GHz; the mode one of the contest; the call sign a stored call
// of the call-sign alphabet; the reports digits; the exchange of the contest's characters.
QString contactProblem(const QSOrecord &record, const ContestChecks &checks);

// --- messages ------------------------------------------------------------------------------
// One revision of one contact, or its deletion.
struct Change {
    QString id;
    quint32 revision = 1;
    QString position; // the position that made this revision
    bool deleted = false;
    QSOrecord record; // twelve fields, id in field 0; empty for a delete
};

// What a position tells the others about itself.
struct Presence {
    QString position;
    bool online = false;
    QString band, mode, op;
    int waiting = 0; // changes this position has not yet had acknowledged
    // The log as this position holds it: how many contacts, and a digest of their ids,
    // revisions and origins (see Ledger::digest()); -1 and "" when the message carries none.
    int count = -1;
    QString digest;
    // Which running program sends it (random for every start), and since when it runs (ms
    // since 1970): two programs under one name are told apart, and the later one gives way.
    QString instance;
    qint64 since = 0;
};

QByteArray encode(const Change &change);
QByteArray encodePresence(const Presence &presence);

struct Decoded {
    enum Kind { Invalid, Contact, PositionState };
    Kind kind = Invalid;
    QString reason; // why it was dropped (German, for the log and the status tooltip)
    Change change;
    Presence presence;
};
// Reads one message of `scope`. A topic of another scope, a payload that is no valid record
// (checked as the native log reader checks a record), a record whose id is not the topic's,
// or a payload larger than maxPayloadBytes gives Invalid with a reason.
Decoded decode(const Scope &scope, const QString &topic, const QByteArray &payload);

// --- message authentication ----------------------------------------------------------------
// With the station's shared secret every message carries, as the last member "mac" of its
// JSON object, an HMAC-SHA256 (64 hex digits) of its topic and of the payload without it. A
// position without the secret reads such a message as any other.
QByteArray sign(const QByteArray &secret, const QString &topic, const QByteArray &payload);
enum class Tag { Valid, Missing, Wrong };
// Checks the tag of `signedPayload` and gives the payload without it (Valid only).
Tag verify(const QByteArray &secret, const QString &topic, const QByteArray &signedPayload, QByteArray *payload);

// --- merging -------------------------------------------------------------------------------
// The revision of a contact as this position knows it.
struct Version {
    quint32 revision = 0; // 0: unknown here
    QString position;
    bool deleted = false;
};

// The deterministic rule for two revisions of one contact: the higher revision wins, on equal
// revisions the greater position name. True when `incoming` replaces `known`.
bool wins(quint32 revision, const QString &position, const Version &known);

// The network's bookkeeping of one position: the revision of every contact, the deleted ones
// and the messages the broker has not acknowledged. The log store stays the source of truth
// for the records themselves.
class Ledger
{
public:
    Ledger() = default;
    Ledger(const Scope &scope, const QString &position);

    const Scope &scope() const { return m_scope; }
    const QString &position() const { return m_position; }

    // Takes the store's records as known at revision 1 unless a revision is recorded, and
    // finds the next number of this position. Plain-number ids are renamed to network ids of
    // this position first (their order kept; never to the id of a deleted contact); returns
    // the new ids of the renamed ones.
    QStringList adopt(QSOStore &store);

    // Gives contacts that adopt() renamed back their plain numbers (`adopted`: network id ->
    // the id it had), and drops their queued messages: for a position that finds its name in
    // use by another program, whose contacts have the same network ids. A contact changed
    // since, or whose old id is taken meanwhile, keeps its network id. Gives the ids changed,
    // each network id followed by the old id it got back.
    QStringList unadopt(QSOStore &store, const QHash<QString, QString> &adopted);

    // Puts what the queue holds back into `store`: the state file is written before the log
    // files, so after a crash between the two the queue may be ahead of the log, and this
    // position would show an older text than the one it sends. Gives the ids changed.
    QStringList restoreQueued(QSOStore &store) const;

    // The id for the next contact logged at this position: past every number this position
    // has used; with `store`, never the id of a contact it holds or the ledger knows.
    QString nextId() const { return nextId(QSOStore()); }
    QString nextId(const QSOStore &store) const;

    // A contact logged, edited or deleted here: records the new revision and queues the message.
    Change localAdd(const QSOrecord &record);
    Change localEdit(const QSOrecord &record);
    Change localDelete(const QString &id);

    enum class Outcome { Applied, Stale, Same, Clash };
    // A change from the network, merged into `store` by the rule of wins(); a change that
    // equals what is known is Same; the same revision from the same position with another
    // content is Clash (two positions under one name) and leaves the store as it is. A change
    // that wins takes this position's queued message for the contact out of the queue: that
    // message lost and must never reach the broker.
    Outcome apply(QSOStore &store, const Change &change, QString *reason = nullptr);

    // What is known of a contact: a recorded revision, else revision 1 of its origin when the
    // store holds it, else unknown.
    Version version(const QSOStore &store, const QString &id) const;

    // Messages the broker has not acknowledged, in the order they were queued; a newer message
    // for one topic replaces the older one.
    struct Pending {
        QString topic;
        QByteArray payload;
    };
    const QVector<Pending> &pending() const { return m_pending; }
    // Every contact whose newest known revision this position made, deletes included: offered
    // to the broker again at every connect.
    QVector<Change> own(const QSOStore &store) const;
    // What to offer the broker after a connect, once its retained messages are in: this
    // position's own changes, and every other contact and delete known here whose topic the
    // broker did not hold (`held`: the ids it sent), with the revision and origin known here.
    // A broker restarted without its store thus gets every contact back from any position.
    QVector<Change> offers(const QSOStore &store, const QSet<QString> &held) const;
    void enqueue(const QString &topic, const QByteArray &payload);
    // The broker acknowledged `payload` on `topic`; a newer message for the topic stays queued.
    // True when the queue changed.
    bool acknowledged(const QString &topic, const QByteArray &payload);
    // The same for many at once, in one pass over the queue. True when the queue changed.
    bool acknowledged(const QVector<Pending> &done);
    // A digest of the log: equal at two positions when they hold the same contacts at the
    // same revisions from the same positions, whatever the order.
    QString digest(const QSOStore &store) const;

    // Counts the changes of what the state file must keep for good (revisions, deletes).
    quint64 durableChanges() const { return m_durableChanges; }

    // The state file (one per exercise in the working folder, see fileName()): scope,
    // position, the revisions that are not plain revision 1 of the logging position, the
    // deleted contacts and the queue.
    QByteArray serialize() const;
    // Reads a state file of the same scope, also one written under another position name; a
    // file of another scope gives an empty ledger of this one. False with a reason when the
    // file cannot be read.
    bool parse(const QByteArray &bytes, QString *error);
    // "stationnet_<call>_<date>_<contest>.json": the queue of one exercise stays with it while
    // another one is open, and is sent when that exercise is opened again.
    static QString fileName(const Scope &scope);
    FileSaver::Job fileJob(const QString &workingFolder) const;

private:
    void noteNumber(const QString &id);
    Change queued(Change change);
    void dropPending(const QString &topic);

    Scope m_scope;
    QString m_position;
    qint64 m_nextNumber = 1;
    QHash<QString, Version> m_versions; // only what differs from revision 1 of the id's origin
    quint64 m_durableChanges = 0;
    void setVersion(const QString &id, const Version &v);
    QVector<Pending> m_pending;
};

} // namespace StationNet

Q_DECLARE_METATYPE(StationNet::Scope)
