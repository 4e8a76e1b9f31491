#include "net/LogUploader.h"

#include "contest/ReferenceLists.h"
#include "core/FileSaver.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
// A GET that follows redirects, with `timeoutMs` for connecting and for each read; returns
// the finished reply (the caller deletes it). Runs a local event loop of the calling worker.
QNetworkReply *getAndWait(QNetworkAccessManager &manager, const QString &url, int timeoutMs)
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return reply;
}
} // namespace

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
    QNetworkAccessManager manager;
    QNetworkReply *reply = getAndWait(manager, m_url, timeoutMs);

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
    const FileSaver::Result saved = FileSaver::writeAtomically(m_workingFolder + QStringLiteral("OeCallList.tmp"), body);
    if (!saved.ok) {
        emit signal(QStringLiteral("Namensliste konnte nicht gespeichert werden - %1").arg(saved.error));
        return;
    }
    emit signal(successText());
}

// --- log upload ---

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>

Uploadhandler::Uploadhandler(const QString &filename, const QString &callsign, const QString &log_post_url,
                             const QString &testFolder, QObject *parent)
    : QThread(parent), m_filename(filename), m_callsign(callsign), m_url(log_post_url)
{
    if (m_callsign == QLatin1String("TESTCALL")) {
        const QString folder = testFolder.isEmpty() ? QDir::currentPath() + QLatin1Char('/') : testFolder;
        m_filename = folder + QStringLiteral("TESTCALL.log.tmp");
        const FileSaver::Result saved = FileSaver::writeAtomically(m_filename, QByteArrayLiteral("Test"));
        if (!saved.ok)
            m_prepareError = QStringLiteral("Datei ") + m_filename + QStringLiteral(" nicht gefunden");
    }
}

QString Uploadhandler::successText() { return QStringLiteral("Übertragung zu Server erfolgreich"); }

namespace {
QString unconfirmedPrefix() { return QStringLiteral("Übertragung nicht bestätigt - "); }
} // namespace

bool Uploadhandler::answeredUnconfirmed(const QString &status) { return status.startsWith(unconfirmedPrefix()); }

bool Uploadhandler::digestConfirmed(const QByteArray &replyBody, const QByteArray &md5Hex)
{
    if (md5Hex.size() != 32)
        return false; // nothing a reply could confirm
    const QString text = QString::fromUtf8(replyBody);
    const int at = text.indexOf(QLatin1String("md5\">"));
    // Without the marker the comparison starts at the fifth character, as it always has.
    const QString got = text.mid(at + 5, 32);
    return got == QString::fromLatin1(md5Hex);
}

void Uploadhandler::run()
{
    if (!m_prepareError.isEmpty()) {
        emit signal(m_prepareError);
        return;
    }
    QFile file(m_filename);
    if (!file.open(QIODevice::ReadOnly)) {
        emit signal(QStringLiteral("Datei ") + m_filename + QStringLiteral(" nicht gefunden"));
        return;
    }
    const QByteArray content = file.readAll();
    file.close();
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
    const QString baseName = QFileInfo(m_filename).fileName();

    QNetworkAccessManager manager;
    QString status;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart call;
        call.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"call_sign\""));
        call.setBody(m_callsign.toUtf8());
        QHttpPart log;
        log.setHeader(QNetworkRequest::ContentDispositionHeader,
                      QStringLiteral("form-data; name=\"logfile\"; filename=\"%1\"").arg(baseName));
        log.setBody(content);
        multi->append(call);
        multi->append(log);

        QNetworkRequest request{QUrl(m_url)};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(timeoutMs);
        QNetworkReply *reply = manager.post(request, multi);
        multi->setParent(reply);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();

        const QNetworkReply::NetworkError error = reply->error();
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QString errorText = reply->errorString();
        const QByteArray body = code.isValid() ? reply->readAll() : QByteArray();
        reply->deleteLater();

        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
            status = QStringLiteral("Zeitüberschreitung der Verbindung - Timeout to server - %1 ").arg(errorText);
            continue;
        }
        if (!code.isValid()) {
            status = QStringLiteral("Unbekannter Verbindungsfehler -%1").arg(errorText);
            continue;
        }
        // Any HTTP reply ends the attempts; its body is checked whatever its status.
        if (digestConfirmed(body, digest))
            status = successText();
        else
            status = unconfirmedPrefix() + QStringLiteral("der Server hat die Prüfsumme der Datei nicht bestätigt "
                                                          "(HTTP %1)")
                         .arg(code.toInt());
        break;
    }
    emit signal(status);
}

// --- version check ---

#include "net/GitUpdate.h"

VersionCheck::VersionCheck(const QString &url, QObject *parent) : QThread(parent), m_url(url)
{
    qRegisterMetaType<VersionSource::Published>();
}

void VersionCheck::run()
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = getAndWait(manager, m_url, timeoutMs);
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool ok = reply->error() == QNetworkReply::NoError && code.isValid() && code.toInt() / 100 == 2;
    const VersionSource::Published published = ok ? VersionSource::parse(reply->readAll()) : VersionSource::Published();
    reply->deleteLater();
    emit signal(published);
}
