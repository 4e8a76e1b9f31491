/*
 * Runs three kinds of HTTP transfer over a shared base that follows one reply at a time and closes
 * the transfer exactly once. In each, start() sends a request, watch() hands the finished reply to
 * onReply(), and that emits the outcome before end() emits finished. The upload alone may go back
 * from onReply() to sendAttempt() before it reports. Failures known before anything is sent take
 * the deferred path through reportLater(), so that callers see the same order of events in both
 * cases.
 */
#include "net/LogUploader.h"

#include "contest/ReferenceLists.h"
#include "core/FileSaver.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

// --- what the transfers share ---

NetTransfer::NetTransfer(QNetworkAccessManager *manager, QObject *parent) : QObject(parent), m_manager(manager) {}

// A transfer destroyed in mid-request takes its reply with it and emits nothing.
NetTransfer::~NetTransfer() { dropReply(); }

void NetTransfer::get(const QString &url, int timeoutMs, std::function<void(QNetworkReply *)> onDone)
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    watch(m_manager->get(request), std::move(onDone));
}

void NetTransfer::watch(QNetworkReply *reply, std::function<void(QNetworkReply *)> onDone)
{
    // The previous pointer is overwritten without being aborted, so no other request may be under
    // way here. A second upload attempt meets this because the lambda below clears the pointer
    // before it calls onDone.
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, onDone = std::move(onDone)] {
        // Cleared before onDone runs, so that a dropReply() from inside the handler cannot abort
        // the reply being read, and a new request started there can take the slot.
        if (m_reply == reply)
            m_reply.clear();
        // Deletion waits for the event loop, so onDone can still read the reply although it is
        // already scheduled to go.
        reply->deleteLater();
        onDone(reply);
    });
}

void NetTransfer::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply.clear();
    // Must come before abort(), which itself emits the reply's finished signal. Still connected,
    // an aborted upload would look like a time-out and send its next attempt.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void NetTransfer::end()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

void NetTransfer::reportLater(std::function<void()> report)
{
    // The zero timer fires on the next turn of the event loop. With this object as its context,
    // the report is dropped if the transfer is destroyed first.
    QTimer::singleShot(0, this, std::move(report));
}

namespace {
QString timeoutText(const QString &errorText)
{
    return QStringLiteral("Zeitüberschreitung der Verbindung - Timeout to server - %1 ").arg(errorText);
}
QString connectionErrorText(const QString &what) { return QStringLiteral("Unbekannter Verbindungsfehler -%1").arg(what); }
// The transfer time-out aborts a reply; nothing else cancels one whose result is wanted.
bool timedOut(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
}
} // namespace

// --- call list download ---

OECalllist_Update::OECalllist_Update(const QString &workingFolder, const QString &url, QNetworkAccessManager *manager,
                                     QObject *parent)
    : NetTransfer(manager, parent), m_workingFolder(workingFolder), m_url(url)
{
}

QString OECalllist_Update::successText()
{
    return QStringLiteral("Aktuelle Namensliste als .tmp ins Benutzerverzeichnis geladen");
}

void OECalllist_Update::start()
{
    get(m_url, timeoutMs, [this](QNetworkReply *reply) { onReply(reply); });
}

void OECalllist_Update::onReply(QNetworkReply *reply)
{
    // Everything needed is copied out of the reply first. Qt reports HTTP statuses such as 404 as
    // errors, so those leave the body empty and end as a connection error below.
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = error == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    const QString errorText = reply->errorString();
    auto report = [this](const QString &text) {
        emit signal(text);
        end();
    };

    if (timedOut(error))
        return report(timeoutText(errorText));
    if (error != QNetworkReply::NoError)
        return report(connectionErrorText(errorText));
    // A reply without an HTTP status, as from a file URL, counts as 200 once it is free of errors.
    const int code = status.isValid() ? status.toInt() : 200;
    // An error page is never taken for the call list.
    if (code < 200 || code > 299)
        return report(connectionErrorText(QStringLiteral("HTTP %1").arg(code)));
    // Exactly 1000 bytes still ends here with finished alone and no status text; 1001 bytes go on
    // to the content check.
    if (body.size() <= minimumBodySize)
        return end();
    const QString problem = callListBodyProblem(body);
    if (!problem.isEmpty()) {
        // A portal or proxy page may answer 200; the stored list stays.
        qWarning().noquote() << "Downloaded call list from" << m_url << "not used:" << problem;
        return report(QStringLiteral("Namensliste nicht übernommen - %1").arg(problem));
    }
    // Folder and name are joined as they stand, so the working folder must end with a separator.
    // The list lands beside the stored one under a .tmp name and does not replace it here.
    const FileSaver::Result saved = FileSaver::writeAtomically(m_workingFolder + QStringLiteral("OeCallList.tmp"), body);
    if (!saved.ok)
        return report(QStringLiteral("Namensliste konnte nicht gespeichert werden - %1").arg(saved.error));
    report(successText());
}

// --- log upload ---

Uploadhandler::Uploadhandler(const QString &filename, const QString &callsign, const QString &log_post_url,
                             QNetworkAccessManager *manager, const QString &testFolder, QObject *parent)
    : NetTransfer(manager, parent), m_filename(filename), m_callsign(callsign), m_url(log_post_url)
{
    // The comparison is case-sensitive, and the file name passed in is discarded. A given
    // testFolder must bring its own trailing separator; only the current path gets one added. A
    // failed write is kept for start() to report, since no one can be connected to the signal
    // during construction.
    if (m_callsign == QLatin1String("TESTCALL")) {
        const QString folder = testFolder.isEmpty() ? QDir::currentPath() + QLatin1Char('/') : testFolder;
        m_filename = folder + QStringLiteral("TESTCALL.log.tmp");
        const FileSaver::Result saved = FileSaver::writeAtomically(m_filename, QByteArrayLiteral("Test"));
        if (!saved.ok)
            m_prepareError = QStringLiteral("Datei ") + m_filename + QStringLiteral(" nicht gefunden");
    }
}

