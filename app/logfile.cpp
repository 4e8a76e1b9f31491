// The native log file, the autosave file and their copies.
#include "BrisolvaneZEFA.h"
#include "core/Now.h"
#include "dialogs/MessageBox.h"

#include "core/FileSaver.h"
#include "logfile/NativeLog.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

bool BrisolvaneZEFA::reportWrite(const QString &path, bool ok, const QString &error)
{
    if (ok) {
        lastWriteFailed = false;
        return true;
    }
    const QString text = QStringLiteral("Speichern fehlgeschlagen: %1 (%2)").arg(path, error);
    qCritical().noquote() << text;
    statusBar()->showMessage(text, 30000);
    if (!lastWriteFailed) {
        lastWriteFailed = true;
        MessageBox::critical(this, QStringLiteral("Speichern fehlgeschlagen"),
                              text + QStringLiteral("\n\nDie QSO bleiben im Programm erhalten; das nächste Speichern "
                                                    "versucht es erneut."));
    }
    return false;
}

void BrisolvaneZEFA::autosavenow()
{
    qInfo() << "Autosave QSO";
    const FileSaver::Result r = NativeLog::writeAutosave(prefs.defaultSavefolder, QSOdict);
    reportWrite(prefs.defaultSavefolder + NativeLog::autosaveFileName(), r.ok, r.error);
    qInfo() << "Autosave QSO done";
}

