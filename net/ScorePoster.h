#pragma once
// Sends the live score document by HTTP POST to one or more addresses through the
// QNetworkAccessManager it is given; every reply is handled by its signal, nothing waits. Only the
// newest score matters: while a post to an address is still under way, a newer one for that
// address is dropped, and a failed post is not repeated (the next one carries the newer score).
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

class ScorePoster : public QObject
{
    Q_OBJECT
public:
    explicit ScorePoster(QNetworkAccessManager *manager, QObject *parent = nullptr);
    // Posts under way are dropped without a report.
    ~ScorePoster() override;

    // Starts one post per address; gives the number started (addresses still busy and
    // addresses that are no http(s) URL are skipped, the latter reported by `finished`).
    int post(const QByteArray &document, const QStringList &addresses);
    bool busy() const;

    // How long one post may take without any data moving.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    static constexpr int defaultTimeoutMs = 20000;

signals:
    // One post ended: `ok` when the address took it (2xx); else `error` says why (German).
    void finished(const QString &address, bool ok, const QString &error);

private:
    void onFinished(QNetworkReply *reply, const QString &address);

    QNetworkAccessManager *m_manager;
    QHash<QString, QPointer<QNetworkReply>> m_running;
    int m_timeoutMs = defaultTimeoutMs;
};
