#pragma once
// Network workers: the call list download.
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