void BrisolvaneZEFA::saveChangedLog(LogChange change, const std::function<void()> &meanwhile)
{
    qInfo() << "Autosave QSO";
    QsoLog::SaveTargets targets;
    targets.autosavePath = prefs.defaultSavefolder + NativeLog::autosaveFileName();
    targets.config = configdict;
    if (!prefs.lastAutosaveFile.isEmpty()) {
        qInfo().noquote() << "Saving logfile to " + prefs.lastAutosaveFile;
        targets.logFile = prefs.lastAutosaveFile;
    }
    if (change == LogChange::Appended && QSOdict.size() % AutosaveQSOIntervall == 0) {
        const QString folder = prefs.defaultSavefolder + QStringLiteral("autosave");
        QDir().mkpath(folder);
        targets.copyFile = folder + QDir::separator() + NativeLog::autosaveCopyName(Now::utc(), contest.contestfilename);
        qInfo().noquote() << "Autosaving to " + targets.copyFile;
    }
    // What the broker has not acknowledged is on disk before the log files; what came from the
    // network is recorded after them.
    if (change != LogChange::FromNetwork)
        stationNetWriteState();
    const QsoLog::SaveResult saved = QSOdict.save(targets, meanwhile);
    const QVector<FileSaver::Job> &jobs = saved.jobs;
    const QVector<FileSaver::Result> &results = saved.results;
    if (change == LogChange::FromNetwork)
        stationNetWriteState();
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

bool BrisolvaneZEFA::writeAutosaveCopy(QString *failure)
{
    const QString folder = prefs.defaultSavefolder + QStringLiteral("autosave");
    QDir().mkpath(folder);
    const QString path = folder + QDir::separator()
                         + NativeLog::autosaveCopyName(Now::utc(), contest.contestfilename);
    qInfo().noquote() << "Autosaving to " + path;
    const FileSaver::Result r = NativeLog::writeLogFile(path, configdict, QSOdict);
    if (!failure)
        return reportWrite(path, r.ok, r.error);
    if (!r.ok) {
        *failure = QStringLiteral("%1 (%2)").arg(path, r.error);
        qCritical().noquote() << "Copy of the log not written:" << *failure;
    }
    return r.ok;
}

void BrisolvaneZEFA::menu_savelogstofile(const QString &target)
{
    QString path;
    bool saveAs = false;
    if (target.isEmpty()) {
        save_config();
        path = FileDialog::getSaveFileName(this, QStringLiteral("Speichere ZEFA Datei ..."), prefs.lastAutosaveFile,
                                            QStringLiteral("ZEFA Contestfile (*.ZEFA)"));
        if (path.isEmpty())
            return;
        path = NativeLog::withZefaExtension(path);
        saveAs = true;
    } else if (target.endsWith(QLatin1String(".tmp"))) {
        path = NativeLog::withZefaExtension(target);
        qInfo().noquote() << "Creating temp file for logupload to " + path;
    } else if (target == QLatin1String("Autosave")) {
        writeAutosaveCopy();
        autosavenow();
        return;
    } else {
        path = target;
    }
    qInfo().noquote() << "Saving logfile to " + path;
    const FileSaver::Result r = NativeLog::writeLogFile(path, configdict, QSOdict);
    const bool ok = reportWrite(path, r.ok, r.error);
    autosavenow();
    if (saveAs && ok) {
        prefs.lastAutosaveFile = path;
        setWindowTitle(windowTitleFor(path));
        ZefaSettings::setValue(settings, SettingsKey::lastAutosaveFile, path);
        ui->actionSave->setEnabled(true);
    }
}

void BrisolvaneZEFA::menu_save_now()
{
    if (prefs.lastAutosaveFile.isEmpty())
        return;
    const FileSaver::Result r = NativeLog::writeLogFile(prefs.lastAutosaveFile, configdict, QSOdict);
    qInfo().noquote() << "Saving to: " + prefs.lastAutosaveFile;
    if (reportWrite(prefs.lastAutosaveFile, r.ok, r.error))
        statusBar()->showMessage(QStringLiteral("Stand gespeichert in ") + prefs.lastAutosaveFile, 10000);
    autosavenow();
}

void BrisolvaneZEFA::load_autosave()
{
    load_config();
    UI_Updatefontsize();

    qint64 days = 0;
    if (!NativeLog::daysSinceContest(configText(ConfigKey::Contestdate), Now::local(), &days)) {
        qCritical().noquote() << "No valid Contestdate in the configuration:" << configText(ConfigKey::Contestdate);
        QTimer::singleShot(5000, this, &BrisolvaneZEFA::UI_Helper_New_Contest_Dialog_Launcher);
    } else {
        qInfo().noquote() << "Tage seit Contest: " + QString::number(days);
        if (days < 31) {
            const QString autosavePath = prefs.defaultSavefolder + NativeLog::autosaveFileName();
            QSOStore loaded;
            QString error;
            QStringList skipped;
            if (NativeLog::readAutosave(autosavePath, loaded, &error, &skipped)) {
                if (!skipped.isEmpty())
                    keepUnreadableFile(autosavePath, QString(), skipped);
                QSOdict.replaceAll(loaded);
                statusBar()->showMessage(QStringLiteral("Loaded %1 entries").arg(QSOdict.size()), 5000);
                QSO_Update_DUPE_state();
                rebuildQsoList();
                if (!QSOdict.isEmpty()) {
                    const QSOrecord &last = QSOdict.last();
                    QString band = last.value(QsoField::Band);
                    double hz = 0;
                    if (QsoText::frequencyOfField(band, &hz))
                        band = Utils_Frequency_to_Band(hz);
                    if (contest.bands.contains(band))
                        ui->comboBox_QSOband->setCurrentText(band);
                    if (contest.modes.contains(last.value(QsoField::Mode)))
                        ui->comboBox_QSOmode->setCurrentText(last.value(QsoField::Mode));
                }
            } else {
                qWarning().noquote() << "Reading autosave.json failed:" << error;
                statusBar()->showMessage(QStringLiteral("No QSO found or load error"), 5000);
                qInfo() << "Load Autosave failed or no QSO in Autosave file";
                // A file that is there but cannot be read is kept before the next contact
                // writes over it; a missing one is simply a fresh start.
                if (QFileInfo::exists(autosavePath))
                    keepUnreadableFile(autosavePath, error, {});
                // The current log file must not be overwritten by whatever is logged next.
                if (!prefs.lastAutosaveFile.isEmpty() && QFileInfo::exists(prefs.lastAutosaveFile)) {
                    qWarning().noquote() << "Current log file" << prefs.lastAutosaveFile
                                         << "is released so that it is not overwritten";
                    prefs.lastAutosaveFile.clear();
                    ui->actionSave->setEnabled(false);
                    setWindowTitle(windowTitleFor(QString()));
                }
            }
        } else {
            // Keep the old contacts before anything can overwrite "autosave.json".
            QString error;
            const QString kept = NativeLog::keepAutosaveFile(prefs.defaultSavefolder, Now::utc(), &error);
            if (!error.isEmpty())
                qWarning().noquote() << "Could not keep the old autosave file:" << error;
            else if (!kept.isEmpty())
                qInfo().noquote() << "Kept a copy of the old autosave file as" << kept;
            UI_Helper_New_Contest_Dialog_Launcher();
        }
    }
    UI_Update_Statstable();
    autosaveReloaded = true;
}

QString BrisolvaneZEFA::keepUnreadableFile(const QString &path, const QString &error, const QStringList &skipped)
{
    QString copyError;
    const QString copy = NativeLog::keepCopy(path, prefs.defaultSavefolder, Now::utc(), &copyError);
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
        MessageBox::warning(this, QStringLiteral("Datei nicht lesbar"),
                            QStringLiteral("Die Datei\n%1\nkann nicht gelesen werden:\n%2\n\n%3\n\nDas nächste "
                                           "QSO überschreibt die Datei.")
                                .arg(path, error, where));
    } else {
        qWarning().noquote() << "Records left out of" << path << ":" << skipped.join(QStringLiteral("; "));
        // A long list is cut short in the box; the log file names every record.
        const int shownMax = 20;
        QStringList lines = skipped.mid(0, shownMax);
        if (skipped.size() > shownMax)
            lines << QStringLiteral("... und %1 weitere").arg(skipped.size() - shownMax);
        MessageBox::warning(this, QStringLiteral("QSO nicht lesbar"),
                            QStringLiteral("In der Datei\n%1\nsind %2 QSO nicht lesbar und wurden nicht geladen:\n%3"
                                           "\n\nAlle anderen QSO sind geladen.\n%4")
                                .arg(path)
                                .arg(skipped.size())
                                .arg(lines.join(QLatin1Char('\n')), where));
    }
    return copy;
}