QString Uploadhandler::successText() { return QStringLiteral("Übertragung zu Server erfolgreich"); }

QString Uploadhandler::abortedText()
{
    return QStringLiteral("Nicht übermittelt - Programm beendet, bevor der Server geantwortet hat");
}

namespace {
QString unconfirmedPrefix() { return QStringLiteral("Übertragung nicht bestätigt - "); }
} // namespace

bool Uploadhandler::answeredUnconfirmed(const QString &status) { return status.startsWith(unconfirmedPrefix()); }

bool Uploadhandler::digestConfirmed(const QByteArray &replyBody, const QByteArray &md5Hex)
{
    // An empty digest would otherwise equal the empty string that mid() yields for a very short
    // reply, and so pass as confirmed.
    if (md5Hex.size() != 32)
        return false; // nothing a reply could confirm
    // The marker is five characters long: found at index 10, it puts the digest at 15 to 46. When
    // it is missing, indexOf gives -1 and reading starts at index 4. The comparison is
    // case-sensitive against lowercase hex, so a digest in capitals does not confirm.
    const QString text = QString::fromUtf8(replyBody);
    const int at = text.indexOf(QLatin1String("md5\">"));
    // Without the marker the comparison starts at the fifth character, as it always has.
    const QString got = text.mid(at + 5, 32);
    return got == QString::fromLatin1(md5Hex);
}

void Uploadhandler::start()
{
    QString problem = m_prepareError;
    QFile file(m_filename);
    if (problem.isEmpty() && !file.open(QIODevice::ReadOnly))
        problem = QStringLiteral("Datei ") + m_filename + QStringLiteral(" nicht gefunden");
    if (!problem.isEmpty()) {
        reportLater([this, problem] { report(problem); });
        return;
    }
    // Content and digest are taken once, before the first attempt, so a repeat sends the same
    // bytes and is checked against the same digest even if the file changes in between.
    m_content = file.readAll();
    file.close();
    m_digest = QCryptographicHash::hash(m_content, QCryptographicHash::Md5).toHex();
    sendAttempt();
}

void Uploadhandler::sendAttempt()
{
    ++m_attempt;
    // The form is built anew for each attempt because the previous one belongs to its reply and is
    // deleted with it.
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart call;
    call.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"call_sign\""));
    call.setBody(m_callsign.toUtf8());
    QHttpPart log;
    log.setHeader(QNetworkRequest::ContentDispositionHeader,
                  QStringLiteral("form-data; name=\"logfile\"; filename=\"%1\"").arg(QFileInfo(m_filename).fileName()));
    log.setBody(m_content);
    multi->append(call);
    multi->append(log);

    QNetworkRequest request{QUrl(m_url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager()->post(request, multi);
    // The form must live as long as the request reads from it; as a child of the reply it is freed
    // together with it.
    multi->setParent(reply);
    watch(reply, [this](QNetworkReply *r) { onReply(r); });
}

void Uploadhandler::onReply(QNetworkReply *reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString errorText = reply->errorString();
    // The body is read whenever a status code arrived, even with an error set, because an error
    // page can still carry the digest.
    const QByteArray body = code.isValid() ? reply->readAll() : QByteArray();

    bool again = true;
    // Tested before the status code, so a reply that stalled after its headers is tried again
    // rather than judged on half a body.
    if (timedOut(error)) {
        m_status = timeoutText(errorText);
    } else if (!code.isValid()) {
        m_status = connectionErrorText(errorText);
    } else {
        // Any HTTP reply ends the attempts; its body is checked whatever its status.
        again = false;
        if (digestConfirmed(body, m_digest))
            m_status = successText();
        else
            m_status = unconfirmedPrefix()
                       + QStringLiteral("der Server hat die Prüfsumme der Datei nicht bestätigt (HTTP %1)").arg(code.toInt());
    }
    // The count was raised in sendAttempt(): after the first failure 1 < 2 sends again, after the
    // second 2 < 2 is false and the last status is reported.
    if (again && m_attempt < attempts) {
        sendAttempt();
        return;
    }
    report(m_status);
}

void Uploadhandler::abort()
{
    if (isFinished())
        return;
    // The reply is detached first, so its cancellation cannot reach onReply() and start another
    // attempt.
    dropReply();
    report(abortedText());
}

void Uploadhandler::report(const QString &status)
{
    // Also stops a report still waiting from start() when abort() has already reported, which
    // would otherwise give the caller two statuses.
    if (isFinished())
        return;
    emit signal(status);
    end();
}

// --- version check ---

VersionCheck::VersionCheck(const QString &url, QNetworkAccessManager *manager, QObject *parent)
    : NetTransfer(manager, parent), m_url(url)
{
    // Lets the struct travel through queued connections as a signal argument.
    qRegisterMetaType<VersionSource::Published>();
}

void VersionCheck::start()
{
    get(m_url, timeoutMs, [this](QNetworkReply *reply) { onReply(reply); });
}

void VersionCheck::onReply(QNetworkReply *reply)
{
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Integer division accepts 200 to 299. Unlike the call list download, a reply without a status
    // code counts as a failure here.
    const bool ok = reply->error() == QNetworkReply::NoError && code.isValid() && code.toInt() / 100 == 2;
    // The signal goes out on failure too; listeners recognise it by the empty version.
    emit signal(ok ? VersionSource::parse(reply->readAll()) : VersionSource::Published());
    end();
}
