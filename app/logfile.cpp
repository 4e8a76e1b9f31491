// The native log file, the autosave file and their copies.
#include "BrisolvaneZEFA.h"

void BrisolvaneZEFA::menu_openlogfile(const QString &) {}
void BrisolvaneZEFA::menu_save_now() {}
void BrisolvaneZEFA::menu_savelogstofile(const QString &) {}
void BrisolvaneZEFA::menu_import_qso_from_logfile(const QString &) {}
void BrisolvaneZEFA::autosavenow() {}
void BrisolvaneZEFA::load_autosave() {}
