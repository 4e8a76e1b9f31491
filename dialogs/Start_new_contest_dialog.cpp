/*
 * Lets the operator choose an exercise, a date and a log file, and leaves the result in public
 * fields. Selecting an entry reads its definition, which sets the labels and the proposed date and
 * then the proposed file name; a new date renews only the file name. Whether that file exists
 * decides if OK opens a log or starts a new one. The caller has to set appdir, defaultSavefolder
 * and contestdefinitionfilelist and then call one of the two list functions, since the constructor
 * does none of this.
 */
#include "Start_new_contest_dialog.h"
#include "core/Now.h"
#include "dialogs/MessageBox.h"

#include "contest/ContestDefinition.h"
#include "contest/NewExercise.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

Start_new_contest_dialog::Start_new_contest_dialog(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    // No definition has been read yet. The accepted signal goes straight to QDialog::accept(), so
    // this button state is the only thing that keeps the dialog from closing without one.
    okButton()->setEnabled(false);

    connect(Pushbutton_All, &QPushButton::clicked, this, &Start_new_contest_dialog::show_all_contestfiles);
    connect(Pushbutton_Only, &QPushButton::clicked, this, &Start_new_contest_dialog::show_future_contestfiles);
    connect(ComboBox_ContestList, &QComboBox::currentTextChanged, this, &Start_new_contest_dialog::ComboBox_ContestList_changed);
    connect(Contest_date_picker, &QDateEdit::dateChanged, this, &Start_new_contest_dialog::Contest_date_changed);
    connect(Pushbutton_Savefilename_Default, &QPushButton::clicked, this,
            &Start_new_contest_dialog::select_save_filename_getdefault);
    connect(Pushbutton_Savefilename, &QPushButton::clicked, this, &Start_new_contest_dialog::select_save_filename);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QPushButton *Start_new_contest_dialog::okButton() const
{
    return buttonBox->button(QDialogButtonBox::Ok);
}

// Returns true only when the file opens, parses and gives both texts. On false, out may already
// hold the parsed data and error has the reason, so check the result before using out.
bool Start_new_contest_dialog::readDefinition(const QString &name, ordered_json &out, QString *error) const
{
    QFile f(ContestFiles::definitionPath(appdir, name + QStringLiteral(".contest")));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    try {
        out = JsonText::parse(f.readAll());
        // The results are dropped; the calls matter for their exceptions.
        // ComboBox_ContestList_changed() reads the same two texts outside any try block, so a
        // failure has to show up here.
        JsonText::text(out, "Contestname");
        JsonText::text(out, "Contestinfo");
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
}

void Start_new_contest_dialog::refill(const QStringList &names)
{
    // clear() and addItems() emit currentTextChanged for passing selections. Under the lock the
    // handler reads no definition for them, so whoever calls refill() has to call the handler once
    // afterwards.
    updatelock = true;
    ComboBox_ContestList->clear();
    ComboBox_ContestList->addItems(names);
    updatelock = false;
}

void Start_new_contest_dialog::show_all_contestfiles()
{
    // Has to be read before refill() empties the box.
    const QString remembered = ComboBox_ContestList->currentText();
    refill(contestdefinitionfilelist);
    const int i = ComboBox_ContestList->findText(remembered);
    if (i >= 0)
        ComboBox_ContestList->setCurrentIndex(i);
    // Needed even after setCurrentIndex(): if the wanted entry is already current, no signal
    // comes, and the signals during refill() were locked out.
    ComboBox_ContestList_changed();
}

void Start_new_contest_dialog::show_future_contestfiles()
{
    QStringList current;
    const int year = Now::localDate().year();
    for (const QString &name : qAsConst(contestdefinitionfilelist)) {
        ordered_json def;
        QString error;
        QFile f(ContestFiles::definitionPath(appdir, name + QStringLiteral(".contest")));
        // Files that cannot be opened or parsed are left out without a message. They stay in the
        // full list, where selecting one shows the reason.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        try {
            def = JsonText::parse(f.readAll());
        } catch (const std::exception &) {
            continue;
        }
        if (NewExercise::isCurrent(def, year))
            current << name;
    }
    refill(current);
    // The preferred entry if the filtered list has it; otherwise the selection left by refill()
    // stays.
    const int i = ComboBox_ContestList->findText(QStringLiteral("ZEFA_40m_80m"));
    if (i >= 0)
        ComboBox_ContestList->setCurrentIndex(i);
    // An empty list leads to an empty name, which the handler answers with the hint to show all
    // exercises.
    ComboBox_ContestList_changed();
}

// Puts the dialog into its state without a definition. contestinfo and savefilename keep their
// earlier values, so use them only while hasDefinition() is true.
void Start_new_contest_dialog::setNoDefinition(const QString &why)
{
    m_definitionOk = false;
    contestfilename.clear();
    label_contestname->setText(QString());
    label_contestinfo->setText(why);
    label_contestinfo->setStyleSheet(QStringLiteral("QLabel{background : orange;}"));
    okButton()->setEnabled(false);
}

void Start_new_contest_dialog::ComboBox_ContestList_changed()
{
    // While refill() holds the lock only the file name proposal at the end runs.
    if (!updatelock) {
        const QString name = ComboBox_ContestList->currentText();
        if (name.isEmpty()) {
            setNoDefinition(QStringLiteral("Keine Übung gefunden. Bitte \"Alle Übungen zeigen\" wählen."));
            return;
        }
        ordered_json def;
        QString error;
        if (!readDefinition(name, def, &error)) {
            qWarning().noquote() << "Contest definition" << name << "cannot be read:" << error;
            setNoDefinition(QStringLiteral("Die Übung %1 kann nicht gelesen werden:\n%2")
                                .arg(name, NewExercise::wrapText(error)));
            return;
        }
        // Assigned only after a complete read, so a broken file never replaces the last good
        // definition.
        contestinfo = def;
        m_definitionOk = true;
        // Takes away the orange left by an earlier setNoDefinition().
        label_contestinfo->setStyleSheet(QString());
        contestfilename = NewExercise::fileLabelName(JsonText::text(def, "Contestname"));
        label_contestname->setText(contestfilename);
        // Without the blocker setDate() would run Contest_date_changed() and propose a file name
        // in the middle of the update. The proposal after this block uses the new name and date
        // together.
        const QSignalBlocker block(Contest_date_picker);
        Contest_date_picker->setDate(NewExercise::proposedDate(def, Now::localDate()));
        label_contestinfo->setText(NewExercise::wrapText(JsonText::text(def, "Contestinfo")));
    }
    select_save_filename_getdefault();
}

void Start_new_contest_dialog::Contest_date_changed()
{
    // This also replaces a file name the operator chose by hand before changing the date.
    select_save_filename_getdefault();
}

void Start_new_contest_dialog::select_save_filename_getdefault()
{
    // savefilename keeps the full path for the existence check and the caller; the label shows
    // only its tail.
    savefilename = NewExercise::proposedFileName(defaultSavefolder, Contest_date_picker->date(), contestfilename);
    QLabel_Savefilename->setText(NewExercise::tail(savefilename));
    okButton()->setEnabled(m_definitionOk);
    check_save_filename_exits();
}

bool Start_new_contest_dialog::check_save_filename_exits()
{
    // Names carry ".ZEFA" already (the proposal has it, a chosen name gets it), so the file
    // looked for is the one that would be written.
    const bool exists = QFileInfo::exists(savefilename);
    if (exists) {
        // Also sets open_file_instead, which tells the caller what OK means, so this function has
        // to run after every change of savefilename.
        Pushbutton_Savefilename_Default->hide();
        QLabel_Savefilename->setStyleSheet(QStringLiteral("QLabel{background : orange;}"));
        okButton()->setText(QStringLiteral("OK (Log öffnen)"));
        open_file_instead = true;
    } else {
        QLabel_Savefilename->setStyleSheet(QStringLiteral("QLabel{background : lightgreen;}"));
        Pushbutton_Savefilename_Default->show();
        okButton()->setText(QStringLiteral("OK - Weiter zur Stationseinstellung"));
        open_file_instead = false;
    }
    return exists;
}

void Start_new_contest_dialog::select_save_filename()
{
    // DontConfirmOverwrite, because choosing an existing file is allowed and means opening that
    // log; a question about overwriting would mislead.
    const QString chosen = FileDialog::getSaveFileName(this, QStringLiteral("Wo soll die Übung gespeichert werden..."),
                                                        savefilename, QStringLiteral("ZEFA Contestfile (*.ZEFA)"),
                                                        QFileDialog::DontConfirmOverwrite);
    // Cancelled: the name, the labels and the OK button stay as they were.
    if (chosen.isEmpty())
        return;
    // A chosen "Herbst" becomes "Herbst.ZEFA" before the existence check, so the check sees the
    // final name.
    savefilename = chosen.endsWith(QLatin1String(".ZEFA")) ? chosen : chosen + QStringLiteral(".ZEFA");
    QLabel_Savefilename->setText(NewExercise::tail(savefilename));
    if (check_save_filename_exits()) {
        okButton()->setEnabled(m_definitionOk);
        // The box only informs. The operator decides afterwards, with the dialog's own OK button
        // or by choosing another name.
        MessageBox::warning(this, QStringLiteral("Dieser Dateiname ist bereits in Verwendung"),
                             QStringLiteral("Dieser Dateiname ist bereits in Verwendung. Bitte anderen wählen oder mit "
                                            "Okay das existierende Log öffnen?"),
                             QMessageBox::Ok);
        okButton()->setText(QStringLiteral("OK (Log öffnen)"));
        open_file_instead = true;
    } else {
        // Replaces the longer caption that check_save_filename_exits() has just set, so it has to
        // come after that call.
        okButton()->setText(QStringLiteral("OK"));
        open_file_instead = false;
    }
}
