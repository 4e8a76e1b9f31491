#pragma once
#include <QDialog>
#include <QStringList>

class QListWidget;

// Shows the exchange list, one line per code; changes nothing.
class UserShowExchangelist : public QDialog
{
    Q_OBJECT
public:
    explicit UserShowExchangelist(const QStringList &lines, QWidget *parent = nullptr);
    QListWidget *listWidget() const { return m_list; }

private:
    QListWidget *m_list;
};
