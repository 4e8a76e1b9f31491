#pragma once
// Runs the logger's upload worker once and returns the one status it reports.
#include "net/LogUploader.h"

#include <QSignalSpy>

inline QString runUpload(const QString &file, const QString &call, const QString &url, const QString &testFolder = QString())
{
    Uploadhandler worker(file, call, url, testFolder);
    QSignalSpy spy(&worker, &Uploadhandler::signal);
    worker.start();
    if (!spy.wait(30000) && spy.isEmpty())
        return QStringLiteral("<no status>");
    worker.wait();
    return spy.count() == 1 ? spy.at(0).at(0).toString() : QStringLiteral("<%1 statuses>").arg(spy.count());
}
