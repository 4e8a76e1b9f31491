#pragma once
// The colour dialog: the five band colours of the map and the statistics tables, one
// button per band of the contest.
#include <QDialog>
#include <QList>
#include <QStringList>

class QPushButton;

class Dialog_Set_Colours : public QDialog
{
    Q_OBJECT
public:
    // `bands` labels the buttons; with exactly two bands a third button "Beide" edits the
    // colour of districts worked in both. The dialog works on its own copy of `colourlist`.
    Dialog_Set_Colours(const QStringList &bands, const QStringList &colourlist, QWidget *parent = nullptr);

    QStringList colours() const { return m_colours; }
    const QList<QPushButton *> &colourButtons() const { return m_buttons; }

    static QString buttonStyle(const QString &colour);

private:
    void chooseColour(int index);
    void showColour(int index);

    QStringList m_colours;
    QList<QPushButton *> m_buttons;
};
