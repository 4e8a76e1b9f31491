// The entry form: call sign, exchange and report fields.
#include "BrisolvaneZEFA.h"
#include "core/Now.h"

#include "logfile/EntryRules.h"

using namespace EntryRules;

// Turns the typed call sign and exchange into cleaned text, coloured captions and the dupe flag,
// and keeps the report fields in step with the mode. The call handler builds a dupe key from call,
// mode, band and the current time segment, so it has to run again when band or mode changes. It
// also fills in an exchange the log already holds for the call. Both text handlers use a guard
// flag around writing back to their own field.
void BrisolvaneZEFA::UI_Callsign_input_event()
{
    // Writing the cleaned text back raises this handler again; that run has nothing to do.
    if (callsignCheckRunning)
        return;
    callsignCheckRunning = true;

    QLineEdit *field = ui->lineEdit_Othercall;
    const CallInput in = cleanCallInput(field->text(), field->cursorPosition());
    if (in.focusExchange)
        ui->lineEdit_districtdirect->setFocus();
    if (field->text() != in.text)
        field->setText(in.text);
    // setText moves the cursor to the end, so the position worked out by the cleaning is restored
    // afterwards.
    field->setCursorPosition(in.cursor);
    const QString call = in.text;
    callsignCheckRunning = false;

    const QString segment = Utils_Check_QSO_in_Timesegment(QsoText::timeStamp(Now::utc()));
    const QString key =
        liveDupeKey(call, ui->comboBox_QSOmode->currentText(), ui->comboBox_QSOband->currentText(), segment);

    const std::optional<QString> logged = loggedExchanges.lookup(QSOdict, call);
    if (logged) {
        if (ui->lineEdit_districtdirect->text() != *logged)
            ui->lineEdit_districtdirect->setText(*logged);
        // Marks the exchange as filled in from the log. When the call is changed to one without a
        // logged exchange, only a marked exchange is cleared; one typed by hand for an unlogged
        // call stays.
        exchangeautoset = true;
    } else if (exchangeautoset) {
        ui->lineEdit_districtdirect->clear();
        exchangeautoset = false;
    }

    const CallCaption caption =
        decideCallCaption(qso_mode_band_timespan_set.contains(key), QsoKeys::baseCall(call), calllist.knownoecalls);
    ui->label_call_name->setText(caption.caption.text);
    ui->label_call_name->setStyleSheet(captionStyleSheet(caption.caption.colour));
    isdupe = caption.isdupe;

    UI_update_calllistdock();
}

void BrisolvaneZEFA::UI_Helper_Exchange_changed()
{
    if (exchangeCheckRunning)
        return;
    exchangeCheckRunning = true;

    QLineEdit *field = ui->lineEdit_districtdirect;
    ui->label_qsodist->setStyleSheet(captionStyleSheet(CaptionColour::Transparent));
    const int cursor = field->cursorPosition();
    const ExchangeInput in = cleanExchangeInput(field->text(), contest.contestname);
    if (in.focusCall)
        ui->lineEdit_Othercall->setFocus();
    if (field->text() != in.text)
        field->setText(in.text);
    // Cleaning can shorten the text, so the old position is capped: cursor 5 in a text cut to 3
    // characters becomes 3.
    field->setCursorPosition(qMin(cursor, in.text.size()));
    exchangeCheckRunning = false;

    const Caption caption =
        decideExchangeCaption(in.text, districtlist, oedistrictsdict, contest.execname, contest.execregex);
    ui->label_qsodist->setText(caption.text);
    ui->label_qsodist->setStyleSheet(captionStyleSheet(caption.colour));
}

void BrisolvaneZEFA::UI_Helper_RSTmodechanged()
{
    const QString mode = ui->comboBox_QSOmode->currentText();
    RSTlist.clear();
    ui->comboBox_QSORSTR->clear();
    ui->comboBox_QSORSTS->clear();
    RSTlist = reportList(mode, contest.minrst, contest.maxrst);
    ui->lineEdit_QSORSTR->setText(defaultReport(mode));
    ui->lineEdit_QSORSTS->setText(defaultReport(mode));
    ui->comboBox_QSORSTR->addItems(RSTlist);
    ui->comboBox_QSORSTS->addItems(RSTlist);
    // Runs last and reaches the call handler, which renews the dupe state for the new mode.
    UI_Helper_CurrentModeChanged();
}

// Shows either the typed report fields or the report lists, never both, and keeps the choice in
// the preferences as "1" or "0".
void BrisolvaneZEFA::UI_Helper_RST_directentry()
{
    const bool direct = ui->actionRST_directentry->isChecked();
    ui->comboBox_QSORSTR->setVisible(!direct);
    ui->comboBox_QSORSTS->setVisible(!direct);
    ui->lineEdit_QSORSTR->setVisible(direct);
    ui->lineEdit_QSORSTS->setVisible(direct);
    prefs.RST_directentry = direct ? QStringLiteral("1") : QStringLiteral("0");
}

void BrisolvaneZEFA::UI_Helper_OperatorcomboboxResize()
{
    ui->comboBox_operator->adjustSize();
}
