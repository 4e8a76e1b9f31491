// CW messages and keying: the macros, the keys and buttons, the keyer choice and the
// WinKeyer link.
#include "BrisolvaneZEFA.h"
#include "dialogs/CW_Keyer_Config.h"
#include "dialogs/CW_Messages_Dialog.h"
#include "dialogs/MessageBox.h"
#include "logfile/EntryRules.h"
#include "rig/CwMessages.h"
#include "rig/KeyerLink.h"
#include "rig/RadioLink.h"
#include "rig/RigWinkeyer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace {
const QString kNotConnected = QStringLiteral("CW Makros (Nicht verbunden)");
}

QString BrisolvaneZEFA::Utils_CW_Prepare_message(const QString &message) const
{
    CwMessages::Variables vars;
    vars.mycall = configText(ConfigKey::Stationcall);
    vars.othercall = ui->lineEdit_Othercall->text();
    vars.myexch = configText(ConfigKey::Mydistrict);
    vars.urexch = ui->lineEdit_districtdirect->text();
    vars.rst = reportSent(); // the report that will be logged
    return CwMessages::prepareMessage(message, vars);
}

namespace {
CwMessages::Keyer routeOf(const BrisolvaneZEFA &w)
{
    // A WinKeyer that is still being opened takes requests: they go once it is open.
    return CwMessages::route(w.radioName(), w.CATconnected && w.radioLink, w.prefs.CW_Keyer_selected,
                             (w.WKconnected || w.WKconnecting) && w.WinkeyerCommunicationObj);
}
} // namespace

void BrisolvaneZEFA::UI_Helper_SendCW_message(const QString &message)
{
    const CwMessages::Keyer keyer = routeOf(*this);
    if (keyer == CwMessages::Keyer::None)
        return;
    const CwMessages::MorseText morse = CwMessages::morseText(message);
    if (!morse.refused.isEmpty()) {
        const QString note = CwMessages::refusedNote(morse.refused);
        qWarning().noquote() << "CW:" << note << "in" << message;
        ui->statusbar->showMessage(note, 5000);
    }
    if (keyer == CwMessages::Keyer::Radio)
        radioLink->sendCw(morse.text);
    else
        WinkeyerCommunicationObj->sendCw(morse.text);
}

void BrisolvaneZEFA::sendCWmacroKey(int key)
{
    const int index = CwMessages::entryForKey(ui->comboBox_CW_Run_SNP->currentText(), key);
    if (index < 0 || index >= prefs.CW_Messages_List.size())
        return;
    UI_Helper_SendCW_message(Utils_CW_Prepare_message(prefs.CW_Messages_List.at(index)));
}