bool BrisolvaneZEFA::chooseAndReadLogFile(const QString &given, const QString &dialogTitle, const QString &verb,
                                          QString &path, NativeLog::LogFileContent &content)
{
    path = given;
    if (path.isEmpty()) {
        path = FileDialog::getOpenFileName(this, dialogTitle, prefs.defaultSavefolder,
                                            QStringLiteral("ZEFA Contestfile (*.ZEFA)"));
        if (path.isEmpty())
            return false;
    }
    // Read and check the whole file before the log in memory is touched.
    QString error;
    if (NativeLog::readLogFile(path, content, &error))
        return true;
    qWarning().noquote() << "Reading" << path << "failed:" << error;
    MessageBox::warning(this, QStringLiteral("Log kann nicht gelesen werden"),
                         QStringLiteral("Die Datei\n%1\nkann nicht %2 werden:\n%3\n\nDas aktuelle Log bleibt "
                                        "unverändert.")
                             .arg(path, verb, error));
    return false;
}

void BrisolvaneZEFA::menu_openlogfile(const QString &logfile)
{
    QString path;
    NativeLog::LogFileContent content;
    if (!chooseAndReadLogFile(logfile, QStringLiteral("Öffne ZEFA Contest Datei..."), QStringLiteral("geöffnet"), path,
                              content))
        return;
    // The opened file becomes the current log file and is written over with the next change.
    if (!content.skipped.isEmpty())
        keepUnreadableFile(path, QString(), content.skipped);
    stationNetLeaveExercise();
    // Contacts that are in no log file yet survive in a copy.
    writeAutosaveCopy();
    menu_clearallqso_noakn();
    configdict = content.config;
    QSOdict.replaceAll(content.qsos);

    const QString definition = configText(ConfigKey::Contestdefinitionfile);
    bool switched = !definition.isEmpty();
    if (switched && ContestFiles::needsSwitch(contest.contestfilename, definition))
        switched = switchContestByFileName(definition);
    if (!switched) {
        qWarning().noquote() << QStringLiteral("Logfile %1 has no contest type definition - change to standard").arg(path);
        switchContestByFileName(ContestFiles::defaultDefinitionFile());
    }

    statusBar()->showMessage(QStringLiteral("Loaded %1 entries").arg(QSOdict.size()), 5000);
    QSO_Update_DUPE_state();
    ui->groupBox->setTitle(StationConfig::stationTitle(configText(ConfigKey::Stationcall)));
    rebuildQsoList();
    applyConfigToForm(QStringLiteral("Load_config Setting Operators failed"));

    UI_Update_Statstable();
    autosavenow();
    save_config();
    exchangeautoset = false;
    statusBar()->showMessage(QStringLiteral("Loaded %1 from %2").arg(QSOdict.size()).arg(path), 5000);
    prefs.lastAutosaveFile = path;
    setWindowTitle(windowTitleFor(path));
    ui->actionSave->setEnabled(true);
    // A crash from here on must not make the next start write this log into another file.
    ZefaSettings::setValue(settings, SettingsKey::lastAutosaveFile, path);
    stationNetFollowExercise();
}

