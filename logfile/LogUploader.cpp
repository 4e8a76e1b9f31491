/*
 * Downloads the call list in a thread of its own and stores it as a .tmp file in the working
 * folder. run() waits for the reply in a local event loop, then checks network error, HTTP status,
 * size and content in turn, and writes only a body that passes them all. Failures and success are
 * emitted as texts, but a body that is too small ends the run without one.
 */
#include "logfile/LogUploader.h"

#include "contest/ReferenceLists.h"
#include "core/FileSaver.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

OECalllist_Update::OECalllist_Update(const QString &workingFolder, const QString &url, QObject *parent)
    : QThread(parent), m_workingFolder(workingFolder), m_url(url)
{
}

QString OECalllist_Update::successText()
{
    return QStringLiteral("Aktuelle Namensliste als .tmp ins Benutzerverzeichnis geladen");
}

void OECalllist_Update::run()
{
    // Created inside run() so that it belongs to this thread, whose event loop below serves it.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(m_url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);

    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not emit finished again, and the loop would wait
    // forever.
    if (!reply->isFinished())
        loop.exec();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = error == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    const QString errorText = reply->errorString();
    reply->deleteLater();

    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        // The transfer time-out aborts the reply; nothing else here cancels it.
        emit signal(QStringLiteral("Zeitüberschreitung der Verbindung - Timeout to server - %1 ").arg(errorText));
        return;
    }
    if (error != QNetworkReply::NoError) {
        emit signal(QStringLiteral("Unbekannter Verbindungsfehler -%1").arg(errorText));
        return;
    }
    // A reply without an HTTP status, as from a non-HTTP address, counts as 200.
    const int code = status.isValid() ? status.toInt() : 200;
    if (code < 200 || code > 299) {
        // An error page is never taken for the call list.
        emit signal(QStringLiteral("Unbekannter Verbindungsfehler -HTTP %1").arg(code));
        return;
    }
    if (body.size() <= minimumBodySize)
        return;
    const QString problem = callListBodyProblem(body);
    if (!problem.isEmpty()) {
        // A portal or proxy page may answer 200; the stored list stays.
        qWarning().noquote() << "Downloaded call list from" << m_url << "not used:" << problem;
        emit signal(QStringLiteral("Namensliste nicht übernommen - %1").arg(problem));
        return;
    }
    // The name is appended directly, so the working folder has to end with a separator.
    const FileSaver::Result saved = FileSaver::writeAtomically(m_workingFolder + QStringLiteral("OeCallList.tmp"), body);
    if (!saved.ok) {
        emit signal(QStringLiteral("Namensliste konnte nicht gespeichert werden - %1").arg(saved.error));
        return;
    }
    emit signal(successText());
}
