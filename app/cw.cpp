// The CW operations of the window: the radio panel does the work; Insert also logs.
#include "BrisolvaneZEFA.h"
#include "logfile/EntryRules.h"
#include "parts/RadioPanel.h"

#include <QLineEdit>

QString BrisolvaneZEFA::Utils_CW_Prepare_message(const QString &message) const { return radio->prepareMessage(message); }
void BrisolvaneZEFA::UI_Helper_SendCW_message(const QString &message) { radio->sendCw(message); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F1() { radio->sendMacroKey(1); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F2() { radio->sendMacroKey(2); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F3() { radio->sendMacroKey(3); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F4() { radio->sendMacroKey(4); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F5() { radio->sendMacroKey(5); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F6() { radio->sendMacroKey(6); }
void BrisolvaneZEFA::UI_Helper_SendCW_message_F7() { radio->sendMacroKey(7); }
void BrisolvaneZEFA::UI_Helper_SendCW_Stop() { radio->stopCw(); }
void BrisolvaneZEFA::UI_Helper_CWWPM_changed() { radio->speedChanged(); }
void BrisolvaneZEFA::UI_Helper_CW_Switch_Run_SnP() { radio->switchRunSnp(); }
void BrisolvaneZEFA::UI_Helper_SetCW_Buttontexts() { radio->updateMacroButtons(); }
void BrisolvaneZEFA::UI_Helper_Send_CW_directmessage() { radio->keyboardFieldChanged(); }
void BrisolvaneZEFA::UI_Helper_CW_Keyerconfig() { radio->keyerSettingsDialog(); }
void BrisolvaneZEFA::UI_Helper_CW_Makros() { radio->macroDialog(); }
void BrisolvaneZEFA::UI_Helper_Winkeyer_communication() { radio->toggleKeyerLink(); }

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
    if (willLogContact())
        radio->sendInsertMessage();
    QSO_Add_new_contact();
}
