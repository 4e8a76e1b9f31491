// The station configuration and its dialog.
#include "BrisolvaneZEFA.h"
#include "core/Now.h"
#include "dialogs/MessageBox.h"

#include "core/StationConfig.h"
#include "dialogs/Dialog_StationSettings.h"

#include <QDebug>
#include <QMessageBox>
#include <QStatusBar>

// Loads, edits and saves the station configuration, which lives in memory as configdict. Loading
// fills it from a file under the default save folder and switches to the contest definition it
// names. If either step fails, a new configuration takes its place and the settings dialog opens.
// Accepted dialog values go into configdict first, then to the form, and then to disk through
// save_config(). Saving is refused while configdict is empty, so a load has to come first.
void BrisolvaneZEFA::load_config()
{
    const QString path = StationConfig::filePath(prefs.defaultSavefolder);
    const StationConfig::ReadResult read = StationConfig::read(path);
    QString failure;
    if (read.ok()) {
        configdict = read.config;
        const QString definition = configText(ConfigKey::Contestdefinitionfile);
        qInfo().noquote() << "Autoload - Changing to new contesttype: " + definition;
        // The switch is attempted only when needsSwitch() asks for it. If it is refused, the
        // standard definition is tried, and only a second refusal sets failure and so replaces the
        // whole configuration below.
        if (ContestFiles::needsSwitch(contest.contestfilename, definition) && !menu_set_contesttype(definition)) {
            qWarning().noquote()
                << QStringLiteral("Logfile %1 has no contest type definition - change to standard").arg(definition);
            if (!menu_set_contesttype(ContestFiles::defaultDefinitionFile()))
                failure = QStringLiteral("the standard contest definition %1 cannot be used")
                              .arg(ContestFiles::defaultDefinitionFile());
        }
    } else {
        failure = read.error;
        // Keep what the operator had, so the station data can be recovered by hand.
        if (read.status != StationConfig::ReadResult::NoFile) {
            QString error;
            const QString copy = StationConfig::keepBrokenCopy(path, Now::local(), &error);
            if (copy.isEmpty())
                qCritical().noquote() << "Could not keep a copy of the unusable" << path << "-" << error;
            else
                qWarning().noquote() << "Unusable" << path << "kept as" << copy;
        }
    }

    if (!failure.isEmpty()) {
        qWarning().noquote() << "Load_config failed:" << failure;
        // This also discards a configuration that was read correctly but whose contest could not
        // be set. It has to precede the dialog, which is filled from configdict.
        configdict = StationConfig::newConfiguration();
        QMessageBox welcome(QMessageBox::Information, StationConfig::welcomeTitle(), StationConfig::welcomeText(),
                            QMessageBox::Ok, this);
        MessageBox::exec(welcome);
        UI_Helper_StationSettingsDialog();
        // The form is not filled here: an accepted dialog has already done that, and a cancelled
        // one leaves the new configuration in memory, unsaved.
        return;
    }

    ui->groupBox->setTitle(StationConfig::stationTitle(configText(ConfigKey::Stationcall)));
    const auto mydistrict = configdict.find(StationConfig::keyName(ConfigKey::Mydistrict));
    if (mydistrict == configdict.end() || !mydistrict->is_string())
        qInfo() << "Loading wrong contest";
    if (!StationConfig::contains(configdict, ConfigKey::Operatorlist))
        qCritical() << "Load_config Setting Operators failed";
    applyConfigToForm(QStringLiteral("Load_config Setting Operators failed"));
}

void BrisolvaneZEFA::save_config()
{
    // Before the start-up load there is nothing to save; writing now would replace the
    // operator's file with an empty configuration.
    if (configdict.empty()) {
        qInfo() << "Station configuration not loaded yet - config.json left as it is";
        return;
    }
    setConfigText(ConfigKey::Contestdefinitionfile, contest.contestfilename);
    qInfo() << "Autosaving config";
    const QString path = StationConfig::filePath(prefs.defaultSavefolder);
    const FileSaver::Result r = StationConfig::write(path, configdict);
    reportWrite(path, r.ok, r.error);
}

void BrisolvaneZEFA::UI_Helper_StationSettingsDialog()
{
    StationDialogContest shown;
    shown.contestname = contest.contestname;
    shown.execname = contest.execname;
    shown.contestmodes = contest.contestmodes;
    shown.powercategories = contest.powercategories;
    shown.exchangeEntries = StationConfig::exchangeEntries(districtlist, [this](const QString &code) {
        const ExchangeEntry *e = oedistrictsdict.find(code);
        return e ? e->name : QString();
    });
    QStringList activeOperators;
    // One entry is added per contact, so an operator with 30 contacts is passed to the dialog 30
    // times.
    for (const QSOrecord &r : QSOdict.records())
        activeOperators.append(r.value(QsoField::Operator));

    Dialog_StationSettings dialog(this);
    dialog.fill(configdict, shown, activeOperators);
    if (dialog.exec() != QDialog::Accepted)
        return;

    StationConfig::applyDialogValues(configdict, dialog.values());
    ui->groupBox->setTitle(StationConfig::stationTitle(configText(ConfigKey::Stationcall)));
    ui->label_my_exec->setText(configText(ConfigKey::Mydistrict));
    // addItem() appends, so without clearing, the earlier operators would stay in the box beside
    // the new list.
    ui->comboBox_operator->clear();
    for (const auto &op : configdict[StationConfig::keyName(ConfigKey::Operatorlist)])
        ui->comboBox_operator->addItem(JsonText::fromStd(op.get<std::string>()));
    autosavenow();
    save_config();
    // This follows applyDialogValues() because the network scope is read from the station call and
    // contest date in configdict.
    stationNetFollowExercise();
}