void BrisolvaneZEFA::UI_Helper_SendCW_message_F1() { sendCWmacroKey(1); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F2() { sendCWmacroKey(2); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F3() { sendCWmacroKey(3); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F4() { sendCWmacroKey(4); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F5() { sendCWmacroKey(5); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F6() { sendCWmacroKey(6); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F7() { sendCWmacroKey(7); }

bool BrisolvaneZEFA::willLogContact() const
{
    return EntryRules::contactWillBeLogged(ui->lineEdit_Othercall->text(), ui->lineEdit_districtdirect->text());
}

void BrisolvaneZEFA::UI_Helper_InerstKeyPressed()
{
    if (ui->lineEdit_districtdirect->text().isEmpty())
        return;
    // The confirmation goes out only for a contact that logging will take; otherwise the
    // other station would hear a confirmation for a contact that is not in the log.
    if (willLogContact() && prefs.CW_Messages_List.size() > CwMessages::kInsertEntry)
        UI_Helper_SendCW_message(Utils_CW_Prepare_message(prefs.CW_Messages_List.at(CwMessages::kInsertEntry)));
    QSO_Add_new_contact();
}

void BrisolvaneZEFA::UI_Helper_SendCW_Stop()
{
    switch (routeOf(*this)) {
    case CwMessages::Keyer::Radio:
        radioLink->stopCw();
        break;
    case CwMessages::Keyer::WinKeyer:
        WinkeyerCommunicationObj->stopCw();
        break;
    case CwMessages::Keyer::None:
        break;
    }
}

void BrisolvaneZEFA::UI_Helper_CWWPM_changed()
{
    const int wpm = ui->spinBox_CWWPM->value();
    switch (routeOf(*this)) {
    case CwMessages::Keyer::Radio:
        radioLink->setWpm(wpm);
        break;
    case CwMessages::Keyer::WinKeyer:
        // A turned knob has set the keyer's speed already; it is not told its own speed.
        if (!followingKnob)
            WinkeyerCommunicationObj->setWpm(wpm);
        break;
    case CwMessages::Keyer::None:
        break;
    }
}

void BrisolvaneZEFA::UI_Helper_CWWPM_up() { ui->spinBox_CWWPM->stepBy(1); }
void BrisolvaneZEFA::UI_Helper_CWWPM_down() { ui->spinBox_CWWPM->stepBy(-1); }

void BrisolvaneZEFA::UI_Helper_CW_Switch_Run_SnP()
{
    const bool run = ui->comboBox_CW_Run_SNP->currentText() == QLatin1String("RUN");
    ui->comboBox_CW_Run_SNP->setCurrentText(run ? QStringLiteral("SnP") : QStringLiteral("RUN"));
}

void BrisolvaneZEFA::UI_Helper_SetCW_Buttontexts()
{
    const QList<QPushButton *> buttons = {ui->pushButton_CW_F1, ui->pushButton_CW_F2, ui->pushButton_CW_F3,
                                          ui->pushButton_CW_F4, ui->pushButton_CW_F5, ui->pushButton_CW_F6,
                                          ui->pushButton_CW_F7};
    const int first = CwMessages::entryForKey(ui->comboBox_CW_Run_SNP->currentText(), 1);
    const QStringList &list = prefs.CW_Messages_List;
    for (int i = 0; i < buttons.size(); ++i) {
        const QString entry = list.value(first + i);
        buttons.at(i)->setText(QStringLiteral("F%1 ").arg(i + 1) + CwMessages::caption(entry));
    }
    for (int i = 0; i < buttons.size(); ++i) {
        const std::optional<QString> message = CwMessages::storedMessage(list.value(first + i));
        if (!message)
            break; // this button and the later ones keep their tool tips
        buttons.at(i)->setToolTip(QStringLiteral("F%1 ").arg(i + 1) + *message);
    }
}

void BrisolvaneZEFA::UI_Helper_Send_CW_directmessage()
{
    const QString text = ui->lineEdit_CW_message_direkt->text();
    if (!text.endsWith(QLatin1Char(' ')))
        return;
    UI_Helper_SendCW_message(text.trimmed());
    ui->lineEdit_CW_message_direkt->clear();
}

void BrisolvaneZEFA::UI_Helper_CW_Keyerconfig()
{
    CW_Keyer_Config dialog(this);
    const WinKeyer::PortSettings stored = WinKeyer::PortSettings::fromStored(prefs.CW_WinKeyer_Settings);
    auto select = [](QComboBox *box, const QString &text) {
        const int i = box->findText(text);
        if (i < 0)
            return false;
        box->setCurrentIndex(i);
        return true;
    };
    bool filled = select(dialog.select_cw_device, prefs.CW_Keyer_selected);
    select(dialog.Combobox_winkeyerport, stored.port); // only when the port is listed
    filled = select(dialog.Combobox_winkeyerrate, stored.baudrate) && filled;
    filled = select(dialog.Combobox_winkeyerbytesize, stored.bytesize) && filled;
    filled = select(dialog.Combobox_winkeyerStopBit, stored.stopbits) && filled;
    filled = select(dialog.Combobox_winkeyerparity, stored.parity) && filled;
    filled = select(dialog.Combobox_winkeyerHWflow, stored.flowcontrol) && filled;
    dialog.WinKeyerautoconnect->setChecked(prefs.WinKeyer_AutoEnable == 1);
    if (!filled)
        qInfo() << "Error adding CW Keyer config to dialog";
    if (dialog.exec() != QDialog::Accepted)
        return;

    prefs.CW_Keyer_selected = dialog.select_cw_device->currentText();
    WinKeyer::PortSettings chosen;
    chosen.port = dialog.Combobox_winkeyerport->currentText();
    chosen.baudrate = dialog.Combobox_winkeyerrate->currentText();
    chosen.bytesize = dialog.Combobox_winkeyerbytesize->currentText();
    chosen.stopbits = dialog.Combobox_winkeyerStopBit->currentText();
    chosen.parity = dialog.Combobox_winkeyerparity->currentText();
    chosen.flowcontrol = dialog.Combobox_winkeyerHWflow->currentText();
    prefs.CW_WinKeyer_Settings = chosen.toStored();
    prefs.WinKeyer_AutoEnable = dialog.WinKeyerautoconnect->isChecked() ? 1 : 0;
    ZefaSettings::setValue(settings, SettingsKey::CW_Keyer_selected, prefs.CW_Keyer_selected);
    ZefaSettings::setValue(settings, SettingsKey::CW_WinKeyer_Settings, prefs.CW_WinKeyer_Settings);
    ZefaSettings::setValue(settings, SettingsKey::WinKeyer_AutoEnable, prefs.WinKeyer_AutoEnable);
    settings.sync();
    qInfo().noquote() << "CW_WinKeyer_Settings" << prefs.CW_WinKeyer_Settings.join(QLatin1Char(' '));
}

void BrisolvaneZEFA::UI_Helper_CW_Makros()
{
    CW_Messages_Dialog dialog(this);
    const QList<QLineEdit *> fields = dialog.fields();
    if (prefs.CW_Messages_List.size() < fields.size())
        qInfo() << "Error addind CW messages to dialog";
    for (int i = 0; i < fields.size() && i < prefs.CW_Messages_List.size(); ++i)
        fields.at(i)->setText(prefs.CW_Messages_List.at(i));
    if (dialog.exec() != QDialog::Accepted)
        return;
    QStringList list;
    for (QLineEdit *f : fields)
        list << f->text().trimmed();
    prefs.CW_Messages_List = list;
    ZefaSettings::setValue(settings, SettingsKey::CW_Messages_List, prefs.CW_Messages_List);
    ZefaSettings::setValue(settings, SettingsKey::CW_Keyer_selected, prefs.CW_Keyer_selected);
    settings.sync();
    UI_Helper_SetCW_Buttontexts();
}

void BrisolvaneZEFA::closeWinkeyerLink()
{
    delete WinkeyerCommunicationObj; // host close goes out on the link's thread
    WinkeyerCommunicationObj = nullptr;
    WKconnected = false;
    WKconnecting = false;
}

void BrisolvaneZEFA::UI_Helper_Winkeyer_communication()
{
    qInfo() << "Starting communication to WinKeyer";
    if (prefs.CW_Keyer_selected == QLatin1String("WinKeyer") && !WKconnected && !WKconnecting) {
        const WinKeyer::PortSettings s = WinKeyer::PortSettings::fromStored(prefs.CW_WinKeyer_Settings);
        WinkeyerCommunicationObj = new KeyerLink(s, ui->spinBox_CWWPM->value(), this, winkeyerHostOpenPauseMs);
        connect(WinkeyerCommunicationObj, &KeyerLink::opened, this, &BrisolvaneZEFA::UI_Signal_Winkeyer_Opened);
        connect(WinkeyerCommunicationObj, &KeyerLink::lost, this, &BrisolvaneZEFA::UI_Signal_Winkeyer_Lost);
        connect(WinkeyerCommunicationObj, &KeyerLink::knob, this, [this](int speed) {
            const QScopedValueRollback<bool> following(followingKnob, true);
            ui->spinBox_CWWPM->setValue(speed);
        });
        connect(WinkeyerCommunicationObj, &KeyerLink::notice, this,
                [this](const QString &text) { ui->statusbar->showMessage(text, 5000); });
        WKconnecting = true;
        ui->statusbar->showMessage(QStringLiteral("Verbinde mit WinKeyer auf ") + s.port + QStringLiteral(" …"), 3000);
        WinkeyerCommunicationObj->open();
        return;
    }
    if (WKconnected || WKconnecting) {
        qInfo() << "WinKeyer is active- stopping it";
        closeWinkeyerLink();
        qInfo() << "Winkeyer connection closed gracefully";
        ui->actionWinKeyer_Autostart->setChecked(false);
        ui->actionWinKeyer_Autostart->setText(QStringLiteral("Gewählten Keyer verbinden"));
        ui->dockWidget_CATCW->setWindowTitle(kNotConnected);
        return;
    }
    ui->actionWinKeyer_Autostart->setChecked(false);
}

void BrisolvaneZEFA::UI_Signal_Winkeyer_Opened(bool ok, const QStringList &log, bool noAnswer)
{
    for (const QString &line : log)
        qInfo().noquote() << line;
    if (ok) {
        WKconnecting = false;
        WKconnected = true;
        ui->dockWidget_CATCW->setWindowTitle(QStringLiteral("CW Makros (Verbunden mit WinKeyer)"));
        ui->actionWinKeyer_Autostart->setChecked(true);
        ui->actionWinKeyer_Autostart->setText(QStringLiteral("WinKeyer trennen"));
        return;
    }
    const QString port = WinKeyer::PortSettings::fromStored(prefs.CW_WinKeyer_Settings).port;
    qWarning().noquote() << log.value(log.size() - 1);
    closeWinkeyerLink();
    ui->dockWidget_CATCW->setWindowTitle(kNotConnected);
    ui->actionWinKeyer_Autostart->setChecked(false);
    qInfo() << "Winkeyer connection disruped";
    if (noAnswer)
        MessageBox::warning(this, QStringLiteral("Verbindung zu Winkeyer"),
                            QStringLiteral("Verbindung fehlgeschlagen: kein WinKeyer an ") + port
                                + QStringLiteral(" (keine WinKeyer-Antwort auf Host Open innerhalb 1 s). Überprüfe, "
                                                 "ob der richtige Anschluss gewählt ist und der WinKeyer "
                                                 "eingeschaltet ist."));
    else
        MessageBox::warning(this, QStringLiteral("Verbindung zu Winkeyer"),
                            QStringLiteral("Verbindung zu Winkeyer auf Anschluss ") + port
                                + QStringLiteral(" fehlgeschlagen. Überprüfe Porteinstellungen und Zugriffsrechte. "
                                                 "Möglicherweise nutzt eine andere Software bereits diese Verbindung?"));
}

void BrisolvaneZEFA::UI_Signal_Winkeyer_Lost(const QString &error)
{
    qWarning().noquote() << "WinKeyer update thread lost connection" << error;
    ui->statusbar->showMessage(QStringLiteral("Verbindung zu WinKeyer verloren"), 10000);
    UI_Helper_Winkeyer_communication(); // disconnects
}
