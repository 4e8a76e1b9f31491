/*
 * Fills a list with the lines handed to the constructor and closes when the button box is
 * accepted.
 */
#include "UserShowExchangelist.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QListWidget>

UserShowExchangelist::UserShowExchangelist(const QStringList &lines, QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    // Consolas is not installed everywhere; keep the fallback monospaced.
    QFont font = listWidget_exchanges->font();
    font.setStyleHint(QFont::Monospace);
    // font() gave a copy, so the hint takes effect only when the font is set back.
    listWidget_exchanges->setFont(font);
    listWidget_exchanges->addItems(lines);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
}
