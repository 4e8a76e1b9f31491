/*
 * Makes one XML-RPC call over plain HTTP and turns the answer into a QVariant, blocking the
 * calling thread until it has a result. The path through it is call(): check the URL, look up the
 * host, connect, send the encoded request, collect the answer, then decode it. One deadline
 * started at the top of call() covers these stages together, so a slow lookup leaves less time for
 * the answer. The XML readers are recursive and share one stream reader, each leaving it on the
 * end tag of what it read. Errors travel back as text in the Result, and toHertz() and toText()
 * then convert a decoded value for the caller.
 */
#include "rig/XmlRpc.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace XmlRpc {

namespace {

// Longest single wait in the lookup, sending and receiving loops; a cancel request is noticed
// there after about 50 ms instead of at the deadline.
constexpr int kSliceMs = 50;
// Limit for the HTTP head and body together, checked after each read, so an endless answer cannot
// fill the memory before the deadline.
constexpr int kMaxResponseBytes = 8 * 1024 * 1024;
// Arrays and structs recurse through readValue(), so the nesting a sender chooses would otherwise
// decide how much stack is used. The outermost value has depth 0; depth 64 is still read, 65 is
// refused.
constexpr int kMaxDepth = 64;

Result failure(const QString &why)
{
    Result r;
    r.error = why;
    return r;
}

bool cancelled(const std::atomic_bool *cancel) { return cancel && cancel->load(); }

// Writes one <value> element and calls itself for the items of a list. A type without a case of
// its own goes out as a string, with whatever QVariant::toString() gives for it.
void writeValue(QXmlStreamWriter &w, const QVariant &v)
{
    w.writeStartElement(QStringLiteral("value"));
    switch (int(v.type())) {
    case QMetaType::Bool:
        w.writeTextElement(QStringLiteral("boolean"), v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        w.writeTextElement(QStringLiteral("int"), QString::number(v.toLongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        // Fixed notation, because XML-RPC doubles have no exponent: 14074000.0 goes out as
        // 14074000.000000, while the default format would give 1.4074e+07.
        w.writeTextElement(QStringLiteral("double"), QString::number(v.toDouble(), 'f', 6));
        break;
    case QMetaType::QVariantList: {
        w.writeStartElement(QStringLiteral("array"));
        w.writeStartElement(QStringLiteral("data"));
        for (const QVariant &item : v.toList())
            writeValue(w, item);
        w.writeEndElement();
        w.writeEndElement();
        break;
    }
    default:
        w.writeTextElement(QStringLiteral("string"), v.toString());
        break;
    }
    w.writeEndElement();
}

// Reads from just after <value> up to and including </value>.
bool readValue(QXmlStreamReader &r, QVariant *out, int depth);

// Moves on to the end tag `name`, passing over text such as line breaks. A further start tag
// fails, which is how a <value> with two type elements is refused.
bool skipToEnd(QXmlStreamReader &r, const QString &name)
{
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement() && r.name() == name)
            return true;
        if (r.isStartElement())
            return false; // nothing else may appear here
    }
    return false;
}

// Expects the reader on the <array> start tag and leaves it on </array>. An empty <data> gives an
// empty list; `out` is written only on success.
bool readArray(QXmlStreamReader &r, QVariant *out, int depth)
{
    QVariantList items;
    // A <value> counts only between <data> and </data>; directly under <array> it makes the answer
    // malformed.
    bool inData = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (!inData && r.name() == QLatin1String("data")) {
                inData = true;
            } else if (inData && r.name() == QLatin1String("value")) {
                QVariant item;
                // This consumes the item's </value> too, so the end tags seen by this loop are
                // those of <data> and <array>.
                if (!readValue(r, &item, depth + 1))
                    return false;
                items.append(item);
            } else {
                return false;
            }
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("data"))
                inData = false;
            else if (r.name() == QLatin1String("array")) {
                *out = items;
                return true;
            }
        }
    }
    return false;
}

// Expects the reader on the <struct> start tag and leaves it on </struct>. Within a member the
// name has to come before the value, since the value is stored as soon as it is read.
bool readStruct(QXmlStreamReader &r, QVariant *out, int depth)
{
    QVariantMap members;
    QString name;
    bool haveName = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("member")) {
                // Without this reset a member that lacks a name would be stored under the name of
                // the member before it.
                haveName = false;
            } else if (r.name() == QLatin1String("name")) {
                name = r.readElementText();
                haveName = true;
            } else if (r.name() == QLatin1String("value") && haveName) {
                QVariant v;
                if (!readValue(r, &v, depth + 1))
                    return false;
                // A name that occurs twice keeps the later value.
                members.insert(name, v);
            } else {
                return false;
            }
        } else if (r.isEndElement() && r.name() == QLatin1String("struct")) {
            *out = members;
            return true;
        }
    }
    return false;
}

