// The open exercise's files: the autosave file, the current log file and their copies.
#include "parts/LogFilesPanel.h"
#include "contest/ContestDefinition.h"
#include "core/AppSettings.h"
#include "core/FileSaver.h"
#include "core/Now.h"
#include "core/StationConfig.h"
#include "dialogs/MessageBox.h"
#include "logfile/QsoLog.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

// Moves the contacts and configuration of an exercise between memory and disk. After a change,
// saveChangedLog hands all target paths to the log in one call; explicit saves go through
// single-file writers, and outcomes mostly meet in reportWrite, which decides whether a box opens.
// Reading goes the other way: a file is parsed into a separate store first, and only then replaces
// or joins the shared log. Opening a file and changing the folder follow a fixed order: leave the
// network exercise, replace the state, refresh the views, join again. The preferences hold the
// working folder and the current file path that all these steps share.
LogFilesPanel::LogFilesPanel(const Widgets &widgets, const Context &context, QObject *parent)
    : QObject(parent), w(widgets), ctx(context)
{
    // Load paths need not schedule the preparation themselves: every reset signal of the log does
    // it.
    connect(&ctx.log, &QsoLog::reset, this, &LogFilesPanel::prepareForNextContact);
}

// An empty path releases the current file: saveChangedLog then sets no log file target, saveNow
// returns at once and the save action is disabled. With `store` false only the path in memory
// changes; the entry in the settings is not written here.
void LogFilesPanel::setCurrentFile(const QString &path, bool store)
{
    ctx.prefs.lastAutosaveFile = path;
    emit titleNames(path);
    if (store)
        ZefaSettings::setValue(ctx.settings, SettingsKey::lastAutosaveFile, path);
    w.save->setEnabled(!path.isEmpty());
}

// --- writing ---

bool LogFilesPanel::reportWrite(const QString &path, bool ok, const QString &error)
{
    // A success re-arms the message box. With the outcomes failed, failed, written, failed, the
    // box opens at the first and the fourth, while each failure still reaches the log and the
    // status bar for 30 seconds.
    if (ok) {
        writeFailed = false;
        return true;
    }
    const QString text = QStringLiteral("Speichern fehlgeschlagen: %1 (%2)").arg(path, error);
    qCritical().noquote() << text;
    w.statusBar->showMessage(text, 30000);
    if (!writeFailed) {
        // Set before the box opens, so that another write failing while the box is still up does
        // not open a second one.
        writeFailed = true;
        MessageBox::critical(w.dialogParent, QStringLiteral("Speichern fehlgeschlagen"),
                             text + QStringLiteral("\n\nDie QSO bleiben im Programm erhalten; das nächste Speichern "
                                                   "versucht es erneut."));
    }
    return false;
}

void LogFilesPanel::writeAutosave()
{
    qInfo() << "Autosave QSO";
    const FileSaver::Result r = NativeLog::writeAutosave(ctx.prefs.defaultSavefolder, ctx.log);
    reportWrite(ctx.prefs.defaultSavefolder + NativeLog::autosaveFileName(), r.ok, r.error);
    qInfo() << "Autosave QSO done";
}

