#pragma once
#include "ui_UserShowExchangelist.h"

#include <QDialog>
#include <QStringList>

// Shows the exchange list, one line per code; changes nothing. The layout is the form
// UserShowExchangelist.ui.
class UserShowExchangelist : public QDialog, private Ui::UserShowExchangelist
{
    Q_OBJECT
public:
    explicit UserShowExchangelist(const QStringList &lines, QWidget *parent = nullptr);
    QListWidget *listWidget() const { return listWidget_exchanges; }
};
