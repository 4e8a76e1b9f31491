#include "server/UploadServer.h"

#include "server/RobotReading.h"
#include "server/HttpServer.h"
#include "server/Pages.h"
#include "server/board/BoardHttp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>

#include <cstring>
#include <cerrno>
#include <sys/socket.h>

namespace {
const char *htmlType = "text/html; charset=utf-8";

QString fromStd(const std::string &s) { return QString::fromUtf8(s.data(), int(s.size())); }
std::string toStd(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// A call sign as the logger sends it: letters, digits and strokes, in capitals.
bool plausibleCall(const QString &call)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9/]{3,20}$"));
    return pattern.match(call).hasMatch();
}
} // namespace

UploadServer::UploadServer(LogStore &store, const LogCheck::ContestCatalog &catalog, Options options)
    : m_store(store), m_catalog(catalog), m_options(std::move(options)), m_http(std::make_unique<HttpServer>(HttpServer::Limits{workerThreads})),
      m_uploads(m_options.uploadsPerMinute), m_scorePosts(m_options.scorePostsPerMinute), m_pendingReader(store, catalog)
{
    routes();
}

UploadServer::~UploadServer() = default;

void UploadServer::routes()
{
    httplib::Server &http = *m_http;
    // A body larger than this is refused from its Content-Length, before it is read.
    http.set_payload_max_length(size_t(m_options.maxRequestBytes));
    // The library would read and drop an over-long body before it answers; the announced
    // length is enough to refuse it at once.
    http.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        if (req.get_header_value<uint64_t>("Content-Length") <= quint64(m_options.maxRequestBytes))
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 413;
        res.set_header("Connection", "close");
        res.set_content(toStd(Pages::refused(QStringLiteral("Log nicht angenommen"),
                                             QStringLiteral("Die Einsendung ist größer als %1 MiB")
                                                 .arg(m_options.maxRequestBytes / (1024 * 1024)))),
                        htmlType);
        return httplib::Server::HandlerResponse::Handled;
    });
    // Each connection serves one request and ends with its reply: a connection kept open for a
    // next request would hold a worker while the board's viewers wait five seconds between
    // polls. A connection that has sent nothing yet holds no worker (see HttpServer).

    auto senderOf = [this](const httplib::Request &req) {
        QString sender = fromStd(req.remote_addr);
        if (!m_options.trustedProxy.isEmpty() && sender == m_options.trustedProxy && req.has_header("X-Forwarded-For")) {
            const QStringList hops = fromStd(req.get_header_value("X-Forwarded-For")).split(QLatin1Char(','));
            sender = hops.last().trimmed();
        }
        return sender;
    };

    auto upload = [this, senderOf](const QString &kind) {
        return [this, senderOf, kind](const httplib::Request &req, httplib::Response &res) {
            const QString sender = senderOf(req);
            auto refuse = [&](int code, const QString &reason) {
                qInfo().noquote() << "Upload from" << sender << "refused:" << reason;
                res.status = code;
                res.set_content(toStd(Pages::refused(QStringLiteral("Log nicht angenommen"), reason)), htmlType);
            };
            if (!req.is_multipart_form_data() || !req.has_file("call_sign") || !req.has_file("logfile"))
                return refuse(400, QStringLiteral("Erwartet wird ein Formular mit den Feldern call_sign und logfile"));
            if (!m_uploads.admit(sender, std::chrono::steady_clock::now()))
                return refuse(429, QStringLiteral("Zu viele Einsendungen von dieser Adresse; bitte in einer Minute noch einmal"));
            // Some stations write the portable stroke as "-" in their settings.
            const QString call = fromStd(req.get_file_value("call_sign").content).trimmed().toUpper().replace(QLatin1Char('-'), QLatin1Char('/'));
            if (!plausibleCall(call))
                return refuse(400, QStringLiteral("Das Rufzeichen ist ungültig"));
            const httplib::MultipartFormData file = req.get_file_value("logfile");
            const QByteArray content(file.content.data(), int(file.content.size()));

            UploadRow row;
            row.kind = kind == Robot::Kind::log && call == QLatin1String("TESTCALL") ? Robot::Kind::test : kind;
            row.receivedAt = QDateTime::currentDateTimeUtc();
            row.call = call;
            row.sender = sender;
            row.md5 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
            row.fileName = fromStd(file.filename).left(200);
            if (row.kind == Robot::Kind::log) {
                // Only what decides whether the log is taken at all is read before the reply;
                // the robot reads it through after it (see PendingReader).
                const Robot::Inspection screened = Robot::screen(content, call, m_catalog);
                row.contest = screened.contest;
                row.status = screened.fatal.isEmpty() ? Robot::Status::pending : Robot::Status::refused;
                row.reason = screened.fatal;
            }
            QString error;
            if (!m_store.store(row, content, &error)) {
                qCritical().noquote() << "Upload from" << sender << "for" << call << "not stored:" << error;
                return refuse(500, QStringLiteral("Das Log konnte nicht gespeichert werden; bitte später noch einmal senden"));
            }
            qInfo().noquote() << "Stored" << row.kind << "upload" << row.id << "for" << call << "from" << sender << row.size
                              << "bytes, status" << row.status;
            if (row.status == Robot::Status::pending)
                m_pendingReader.wake();
            if (row.status == Robot::Status::refused) {
                res.status = 422;
                res.set_content(toStd(Pages::refused(QStringLiteral("Log abgelehnt"), row.reason)), htmlType);
                return;
            }
            // Only now, with the file and its row on disk, is the digest confirmed.
            res.set_content(toStd(Pages::stored(row)), htmlType);
        };
    };
    http.Post("/cgi-bin/upload.cgi", upload(Robot::Kind::log));
    http.Post("/cgi-bin/zefafileupload.cgi", upload(Robot::Kind::native));

    // The organiser's check results, as the check command wrote them.
    if (!m_options.resultsDir.isEmpty()) {
        http.set_file_extension_and_mimetype_mapping("html", htmlType);
        http.set_file_extension_and_mimetype_mapping("csv", "text/csv; charset=utf-8");
        http.set_file_extension_and_mimetype_mapping("txt", "text/plain; charset=utf-8");
        http.set_mount_point("/results", toStd(m_options.resultsDir));
    }

    http.Get("/cgi-bin/show.cgi", [this](const httplib::Request &, httplib::Response &res) {
        res.set_content(toStd(Pages::show(m_store.listed())), htmlType);
    });
    http.Get("/cgi-bin/receipt.cgi", [this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<UploadRow> row = m_store.upload(fromStd(req.get_param_value("id")));
        if (!row || row->kind != Robot::Kind::log) {
            res.status = 404;
            res.set_content(toStd(Pages::refused(QStringLiteral("Nicht gefunden"), QStringLiteral("Keine solche Einsendung"))), htmlType);
            return;
        }
        res.set_content(toStd(Pages::receipt(*row, m_store.history(row->call))), htmlType);
    });
    Board::attach(http, m_store, senderOf, [this](const QString &sender) {
        return m_scorePosts.admit(sender, std::chrono::steady_clock::now());
    });
}

bool UploadServer::bind()
{
    const std::string host = toStd(m_options.host);
    int listening = -1;
    m_http->set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = int(sock);
    });
    bool ok = false;
    if (m_options.port == 0) {
        m_port = m_http->bind_to_any_port(host);
        ok = m_port > 0;
    } else {
        m_port = m_options.port;
        ok = m_http->bind_to_port(host, m_port);
    }
    // The library listens with room for five connections not yet taken: the board's viewers
    // connecting in a burst would be turned away and wait seconds to try again. Listening once
    // more on the bound socket gives the queue the system's size.
    if (ok && listening >= 0 && ::listen(listening, SOMAXCONN) != 0)
        qWarning().noquote() << "Listening queue left at the library's size:" << std::strerror(errno);
    return ok;
}

bool UploadServer::serve()
{
    // What an earlier run confirmed but did not read through is read now, before anything new.
    m_pendingReader.start();
    const bool served = m_http->listen_after_bind();
    m_pendingReader.stop();
    return served;
}

void UploadServer::stop() { m_http->stop(); }