// Handles both forms of a value: <value>abc</value> gives the string abc from the collected text,
// while in <value> <int>5</int> </value> the blanks are collected but dropped once the type
// element is found.
bool readValue(QXmlStreamReader &r, QVariant *out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    QString untyped;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isCharacters()) {
            // The stream reader may deliver one text in several pieces, so they are joined.
            untyped += r.text();
            continue;
        }
        if (r.isEndElement() && r.name() == QLatin1String("value")) {
            *out = untyped; // no type element: a string
            return true;
        }
        if (!r.isStartElement())
            continue;
        const QString type = r.name().toString();
        bool ok = true;
        // readElementText() raises a reader error when it meets a child element; the hasError()
        // check below turns that into a failure.
        if (type == QLatin1String("string") || type == QLatin1String("dateTime.iso8601")) {
            *out = r.readElementText();
        } else if (type == QLatin1String("int") || type == QLatin1String("i4") || type == QLatin1String("i8")) {
            *out = r.readElementText().trimmed().toLongLong(&ok);
        } else if (type == QLatin1String("double")) {
            const double d = r.readElementText().trimmed().toDouble(&ok);
            *out = d;
        } else if (type == QLatin1String("boolean")) {
            const QString t = r.readElementText().trimmed();
            // Only 0 and 1 are accepted; a word such as true makes the value malformed.
            ok = t == QLatin1String("0") || t == QLatin1String("1");
            *out = t == QLatin1String("1");
        } else if (type == QLatin1String("base64")) {
            *out = QByteArray::fromBase64(r.readElementText().toLatin1());
        } else if (type == QLatin1String("nil")) {
            // A nil is a successful read that yields an invalid QVariant, so the caller has to
            // tell it from a failure by the return value.
            r.skipCurrentElement();
            *out = QVariant();
        } else if (type == QLatin1String("array")) {
            // The depth is passed on unchanged; readArray() and readStruct() add one for the
            // values inside them.
            ok = readArray(r, out, depth);
        } else if (type == QLatin1String("struct")) {
            ok = readStruct(r, out, depth);
        } else {
            return false;
        }
        if (!ok || r.hasError())
            return false;
        return skipToEnd(r, QStringLiteral("value"));
    }
    return false;
}

// Resolves a host name within the deadline. The lookup itself cannot be interrupted, so
// it runs on a thread of its own that is left to finish when the deadline passes first.
bool resolve(const QString &host, const QDeadlineTimer &deadline, const std::atomic_bool *cancel, QHostAddress *out,
             QString *error)
{
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        QList<QHostAddress> addresses;
        QString error;
    };
    // Shared by this function and the lookup thread, so it lives until the later of the two lets
    // go of it, even when the wait below has been given up.
    auto state = std::make_shared<State>();
    // Both captures are copies: a reference to `host` or to the local pointer would dangle if the
    // deadline passed before the lookup ended.
    std::thread([state, host] {
        const QHostInfo info = QHostInfo::fromName(host);
        // Taken only after the lookup has returned; holding it during the lookup would block the
        // waiting side and its deadline check.
        std::lock_guard<std::mutex> lock(state->m);
        state->addresses = info.addresses();
        state->error = info.errorString();
        state->done = true;
        state->cv.notify_all();
    }).detach();

    // Held through the checks and while the addresses are read; wait_for() releases it during each
    // wait so the thread can store its result.
    std::unique_lock<std::mutex> lock(state->m);
    while (!state->done) {
        if (deadline.hasExpired()) {
            *error = QStringLiteral("name lookup of %1 timed out").arg(host);
            return false;
        }
        if (cancelled(cancel)) {
            *error = QStringLiteral("cancelled");
            return false;
        }
        // With 500 ms left this waits 50 ms, with 20 ms left 20 ms, and never less than 1 ms.
        const qint64 wait = qMin<qint64>(kSliceMs, qMax<qint64>(1, deadline.remainingTime()));
        state->cv.wait_for(lock, std::chrono::milliseconds(wait));
    }
    // The first IPv4 address wins, even when an IPv6 address is listed before it; without one the
    // first address of the list is taken.
    for (const QHostAddress &a : state->addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            *out = a;
            return true;
        }
    }
    if (!state->addresses.isEmpty()) {
        *out = state->addresses.first();
        return true;
    }
    *error = QStringLiteral("name lookup of %1 failed: %2").arg(host, state->error);
    return false;
}

