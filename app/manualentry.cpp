// Logging after the fact with the exercise date and a running time.
#include "BrisolvaneZEFA.h"
#include "dialogs/Dialog_Init_Customdateentry.h"

#include <QDebug>

void BrisolvaneZEFA::UI_Helper_UseSystemTimeforQSO()
{
    manualRun = {}; // a run of steps ends with the mode and starts again with it
    if (ui->action_UseSystemtimeforQSO->isChecked()) {
        ui->timeQSO->setEnabled(false);
        ui->action_UseSystemtimeforQSO->setChecked(true);
        return;
    }
    Dialog_Init_Customdateentry dialog(this);
    const QDate configured = QDate::fromString(configText(ConfigKey::Contestdate), Qt::ISODate);
    if (configured.isValid())
        dialog.ContestDate->setDate(configured);
    if (dialog.exec() == QDialog::Accepted) {
        const QDate date = dialog.ContestDate->date();
        setConfigText(ConfigKey::Contestdate, date.toString(QStringLiteral("yyyy-MM-dd")));
        ui->timeQSO->setEnabled(true);
        ui->action_UseSystemtimeforQSO->setChecked(false);
        Manual_Logentry_Seconds_Increment = dialog.QSO_time_progress->value();
        qInfo().noquote() << "Manual log entry on" << date.toString(Qt::ISODate) << "every"
                          << Manual_Logentry_Seconds_Increment << "s";
    } else {
        ui->timeQSO->setEnabled(false);
        ui->action_UseSystemtimeforQSO->setChecked(true);
    }
}
