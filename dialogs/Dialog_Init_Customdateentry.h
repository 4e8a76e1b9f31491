#pragma once
// Settings of manual (after-the-fact) log entry: the exercise date and how far the time
// moves on after each contact.
#include "ui_Dialog_Init_Customdateentry.h"

#include <QDialog>

class Dialog_Init_Customdateentry : public QDialog, public Ui::Dialog_Init_Customdateentry
{
    Q_OBJECT
public:
    explicit Dialog_Init_Customdateentry(QWidget *parent = nullptr);
};
