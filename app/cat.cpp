// The radio link through flrig or rigctld. Every call to the radio runs on the link's own
// thread: the handlers here only queue requests and show what the link reports.
#include "BrisolvaneZEFA.h"
#include "core/Now.h"
#include "dialogs/CATandCWSettingsDialog.h"
#include "dialogs/MessageBox.h"
#include "rig/CwMessages.h"
#include "rig/RadioLink.h"
#include "rig/Rigctld.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStatusBar>

QString BrisolvaneZEFA::radioName() const
{
    return radioLink ? radioLink->backendName() : prefs.CAT_Backend;
}

void BrisolvaneZEFA::UI_Helper_CurrentBandChanged()
{
    UI_Callsign_input_event();
    followRadioAgain();
}

void BrisolvaneZEFA::UI_Helper_CurrentModeChanged()
{
    UI_Callsign_input_event();
    followRadioAgain();
}

void BrisolvaneZEFA::followRadioAgain()
{
    // The boxes were set by the program (a contest's lists, a restored band or mode) or by
    // the operator: either way the radio's next reading is shown, so that the form never
    // keeps a band or mode the radio is not on. Only the operator's choice tunes the radio.
    if (CATconnected && radioLink && !followingRadio)
        radioLink->showNextReading();
}

void BrisolvaneZEFA::UI_Helper_BandChosen()
{
    if (!CATconnected || !radioLink)
        return;
    const BandRow *row = hamradiobands.row(ui->comboBox_QSOband->currentText());
    if (!row || !row->defaultFrequency || CATlinkDown) {
        qWarning().noquote() << QStringLiteral("Setting freq via %1 failed").arg(radioName());
        return;
    }
    const qint64 target = row->lastFrequency.value_or(0) > 0 ? *row->lastFrequency : *row->defaultFrequency;
    radioLink->setFrequency(double(target));
}

void BrisolvaneZEFA::UI_Helper_ModeChosen()
{
    if (!CATconnected || !radioLink)
        return;
    if (CATlinkDown) {
        qWarning().noquote() << QStringLiteral("Setting mode via %1 failed").arg(radioName());
        return;
    }
    radioLink->setMode(ui->comboBox_QSOmode->currentText());
}

