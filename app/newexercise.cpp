// The new exercise dialog.
#include "BrisolvaneZEFA.h"
#include "dialogs/MessageBox.h"

#include "dialogs/Start_new_contest_dialog.h"
#include "logfile/NativeLog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QFileDialog>
#include <QMessageBox>

// Takes the window from one exercise to the next. The launcher detaches it from the current file
// and resets the date before it calls menu_set_contesttype. startNewExercise asks first and leaves
// the old exercise only once the dialog is accepted with a definition; it then either opens an
// existing log or sets up a new file. It returns false if the dialog led to no exercise, otherwise
// true.
void BrisolvaneZEFA::UI_Helper_New_Contest_Dialog_Launcher()
{
    prefs.lastAutosaveFile.clear();
    ui->actionSave->setEnabled(false);
    setWindowTitle(windowTitleFor(QString()));
    setConfigText(ConfigKey::Contestdate, QStringLiteral("2000-01-01"));
    menu_set_contesttype(QString());
}

bool BrisolvaneZEFA::startNewExercise()
{
    if (!QSOdict.isEmpty()) {
        const auto answer = MessageBox::question(
            this, QStringLiteral("Speichern ?"),
            QStringLiteral("Soll der aktuelle Stand in Datei: %1 \nmit %2 QSO gespeichert werden?")
                .arg(prefs.lastAutosaveFile)
                .arg(QSOdict.size()),
            QMessageBox::Yes | QMessageBox::Cancel);
        // Any other answer skips the save and goes on to the dialog.
        if (answer == QMessageBox::Yes)
            menu_savelogstofile(prefs.lastAutosaveFile);
    }

    Start_new_contest_dialog dialog(this);
    dialog.appdir = appdir;
    dialog.defaultSavefolder = prefs.defaultSavefolder;
    dialog.savefilename = prefs.defaultSavefolder;
    dialog.contestdefinitionfilelist = ContestFiles::listDefinitions(appdir);
    dialog.show_future_contestfiles();
    if (dialog.exec() != QDialog::Accepted || !dialog.hasDefinition())
        return false;

    const QString definition = dialog.ComboBox_ContestList->currentText() + QStringLiteral(".contest");
    // The network leaves and the autosave copy is written while log, date and file name still
    // belong to the old exercise; the steps below replace them.
    stationNetLeaveExercise();
    writeAutosaveCopy();
    setConfigText(ConfigKey::Contestdate, StationConfig::dateText(dialog.Contest_date_picker->date()));
    save_config();

    // An existing log skips the setup below: the chosen definition is not loaded here and the
    // upload setting is not touched.
    if (dialog.open_file_instead) {
        menu_openlogfile(dialog.savefilename);
        stationNetFollowExercise();
        return true;
    }

    const QString file = NativeLog::withZefaExtension(dialog.savefilename);
    prefs.lastAutosaveFile = file;
    menu_clearallqso_noakn();
    ZefaSettings::setValue(settings, SettingsKey::lastAutosaveFile, file);
    setWindowTitle(windowTitleFor(file));
    ui->actionSave->setEnabled(true);

    // A failed load only warns; the exercise still starts with its file.
    if (!switchContestByFileName(definition))
        MessageBox::warning(this, QStringLiteral("Übung"),
                             QStringLiteral("Die Übung %1 konnte nicht vollständig geladen werden. Details stehen im "
                                            "Protokoll.")
                                 .arg(definition));

    ui->actionSubmitLogbyEndofContest->setChecked(true);
    // Set along with the action, because applyConfigToForm checks or unchecks the action from this
    // entry.
    setConfigText(ConfigKey::LogUpload, QStringLiteral("True"));
    ui->actionOnline_Backup->setChecked(true);
    menu_savelogstofile(file);
    UI_Helper_StationSettingsDialog();
    // Rejoins after the stationNetLeaveExercise above, once file, contest and station settings are
    // through; the branch for an existing log does the same before it returns.
    stationNetFollowExercise();
    return true;
}
