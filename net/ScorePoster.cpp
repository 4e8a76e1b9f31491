/*
 * Posts one document to several addresses in parallel, with at most one request under way for each
 * address. post() records each reply in m_running under its address, and onFinished() removes it
 * and turns the reply into a finished signal with a reason on failure. Outcomes arrive after
 * post() has returned, those of rejected addresses included.
 */
#include "net/ScorePoster.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

ScorePoster::ScorePoster(QNetworkAccessManager *manager, QObject *parent) : QObject(parent), m_manager(manager) {}

ScorePoster::~ScorePoster()
{
    for (const QPointer<QNetworkReply> &reply : qAsConst(m_running))
        if (reply) {
            // abort() emits finished, which would run onFinished() and change m_running while this
            // loop walks it.
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
}

bool ScorePoster::busy() const
{
    for (const QPointer<QNetworkReply> &reply : m_running)
        if (reply)
            return true;
    return false;
}

int ScorePoster::post(const QByteArray &document, const QStringList &addresses)
{
    int started = 0;
    for (const QString &address : addresses) {
        // A skipped address is neither counted nor reported for this document. An address listed
        // twice is also caught here, as its first request is already recorded.
        const QPointer<QNetworkReply> running = m_running.value(address);
        if (running)
            continue; // the newer score goes with the next post
        // Strict mode rejects a malformed address instead of mending it. Text such as server/path
        // has no scheme and is refused below.
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            || url.host().isEmpty()) {
            // Reported after the caller has returned, like every other outcome.
            QTimer::singleShot(0, this, [this, address] {
                emit finished(address, false, QStringLiteral("keine gültige http- oder https-Adresse"));
            });
            continue;
        }
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml; charset=utf-8"));
        request.setTransferTimeout(m_timeoutMs);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = m_manager->post(request, document);
        m_running.insert(address, reply);
        connect(reply, &QNetworkReply::finished, this, [this, reply, address] { onFinished(reply, address); });
        ++started;
    }
    // With three addresses, one still busy and one invalid, this returns 1.
    return started;
}

void ScorePoster::onFinished(QNetworkReply *reply, const QString &address)
{
    reply->deleteLater();
    // Removed before the signal goes out, so a slot may post to the same address again straight
    // away.
    if (m_running.value(address) == reply)
        m_running.remove(address);
    // Without an HTTP response this is 0, which fails both range tests below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        emit finished(address, true, QString());
        return;
    }
    QString reason;
    // Checked before the error code because Qt flags these statuses as errors too. At most 400
    // bytes of the body are quoted.
    if (status >= 400) {
        // The server names its reason in the body (a line of text).
        const QString body = QString::fromUtf8(reply->read(400)).trimmed();
        reason = QStringLiteral("Server antwortet %1").arg(status) + (body.isEmpty() ? QString() : QStringLiteral(": ") + body);
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // An expired transfer time-out arrives as a cancellation. The division drops fractions, so
        // 2500 ms would read as 2 s.
        reason = QStringLiteral("keine Antwort in %1 s").arg(m_timeoutMs / 1000);
    } else {
        reason = reply->errorString();
    }
    emit finished(address, false, reason);
}
