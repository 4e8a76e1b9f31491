#pragma once
// Starting a new exercise: the contest definition, the date and the log file, or reopening
// an existing log.
#include "core/JsonText.h"
#include "ui_Start_new_contest_dialog.h"

#include <QDialog>
#include <QStringList>

// The widgets come from the form Start_new_contest_dialog.ui and are members under their
// object names.
class Start_new_contest_dialog : public QDialog, public Ui::Start_new_contest_dialog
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
