#pragma once
// Starting a new exercise: the contest definition, the date and the log file, or reopening
// an existing log.
#include "core/JsonText.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QPushButton;

class Start_new_contest_dialog : public QDialog
{
    Q_OBJECT
public:
    explicit Start_new_contest_dialog(QWidget *parent = nullptr);

    QString appdir;
    QString defaultSavefolder;
    QStringList contestdefinitionfilelist;
    QString contestfilename;
    QString savefilename;
    bool open_file_instead = false;
    bool updatelock = false;
    ordered_json contestinfo = ordered_json::object();

    QComboBox *ComboBox_ContestList;
    QDateEdit *Contest_date_picker;
    QPushButton *Pushbutton_All;
    QPushButton *Pushbutton_Only;
    QLabel *label_contestname;
    QLabel *label_contestinfo;
    QPushButton *Pushbutton_Savefilename;
    QPushButton *Pushbutton_Savefilename_Default;
    QLabel *QLabel_Savefilename;
    QDialogButtonBox *buttonBox;
    QPushButton *okButton() const;

    void show_all_contestfiles();
    void show_future_contestfiles();
    void ComboBox_ContestList_changed();
    void Contest_date_changed();
    void select_save_filename_getdefault();
    void select_save_filename();
    bool check_save_filename_exits();

    // The definition that was read successfully for the current selection.
    bool hasDefinition() const { return m_definitionOk; }

private:
    bool readDefinition(const QString &name, ordered_json &out, QString *error) const;
    void refill(const QStringList &names);
    void setNoDefinition(const QString &why);

    bool m_definitionOk = false;
};
