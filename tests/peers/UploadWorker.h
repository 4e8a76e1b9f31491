#pragma once
// Runs the logger's upload once on a network manager of its own and returns the one status
// it reports. The status must come through the event loop, never from within start().
#include "net/LogUploader.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>

inline QString runUpload(const QString &file, const QString &call, const QString &url, const QString &testFolder = QString())
{
    QNetworkAccessManager manager;
    Uploadhandler upload(file, call, url, &manager, testFolder);
    QSignalSpy spy(&upload, &Uploadhandler::signal);
    QSignalSpy finished(&upload, &NetTransfer::finished);
    upload.start();
    if (!spy.isEmpty())
        return QStringLiteral("<status reported from within start()>");
    if (!finished.wait(30000))
        return QStringLiteral("<no status>");
    return spy.count() == 1 ? spy.at(0).at(0).toString() : QStringLiteral("<%1 statuses>").arg(spy.count());
}
