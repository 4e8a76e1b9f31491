#pragma once
// The program's one QNetworkAccessManager and the transfers that run on it, all on the
// thread that owns this object (the GUI thread): every request is answered through signals,
// nothing waits for the network. A transfer made here is started by the caller once it has
// connected to its signals, and goes by itself after it has reported.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class Uploadhandler;
class OECalllist_Update;
class VersionCheck;

class Transfers : public QObject
{
    Q_OBJECT
public:
    explicit Transfers(QObject *parent = nullptr);
    // Transfers still under way end without reporting.
    ~Transfers() override;

    QNetworkAccessManager *manager() const { return m_manager; }

    Uploadhandler *upload(const QString &file, const QString &callsign, const QString &url,
                          const QString &testFolder = QString());
    OECalllist_Update *downloadCallList(const QString &workingFolder, const QString &url);
    VersionCheck *checkVersion(const QString &url);

    // Whether an upload made here has not reported yet.
    bool uploading() const;
    // Ends every upload under way; each reports Uploadhandler::abortedText() before this returns.
    void abortUploads();

signals:
    // The last upload under way has reported.
    void uploadsDone();

private:
    QNetworkAccessManager *m_manager;
    QList<QPointer<Uploadhandler>> m_uploads;
};