// A contentLength of -1 means the header was absent, and call() then reads until the connection
// closes.
struct HttpHead {
    int status = 0;
    qint64 contentLength = -1;
};

// Takes the head without its closing blank line. Lines are split at the line feed and trimmed,
// which removes the carriage return. Header lines without a name before a colon are skipped, but
// an unreadable or negative length fails the whole head.
bool parseHead(const QByteArray &head, HttpHead *out)
{
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return false;
    // "HTTP/1.1 200 OK" splits into three parts and the second is the status; the reason text may
    // be missing.
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine.first().startsWith("HTTP/"))
        return false;
    bool ok = false;
    out->status = statusLine.at(1).toInt(&ok);
    if (!ok)
        return false;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        if (line.left(colon).trimmed().toLower() == "content-length") {
            const qint64 len = line.mid(colon + 1).trimmed().toLongLong(&ok);
            if (!ok || len < 0)
                return false;
            out->contentLength = len;
        }
    }
    return true;
}

} // namespace

Endpoint Endpoint::fromUrl(const QString &url)
{
    Endpoint e;
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.scheme() != QLatin1String("http") || u.host().isEmpty() || u.port() <= 0
        || u.port() > 65535)
        return e;
    e.host = u.host();
    e.port = quint16(u.port());
    e.valid = true;
    return e;
}

QByteArray encodeCall(const QString &method, const QVariantList &params)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("methodCall"));
    w.writeTextElement(QStringLiteral("methodName"), method);
    w.writeStartElement(QStringLiteral("params"));
    for (const QVariant &p : params) {
        w.writeStartElement(QStringLiteral("param"));
        writeValue(w, p);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return body;
}

// The first <value> decides the result, and nothing after it is read. A value inside <fault>
// becomes a failure text made of its code and message.
Result decodeResponse(const QByteArray &body)
{
    QXmlStreamReader r(body);
    bool inResponse = false;
    bool inFault = false;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QStringRef name = r.name();
        // The root element is checked first, so an HTML page, for example, is reported as no
        // XML-RPC answer.
        if (!inResponse) {
            if (name != QLatin1String("methodResponse"))
                return failure(QStringLiteral("not an XML-RPC answer"));
            inResponse = true;
        } else if (name == QLatin1String("fault")) {
            inFault = true;
        } else if (name == QLatin1String("params") || name == QLatin1String("param")) {
            continue;
        } else if (name == QLatin1String("value")) {
            QVariant v;
            if (!readValue(r, &v, 0))
                return failure(QStringLiteral("malformed value in the answer"));
            if (inFault) {
                const QVariantMap f = v.toMap();
                return failure(QStringLiteral("fault %1: %2")
                                   .arg(f.value(QStringLiteral("faultCode")).toString(),
                                        f.value(QStringLiteral("faultString")).toString()));
            }
            Result ok;
            ok.ok = true;
            ok.value = v;
            return ok;
        } else {
            return failure(QStringLiteral("unexpected element <%1> in the answer").arg(name.toString()));
        }
    }
    // atEnd() is also true after a parse error, so broken or truncated XML has to be told apart
    // from a complete document without a value.
    if (r.hasError())
        return failure(QStringLiteral("malformed answer: ") + r.errorString());
    return failure(QStringLiteral("the answer holds no value"));
}

