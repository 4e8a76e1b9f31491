#include "server/board/BoardHttp.h"

#include "server/Store.h"
#include "server/board/BoardState.h"
#include "core/Now.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <httplib.h>
#include <memory>

static void loadBoardResources() { Q_INIT_RESOURCE(board); }

namespace Board {

namespace {
struct Service {
    std::unique_ptr<BoardState> state;
    QByteArray map;
    QString problem; // why there is no board
};

Service &service()
{
    static Service s;
    return s;
}

const QCommandLineOption &exerciseOption()
{
    static const QCommandLineOption o(QStringLiteral("exercise"),
                                      QStringLiteral("Übung der Live-Anzeige: Bewerbsdatei (Vorgabe ZEFA_40m_80m.contest)"),
                                      QStringLiteral("DATEI"), QStringLiteral("ZEFA_40m_80m.contest"));
    return o;
}
const QCommandLineOption &dateOption()
{
    static const QCommandLineOption o(QStringLiteral("exercise-date"),
                                      QStringLiteral("Datum der Übung (JJJJ-MM-TT); Sicherungen anderer Tage werden nicht gezeigt"),
                                      QStringLiteral("DATUM"));
    return o;
}
std::string toStd(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}
QString fromStd(const std::string &s) { return QString::fromUtf8(s.data(), int(s.size())); }

QByteArray resource(const QString &name)
{
    QFile f(QStringLiteral(":/board/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Nothing of the board comes from elsewhere, and nothing of it runs inline.
void setPageHeaders(httplib::Response &res)
{
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
                   "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
}

void serveFile(httplib::Server &http, const char *path, const QByteArray &bytes, const char *type)
{
    const std::string body(bytes.constData(), size_t(bytes.size()));
    http.Get(path, [body, type](const httplib::Request &, httplib::Response &res) {
        setPageHeaders(res);
        res.set_header("Cache-Control", "no-cache");
        res.set_content(body, type);
    });
}

void takeBackup(const QString &call, const QByteArray &bytes, const QDateTime &received, QString *reason)
{
    BoardState &state = *service().state;
    BackupReading reading = readBackup(state.exercise(), bytes, received);
    if (!reading.state) {
        *reason = reading.reason;
        state.setNotShown(call, received, reading.reason);
        return;
    }
    state.setBackup(call, std::move(*reading.state));
}

// The latest stored backup of every call, read once at start: the latest that can be shown,
// or else the latest one, named with its reason.
void readStoredBackups(LogStore &store)
{
    QMap<QString, QVector<UploadRow>> byCall;
    for (const UploadRow &row : store.all())
        if (row.kind == Robot::Kind::native)
            byCall[row.call].append(row);
    int shown = 0;
    for (const QVector<UploadRow> &rows : qAsConst(byCall)) {
        for (int i = rows.size() - 1; i >= 0 && i >= rows.size() - 5; --i) {
            QFile file(store.filePath(rows.at(i).id));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QString reason;
            takeBackup(rows.at(i).call, file.readAll(), rows.at(i).receivedAt, &reason);
            if (reason.isEmpty()) {
                ++shown;
                break;
            }
        }
    }
    qInfo().noquote() << "Board: backups of" << byCall.size() << "calls stored," << shown << "shown";

    // The latest score post of each call, as it was taken when it came.
    QMap<QString, UploadRow> latestPost;
    for (const UploadRow &row : store.all())
        if (row.kind == Robot::Kind::score)
            latestPost.insert(row.call, row);
    int posts = 0;
    for (const UploadRow &row : qAsConst(latestPost)) {
        QFile file(store.filePath(row.id));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const ParsedScorePost parsed = parseScorePost(file.readAll(), row.receivedAt);
        QString reason;
        if (parsed.post && service().state->takePost(*parsed.post, row.receivedAt, &reason))
            ++posts;
    }
    qInfo().noquote() << "Board: score posts of" << latestPost.size() << "calls stored," << posts << "shown";
}
} // namespace

void addOptions(QCommandLineParser &parser)
{
    parser.addOptions({exerciseOption(), dateOption()});
}

bool configure(const QCommandLineParser &parser, const LogCheck::ContestCatalog &catalog, QString *error)
{
    return configure(catalog, parser.value(exerciseOption()), parser.value(dateOption()), error);
}

bool configure(const LogCheck::ContestCatalog &catalog, const QString &definition, const QString &date, QString *error)
{
    Service &s = service();
    s.state.reset();
    if (!date.isEmpty() && !QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(date).hasMatch()) {
        *error = s.problem = QStringLiteral("Das Datum der Übung ist nicht von der Form JJJJ-MM-TT: ") + date;
        return false;
    }
    const LogCheck::ContestInfo *contest = catalog.find(definition);
    if (!contest) {
        *error = s.problem = QStringLiteral("Die Übung %1 ist unter den Wettbewerben des Servers nicht zu finden").arg(definition);
        return false;
    }
    QFile map(contest->def.mapfilename);
    if (!map.open(QIODevice::ReadOnly)) {
        *error = s.problem = QStringLiteral("Die Karte %1 ist nicht lesbar").arg(contest->def.mapfilename);
        return false;
    }
    s.map = map.readAll();
    s.state = std::make_unique<BoardState>(Exercise{*contest, catalog.multicalls(), date});
    s.problem.clear();
    return true;
}

void attach(httplib::Server &http, LogStore &store, std::function<QString(const httplib::Request &)> senderOf,
            std::function<bool(const QString &sender)> admitScorePost)
{
    loadBoardResources();
    Service &s = service();
    if (!s.state) {
        if (s.problem.isEmpty())
            s.problem = QStringLiteral("keine Übung eingerichtet");
        qWarning().noquote() << "Board off:" << s.problem;
        const std::string reason = toStd(QStringLiteral("Live-Anzeige nicht verfügbar: ") + s.problem);
        http.Get("/board", [reason](const httplib::Request &, httplib::Response &res) {
            res.status = 503;
            res.set_content(reason, "text/plain; charset=utf-8");
        });
        return;
    }
    readStoredBackups(store);

    serveFile(http, "/board", resource(QStringLiteral("board.html")), "text/html; charset=utf-8");
    serveFile(http, "/board/board.js", resource(QStringLiteral("board.js")), "text/javascript; charset=utf-8");
    serveFile(http, "/board/board.css", resource(QStringLiteral("board.css")), "text/css; charset=utf-8");
    serveFile(http, "/board/map.svg", s.map, "image/svg+xml");

    http.Get("/board/data.json", [](const httplib::Request &req, httplib::Response &res) {
        const BoardState::Snapshot snap = service().state->snapshot(Now::utc());
        const std::string etag = snap.etag.toStdString();
        res.set_header("ETag", etag);
        res.set_header("Cache-Control", "no-cache");
        res.set_header("X-Content-Type-Options", "nosniff");
        if (req.get_header_value("If-None-Match") == etag) {
            res.status = 304;
            return;
        }
        res.set_content(std::string(snap.json.constData(), size_t(snap.json.size())), "application/json");
    });

    http.Post("/score", [&store, senderOf, admitScorePost](const httplib::Request &req, httplib::Response &res) {
        const QString sender = senderOf(req);
        if (!admitScorePost(sender)) {
            res.status = 429;
            res.set_content(toStd(QStringLiteral("Punktestand nicht angenommen: zu viele Punktestände von dieser "
                                                 "Adresse; bitte in einer Minute noch einmal\n")),
                            "text/plain; charset=utf-8");
            return;
        }
        const QDateTime now = Now::utc();
        const QByteArray body(req.body.data(), int(req.body.size()));
        const ParsedScorePost parsed = parseScorePost(body, now);
        QString reason = parsed.error;
        if (parsed.post && service().state->takePost(*parsed.post, now, &reason)) {
            reason.clear();
            // Kept like a backup, so the board shows it again after a restart.
            UploadRow row;
            row.kind = Robot::Kind::score;
            row.receivedAt = now;
            row.call = parsed.post->call;
            row.sender = sender;
            row.md5 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex());
            row.fileName = QStringLiteral("score.xml");
            QString error;
            if (!store.store(row, body, &error)) {
                qWarning().noquote() << "Score post of" << row.call << "not stored:" << error;
                res.status = 503;
                res.set_content(toStd(QStringLiteral("Punktestand angezeigt, aber nicht gespeichert: ") + error + QLatin1Char('\n')),
                                "text/plain; charset=utf-8");
                return;
            }
        }
        if (!reason.isEmpty()) {
            qInfo().noquote() << "Score post from" << sender << "refused:" << reason;
            res.status = body.size() > maxScorePostBytes ? 413 : parsed.post ? 422 : 400;
            res.set_content(toStd(QStringLiteral("Punktestand nicht angenommen: ") + reason + QLatin1Char('\n')),
                            "text/plain; charset=utf-8");
            return;
        }
        res.set_content(toStd(QStringLiteral("Punktestand angenommen\n")), "text/plain; charset=utf-8");
    });

    // A backup stored by the server (answered 200) goes on the board at once; one that is not
    // shown is named in the board's list of backups not shown, with the reason.
    http.set_post_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        if (req.method != "POST" || req.path != "/cgi-bin/zefafileupload.cgi" || res.status != 200)
            return;
        const QString call = fromStd(req.get_file_value("call_sign").content).trimmed().toUpper();
        const std::string &content = req.get_file_value("logfile").content;
        QString reason;
        takeBackup(call, QByteArray(content.data(), int(content.size())), Now::utc(), &reason);
        if (!reason.isEmpty())
            qInfo().noquote() << "Board: backup of" << call << "not shown:" << reason;
    });
}

} // namespace Board