void LogFilesPanel::saveChangedLog(LogChange change, const std::function<void()> &meanwhile)
{
    qInfo() << "Autosave QSO";
    QsoLog::SaveTargets targets;
    targets.autosavePath = ctx.prefs.defaultSavefolder + NativeLog::autosaveFileName();
    targets.config = ctx.config;
    if (!ctx.prefs.lastAutosaveFile.isEmpty()) {
        qInfo().noquote() << "Saving logfile to " + ctx.prefs.lastAutosaveFile;
        targets.logFile = ctx.prefs.lastAutosaveFile;
    }
    // The test looks at the size of the log, not at a count since the last copy. With an interval
    // of 15, the appends that bring the log to 15, 30 and 45 contacts make a copy; an edit at 30
    // contacts makes none. Deleting one of 15 contacts and logging another makes a copy at 15
    // again.
    if (change == LogChange::Appended && ctx.log.size() % copyEvery == 0) {
        const QString folder = ctx.prefs.defaultSavefolder + QStringLiteral("autosave");
        QDir().mkpath(folder);
        // The name is built from the UTC time and the contest's file name, so changes to the
        // computer's time zone do not disturb it.
        targets.copyFile =
            folder + QDir::separator() + NativeLog::autosaveCopyName(Now::utc(), ctx.contest.contestfilename);
        qInfo().noquote() << "Autosaving to " + targets.copyFile;
    }
    // What the broker has not acknowledged is on disk before the log files; what came from the
    // network is recorded after them.
    if (change != LogChange::FromNetwork)
        ctx.network.writeState();
    // The state file is written on exactly one side of this call, depending on where the change
    // came from. `meanwhile` is the caller's own work, so it must not count on the files being
    // complete yet.
    const QsoLog::SaveResult saved = ctx.log.save(targets, meanwhile);
    // Jobs and results are parallel lists: the result at index i belongs to the path at index i.
    const QVector<FileSaver::Job> &jobs = saved.jobs;
    const QVector<FileSaver::Result> &results = saved.results;
    if (change == LogChange::FromNetwork)
        ctx.network.writeState();
    // Success is reported once, and only if every file was written. Reported per file, a working
    // autosave would clear the failure mark while the log file keeps failing, and the box would
    // come back with each contact.
    bool allOk = true;
    for (int i = 0; i < jobs.size(); ++i) {
        if (!results.at(i).ok) {
            allOk = false;
            reportWrite(jobs.at(i).path, false, results.at(i).error);
        }
    }
    if (allOk)
        reportWrite(jobs.constFirst().path, true, QString());
    qInfo() << "Autosave QSO done";
}

bool LogFilesPanel::writeAutosaveCopy(QString *failure)
{
    const QString folder = ctx.prefs.defaultSavefolder + QStringLiteral("autosave");
    QDir().mkpath(folder);
    const QString path =
        folder + QDir::separator() + NativeLog::autosaveCopyName(Now::utc(), ctx.contest.contestfilename);
    qInfo().noquote() << "Autosaving to " + path;
    const FileSaver::Result r = NativeLog::writeLogFile(path, ctx.config, ctx.log);
    // Without `failure` the outcome goes through reportWrite, which may open a box and changes the
    // failure mark. With it the mark stays as it was, and the caller has to tell the operator, so
    // that one failure does not produce two boxes.
    if (!failure)
        return reportWrite(path, r.ok, r.error);
    if (!r.ok) {
        *failure = QStringLiteral("%1 (%2)").arg(path, r.error);
        qCritical().noquote() << "Copy of the log not written:" << *failure;
    }
    return r.ok;
}

void LogFilesPanel::saveLogTo(const QString &target)
{
    QString path;
    bool saveAs = false;
    // The order of the branches matters little to the paths but decides the side effects: only an
    // empty target stores the configuration and asks for a name, and only that way can the file
    // become the current one. The configuration is stored before the dialog, so also when the
    // operator then cancels.
    if (target.isEmpty()) {
        ctx.saveConfig();
        path = FileDialog::getSaveFileName(w.dialogParent, QStringLiteral("Speichere ZEFA Datei ..."),
                                           ctx.prefs.lastAutosaveFile, QStringLiteral("ZEFA Contestfile (*.ZEFA)"));
        if (path.isEmpty())
            return;
        path = NativeLog::withZefaExtension(path);
        saveAs = true;
    } else if (target.endsWith(QLatin1String(".tmp"))) {
        path = NativeLog::withZefaExtension(target);
        qInfo().noquote() << "Creating temp file for logupload to " + path;
    } else if (target == QLatin1String("Autosave")) {
        writeAutosaveCopy();
        writeAutosave();
        return;
    } else {
        path = target;
    }
    qInfo().noquote() << "Saving logfile to " + path;
    const FileSaver::Result r = NativeLog::writeLogFile(path, ctx.config, ctx.log);
    const bool ok = reportWrite(path, r.ok, r.error);
    // Written even when the file above failed, so the contacts still get a chance to reach the
    // disk in the working folder.
    writeAutosave();
    // A failed Save As leaves the earlier current file in place, so later saves do not go to a
    // path that could not be written.
    if (saveAs && ok)
        setCurrentFile(path, true);
}