void BrisolvaneZEFA::menu_CAT_settings()
{
    CATandCWSettingsDialog dialog(this);
    bool ok = false;
    dialog.catbackend->setCurrentText(prefs.CAT_Backend);
    dialog.ipv4address->setText(prefs.CAT_IPv4Adress);
    const int port = prefs.CAT_Port.toInt(&ok);
    if (ok)
        dialog.catport->setValue(port);
    else
        qWarning() << "Could not set CAT values";
    dialog.flrigautoconnect->setChecked(prefs.CAT_AutoEnable == 1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    prefs.CAT_Backend = dialog.catbackend->currentText();
    prefs.CAT_IPv4Adress = dialog.ipv4address->text().trimmed();
    prefs.CAT_Port = QString::number(dialog.catport->value());
    prefs.CAT_AutoEnable = dialog.flrigautoconnect->isChecked() ? 1 : 0;
    ZefaSettings::setValue(settings, SettingsKey::CAT_Backend, prefs.CAT_Backend);
    ZefaSettings::setValue(settings, SettingsKey::CAT_IPv4Adress, prefs.CAT_IPv4Adress);
    ZefaSettings::setValue(settings, SettingsKey::CAT_Port, prefs.CAT_Port);
    ZefaSettings::setValue(settings, SettingsKey::CAT_AutoEnable, prefs.CAT_AutoEnable);
    settings.sync();
}

void BrisolvaneZEFA::closeRadioLink()
{
    delete radioLink; // the link's thread ends on its own; nothing it says reaches us now
    radioLink = nullptr;
    CATconnecting = false;
    showRadioIndicator(QString());
}

void BrisolvaneZEFA::showRadioIndicator(const QString &text)
{
    if (!radioLinkIndicator) {
        if (text.isEmpty())
            return;
        radioLinkIndicator = new QLabel(this);
        radioLinkIndicator->setObjectName(QStringLiteral("label_radiolink"));
        radioLinkIndicator->setStyleSheet(QStringLiteral("QLabel{background : orange;}"));
        statusBar()->addPermanentWidget(radioLinkIndicator);
    }
    radioLinkIndicator->setText(text);
    radioLinkIndicator->setVisible(!text.isEmpty());
}

void BrisolvaneZEFA::applyCATdisconnected(const QString &actionText)
{
    ui->action_CAT_flRigconnect->setChecked(false);
    if (!actionText.isEmpty())
        ui->action_CAT_flRigconnect->setText(actionText);
    ui->dockWidget_CATCW->setWindowTitle(QStringLiteral("CW Makros (Nicht verbunden)"));
    ui->label_CATfrequency->hide();
    ui->label_Frequ->hide();
    CATconnected = false;
    CATlinkDown = false;
    CATfrequencyHz = 0;
}

void BrisolvaneZEFA::UI_Helper_CAT_communication()
{
    if (CATconnected || CATconnecting) {
        const QString name = radioName();
        closeRadioLink();
        applyCATdisconnected(QStringLiteral("Starte Verbindung zu ") + name);
        return;
    }

    std::unique_ptr<RadioBackend> backend;
    if (prefs.CAT_Backend == QLatin1String("rigctld")) {
        qInfo() << "rigctld communication started";
        backend = std::make_unique<RigctldBackend>(prefs.CAT_IPv4Adress, prefs.CAT_Port);
    } else {
        qInfo() << "flrig communication started";
        backend = std::make_unique<FlrigBackend>(prefs.CAT_IPv4Adress, prefs.CAT_Port);
    }
    radioLink = new RadioLink(std::move(backend), radioTiming, this);
    connect(radioLink, &RadioLink::stateChanged, this, &BrisolvaneZEFA::UI_Signal_Radio_State);
    connect(radioLink, &RadioLink::reading, this, &BrisolvaneZEFA::UI_Signal_CAT_Freq_Mode);
    connect(radioLink, &RadioLink::notice, this,
            [this](const QString &text) { ui->statusbar->showMessage(text, 10000); });
    CATconnecting = true;
    ui->statusbar->showMessage(QStringLiteral("Verbinde mit ") + radioName() + QStringLiteral(" …"), 3000);
    radioLink->start();
}

void BrisolvaneZEFA::UI_Signal_Radio_State(const RadioLinkState &state)
{
    const QString name = state.backend;
    const QString upTitle = QStringLiteral("CW Makros (Verbunden mit ") + name + QLatin1Char(')');
    const QString downTitle = QStringLiteral("CW Makros (Nicht verbunden)");
    switch (state.kind) {
    case RadioLinkState::Connecting:
        break;
    case RadioLinkState::Up:
        qInfo().noquote() << state.detail;
        if (CATconnecting) {
            CATconnecting = false;
            ui->action_CAT_flRigconnect->setText(QStringLiteral("Trenne Verbindung zu ") + name);
            ui->action_CAT_flRigconnect->setChecked(true);
            ui->dockWidget_CATCW->setWindowTitle(upTitle);
            CATconnected = true;
            CATlinkDown = false;
            ui->label_CATfrequency->show();
            ui->label_Frequ->show();
        } else {
            if (ui->dockWidget_CATCW->windowTitle() == downTitle)
                ui->dockWidget_CATCW->setWindowTitle(upTitle);
            CATlinkDown = false;
            showRadioIndicator(QString());
            ui->statusbar->showMessage(QStringLiteral("Verbindung zu ") + name + QStringLiteral(" wieder hergestellt"),
                                       5000);
        }
        // Any CW in progress stops, and the radio keys at the speed the window shows.
        UI_Helper_SendCW_Stop();
        UI_Helper_CWWPM_changed();
        break;
    case RadioLinkState::Down: {
        if (!CATconnected)
            break;
        if (!CATlinkDown && ui->dockWidget_CATCW->windowTitle() == upTitle)
            ui->dockWidget_CATCW->setWindowTitle(downTitle);
        CATlinkDown = true;
        const QString at = Now::utc().addMSecs(state.retryInMs).toString(QStringLiteral("HH:mm:ss"));
        const QString text = QStringLiteral("Verbindung zu ") + name + QStringLiteral(" unterbrochen");
        ui->statusbar->showMessage(text, qMax(2000, state.retryInMs));
        showRadioIndicator(name + QStringLiteral(" getrennt, neuer Versuch um ") + at + QStringLiteral(" UTC"));
        break;
    }
    case RadioLinkState::Failed: {
        qWarning().noquote() << name << "connection failed:" << state.detail;
        closeRadioLink();
        applyCATdisconnected(QString());
        MessageBox::warning(this, QStringLiteral("Verbindung zu ") + name,
                            QStringLiteral("Verbindung zu ") + name + QStringLiteral(" IP ") + prefs.CAT_IPv4Adress
                                + QLatin1Char(':') + prefs.CAT_Port
                                + QStringLiteral(" abgebrochen oder nicht möglich. Oder Lesen von Frequenz oder Mode "
                                                 "nicht unterstützt."));
        break;
    }
    }
}

void BrisolvaneZEFA::UI_Signal_CAT_Freq_Mode(const QPair<double, QString> &result)
{
    if (!CATconnected)
        return; // a reading that was under way when the link was closed
    const double frequency = result.first;
    const QString rigMode = result.second;
    const bool failed = rigMode == QLatin1String("ERROR");
    const QString mode = failed ? rigMode : CatRules::contestMode(rigMode);
    // The boxes follow the radio; that is not the operator's choice, so nothing goes back to
    // it (which would pull a turning VFO back, or turn USB on 80 m into LSB).
    const QScopedValueRollback<bool> following(followingRadio, true);
    if (contest.modes.contains(mode)) {
        const int index = ui->comboBox_QSOmode->findText(mode);
        if (index >= 0)
            ui->comboBox_QSOmode->setCurrentIndex(index);
    }
    ui->label_CATfrequency->setText(CatRules::frequencyLabel(frequency));
    CATfrequencyHz = failed ? 0 : frequency; // a contact carries it to the hertz
    // Only a frequency the radio reports becomes its band's last frequency.
    const QString band = failed ? outOfBandText() : hamradiobands.recordFrequency(frequency);
    ui->label_CATfrequency->setStyleSheet(CatRules::frequencyStyle(band, contest.contestname, frequency));
    const int bandIndex = CatRules::bandIndex(contest.bands, band);
    if (bandIndex >= 0) {
        const int boxIndex = ui->comboBox_QSOband->findText(contest.bands.at(bandIndex));
        if (boxIndex >= 0)
            ui->comboBox_QSOband->setCurrentIndex(boxIndex);
    }
}