Result call(const QString &url, const QString &method, const QVariantList &params, int timeoutMs,
            const std::atomic_bool *cancel)
{
    const QDeadlineTimer deadline(qMax(1, timeoutMs));
    const Endpoint ep = Endpoint::fromUrl(url);
    if (!ep.valid)
        return failure(QStringLiteral("not an http://host:port address: ") + url);

    QHostAddress address;
    // A literal IP address is used directly and needs no lookup thread.
    if (!address.setAddress(ep.host)) {
        QString why;
        if (!resolve(ep.host, deadline, cancel, &address, &why))
            return failure(why);
    }

    QTcpSocket socket;
    socket.connectToHost(address, ep.port);
    // A connection attempt cannot be resumed after a timed-out wait, so it gets the whole
    // remaining time at once.
    if (!socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
        return failure(QStringLiteral("cannot connect to %1: %2").arg(url, socket.errorString()));

    // Encoded before the header is built, because Content-Length needs its size in bytes.
    const QByteArray body = encodeCall(method, params);
    QByteArray request = "POST /RPC2 HTTP/1.1\r\nHost: " + ep.host.toUtf8() + ':' + QByteArray::number(ep.port)
                         + "\r\nUser-Agent: BrisolvaneZEFA\r\nContent-Type: text/xml\r\nContent-Length: "
                         + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    socket.write(request);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            return failure(QStringLiteral("sending %1 timed out").arg(method));
        if (cancelled(cancel))
            return failure(QStringLiteral("cancelled"));
        // A slice that merely ran out is no error; the loop goes round to check the deadline and
        // the cancel flag again.
        if (!socket.waitForBytesWritten(int(qMin<qint64>(kSliceMs, qMax<qint64>(1, deadline.remainingTime()))))
            && socket.error() != QAbstractSocket::SocketTimeoutError)
            return failure(QStringLiteral("sending %1 failed: %2").arg(method, socket.errorString()));
    }

    QByteArray data;
    HttpHead head;
    int bodyStart = -1;
    bool closed = false;
    // Each round reads first and judges afterwards. When the peer closes, `closed` is set at the
    // end of a round, and the next one still picks up the last bytes before deciding whether the
    // answer is complete.
    for (;;) {
        data += socket.readAll();
        if (data.size() > kMaxResponseBytes)
            return failure(QStringLiteral("answer to %1 too long").arg(method));
        if (bodyStart < 0) {
            // Searched in all the data so far, since the blank line can be split between two
            // reads. If it starts at byte 120, the body starts at 124.
            const int end = data.indexOf("\r\n\r\n");
            if (end >= 0) {
                if (!parseHead(data.left(end), &head))
                    return failure(QStringLiteral("malformed HTTP answer to ") + method);
                bodyStart = end + 4;
                if (head.status != 200)
                    return failure(QStringLiteral("HTTP status %1 for %2").arg(head.status).arg(method));
            }
        }
        // With the body at 124 and a length of 300, the answer is complete at 424 bytes, without
        // waiting for the server to close.
        if (bodyStart >= 0 && head.contentLength >= 0 && data.size() - bodyStart >= head.contentLength)
            break;
        if (closed) {
            if (bodyStart < 0)
                return failure(QStringLiteral("connection closed before an answer to ") + method);
            if (head.contentLength >= 0)
                return failure(QStringLiteral("answer to %1 cut short").arg(method));
            break; // no length given: the answer ends with the connection
        }
        if (deadline.hasExpired())
            return failure(QStringLiteral("no answer to %1 in time").arg(method));
        if (cancelled(cancel))
            return failure(QStringLiteral("cancelled"));
        if (!socket.waitForReadyRead(int(qMin<qint64>(kSliceMs, qMax<qint64>(1, deadline.remainingTime()))))) {
            if (socket.error() == QAbstractSocket::RemoteHostClosedError
                || socket.state() == QAbstractSocket::UnconnectedState)
                closed = true;
            else if (socket.error() != QAbstractSocket::SocketTimeoutError)
                return failure(QStringLiteral("reading the answer to %1 failed: %2").arg(method, socket.errorString()));
        }
    }
    socket.abort();
    // Bytes beyond the stated length are cut off. The cast to int cannot overflow, because the
    // loop ended with that many bytes present and the total is capped at 8 MiB.
    const QByteArray payload =
        head.contentLength >= 0 ? data.mid(bodyStart, int(head.contentLength)) : data.mid(bodyStart);
    Result r = decodeResponse(payload);
    if (!r.ok)
        r.error = method + QStringLiteral(": ") + r.error;
    return r;
}

// Accepts a frequency sent as a number or as text, such as "14074000". `hertz` stays untouched on
// failure.
bool toHertz(const QVariant &value, double *hertz)
{
    bool ok = false;
    double h = 0;
    switch (int(value.type())) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        h = value.toDouble(&ok);
        break;
    case QMetaType::QString:
        h = value.toString().trimmed().toDouble(&ok); // QString::toDouble reads the C locale
        break;
    default:
        return false;
    }
    // Text such as "nan" or "inf" converts without an error, so it has to be refused separately.
    if (!ok || !std::isfinite(h))
        return false;
    *hertz = h;
    return true;
}

// Gives numbers and booleans in their QVariant text form, a boolean as "true" or "false". Lists,
// structs and nil are refused and leave `text` untouched.
bool toText(const QVariant &value, QString *text)
{
    switch (int(value.type())) {
    case QMetaType::QString:
        *text = value.toString();
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        *text = value.toString();
        return true;
    default:
        return false;
    }
}

} // namespace XmlRpc
