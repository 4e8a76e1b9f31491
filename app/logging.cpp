// Logging a contact from the entry form, clearing the form.
#include "BrisolvaneZEFA.h"
#include "core/CallSign.h"
#include "core/Now.h"
#include "logfile/ListRules.h"
#include "parts/EvaluationPanel.h"
#include "parts/RadioPanel.h"

#include <QDebug>
#include <QScrollBar>

QSOrecord BrisolvaneZEFA::UI_Helper_QSO_timeformat(const QSOrecord &record) const
{
    return QsoText::displayForm(record, configText(ConfigKey::Contestdate));
}

void BrisolvaneZEFA::UI_Helper_Set_OE_Prefix()
{
    if (!ui->action_View_OE_Prefix->isChecked())
        return;
    ui->lineEdit_Othercall->setText(CallSign::prefill());
    ui->lineEdit_Othercall->setCursorPosition(CallSign::prefill().size());
}

void BrisolvaneZEFA::QSO_Add_new_contact()
{
    const QString call = ui->lineEdit_Othercall->text();
    const QString exchange = ui->lineEdit_districtdirect->text();

    ui->lineEdit_QSO_Filter->clear();
    if (QSOdict.isEmpty())
        Ui_HelperUpdateCalllist();

    switch (LogEntry::decide(call, exchange)) {
    case LogEntry::Decision::FocusExchange:
        ui->lineEdit_districtdirect->setFocus();
        return;
    case LogEntry::Decision::FocusCall:
        ui->lineEdit_Othercall->setFocus();
        return;
    case LogEntry::Decision::Ignore:
        return;
    case LogEntry::Decision::Log:
        break;
    }

    QSOrecord record;
    const QString id = stationNetNextId();
    QString time;
    if (ui->action_UseSystemtimeforQSO->isChecked()) {
        time = QsoText::timeStamp(Now::utc());
    } else {
        // Within a run of steps the date runs on with the time past midnight, so a paper log
        // keeps its order; a time the operator types starts again on the exercise date.
        const QString exerciseDate = configText(ConfigKey::Contestdate);
        const QTime t = ui->timeQSO->time();
        const QDate date = LogEntry::manualDate(manualRun, exerciseDate, t);
        if (date.isValid()) {
            const LogEntry::ManualStamp stamp = LogEntry::manualStamp(date, t, Manual_Logentry_Seconds_Increment);
            time = stamp.timeStamp;
            ui->timeQSO->setTime(stamp.nextTime);
            manualRun = {stamp.nextDate, ui->timeQSO->time(), exerciseDate};
        } else {
            manualRun = {};
            time = configText(ConfigKey::Contestdate) + QLatin1Char(' ') + t.toString(QStringLiteral("HHmmss"));
            ui->timeQSO->setTime(t.addSecs(Manual_Logentry_Seconds_Increment));
        }
    }

    const QString band = radio->contactBandField(); // the radio's frequency while it is read
    record << id << time << call << band << ui->comboBox_QSOmode->currentText() << reportSent() << reportReceived()
           << exchange
           << QsoText::cleanComment(ui->lineEdit_QSOcomment->text()) << ui->comboBox_operator->currentText()
           << (isdupe ? QStringLiteral("DUPE") : QString()) << QString();

    // The list shows the new row at its end by itself.
    QSOdict.insert(id, record);
    ui->treeWidget->scrollToBottom();

    ui->lineEdit_Othercall->clear();
    UI_Helper_Set_OE_Prefix();
    ui->lineEdit_QSOcomment->clear();
    ui->lineEdit_Othercall->setFocus();

    // The files are written while the evaluation is refreshed; both are on disk before
    // this returns.
    saveChangedLog(LogChange::Appended, [this] { refreshAfterAppend(); });
    // The other positions hear of the contact once the files are written: its message and
    // the acknowledgement do not compete with the writes for the processor.
    stationNetLogged(QSOdict.value(id));

    if (ui->comboBox_QSORSTR->count() > 0) {
        ui->comboBox_QSORSTR->setCurrentIndex(0);
        ui->lineEdit_QSORSTR->setText(ui->comboBox_QSORSTR->itemText(0));
    }
    if (ContestRules::resetsSentReport(contest.contestname) && ui->comboBox_QSORSTS->count() > 0) {
        ui->comboBox_QSORSTS->setCurrentIndex(0);
        ui->lineEdit_QSORSTS->setText(ui->comboBox_QSORSTS->itemText(0));
    }

    ui->lineEdit_districtdirect->clear();
    ui->label_qsodist->setText(contest.execname);
    exchangeautoset = false;
    evaluationView->setLastContactTime(Now::utc());
    setConfigText(ConfigKey::LastUsedBand, ui->comboBox_QSOband->currentText());
    setConfigText(ConfigKey::LastUsedMode, ui->comboBox_QSOmode->currentText());
}

void BrisolvaneZEFA::QSO_Wipe_QSO_fields()
{
    ui->lineEdit_Othercall->clear();
    ui->lineEdit_districtdirect->clear();
    if (ui->comboBox_QSORSTR->count() > 0)
        ui->comboBox_QSORSTR->setCurrentIndex(0);
    if (ui->comboBox_QSORSTS->count() > 0)
        ui->comboBox_QSORSTS->setCurrentIndex(0);
    ui->lineEdit_QSORSTR->setText(ui->comboBox_QSORSTR->currentText());
    ui->lineEdit_QSORSTS->setText(ui->comboBox_QSORSTS->currentText());
    ui->listWidget_partialcallsigns->clear();
    UI_Update_Statstable();
    UI_Helper_Set_OE_Prefix();
    ui->lineEdit_Othercall->setFocus();
    exchangeautoset = false;
}

QString BrisolvaneZEFA::reportSent() const
{
    return ui->actionRST_directentry->isChecked() ? ui->lineEdit_QSORSTS->text() : ui->comboBox_QSORSTS->currentText();
}

QString BrisolvaneZEFA::reportReceived() const
{
    return ui->actionRST_directentry->isChecked() ? ui->lineEdit_QSORSTR->text() : ui->comboBox_QSORSTR->currentText();
}
