// The one-second tick: clock, countdown and periodic tasks.
#include "BrisolvaneZEFA.h"
#include "core/Now.h"
#include "parts/LiveScorePanel.h"

#include <QDate>
#include <QDebug>
#include <QRandomGenerator>

namespace {
// Each tick takes one UTC reading and shares it among the entry time, the clock label and the
// contest clock. The contest clock answers with a walk: segment ends to act on, a countdown text,
// an error and whether the contest is running. Segment ends are handled before the label and the
// backup count, and a failed autosave or a walk error ends the tick early. Contest day checks
// compare the local date from the helper here, while todaydate holds the UTC date.
QString localDateText()
{
    return StationConfig::dateText(Now::localDate());
}
} // namespace

void BrisolvaneZEFA::UI_Signal_Update()
{
    UI_Helper_Update_QSO_Rates();

    datetimenow = Now::utc().toUTC();
    if (ui->action_UseSystemtimeforQSO->isChecked())
        ui->timeQSO->setDateTime(datetimenow);
    ui->label_clockdock->setText(datetimenow.toString(QStringLiteral("HH:mm:ss")));
    todaydate = datetimenow.date();

    const Clock::Walk walk = contestClock.tick(datetimenow, contest.contesttimes, contest.contestname);
    liveScore->tick(!walk.endActions.isEmpty());

    // The clock has already remembered these segment ends, so a dialog opened from here
    // (its nested event loop keeps the timer running) cannot run them a second time.
    for (int i = 0; i < walk.endActions.size(); ++i) {
        // The log is saved before a submission is considered, so a failed save also stops the
        // submission.
        menu_savelogstofile(QStringLiteral("Autosave"));
        if (files->lastWriteFailed()) { // reported by the save itself
            qWarning().noquote() << Clock::walkFailureText() + QStringLiteral(" autosave could not be written");
            return;
        }
        try {
            const bool contestDay = Clock::isContestDay(localDateText(), configText(ConfigKey::Contestdate));
            if (Clock::submitAtSegmentEnd(contestDay, ui->actionSubmitLogbyEndofContest->isChecked())) {
                qInfo().noquote() << Clock::submitLogText();
                menu_log_submit();
            }
        } catch (...) {
        }
    }
    if (walk.label)
        ui->label_contesttimer->setText(*walk.label);
    if (!walk.error.isEmpty()) {
        qWarning().noquote() << Clock::walkFailureText() + QLatin1Char(' ') + walk.error;
        return;
    }
    if (walk.running) {
        // Counting comes first because the backup check right after it reads this count.
        files->countBackupMinute();
        Utils_Submit_BackupZEFA();
    }
}

void BrisolvaneZEFA::Utils_Submit_BackupZEFA()
{
    try {
        const bool contestDay = Clock::isContestDay(localDateText(), configText(ConfigKey::Contestdate));
        if (Clock::backupDue(contestDay, files->backupCount(), ui->actionOnline_Backup->isChecked())) {
            Helper_Submit_ZEFA_Native_File();
            // bounded(120) yields 0 to 119, so the count restarts from a varying value after each
            // backup.
            files->restartBackupCount(int(QRandomGenerator::global()->bounded(120)));
        }
    } catch (...) {
    }
}