void LogFilesPanel::saveNow()
{
    const QString current = ctx.prefs.lastAutosaveFile;
    if (current.isEmpty())
        return;
    const FileSaver::Result r = NativeLog::writeLogFile(current, ctx.config, ctx.log);
    qInfo().noquote() << "Saving to: " + current;
    if (reportWrite(current, r.ok, r.error))
        w.statusBar->showMessage(QStringLiteral("Stand gespeichert in ") + current, 10000);
    writeAutosave();
}

// --- reading ---

void LogFilesPanel::reloadAutosave()
{
    // The configuration has to come first: the contest date read below decides whether the
    // contacts are loaded at all.
    ctx.loadConfig();
    ctx.applyFontSize();

    const QString contestDate = StationConfig::text(ctx.config, ConfigKey::Contestdate);
    qint64 days = 0;
    if (!NativeLog::daysSinceContest(contestDate, Now::local(), &days)) {
        qCritical().noquote() << "No valid Contestdate in the configuration:" << contestDate;
        // The dialog waits for the event loop, so the evaluation and the reloaded mark at the end
        // of this method come before it. The timer is bound to this object and does not fire once
        // the panel is destroyed.
        QTimer::singleShot(5000, this, [this] { ctx.offerNewExercise(); });
    } else {
        qInfo().noquote() << "Tage seit Contest: " + QString::number(days);
        // A count of 30 days still loads the contacts; 31 takes the branch that puts the old file
        // aside and offers a new exercise.
        if (days < 31) {
            const QString autosavePath = ctx.prefs.defaultSavefolder + NativeLog::autosaveFileName();
            // The file is read into a store of its own, so a failed read leaves the contacts in
            // memory alone.
            QSOStore loaded;
            QString error;
            QStringList skipped;
            if (NativeLog::readAutosave(autosavePath, loaded, &error, &skipped)) {
                // The copy is made before the log is replaced, because the next autosave writes
                // the file anew without the records that were left out.
                if (!skipped.isEmpty())
                    keepUnreadableFile(autosavePath, QString(), skipped);
                ctx.log.replaceAll(loaded);
                w.statusBar->showMessage(QStringLiteral("Loaded %1 entries").arg(ctx.log.size()), 5000);
                ctx.listFollows();
                if (!ctx.log.isEmpty()) {
                    const QSOrecord &last = ctx.log.last();
                    // The band field can hold a frequency instead of a band name. In that case the
                    // frequency is turned into its band first, since the contest's list and the
                    // combo box know only names. A band or mode the contest does not have leaves
                    // the selection as it is.
                    QString band = last.value(QsoField::Band);
                    double hz = 0;
                    if (QsoText::frequencyOfField(band, &hz))
                        band = ctx.bandOf(hz);
                    if (ctx.contest.bands.contains(band))
                        w.band->setCurrentText(band);
                    if (ctx.contest.modes.contains(last.value(QsoField::Mode)))
                        w.mode->setCurrentText(last.value(QsoField::Mode));
                }
            } else {
                qWarning().noquote() << "Reading autosave.json failed:" << error;
                w.statusBar->showMessage(QStringLiteral("No QSO found or load error"), 5000);
                qInfo() << "Load Autosave failed or no QSO in Autosave file";
                // A file that is there but cannot be read is kept before the next contact
                // writes over it; a missing one is simply a fresh start.
                if (QFileInfo::exists(autosavePath))
                    keepUnreadableFile(autosavePath, error, {});
                // The current log file must not be overwritten by whatever is logged next.
                if (!ctx.prefs.lastAutosaveFile.isEmpty() && QFileInfo::exists(ctx.prefs.lastAutosaveFile)) {
                    qWarning().noquote() << "Current log file" << ctx.prefs.lastAutosaveFile
                                         << "is released so that it is not overwritten";
                    // Only the path in memory is dropped. The next contacts go to the autosave
                    // file until a file is opened or saved under a name.
                    setCurrentFile(QString(), false);
                }
            }
        } else {
            // Keep the old contacts before anything can overwrite "autosave.json".
            QString error;
            // There are three outcomes: an error text, the path of the copy, or neither, which is
            // passed over without a message. None of them keeps the new exercise from being
            // offered.
            const QString kept = NativeLog::keepAutosaveFile(ctx.prefs.defaultSavefolder, Now::utc(), &error);
            if (!error.isEmpty())
                qWarning().noquote() << "Could not keep the old autosave file:" << error;
            else if (!kept.isEmpty())
                qInfo().noquote() << "Kept a copy of the old autosave file as" << kept;
            ctx.offerNewExercise();
        }
    }
    ctx.evaluationFollows();
    // Set in every branch, so it says that the reload ran, not that contacts were loaded.
    autosaveReloaded = true;
}

