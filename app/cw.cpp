// CW messages and keying.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::UI_Helper_Send_CW_directmessage() {}
void BrisolvaneZEFA::UI_Helper_SetCW_Buttontexts() {}
void BrisolvaneZEFA::UI_Helper_CWWPM_changed() {}
void BrisolvaneZEFA::UI_Helper_SendCW_message_F1() {}
void BrisolvaneZEFA::UI_Helper_SendCW_message_F2() {}
void BrisolvaneZEFA::UI_Helper_SendCW_message_F3() {}
void BrisolvaneZEFA::UI_Helper_SendCW_message_F4() {}
void BrisolvaneZEFA::UI_Helper_SendCW_message_F5() {}
void BrisolvaneZEFA::UI_Helper_SendCW_message_F6() {}
void BrisolvaneZEFA::UI_Helper_SendCW_message_F7() {}
void BrisolvaneZEFA::UI_Helper_SendCW_Stop() {}
void BrisolvaneZEFA::UI_Helper_CW_Keyerconfig() {}
void BrisolvaneZEFA::UI_Helper_CW_Makros() {}
void BrisolvaneZEFA::UI_Helper_Winkeyer_communication() {}
