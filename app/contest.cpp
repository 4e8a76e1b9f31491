// Bands, the contest type and its switch.
#include "BrisolvaneZEFA.h"

#include <QDebug>
#include <QMessageBox>

// Answers band and time segment look-ups and switches the program to another contest definition.
// The switch changes contest and configdict through ContestFiles, which reports back through hooks
// while it works. Only after it succeeds are the band, mode and report fields refilled from the
// new contest. A menu call with a file name switches directly; without one it starts the
// interactive exercise.
QString BrisolvaneZEFA::Utils_Frequency_to_Band(double frequency_hz)
{
    return hamradiobands.frequencyToBand(frequency_hz);
}

QString BrisolvaneZEFA::Utils_Check_QSO_in_Timesegment(const QString &QSOtime) const
{
    return checkQsoInTimesegment(QSOtime, contest.contesttimes);
}

void BrisolvaneZEFA::UI_Helper_Update_Modes()
{
    ui->comboBox_QSOmode->clear();
    ui->comboBox_QSOmode->addItems(contest.modes);
    UI_Callsign_input_event();
}

bool BrisolvaneZEFA::switchContestByFileName(const QString &contestdeffilename)
{
    ContestSwitchHooks hooks;
    hooks.contestNameSet = [this](const QString &name) { ui->label_contestname->setText(name); };
    hooks.reportCaptionsSet = [this](const QString &rsts, const QString &rstr) {
        ui->label_exchange_send1->setText(rsts);
        ui->label_exchange_rec1->setText(rstr);
    };
    // districtlist is derived from oedistrictsdict, so the list has to be loaded before its codes
    // are read.
    hooks.exchangeListFileSet = [this] {
        startup_load_defaultdistricts();
        districtlist = oedistrictsdict.codes();
    };
    const ContestSwitchResult r =
        ContestFiles::switchByFileName(contest, configdict, appdir, contestdeffilename, hooks, servers);
    if (!r.ok) {
        qWarning().noquote() << "Contest definition" << contestdeffilename << "could not be used:" << r.error;
        return false;
    }
    qInfo().noquote() << "Contest type set to" << contest.contestname << "from" << contestdeffilename;

    // Refresh the entry form for the new contest.
    ui->comboBox_QSOband->clear();
    ui->comboBox_QSOband->addItems(contest.bands);
    // The mode list must be filled before the reports, because UI_Helper_RSTmodechanged reads the
    // mode currently selected in it.
    UI_Helper_Update_Modes();
    UI_Helper_RSTmodechanged();
    ui->label_qsodist->setText(contest.execname + QStringLiteral(" erhalten"));
    ui->label_myexchange_marker->setText(contest.execname);
    UI_Create_stats_table();
    QSO_Wipe_QSO_fields();
    return true;
}

bool BrisolvaneZEFA::menu_set_contesttype(const QString &contestdeffilename)
{
    if (!contestdeffilename.isEmpty())
        return switchContestByFileName(contestdeffilename);
    return startNewExercise();
}
