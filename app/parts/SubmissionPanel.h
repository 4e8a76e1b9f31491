#pragma once
// Sending the log to the organiser's server: the submission, the online backup, the test
// upload, the outbox that sends an unconfirmed submission again until the server confirms it,
// the wait for uploads under way when the window closes, and the program update (the version
// check at start, the download offer and the git update).
#include "contest/ContestDefinition.h"
#include "core/AppSettings.h"
#include "core/JsonText.h"
#include "logfile/QsoLog.h"
#include "net/Outbox.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QWidget;
class Transfers;
class Uploadhandler;
namespace GitUpdate {
class Runner;
}

class SubmissionPanel : public QObject
{
    Q_OBJECT
public:
    // The widgets of the window this part works with; they stay where the form puts them.
    struct Widgets {
        QWidget *dialogParent = nullptr; // the parent of the boxes
        QStatusBar *statusBar = nullptr;
        QMenu *submitMenu = nullptr;        // "Log einreichen"
        QAction *submitAtEnd = nullptr;     // "Nach Abschluss automatisch hochladen"
        QAction *updateAction = nullptr;    // "Neue Programmversion laden..."
        QMenu *updateMenu = nullptr;        // "UPDATE VERFÜGBAR ! ! !"
    };
    // The open exercise as the window keeps it; read whenever it is needed.
    struct Exercise {
        const QString &appdir; // the data folder, where the contest definitions are
        const ContestDefinition &contest;
        const ordered_json &config;
        const QsoLog &log;
        const Preferences &prefs;
        const ZefaSettings::ServerAddresses &servers;
        const int &claimedScore;
    };
    // What an export or a submission's temporary file came to.
    struct ExportResult {
        bool written = false; // written by this call
        QString path;
        QString reason; // why not, when !written
    };
    // What the window does for the part.
    struct Hooks {
        std::function<void()> saveConfig; // the form's station settings into the configuration
        // The contest log (Cabrillo-like when `cabrillo`, else ADIF) written for a submission.
        std::function<ExportResult(bool cabrillo)> writeContestLog;
        // A failed write is reported as every failed write of the window is.
        std::function<void(const QString &path, bool ok, const QString &error)> reportWrite;
        // Names the records a submitted log left out.
        std::function<void(const QString &path, const QStringList &skipped)> reportLeftOut;
        std::function<void()> autosave; // before the installer's update program is started
    };

    SubmissionPanel(const Widgets &widgets, const Exercise &exercise, Transfers &transfers, const Hooks &hooks,
                    QObject *parent = nullptr);
    ~SubmissionPanel() override;

    // How long closing waits for uploads under way; what is unsent then stays in the outbox.
    static constexpr int uploadWaitDeadlineMs = 15000;

    // --- submission ---
    // The contest log and the native log to the server.
    void submit();
    // The native log to the server (the online backup).
    void submitNativeLog();
    void submitTest();
    // Writes the contest log for the server and starts its upload; false when nothing was
    // started (then the reason has been shown or, when `retry`, logged).
    bool submitContestLog(bool retry);
    void showSubmitResult(const QString &status);
    void showBackupResult(const QString &status);
    void openSubmittedLogs() const;
    void openContestInfo() const;
    // The contest-log upload under way, until it has reported; null when there is none.
    Uploadhandler *contestUpload() const;

    // --- outbox ---
    // Reads the outbox of the working folder (the first time also the indicator, the menu
    // entry and the retry timer).
    void restoreOutbox();
    const Outbox::State &outbox() const { return m_outbox; }
    // Sends the queued log when it is due and no upload of a contest log is under way.
    void checkOutbox();
    void sendOutboxAgain();
    // The exercise that is open now, as an outbox entry would name it.
    Outbox::Exercise openExercise() const;

    // --- closing ---
    enum class Closing { No, Waiting, Done };
    Closing closing() const { return m_closing; }
    // Starts the submission when `submit`; true when no upload is under way, else the window
    // may close once readyToClose comes (the uploads have reported, or their time is up).
    bool waitForUploads(bool submit);

    // --- update ---
    void checkVersion();
    void update();
    // A program that is no git working copy of its own (an installed package, a build): says
    // which version is published and where to get it, and opens that address on request.
    void offerDownload();
    QString downloadAddress() const; // the version source's download address, else DownloadURL
    QString publishedVersion() const { return m_publishedVersion; }
    // The folder the program runs from; a git update works there.
    QString programFolder() const { return m_programFolder; }
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }

signals:
    // Closing waited for the uploads and may go on.
    void readyToClose();

private:
    Uploadhandler *startUpload(const QString &file, const QString &callsign, const QString &url);
    bool resubmitQueuedLog();
    void startContestLogUpload(const QString &file, const Outbox::Exercise &exercise, bool retry);
    void outboxResult(const QString &status, const Outbox::Exercise &sent, bool retry, bool queueable);
    void outboxStop(const QString &reason);
    void showOutboxState();
    void uploadWaitOver();
    void showStatus(const QString &text, int timeoutMs = 0) const;
    QString stationCall() const;

    Widgets m_ui;
    Exercise m_exercise;
    Transfers &m_transfers;
    Hooks m_hooks;

    QPointer<Uploadhandler> m_logsubmitter;       // contest log and test upload
    QPointer<Uploadhandler> m_logsubmitter_nativ; // native log
    Outbox::State m_outbox; // an unconfirmed contest-log submission is retried until confirmed
    QLabel *m_outboxIndicator = nullptr;
    QTimer *m_outboxTimer = nullptr;
    QAction *m_outboxSendAgainAction = nullptr;
    Closing m_closing = Closing::No;
    bool m_closingSubmits = false;

    QString m_programFolder;
    QPointer<GitUpdate::Runner> m_gitUpdate; // the git update under way
    QString m_publishedVersion;              // from the latest version check
    QString m_publishedDownloadURL; // from the latest version check; empty when the source names none
};
