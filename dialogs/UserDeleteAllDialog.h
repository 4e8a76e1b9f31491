#pragma once
// Asks for a typed "OK" before every contact of the log is deleted.
#include "ui_UserDeleteAllDialog.h"

#include <QDialog>

class UserDeleteAllDialog : public QDialog, public Ui::UserDeleteAllDialog
{
    Q_OBJECT
public:
    explicit UserDeleteAllDialog(const QString &message, QWidget *parent = nullptr);
    void colourize_okfield();
};