void BrisolvaneZEFA::menu_import_qso_from_logfile(const QString &filename)
{
    QString path;
    NativeLog::LogFileContent content;
    if (!chooseAndReadLogFile(filename, QStringLiteral("Importiere .ZEFA Datei..."), QStringLiteral("importiert"), path,
                              content))
        return;
    writeAutosaveCopy();
    auto text = [&content](ConfigKey key) { return StationConfig::text(content.config, key); };
    const int n = content.qsos.size();
    const QString definition = text(ConfigKey::Contestdefinitionfile);
    if (definition != configText(ConfigKey::Contestdefinitionfile)) {
        const auto answer = MessageBox::warning(
            this, QStringLiteral("Warnung"),
            QStringLiteral("Import aus Übung %1 nicht gleich der aktiven Übung! \nTrotzdem fortseten?").arg(definition),
            QMessageBox::Yes | QMessageBox::Cancel);
        if (answer != QMessageBox::Yes)
            return;
    }
    const auto answer = MessageBox::question(
        this, QStringLiteral("QSO von zweiter Station oder Log importieren"),
        QStringLiteral("Wirklich %1 QSO hinzufügen von \n%2 \n%3 \n%4 \nEs werden nur die QSO hinzugefügt (Duplikate werden "
                       "übersprungen). Die Operator und Stationseinstellungen bleiben unverändert! Fortsetzen?")
            .arg(n)
            .arg(text(ConfigKey::Stationcall), text(ConfigKey::Contestdate), text(ConfigKey::Category)),
        QMessageBox::Yes | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes)
        return;

    if (!content.skipped.isEmpty()) {
        qWarning().noquote() << "Records left out of" << path << ":" << content.skipped.join(QStringLiteral("; "));
        MessageBox::warning(this, QStringLiteral("QSO nicht lesbar"),
                            QStringLiteral("In der Datei\n%1\nsind %2 QSO nicht lesbar und werden nicht importiert:"
                                           "\n%3")
                                .arg(path)
                                .arg(content.skipped.size())
                                .arg(content.skipped.mid(0, 20).join(QLatin1Char('\n'))));
    }
    const int added = QSOdict.merge(content.qsos);
    stationNetImported();
    if (n > 0)
        statusBar()->showMessage(QStringLiteral("Importieren von %1 aus %2 QSO erfolgt").arg(added).arg(n), 5000);
    QSO_Update_DUPE_state();
    rebuildQsoList();
    UI_Update_Statstable();
    autosavenow();
    stationNetSaveState();
    save_config();
}

void BrisolvaneZEFA::applyConfigToForm(const QString &operatorFailureText)
{
    const bool hidden = ContestRules::statisticsHidden(contest.contestname);
    for (QWidget *wdg : {static_cast<QWidget *>(ui->tableWidget_stats_callmultis),
                         static_cast<QWidget *>(ui->tableWidget_stats_oe), static_cast<QWidget *>(ui->label_multicalls),
                         static_cast<QWidget *>(ui->tableWidget_stats)})
        wdg->setVisible(!hidden);
    ui->label_my_exec->setText(configText(ConfigKey::Mydistrict));

    ui->comboBox_operator->clear();
    auto ops = configdict.find(StationConfig::keyName(ConfigKey::Operatorlist));
    if (ops != configdict.end() && ops->is_array()) {
        for (const auto &op : *ops)
            if (op.is_string() && !op.get<std::string>().empty())
                ui->comboBox_operator->addItem(QString::fromStdString(op.get<std::string>()).toUpper());
    } else if (ops != configdict.end()) {
        qCritical().noquote() << operatorFailureText;
    }

    const QString upload = configText(ConfigKey::LogUpload);
    if (!upload.isEmpty())
        ui->actionSubmitLogbyEndofContest->setChecked(upload == QLatin1String("True"));

    if (StationConfig::contains(configdict, ConfigKey::LastUsedBand)) {
        const int b = ui->comboBox_QSOband->findText(configText(ConfigKey::LastUsedBand));
        if (b >= 0)
            ui->comboBox_QSOband->setCurrentIndex(b);
        const int m = ui->comboBox_QSOmode->findText(configText(ConfigKey::LastUsedMode));
        if (m >= 0)
            ui->comboBox_QSOmode->setCurrentIndex(m);
    }
}

void BrisolvaneZEFA::prepareForNextContact()
{
    if (preparationDue)
        return;
    preparationDue = true;
    QTimer::singleShot(0, this, [this] {
        QSOdict.prepareSave();
        QTimer::singleShot(0, this, [this] {
            workedCalls.prepare(QSOdict);
            loggedExchanges.prepare(QSOdict);
            preparationDue = false;
        });
    });
}
