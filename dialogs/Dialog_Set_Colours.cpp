/*
 * Builds a column of band buttons without a form and lets a click open a colour picker for the
 * entry of the same index in m_colours. Buttons and colours are tied by that index: chooseColour()
 * changes the entry, then showColour() paints the button from it. After the dialog closes,
 * colours() gives the edited list.
 */
#include "dialogs/Dialog_Set_Colours.h"

#include "core/AppSettings.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

Dialog_Set_Colours::Dialog_Set_Colours(const QStringList &bands, const QStringList &colourlist, QWidget *parent)
    : QDialog(parent), m_colours(colourlist)
{
    setWindowTitle(QStringLiteral("Farben für Karte und Statistik definieren"));
    auto *layout = new QVBoxLayout(this);

    QStringList labels = bands;
    if (labels.size() == 2)
        labels.append(QStringLiteral("Beide"));
    for (int i = 0; i < labels.size(); ++i) {
        auto *button = new QPushButton(labels.at(i), this);
        // Otherwise Enter could press a band button and open the picker.
        button->setAutoDefault(false);
        m_buttons.append(button);
        layout->addWidget(button);
        if (i < m_colours.size()) {
            connect(button, &QPushButton::clicked, this, [this, i] { chooseColour(i); });
            showColour(i);
        } else {
            // Only five colours exist: a further band has none to show or edit.
            button->setEnabled(false);
        }
    }

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

QString Dialog_Set_Colours::buttonStyle(const QString &colour)
{
    return QStringLiteral("QPushButton {background : ") + colour + QStringLiteral("}");
}

void Dialog_Set_Colours::showColour(int index)
{
    m_buttons.at(index)->setStyleSheet(buttonStyle(m_colours.at(index)));
}

void Dialog_Set_Colours::chooseColour(int index)
{
    const QStringList defaults = ZefaSettings::defaultColourBandList();
    // The custom colours belong to QColorDialog as a whole, not to one instance, so they are set
    // again before each opening.
    for (int i = 0; i < defaults.size(); ++i)
        QColorDialog::setCustomColor(i, QColor(defaults.at(i)));
    const QColor chosen = QColorDialog::getColor(QColor(m_colours.at(index)), this);
    // An invalid colour means the picker was cancelled; the old entry stays.
    if (!chosen.isValid())
        return;
    // name() gives #rrggbb without alpha, so a picked #ff8000 is kept as #FF8000.
    m_colours[index] = chosen.name().toUpper();
    showColour(index);
}
