/*
 * Checks one logged contact while the operator edits it. A change in a line edit runs its handler,
 * which first puts a normalised text back into the field and then colours the field by a state
 * computed from that text. The handlers share m_cleaning, so the signal raised by their own
 * setText() is ignored. Colours are only advice: what holds back saving is the Save button, which
 * the call handler hides or disables, and accept(), which tests the fields again before the dialog
 * closes.
 */
#include "dialogs/Edit_QSO.h"

#include "logfile/ListRules.h"

#include <QPushButton>

namespace {
const QString kPlain = QStringLiteral("QLineEdit{background : ;}");
const QString kOrange = QStringLiteral("QLineEdit{background : orange;}");
const QString kRed = QStringLiteral("QLineEdit{background : red;}");
} // namespace

Edit_QSO::Edit_QSO(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    connect(linedit_othercall, &QLineEdit::textChanged, this, &Edit_QSO::othercall_changed);
    connect(linedit_frequency, &QLineEdit::textChanged, this, &Edit_QSO::frequency_changed);
    connect(linedit_exchange, &QLineEdit::textChanged, this, &Edit_QSO::exchange_changed);
    connect(deleteQSO_checkbox, &QCheckBox::stateChanged, this, &Edit_QSO::QSO_delete_state);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &Edit_QSO::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &Edit_QSO::reject);
    label_message->hide();
}

QPushButton *Edit_QSO::saveButton() const
{
    // The callers use the result without a null check, so the form's button box has to keep its
    // standard Save button.
    return buttonBox->button(QDialogButtonBox::Save);
}

void Edit_QSO::setFrequencyMode(bool frequency)
{
    // The two rows are switched together. accept() later learns the mode from showsFrequency(),
    // which reads the hidden flag of linedit_frequency, so that widget's visibility is state and
    // not just looks.
    label_frequency->setVisible(frequency);
    linedit_frequency->setVisible(frequency);
    label_band->setVisible(!frequency);
    combobox_band->setVisible(!frequency);
}

void Edit_QSO::othercall_changed()
{
    if (m_cleaning)
        return;
    QPushButton *save = saveButton();
    // Undoes the hide() of the Empty case below as soon as there is text again.
    save->show();
    // The cursor goes in with the text because setText() moves it to the end; the position that
    // fits the cleaned text is put back afterwards.
    const EditRules::CleanText clean = EditRules::cleanCall(linedit_othercall->text(), linedit_othercall->cursorPosition());
    if (clean.text != linedit_othercall->text()) {
        // setText() emits textChanged at once and would enter this handler again before the cursor
        // and the colour are set.
        m_cleaning = true;
        linedit_othercall->setText(clean.text);
        m_cleaning = false;
    }
    linedit_othercall->setCursorPosition(clean.cursor);
    save->setEnabled(true);
    switch (EditRules::callState(clean.text)) {
    case EditRules::CallState::Plain:
        linedit_othercall->setStyleSheet(kPlain);
        break;
    case EditRules::CallState::Empty:
        save->hide();
        break;
    case EditRules::CallState::Unfinished:
        // A logged call never holds a "?": it cannot be saved until it is complete.
        linedit_othercall->setStyleSheet(kOrange);
        save->setEnabled(false);
        break;
    // Orange as well, but Save stays enabled: a doubtful call may be stored.
    case EditRules::CallState::Doubtful:
        linedit_othercall->setStyleSheet(kOrange);
        break;
    }
}

void Edit_QSO::frequency_changed()
{
    if (m_cleaning)
        return;
    const EditRules::CleanText clean =
        EditRules::cleanFrequency(linedit_frequency->text(), linedit_frequency->cursorPosition());
    if (clean.text != linedit_frequency->text()) {
        m_cleaning = true;
        linedit_frequency->setText(clean.text);
        m_cleaning = false;
    }
    linedit_frequency->setCursorPosition(clean.cursor);
    // Save is not touched here. A frequency out of band can be stored, and accept() refuses a text
    // that is no frequency.
    switch (EditRules::frequencyState(clean.text, BandTable::shared())) {
    case EditRules::FrequencyState::InBand:
        linedit_frequency->setStyleSheet(kPlain);
        linedit_frequency->setToolTip(QString());
        break;
    case EditRules::FrequencyState::OutOfBand:
        linedit_frequency->setStyleSheet(kRed);
        linedit_frequency->setToolTip(EditRules::outOfBandToolTip());
        break;
    case EditRules::FrequencyState::NoNumber:
        linedit_frequency->setStyleSheet(kRed);
        break;
    }
}

void Edit_QSO::exchange_changed()
{
    if (m_cleaning)
        return;
    const QString upper = linedit_exchange->text().toUpper();
    if (upper != linedit_exchange->text()) {
        // Read before setText(), which would move the cursor to the end while the operator types
        // in the middle.
        const int cursor = linedit_exchange->cursorPosition();
        m_cleaning = true;
        linedit_exchange->setText(upper);
        m_cleaning = false;
        linedit_exchange->setCursorPosition(cursor);
    }
    // exchangedict is public and only read here, so whoever opens the dialog has to fill it before
    // the exchange is edited.
    const EditRules::ExchangeState s = EditRules::exchangeState(upper, exchangedict);
    label_exchange_name->setText(s.nameLabel);
    if (s.colour == EditRules::ExchangeState::Plain)
        linedit_exchange->setStyleSheet(kPlain);
    else if (s.colour == EditRules::ExchangeState::Orange)
        linedit_exchange->setStyleSheet(kOrange);
}

void Edit_QSO::QSO_delete_state()
{
    // Only the caption changes; accept() reads the check box itself.
    saveButton()->setText(deleteQSO_checkbox->isChecked() ? QStringLiteral("QSO LÖSCHEN") : QStringLiteral("Speichern"));
}

void Edit_QSO::accept()
{
    // With the delete box ticked the field checks are skipped. Otherwise an empty call, or one
    // such as "DL?ABC", returns before QDialog::accept(), and the dialog stays open with what was
    // typed. The frequency is tested only while its row is shown, so a record with a band name is
    // not refused for a hidden field.
    if (!deleteQSO_checkbox->isChecked()) {
        if (linedit_othercall->text().isEmpty() || linedit_othercall->text().contains(QLatin1Char('?'))) {
            label_message->setText(QStringLiteral("Das Rufzeichen ist unvollständig und kann so nicht gespeichert werden."));
            label_message->show();
            return;
        }
        // Outside the amateur bands is only a warning (the red field and its tool tip): a
        // contact made through a radio or a satellite keeps its frequency. What is no
        // frequency at all is refused.
        if (showsFrequency() &&
            !QsoText::isValidBandField(EditRules::fieldOfKhzText(linedit_frequency->text()))) {
            label_message->setText(QStringLiteral("Die Frequenz ist keine Zahl. "
                                                  "Bitte eine Frequenz in kHz eingeben; das QSO bleibt unverändert."));
            label_message->show();
            return;
        }
    }
    QDialog::accept();
}
