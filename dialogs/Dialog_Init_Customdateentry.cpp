/*
 * Builds the form and wires its button box, so OK accepts and Cancel rejects.
 */
#include "dialogs/Dialog_Init_Customdateentry.h"

Dialog_Init_Customdateentry::Dialog_Init_Customdateentry(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}
