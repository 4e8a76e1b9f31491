/*
 * Creates each network transfer as a child of this object on the shared manager and arranges its
 * deletion once it emits finished. Uploads are also kept in m_uploads, so that uploading() can
 * tell whether one is still open and the end of the last one can be announced.
 */
#include "net/Transfers.h"

#include "net/LogUploader.h"

#include <QNetworkAccessManager>

Transfers::Transfers(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

Transfers::~Transfers()
{
    // Before the manager goes: a transfer drops its reply without a word to anyone.
    for (NetTransfer *t : findChildren<NetTransfer *>(QString(), Qt::FindDirectChildrenOnly)) {
        t->disconnect();
        delete t;
    }
}

Uploadhandler *Transfers::upload(const QString &file, const QString &callsign, const QString &url, const QString &testFolder)
{
    auto *upload = new Uploadhandler(file, callsign, url, m_manager, testFolder, this);
    m_uploads.removeAll(QPointer<Uploadhandler>());
    m_uploads << upload;
    connect(upload, &NetTransfer::finished, this, [this, upload] {
        // Taken off the list before uploading() is asked, so that uploadsDone depends on the other
        // uploads only.
        m_uploads.removeAll(upload);
        upload->deleteLater();
        if (!uploading())
            emit uploadsDone();
    });
    return upload;
}

OECalllist_Update *Transfers::downloadCallList(const QString &workingFolder, const QString &url)
{
    auto *download = new OECalllist_Update(workingFolder, url, m_manager, this);
    connect(download, &NetTransfer::finished, download, &QObject::deleteLater);
    return download;
}

VersionCheck *Transfers::checkVersion(const QString &url)
{
    auto *check = new VersionCheck(url, m_manager, this);
    connect(check, &NetTransfer::finished, check, &QObject::deleteLater);
    return check;
}

bool Transfers::uploading() const
{
    for (const QPointer<Uploadhandler> &u : m_uploads)
        if (u && !u->isFinished())
            return true;
    return false;
}

void Transfers::abortUploads()
{
    // A copy, because abort() makes the upload report, and the finished handler then removes it
    // from m_uploads during this loop.
    const QList<QPointer<Uploadhandler>> running = m_uploads;
    for (const QPointer<Uploadhandler> &u : running)
        if (u)
            u->abort();
}
