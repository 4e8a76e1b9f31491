#include "UserShowExchangelist.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QListWidget>
#include <QVBoxLayout>

UserShowExchangelist::UserShowExchangelist(const QStringList &lines, QWidget *parent)
    : QDialog(parent), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Liste"));
    resize(380, 400);
    QFont font(QStringLiteral("Consolas"), 14);
    font.setStyleHint(QFont::Monospace);
    m_list->setFont(font);
    m_list->addItems(lines);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}
