#pragma once
// The transfers to and from the organiser's servers: the log upload, the call list download
// and the version check. Each is one object on the caller's thread that sends its request on
// a QNetworkAccessManager it is given and reports through signals when the answer is in;
// nothing waits. Each reports once through `signal` (the download only when it has something
// to say) and then emits `finished`.
#include "net/GitUpdate.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// What the three transfers share: one request at a time on the given manager, and the
// end of the transfer.
class NetTransfer : public QObject
{
    Q_OBJECT
public:
    ~NetTransfer() override;

    // Sends the request; the result comes through the signals, never from within start().
    virtual void start() = 0;
    // Whether the result has been reported.
    bool isFinished() const { return m_finished; }

signals:
    void finished();

protected:
    NetTransfer(QNetworkAccessManager *manager, QObject *parent);

    // A GET that follows redirects, with `timeoutMs` for connecting and for each wait for
    // data; `onDone` runs once its reply has finished.
    void get(const QString &url, int timeoutMs, std::function<void(QNetworkReply *)> onDone);
    // Follows `reply`, the one request under way: `onDone` runs once it has finished; the
    // reply goes afterwards.
    void watch(QNetworkReply *reply, std::function<void(QNetworkReply *)> onDone);
    // Drops the reply under way, if any, without its result.
    void dropReply();
    // Emits `finished`, once.
    void end();
    // Runs `report` after the caller of start() has returned.
    void reportLater(std::function<void()> report);

    QNetworkAccessManager *manager() const { return m_manager; }

private:
    QNetworkAccessManager *m_manager; // outlives the transfer
    QPointer<QNetworkReply> m_reply;
    bool m_finished = false;
};

// Downloads the call list into "OeCallList.tmp" of the working folder and reports one
// status text through `signal` (none when the body is too short to be a call list).
class OECalllist_Update : public NetTransfer
{
    Q_OBJECT
public:
    OECalllist_Update(const QString &workingFolder, const QString &url, QNetworkAccessManager *manager,
                      QObject *parent = nullptr);

    // Time-out for connecting and for each read, in milliseconds.
    static constexpr int timeoutMs = 3000;
    // A body must be longer than this to count as a call list.
    static constexpr int minimumBodySize = 1000;

    static QString successText();

    void start() override;

signals:
    void signal(const QString &statusmessage);

private:
    void onReply(QNetworkReply *reply);

    const QString m_workingFolder;
    const QString m_url;
};

// Uploads one file to the log server as a multipart form ("call_sign", then "logfile") and
// checks the server's reply against the file's MD5 digest. Reports one status text
// through `signal`.
class Uploadhandler : public NetTransfer
{
    Q_OBJECT
public:
    // With the call sign "TESTCALL" the file is replaced by "TESTCALL.log.tmp" in
    // `testFolder`, written with the content "Test".
    Uploadhandler(const QString &filename, const QString &callsign, const QString &log_post_url,
                  QNetworkAccessManager *manager, const QString &testFolder = QString(), QObject *parent = nullptr);

    // Time-out for connecting and for each wait for reply data, in milliseconds.
    static constexpr int timeoutMs = 5000;
    static constexpr int attempts = 2;

    static QString successText();
    // The status of an upload ended before the server answered (the program closed).
    static QString abortedText();
    // Whether a status says the server answered but did not confirm the digest.
    static bool answeredUnconfirmed(const QString &status);
    // The digest check of a reply body: the 32 characters after the first `md5">`.
    static bool digestConfirmed(const QByteArray &replyBody, const QByteArray &md5Hex);

    QString filename() const { return m_filename; }

    void start() override;
    // Ends an upload under way at once: it reports abortedText() before this returns.
    void abort();

signals:
    void signal(const QString &status);

private:
    void sendAttempt();
    void onReply(QNetworkReply *reply);
    void report(const QString &status);

    QString m_filename;
    const QString m_callsign;
    const QString m_url;
    QString m_prepareError;
    QByteArray m_content;
    QByteArray m_digest;
    int m_attempt = 0;
    QString m_status; // of the last attempt
};

// Fetches the published version source and reports the version and download address it names
// through `signal` (an empty version when there is no network, no such line or no good reply).
class VersionCheck : public NetTransfer
{
    Q_OBJECT
public:
    VersionCheck(const QString &url, QNetworkAccessManager *manager, QObject *parent = nullptr);
    static constexpr int timeoutMs = 5000;

    void start() override;

signals:
    void signal(const VersionSource::Published &published);

private:
    void onReply(QNetworkReply *reply);

    const QString m_url;
};

Q_DECLARE_METATYPE(VersionSource::Published)
