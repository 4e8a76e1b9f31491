#pragma once
// The open exercise's files: "autosave.json", the current log file and the copies in the
// "autosave" folder, and the file menu's open, import and save. It owns when and how they are
// written and read and what the operator is told about it (boxes, status bar, the window's
// title and the save action); the formats themselves are NativeLog's. The window hands it the
// widgets of its area and what it needs of the rest of the program, and forwards the
// operations the menus and the other areas name.
#include "core/JsonText.h"
#include "logfile/NativeLog.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QComboBox;
class QSettings;
class QStatusBar;
class QWidget;
class QsoLog;
struct ContestDefinition;
struct Preferences;

class LogFilesPanel : public QObject
{
    Q_OBJECT
public:
    // The widgets of the area, where the window's form puts them (object names in comments).
    struct Widgets {
        QAction *save = nullptr;        // actionSave: enabled while there is a current log file
        QComboBox *band = nullptr;      // comboBox_QSOband: the last contact's band after a reload
        QComboBox *mode = nullptr;      // comboBox_QSOmode: the last contact's mode after a reload
        QStatusBar *statusBar = nullptr; // statusbar
        QWidget *dialogParent = nullptr; // the boxes' and file dialogs' parent
    };

    // What the panel uses of the rest of the program (every callback is set before use).
    struct Context {
        Preferences &prefs;               // the working folder and the current log file
        QSettings &settings;              // where the current log file is stored at once
        const ContestDefinition &contest; // the contest's file name, bands and modes
        QsoLog &log;
        ordered_json &config;             // the exercise's configuration, written into log files
        std::function<QString(double hz)> bandOf; // the band of a frequency
        // The station area: the configuration read from and written to the working folder,
        // the form showing a configuration read with a log file, the font size.
        std::function<void()> loadConfig;
        std::function<void()> saveConfig;
        std::function<void()> showConfig;
        std::function<void()> applyFontSize;
        // Another contest type by its definition file; false when it cannot be used.
        std::function<bool(const QString &definitionFile)> switchContest;
        std::function<void()> clearLog;        // every contact gone, without asking
        // Every contact gone after the operator confirmed the delete-all dialog with `message`.
        std::function<void(const QString &message)> confirmClearLog;
        std::function<void()> listFollows;     // the dupe flags and the list after a new whole log
        std::function<void()> evaluationFollows; // the statistics, score and map after it
        std::function<void()> offerNewExercise;  // the new exercise dialog
        std::function<void()> prepareEntry;      // the entry form's logged calls and exchanges
        // The station network's bookkeeping around the files.
        struct Network {
            std::function<void()> writeState;    // its state file joins the durable writes
            std::function<void()> leaveExercise; // before another log replaces this one
            std::function<void()> followExercise; // after it
            std::function<void()> imported;      // imported contacts become this position's
            std::function<void()> saveState;
        } network;
    };

    // Prepares for the next contact whenever the log is replaced as a whole.
    LogFilesPanel(const Widgets &widgets, const Context &context, QObject *parent = nullptr);

    // --- writing ---
    // After a change of the log: serialises it once and writes "autosave.json", the current
    // log file and, after every copyInterval()-th new contact, a copy, side by side and each
    // durably, while `meanwhile` runs; returns when all are on disk (failures reported).
    // FromNetwork: changes of other positions, whose revisions the station network's state
    // file may record only once the log files hold them.
    enum class LogChange { Appended, Changed, FromNetwork };
    void saveChangedLog(LogChange change, const std::function<void()> &meanwhile);
    // Writes "autosave.json".
    void writeAutosave();
    // Writes a time-stamped copy of the log into "autosave". With `failure` given, a failed
    // copy is only logged and described there (the caller tells the operator); otherwise it
    // is reported as every failed write is.
    bool writeAutosaveCopy(QString *failure = nullptr);
    // Save As (no target: asks for a file), a temporary file for an upload ("….tmp"), a copy
    // and the autosave file ("Autosave"), or the log file `target`; "autosave.json" follows.
    void saveLogTo(const QString &target);
    // Writes the current log file, if there is one; "autosave.json" follows.
    void saveNow();
    // Reports a failed write (log, status bar, and a message box the first time in a row).
    bool reportWrite(const QString &path, bool ok, const QString &error);
    bool lastWriteFailed() const { return writeFailed; }
    // A copy after every so many new contacts.
    int copyInterval() const { return copyEvery; }

    // --- reading ---
    // At start-up and after a change of the working folder: the configuration, and the
    // contacts of "autosave.json" when the exercise is less than 31 days old; else the new
    // exercise dialog.
    void reloadAutosave();
    // The start-up reload has run once.
    bool reloaded() const { return autosaveReloaded; }
    // Opens a log file (none: asks for one); it replaces the log and becomes the current file.
    void openLogFile(const QString &given);
    // Adds the contacts of a log file (none: asks for one) after the operator agreed.
    void importLogFile(const QString &given);

    // --- the working folder ---
    // Another working folder, asked for; only with an empty log and after a copy was kept in
    // the old one. The exercise of the new folder is loaded.
    void changeWorkingFolder();

    // After the log was loaded or replaced: the whole-log work the next contact and the next
    // keystrokes would otherwise do (the saved text, the entry form's logged calls and
    // exchanges) is done as soon as the program is idle, one piece at a time.
    void prepareForNextContact();
    bool preparationDue() const { return preparing; }

    // --- the online backup's minute count ---
    int backupCount() const { return backupMinutes; }
    void countBackupMinute() { ++backupMinutes; }
    void restartBackupCount(int minutes) { backupMinutes = minutes; }

signals:
    // What the window's title names now: the current log file, or the working folder when a
    // change of it left none.
    void titleNames(const QString &path);

private:
    // The current log file; `store`: kept in the settings at once.
    void setCurrentFile(const QString &path, bool store);
    // Asks for a file when none is given, then reads and checks it; tells the operator why
    // a file cannot be used.
    bool chooseAndRead(const QString &given, const QString &dialogTitle, const QString &verb, QString &path,
                       NativeLog::LogFileContent &content);
    // Keeps a copy of a file the program could not read (wholly: `error`; or some records:
    // `skipped`) and tells the operator which file, why and where the copy is. Returns the
    // copy's path ("" when it could not be made).
    QString keepUnreadableFile(const QString &path, const QString &error, const QStringList &skipped);

    Widgets w;
    Context ctx;
    bool writeFailed = false;
    bool autosaveReloaded = false;
    bool preparing = false;
    int copyEvery = 15;
    int backupMinutes = 0;
};
