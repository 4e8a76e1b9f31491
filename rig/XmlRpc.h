#pragma once
// A small XML-RPC client over plain HTTP with a hard deadline on every call.
//
// Each call opens its own TCP connection, sends one request and reads one answer. Name
// lookup, connecting, sending and receiving all share one deadline; when it expires the
// call fails, so a peer that accepts and never answers cannot block the caller for longer
// than the time given. A cancel flag lets another thread end a call early. Nothing here
// throws; every failure comes back as a Result with a text for the log.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <atomic>

namespace XmlRpc {

struct Result {
    bool ok = false;
    QVariant value; // string, int (qlonglong), double, bool, QVariantList (array), QVariantMap (struct)
    QString error;  // why the call failed
};

// Where an "http://host:port" address points. `valid` is false for anything else.
struct Endpoint {
    QString host;
    quint16 port = 0;
    bool valid = false;
    static Endpoint fromUrl(const QString &url);
};

// The request body of a call. Parameters: QString → string, int/qlonglong → int,
// double → double, bool → boolean, QVariantList → array.
QByteArray encodeCall(const QString &method, const QVariantList &params);

// Reads a methodResponse body. A fault, a malformed document or a missing value fail.
// A value without a type element is a string, as the protocol says.
Result decodeResponse(const QByteArray &body);

// Calls `method` at `url` ("http://host:port"), giving up after `timeoutMs` in all, or as
// soon as `cancel` becomes true (checked at least every 50 ms).
Result call(const QString &url, const QString &method, const QVariantList &params, int timeoutMs,
            const std::atomic_bool *cancel = nullptr);

// Converts an answer to hertz: a number, or a text holding one (flrig sends the frequency
// as a string). Anything else fails.
bool toHertz(const QVariant &value, double *hertz);

// Converts a scalar answer to text (a mode name); arrays and structures fail.
bool toText(const QVariant &value, QString *text);

} // namespace XmlRpc
