#pragma once
// The log server's HTTP side: the upload form the logger posts to, the native-log backups,
// the list of logs received and the receipt of each upload.
#include "server/PendingReader.h"
#include "server/RateLimit.h"
#include "server/Store.h"
#include "server/logcheck/ContestCatalog.h"

#include <QString>
#include <memory>

namespace httplib {
class Server;
}

class UploadServer
{
public:
    struct Options {
        QString host = QStringLiteral("127.0.0.1");
        int port = 8080;                      // 0: any free port
        qint64 maxRequestBytes = 4 * 1024 * 1024;
        int uploadsPerMinute = 30;            // per sender address
        int scorePostsPerMinute = 60;         // per sender address (a station posts every two minutes)
        QString trustedProxy;                 // a reverse proxy whose X-Forwarded-For is believed
        QString resultsDir;                   // published under /results/ (when it exists)
    };

    UploadServer(LogStore &store, const LogCheck::ContestCatalog &catalog, Options options);
    // Requests served at once (each on its own thread; a slow upload holds one for its time).
    static constexpr int workerThreads = 32;
    ~UploadServer();

    // Binds the address; false when it cannot. Then `port()` is the port bound.
    bool bind();
    int port() const { return m_port; }
    // Serves until stop() is called (from any thread); the robot reads the confirmed contest
    // logs through meanwhile.
    bool serve();
    void stop();

private:
    void routes();

    LogStore &m_store;
    const LogCheck::ContestCatalog &m_catalog;
    const Options m_options;
    std::unique_ptr<httplib::Server> m_http;
    int m_port = 0;
    RateLimit m_uploads;
    RateLimit m_scorePosts;
    PendingReader m_pendingReader;
};