// An empty `skipped` means the whole file was unreadable, and `error` is shown; otherwise the
// records are listed and `error` is not used. Callers therefore fill one of the two.
QString LogFilesPanel::keepUnreadableFile(const QString &path, const QString &error, const QStringList &skipped)
{
    QString copyError;
    // The copy goes into the working folder, even when the unreadable file lies somewhere else. It
    // is made before any box is shown, so the box can name its place or say why there is none.
    const QString copy = NativeLog::keepCopy(path, ctx.prefs.defaultSavefolder, Now::utc(), &copyError);
    if (copy.isEmpty())
        qCritical().noquote() << "Could not keep a copy of" << path << ":" << copyError;
    else
        qWarning().noquote() << "Kept a copy of" << path << "as" << copy;
    const QString where = copy.isEmpty()
                              ? QStringLiteral("Eine Kopie konnte nicht angelegt werden (%1). Bitte die Datei jetzt "
                                               "sichern, bevor das nächste QSO geloggt wird.")
                                    .arg(copyError)
                              : QStringLiteral("Die unveränderte Datei ist gesichert als\n%1").arg(copy);
    if (skipped.isEmpty()) {
        MessageBox::warning(w.dialogParent, QStringLiteral("Datei nicht lesbar"),
                            QStringLiteral("Die Datei\n%1\nkann nicht gelesen werden:\n%2\n\n%3\n\nDas nächste "
                                           "QSO überschreibt die Datei.")
                                .arg(path, error, where));
    } else {
        qWarning().noquote() << "Records left out of" << path << ":" << skipped.join(QStringLiteral("; "));
        // A long list is cut short in the box; the log file names every record.
        const int shownMax = 20;
        // With 25 unreadable records the box lists 20 and adds a line for the other 5; with
        // exactly 20 there is no extra line.
        QStringList lines = skipped.mid(0, shownMax);
        if (skipped.size() > shownMax)
            lines << QStringLiteral("... und %1 weitere").arg(skipped.size() - shownMax);
        MessageBox::warning(w.dialogParent, QStringLiteral("QSO nicht lesbar"),
                            QStringLiteral("In der Datei\n%1\nsind %2 QSO nicht lesbar und wurden nicht geladen:\n%3"
                                           "\n\nAlle anderen QSO sind geladen.\n%4")
                                .arg(path)
                                .arg(skipped.size())
                                .arg(lines.join(QLatin1Char('\n')), where));
    }
    return copy;
}

bool LogFilesPanel::chooseAndRead(const QString &given, const QString &dialogTitle, const QString &verb, QString &path,
                                  NativeLog::LogFileContent &content)
{
    // `path` is an output too: the callers go on with the name chosen here. A cancelled dialog
    // returns false without a message, an unreadable file returns false after the box.
    path = given;
    if (path.isEmpty()) {
        path = FileDialog::getOpenFileName(w.dialogParent, dialogTitle, ctx.prefs.defaultSavefolder,
                                           QStringLiteral("ZEFA Contestfile (*.ZEFA)"));
        if (path.isEmpty())
            return false;
    }
    // Read and check the whole file before the log in memory is touched.
    QString error;
    if (NativeLog::readLogFile(path, content, &error))
        return true;
    qWarning().noquote() << "Reading" << path << "failed:" << error;
    MessageBox::warning(w.dialogParent, QStringLiteral("Log kann nicht gelesen werden"),
                        QStringLiteral("Die Datei\n%1\nkann nicht %2 werden:\n%3\n\nDas aktuelle Log bleibt "
                                       "unverändert.")
                            .arg(path, verb, error));
    return false;
}

