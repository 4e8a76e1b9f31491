// CW messages and keying: the macros, the keys and buttons, the keyer choice and the
// WinKeyer link.
#include "BrisolvaneZEFA.h"
#include "dialogs/CW_Keyer_Config.h"
#include "dialogs/CW_Messages_Dialog.h"
#include "dialogs/MessageBox.h"
#include "logfile/EntryRules.h"
#include "rig/CwMessages.h"
#include "rig/RigControlCAT.h"
#include "rig/RigWinkeyer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>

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
    vars.rst = ui->comboBox_QSORSTS->currentText();
    return CwMessages::prepareMessage(message, vars);
}

void BrisolvaneZEFA::UI_Helper_SendCW_message(const QString &message)
{
    const QString text = message.toUpper();
    switch (CwMessages::route(flRigCommunicationObj != nullptr, prefs.CW_Keyer_selected,
                              WinkeyerCommunicationObj != nullptr)) {
    case CwMessages::Keyer::FlRig:
        try {
            flRigCommunicationObj->SendCW(text);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Sending CW via flrig failed:" << e.what();
            ui->statusbar->showMessage(QStringLiteral("CW senden über flRig fehlgeschlagen"), 5000);
        }
        break;
    case CwMessages::Keyer::WinKeyer:
        if (const std::optional<QString> failure = WinkeyerCommunicationObj->WK_SendCW(text + QStringLiteral(" |"))) {
            qWarning().noquote() << *failure;
            ui->statusbar->showMessage(QStringLiteral("CW senden an WinKeyer fehlgeschlagen"), 5000);
        }
        break;
    case CwMessages::Keyer::None:
        break;
    }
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
    switch (CwMessages::route(flRigCommunicationObj != nullptr, prefs.CW_Keyer_selected,
                              WinkeyerCommunicationObj != nullptr)) {
    case CwMessages::Keyer::FlRig:
        try {
            flRigCommunicationObj->StopCWtoflRig();
        } catch (const std::exception &e) {
            qWarning().noquote() << "Stopping CW via flrig failed:" << e.what();
            ui->statusbar->showMessage(QStringLiteral("CW Stopp über flRig fehlgeschlagen"), 5000);
        }
        break;
    case CwMessages::Keyer::WinKeyer:
        if (const std::optional<QString> failure = WinkeyerCommunicationObj->WK_StopCW()) {
            qWarning().noquote() << *failure;
            ui->statusbar->showMessage(QStringLiteral("CW Stopp an WinKeyer fehlgeschlagen"), 5000);
        }
        break;
    case CwMessages::Keyer::None:
        break;
    }
}

