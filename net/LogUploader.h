#pragma once
// Network workers: the log upload and the call list download.
#include "net/GitUpdate.h"

#include <QMetaType>
#include <QString>
#include <QThread>

// Downloads the call list into "OeCallList.tmp" of the working folder and reports one
// status text through `signal`.
class OECalllist_Update : public QThread
{
    Q_OBJECT
public:
    OECalllist_Update(const QString &workingFolder, const QString &url, QObject *parent = nullptr);

    // Time-out for connecting and for each read, in milliseconds.
    static constexpr int timeoutMs = 3000;
    // A body must be longer than this to count as a call list.
    static constexpr int minimumBodySize = 1000;

    static QString successText();

signals:
    void signal(const QString &statusmessage);

protected:
    void run() override;

private:
    const QString m_workingFolder;
    const QString m_url;
};

// Uploads one file to the log server as a multipart form ("call_sign", then "logfile") and
// checks the server's reply against the file's MD5 digest. Reports one status text
// through `signal`.
class Uploadhandler : public QThread
{
    Q_OBJECT
public:
    // With the call sign "TESTCALL" the file is replaced by "TESTCALL.log.tmp" in
    // `testFolder`, written with the content "Test".
    Uploadhandler(const QString &filename, const QString &callsign, const QString &log_post_url,
                  const QString &testFolder = QString(), QObject *parent = nullptr);

    // Time-out for connecting and for each wait for reply data, in milliseconds.
    static constexpr int timeoutMs = 5000;
    static constexpr int attempts = 2;

    static QString successText();
    // Whether a status says the server answered but did not confirm the digest.
    static bool answeredUnconfirmed(const QString &status);
    // The digest check of a reply body: the 32 characters after the first `md5">`.
    static bool digestConfirmed(const QByteArray &replyBody, const QByteArray &md5Hex);

    QString filename() const { return m_filename; }

signals:
    void signal(const QString &status);

protected:
    void run() override;

private:
    QString m_filename;
    const QString m_callsign;
    const QString m_url;
    QString m_prepareError;
};

// Fetches the published version source and reports the version and download address it names
// through `signal` (an empty version when there is no network, no such line or no good reply).
class VersionCheck : public QThread
{
    Q_OBJECT
public:
    VersionCheck(const QString &url, QObject *parent = nullptr);
    static constexpr int timeoutMs = 5000;

signals:
    void signal(const VersionSource::Published &published);

protected:
    void run() override;

private:
    const QString m_url;
};

Q_DECLARE_METATYPE(VersionSource::Published)