void LogFilesPanel::openLogFile(const QString &given)
{
    QString path;
    NativeLog::LogFileContent content;
    if (!chooseAndRead(given, QStringLiteral("Öffne ZEFA Contest Datei..."), QStringLiteral("geöffnet"), path, content))
        return;
    // The opened file becomes the current log file and is written over with the next change.
    if (!content.skipped.isEmpty())
        keepUnreadableFile(path, QString(), content.skipped);
    // From here on the old exercise is being taken apart, so everything that can end the operation
    // early, the choice of a file and its reading, lies above.
    ctx.network.leaveExercise();
    // Contacts that are in no log file yet survive in a copy.
    writeAutosaveCopy();
    ctx.clearLog();
    // The configuration is replaced before the contest is looked up, because the definition named
    // in the opened file decides which contest is used.
    ctx.config = content.config;
    ctx.log.replaceAll(content.qsos);

    const QString definition = StationConfig::text(ctx.config, ConfigKey::Contestdefinitionfile);
    // `switched` means that the contest fits the file. It stays true without a switch if the
    // definition is already active, and becomes false if the file names none or switchContest
    // refuses it; both of these end with the default definition.
    bool switched = !definition.isEmpty();
    if (switched && ContestFiles::needsSwitch(ctx.contest.contestfilename, definition))
        switched = ctx.switchContest(definition);
    if (!switched) {
        qWarning().noquote() << QStringLiteral("Logfile %1 has no contest type definition - change to standard").arg(path);
        ctx.switchContest(ContestFiles::defaultDefinitionFile());
    }

    w.statusBar->showMessage(QStringLiteral("Loaded %1 entries").arg(ctx.log.size()), 5000);
    ctx.listFollows();
    ctx.showConfig();

    ctx.evaluationFollows();
    // Autosave and configuration are written after the contest is settled, so the working folder
    // matches what is now open.
    writeAutosave();
    ctx.saveConfig();
    w.statusBar->showMessage(QStringLiteral("Loaded %1 from %2").arg(ctx.log.size()).arg(path), 5000);
    // A crash from here on must not make the next start write this log into another file.
    setCurrentFile(path, true);
    ctx.network.followExercise();
}

void LogFilesPanel::importLogFile(const QString &given)
{
    QString path;
    NativeLog::LogFileContent content;
    if (!chooseAndRead(given, QStringLiteral("Importiere .ZEFA Datei..."), QStringLiteral("importiert"), path, content))
        return;
    // The copy is made before the questions, so it exists even when the operator then declines the
    // import.
    writeAutosaveCopy();
    auto text = [&content](ConfigKey key) { return StationConfig::text(content.config, key); };
    // Records that could not be read are not in this count. If 40 were read and 5 are already in
    // the log, the question names 40 and the final message reports 35 of 40.
    const int n = content.qsos.size();
    const QString definition = text(ConfigKey::Contestdefinitionfile);
    // The definition names are compared as plain text. A difference only leads to an additional
    // question; the contest and the station's configuration are not taken from the imported file.
    if (definition != StationConfig::text(ctx.config, ConfigKey::Contestdefinitionfile)) {
        const auto answer = MessageBox::warning(
            w.dialogParent, QStringLiteral("Warnung"),
            QStringLiteral("Import aus Übung %1 nicht gleich der aktiven Übung! \nTrotzdem fortseten?").arg(definition),
            QMessageBox::Yes | QMessageBox::Cancel);
        if (answer != QMessageBox::Yes)
            return;
    }
    const auto answer = MessageBox::question(
        w.dialogParent, QStringLiteral("QSO von zweiter Station oder Log importieren"),
        QStringLiteral("Wirklich %1 QSO hinzufügen von \n%2 \n%3 \n%4 \nEs werden nur die QSO hinzugefügt (Duplikate werden "
                       "übersprungen). Die Operator und Stationseinstellungen bleiben unverändert! Fortsetzen?")
            .arg(n)
            .arg(text(ConfigKey::Stationcall), text(ConfigKey::Contestdate), text(ConfigKey::Category)),
        QMessageBox::Yes | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes)
        return;

    if (!content.skipped.isEmpty()) {
        qWarning().noquote() << "Records left out of" << path << ":" << content.skipped.join(QStringLiteral("; "));
        MessageBox::warning(w.dialogParent, QStringLiteral("QSO nicht lesbar"),
                            QStringLiteral("In der Datei\n%1\nsind %2 QSO nicht lesbar und werden nicht importiert:"
                                           "\n%3")
                                .arg(path)
                                .arg(content.skipped.size())
                                .arg(content.skipped.mid(0, 20).join(QLatin1Char('\n'))));
    }
    const int added = ctx.log.merge(content.qsos);
    // Has to follow the merge, since it concerns contacts that are already in the log. The network
    // state is saved further down, after the autosave file holds them.
    ctx.network.imported();
    if (n > 0)
        w.statusBar->showMessage(QStringLiteral("Importieren von %1 aus %2 QSO erfolgt").arg(added).arg(n), 5000);
    ctx.listFollows();
    ctx.evaluationFollows();
    writeAutosave();
    ctx.network.saveState();
    ctx.saveConfig();
}