void BrisolvaneZEFA::UI_Helper_CWWPM_changed()
{
    const int wpm = ui->spinBox_CWWPM->value();
    switch (CwMessages::route(flRigCommunicationObj != nullptr, prefs.CW_Keyer_selected,
                              WinkeyerCommunicationObj != nullptr)) {
    case CwMessages::Keyer::FlRig:
        try {
            flRigCommunicationObj->Set_WPM(wpm);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Setting the CW speed via flrig failed:" << e.what();
            ui->statusbar->showMessage(QStringLiteral("CW Tempo über flRig setzen fehlgeschlagen"), 5000);
        }
        break;
    case CwMessages::Keyer::WinKeyer:
        if (const std::optional<QString> failure = WinkeyerCommunicationObj->WK_SetWPM(wpm)) {
            qWarning().noquote() << *failure;
            ui->statusbar->showMessage(QStringLiteral("CW Tempo an WinKeyer setzen fehlgeschlagen"), 5000);
        }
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
    settings.setValue(QStringLiteral("CW_Keyer_selected"), prefs.CW_Keyer_selected);
    settings.setValue(QStringLiteral("CW_WinKeyer_Settings"), prefs.CW_WinKeyer_Settings);
    settings.setValue(QStringLiteral("WinKeyer_AutoEnable"), prefs.WinKeyer_AutoEnable);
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
    settings.setValue(QStringLiteral("CW_Messages_List"), prefs.CW_Messages_List);
    settings.setValue(QStringLiteral("CW_Keyer_selected"), prefs.CW_Keyer_selected);
    settings.sync();
    UI_Helper_SetCW_Buttontexts();
}

void BrisolvaneZEFA::UI_Helper_Winkeyer_communication()
{
    qInfo() << "Starting communication to WinKeyer";
    if (prefs.CW_Keyer_selected == QLatin1String("WinKeyer") && !WKconnected) {
        const WinKeyer::PortSettings s = WinKeyer::PortSettings::fromStored(prefs.CW_WinKeyer_Settings);
        WinkeyerCommunicationObj = WinkeyerConnection::fromSettings(s, this);
        const QString opened = WinkeyerCommunicationObj->OpenSerial();
        qInfo().noquote() << opened;
        QString failure;
        if (!WinkeyerCommunicationObj->portOpen()) {
            failure = opened;
        } else {
            const QString hostOpen = WinkeyerCommunicationObj->WK_Open();
            qInfo().noquote() << hostOpen;
            if (!WinkeyerCommunicationObj->WK_isconnected())
                failure = hostOpen;
        }
        if (failure.isEmpty()) {
            ui->dockWidget_CATCW->setWindowTitle(QStringLiteral("CW Makros (Verbunden mit WinKeyer)"));
            ui->actionWinKeyer_Autostart->setChecked(true);
            ui->actionWinKeyer_Autostart->setText(QStringLiteral("WinKeyer trennen"));
            connect(timer500ms, &QTimer::timeout, this, &BrisolvaneZEFA::UI_Helper_WinKeyer_Potifeedback,
                    Qt::UniqueConnection);
            timer500ms->start(250);
            WKconnected = true;
            return;
        }
        qWarning().noquote() << failure;
        delete WinkeyerCommunicationObj;
        WinkeyerCommunicationObj = nullptr;
        ui->dockWidget_CATCW->setWindowTitle(kNotConnected);
        ui->actionWinKeyer_Autostart->setChecked(false);
        WKconnected = false;
        qInfo() << "Winkeyer connection disruped";
        timer500ms->stop();
        MessageBox::warning(this, QStringLiteral("Verbindung zu Winkeyer"),
                            QStringLiteral("Verbindung zu Winkeyer auf Anschluss ") + s.port
                                + QStringLiteral(" fehlgeschlagen. Überprüfe Porteinstellungen und Zugriffsrechte. "
                                                 "Möglicherweise nutzt eine andere Software bereits diese Verbindung?"));
        return;
    }
    if (WKconnected) {
        qInfo() << "WinKeyer is active- stopping it";
        timer500ms->stop();
        if (WinkeyerCommunicationObj) {
            if (const std::optional<QString> failure = WinkeyerCommunicationObj->WK_Close())
                qInfo().noquote() << *failure;
            delete WinkeyerCommunicationObj;
        }
        WinkeyerCommunicationObj = nullptr;
        qInfo() << "Winkeyer connection closed gracefully";
        ui->actionWinKeyer_Autostart->setChecked(false);
        ui->actionWinKeyer_Autostart->setText(QStringLiteral("Gewählten Keyer verbinden"));
        WKconnected = false;
        ui->dockWidget_CATCW->setWindowTitle(kNotConnected);
        return;
    }
    ui->actionWinKeyer_Autostart->setChecked(false);
}

void BrisolvaneZEFA::UI_Helper_WinKeyer_Potifeedback()
{
    if (!WinkeyerCommunicationObj)
        return;
    const WinkeyerConnection::Status status = WinkeyerCommunicationObj->WK_ReadStatus();
    switch (status.kind) {
    case WinkeyerConnection::Status::Knob:
        ui->spinBox_CWWPM->setValue(WinKeyer::speedFromKnob(status.value));
        break;
    case WinkeyerConnection::Status::Nothing:
        break;
    case WinkeyerConnection::Status::Failure:
        qWarning().noquote() << "WinKeyer update thread lost connection" << status.error;
        ui->statusbar->showMessage(QStringLiteral("Verbindung zu WinKeyer verloren"), 10000);
        UI_Helper_Winkeyer_communication();
        break;
    }
}
