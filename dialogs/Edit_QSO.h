#pragma once
// The dialog that edits one logged contact, with live checks of its fields.
#include "contest/ReferenceLists.h"
#include "contest/UtilParameters.h"

#include "ui_Edit_QSO.h"

#include <QDialog>

class Edit_QSO : public QDialog, public Ui::Edit_QSO
{
    Q_OBJECT
public:
    explicit Edit_QSO(QWidget *parent = nullptr);

    ExchangeList exchangedict;

    void othercall_changed();
    void frequency_changed();
    void exchange_changed();
    void QSO_delete_state();

    QPushButton *saveButton() const;
    // Whether the record holds a frequency instead of a band name.
    bool showsFrequency() const { return !linedit_frequency->isHidden(); }
    // Shows the frequency row instead of the band row, or the other way round.
    void setFrequencyMode(bool frequency);

    // Save is refused with a message in the dialog while a field cannot be stored.
    void accept() override;

private:
    bool m_cleaning = false;
};