// --- the working folder ---

void LogFilesPanel::changeWorkingFolder()
{
    if (!ctx.log.isEmpty()) {
        MessageBox::warning(w.dialogParent, QStringLiteral("Wechseln des Speicherordner"),
                            QStringLiteral("ACHTUNG! Ein Wechseln des Speicherordners mit Einträgen in der QSO Liste ist "
                                           "nicht möglich"),
                            QMessageBox::Ok);
        return;
    }
    const QString folder = FileDialog::getExistingDirectory(
        w.dialogParent, QStringLiteral("Standard Ordner für das Speichern von Daten festlegen..."),
        ctx.prefs.defaultSavefolder, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // A copy in the old folder comes first: without it nothing changes.
    QString failure;
    // Passing `failure` leaves the message to the box below, which can also say that the folder
    // was not changed.
    if (!writeAutosaveCopy(&failure)) {
        MessageBox::warning(w.dialogParent, QStringLiteral("Wechseln des Speicherordner"),
                            QStringLiteral("Die Sicherungskopie im Ordner autosave konnte nicht geschrieben werden:\n%1"
                                           "\n\nDer Speicherordner wurde nicht gewechselt.")
                                .arg(failure));
        return;
    }
    ctx.network.leaveExercise();
    // File paths are built by plain concatenation, so the separator is required: without it "/log"
    // and "autosave" would become "/logautosave", beside the folder instead of in it.
    ctx.prefs.defaultSavefolder = withTrailingSeparator(folder);
    qInfo().noquote() << "Working directory has changed to: " + ctx.prefs.defaultSavefolder;
    // The log file of the old folder must not receive the contacts of the new one.
    ctx.prefs.lastAutosaveFile.clear();
    w.save->setEnabled(false);
    emit titleNames(ctx.prefs.defaultSavefolder);
    // The log is empty here; whatever the answer, the new folder is loaded.
    ctx.confirmClearLog(QStringLiteral("Wechsel in Ordner ") + ctx.prefs.defaultSavefolder);
    reloadAutosave();
    ctx.network.followExercise();
}

void LogFilesPanel::prepareForNextContact()
{
    if (preparing)
        return;
    // Further resets are ignored until both steps are done, so a load that replaces the log
    // several times in a row causes one preparation.
    preparing = true;
    // A zero timer runs when control returns to the event loop, after the current load has
    // finished. The second step gets a timer of its own, so waiting input can be handled between
    // the two.
    QTimer::singleShot(0, this, [this] {
        ctx.log.prepareSave();
        QTimer::singleShot(0, this, [this] {
            ctx.prepareEntry();
            preparing = false;
        });
    });
}
