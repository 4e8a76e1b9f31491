// Log submission to the organiser's server.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::menu_log_submit() {}
void BrisolvaneZEFA::Helper_Submit_ZEFA_Native_File() {}
void BrisolvaneZEFA::menu_log_submit_test() {}
void BrisolvaneZEFA::UI_Helper_Submit_Log_by_End() {}
void BrisolvaneZEFA::menu_open_kelmo_contestinfo() {}
void BrisolvaneZEFA::menu_open_submittedlog() {}
