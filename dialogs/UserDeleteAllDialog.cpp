/*
 * Holds back a deletion until the operator has typed the confirming word, by comparing the field
 * on every change and enabling the OK button only on a match.
 */
#include "dialogs/UserDeleteAllDialog.h"

#include <QStyle>

UserDeleteAllDialog::UserDeleteAllDialog(const QString &message, QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    label_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
    usermessage->setText(message);
    // The handler first runs on a change of text; until then the button has the state given by the
    // form.
    connect(safetycode, &QLineEdit::textChanged, this, &UserDeleteAllDialog::colourize_okfield);
    connect(button_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(button_cancel, &QPushButton::clicked, this, &QDialog::reject);
    safetycode->setFocus();
}

void UserDeleteAllDialog::colourize_okfield()
{
    const bool ok = safetycode->text() == QLatin1String("OK");
    safetycode->setStyleSheet(ok ? QStringLiteral("QLineEdit{background : lightgreen;}")
                                 : QStringLiteral("QLineEdit{background : lightyellow;}"));
    button_ok->setEnabled(ok);
}
