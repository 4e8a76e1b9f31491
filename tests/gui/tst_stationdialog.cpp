/*
 * Works the station settings dialog of a real main window like an operator and checks what reaches
 * configdict, the window's widgets and config.json. Most tests begin with start(), which builds a
 * work folder and a window and waits for the start-up load; cleanup() takes both down. The dialog
 * is modal and blocks its opener, so the code that works it is registered with
 * GuiTest::onNextModal beforehand. runDialog() does this for dialogs opened on request, while the
 * tests of load_config() register their own handler, since there loading itself opens the dialog.
 */
#include "BrisolvaneZEFA.h"
#include "core/StationConfig.h"
#include "dialogs/Dialog_StationSettings.h"
#include "gui/GuiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QtTest>
#include <memory>

namespace {
// A file that cannot be opened gives the same empty array as an empty file, so a test that
// compares two readings has to make sure the first one held something.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Types text key by key; QTest::keyClicks knows ASCII only, an umlaut comes as a key
// event carrying its text.
void type(QWidget *widget, const QString &text)
{
    // Goes through the text one UTF-16 unit at a time. In "Hauptstraße 1" the ß takes the second
    // branch and the other characters the first.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            // The key code does not matter here: the edit widgets insert the text the event
            // carries.
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Replaces the whole text of a line edit by typing, as an operator would.
void retype(QLineEdit *edit, const QString &text)
{
    // Backspace on the full selection empties the field first, so handlers of text changes see an
    // empty text and then one more character per key. Retyping "A" therefore gives two changes if
    // the field was filled, not one.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    type(edit, text);
}

// The match is on the whole text and respects case. The result is null for an absent call, and the
// tests dereference it at once, so they ask for calls they have just seen in the list.
QListWidgetItem *operatorItem(Dialog_StationSettings *d, const QString &call)
{
    const QList<QListWidgetItem *> found = d->operator_list->findItems(call, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Keeps the order of the list, so comparing the result checks the order of the operators along
// with their names.
QStringList operatorEntries(Dialog_StationSettings *d)
{
    QStringList out;
    for (int i = 0; i < d->operator_list->count(); ++i)
        out.append(d->operator_list->item(i)->text());
    return out;
}

// Answers the next text input dialog with `answer` and OK.
void answerInput(const QString &answer)
{
    // Has to be called before the click that opens the input dialog, because that click does not
    // return until the dialog is closed. The answer is captured by value, as the handler runs
    // after this function has ended.
    GuiTest::onNextModal([answer](QWidget *w) {
        auto *input = qobject_cast<QInputDialog *>(w);
        if (!input)
            return;
        input->setTextValue(answer);
        input->accept();
    });
}
} // namespace

class TestStationDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    // Declared after env and so destroyed before it: the window must not outlive the work folder
    // it uses.
    std::unique_ptr<BrisolvaneZEFA> w;
    QString configPath;

    // The environment comes first because the window finds its configuration in the work folder. A
    // failing check in here ends this helper, not the calling test, although the test still counts
    // as failed.
    void start()
    {
        env = std::make_unique<GuiTest::Environment>();
        configPath = env->workdir + "config.json";
        w = std::make_unique<BrisolvaneZEFA>();
        QVERIFY(GuiTest::showActive(w.get()));
        // Let the start-up reload of the configuration run first.
        QTRY_VERIFY(w->logFiles().reloaded());
    }

    void finish() { GuiTest::finish(w, env); }

    // Opens the station dialog through the main window; `act` works it like an operator.
    void runDialog(std::function<void(Dialog_StationSettings *)> act)
    {
        // Guards against a test that passes by doing nothing: if the dialog did not open, the
        // checks inside act would not run and nothing else would fail.
        bool seen = false;
        GuiTest::onNextModal(
            [&seen, act](QWidget *modal) {
                auto *d = qobject_cast<Dialog_StationSettings *>(modal);
                if (!d) {
                    // Some other modal window is closed so that the blocked call below can return;
                    // seen stays false and fails the test.
                    modal->close();
                    return;
                }
                seen = true;
                act(d);
                // Still visible means act did not close the dialog, perhaps because a failed
                // QCOMPARE returned from it early. Rejecting it lets the main window's call return
                // instead of hanging.
                if (d->isVisible())
                    d->reject();
            },
            10000, "the station dialog");
        // Blocks until the dialog is closed, which is why the handler may hold a reference to the
        // local seen.
        w->UI_Helper_StationSettingsDialog();
        QVERIFY(seen);
    }

private slots:
    // Qt Test calls this after a failed test function too, so the tests need no teardown of their
    // own and the next one starts with a fresh window.
    void cleanup() { finish(); }

    void userFillsTheDialog()
    {
        start();
        // Read before the dialog opens and expected later as the Contestdate in the saved file.
        const QString today = Now::localDate().toString("yyyy-MM-dd");
        runDialog([](Dialog_StationSettings *d) {
            QCOMPARE(d->windowTitle(), QString("BrisolvaneZEFA - Einstellungen"));
            QCOMPARE(d->LineEdit_stationcallsign->text(), QString("OE0TST"));
            QCOMPARE(d->label_myexchange->text(), QString("Bezirk"));
            // The own exchange has two widgets, a list and a free text field, and the contest
            // decides which one shows. Here it is the list; freeOwnExchange() covers the opposite
            // case.
            QVERIFY(d->LineEdit_MyExchange->isHidden());
            // The list entry begins with the code and a dash, and the code alone is stored:
            // "AM-..." becomes Mydistrict "AM". The gender list works alike, "OM-männlich"
            // standing for OM.
            QVERIFY(d->ComboBox_ExchangeList->currentText().startsWith("AM-"));
            QCOMPARE(d->ComboBox_Gender->count(), 6);
            QCOMPARE(d->ComboBox_Gender->itemText(0), QString("OM-männlich"));
            QCOMPARE(d->ComboBox_Gender->itemText(5), QString("KA-keine Angabe"));
            QCOMPARE(d->ComboBox_ContestCategory->currentText(), QString("SSB"));
            QVERIFY(d->Newcomer_LicenceDate->isHidden());
            QCOMPARE(d->textEdit_Stationdescription->placeholderText(),
                     QString("Stationsbeschreibung: \nFunkgerät und Antenne: \nStromversorgung:"));

            // The field corrects while typing: letters become capitals and the dash becomes a
            // slash, so qq1xyz-p reads QQ1XYZ/P. The empty style sheet below means the check has
            // accepted it.
            retype(d->LineEdit_stationcallsign, "qq1xyz-p");
            QCOMPARE(d->LineEdit_stationcallsign->text(), QString("QQ1XYZ/P"));
            QCOMPARE(d->LineEdit_stationcallsign->styleSheet(), QString());
            retype(d->LineEdit_QTHlocator, "jn48ab");
            QCOMPARE(d->LineEdit_QTHlocator->styleSheet(), QString());
            // These inputs hold characters that do not reach the file as typed: the single quotes
            // are dropped, giving "Erika Eri", and ß is written as ss, giving "Hauptstrasse 1".
            retype(d->LineEdit_username, "Erika 'Eri'");
            retype(d->LineEdit_useradress, "Hauptstraße 1");
            retype(d->LineEdit_useremail, "erika@example.org");
            d->textEdit_Stationdescription->setFocus();
            type(d->textEdit_Stationdescription, "Funkgerät \"IC-7300\"");
            d->ComboBox_ContestCategory->setCurrentText("MIX");
            d->ComboBox_ContestPower->setCurrentIndex(1);
            d->ComboBox_Gender->setCurrentIndex(1);
            QTest::mouseClick(d->checkBox_Offgrid, Qt::LeftButton);
            QVERIFY(d->checkBox_Offgrid->isChecked());
            QVERIFY(d->okButton()->isEnabled());
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });

        QCOMPARE(w->configText(ConfigKey::Stationcall), QString("QQ1XYZ/P"));
        QCOMPARE(w->ui->groupBox->title(), QString("Stationcall: QQ1XYZ/P"));
        QCOMPARE(w->ui->label_my_exec->text(), QString("AM"));
        QCOMPARE(w->ui->comboBox_operator->count(), 1);
        // The operator comes from the station call without its suffix: QQ1XYZ/P gives QQ1XYZ.
        QCOMPARE(w->ui->comboBox_operator->itemText(0), QString("QQ1XYZ"));
        QVERIFY(QFileInfo::exists(env->workdir + "autosave.json"));
        const QByteArray expected = QStringLiteral("{\n"
                                                   "  \"Stationcall\": \"QQ1XYZ/P\",\n"
                                                   "  \"Contestdate\": \"%1\",\n"
                                                   "  \"QTH\": \"jn48ab\",\n"
                                                   "  \"Power\": \"High-Power \\u00fcber 100 W\",\n"
                                                   "  \"Gender\": \"YL\",\n"
                                                   "  \"OffgridTrue\": \"True\",\n"
                                                   "  \"ChecklogTrue\": \"False\",\n"
                                                   "  \"UploadLog\": \"True\",\n"
                                                   "  \"Mydistrict\": \"AM\",\n"
                                                   "  \"Category\": \"MIX\",\n"
                                                   "  \"Licencedate\": \"2023-01-01\",\n"
                                                   "  \"Operatorlist\": [\n"
                                                   "    \"QQ1XYZ\"\n"
                                                   "  ],\n"
                                                   "  \"Stationdescription\": \"Funkger\\u00e4t IC-7300\",\n"
                                                   "  \"Contestdefinitionfile\": \"ZEFA_40m_80m.contest\",\n"
                                                   "  \"Name\": \"Erika Eri\",\n"
                                                   "  \"Adresse\": \"Hauptstrasse 1\",\n"
                                                   "  \"Email\": \"erika@example.org\",\n"
                                                   "  \"Phone\": \"\"\n"
                                                   "}")
                                        .arg(today)
                                        .toLatin1();
        // The file and the configuration in memory are held against the same bytes, so neither can
        // drift from the other unnoticed.
        QCOMPARE(fileBytes(configPath), expected);
        QCOMPARE(StationConfig::serialise(w->configdict), expected);
    }

    // The call field starts with the new configuration's "OE"; a whole call typed after it
    // is the station call.
    void wholeCallTypedOverThePrefill()
    {
        start();
        // Changes the configuration in memory, which is where the dialog takes its prefill from;
        // the file is left alone.
        w->setConfigText(ConfigKey::Stationcall, "OE");
        runDialog([](Dialog_StationSettings *d) {
            QCOMPARE(d->LineEdit_stationcallsign->text(), QString("OE"));
            d->LineEdit_stationcallsign->setFocus();
            // Puts the cursor behind the prefill without selecting it, so the keys are appended.
            // Taken literally they would give OEOE3TST; the field has to drop the doubled prefix
            // and leave the cursor at 6, the length of OE3TST.
            d->LineEdit_stationcallsign->end(false);
            type(d->LineEdit_stationcallsign, "OE3TST");
            QCOMPARE(d->LineEdit_stationcallsign->text(), QString("OE3TST"));
            QCOMPARE(d->LineEdit_stationcallsign->cursorPosition(), 6);
            QVERIFY(d->okButton()->isEnabled());
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        QCOMPARE(w->configText(ConfigKey::Stationcall), QString("OE3TST"));
        QCOMPARE(w->ui->groupBox->title(), QString("Stationcall: OE3TST"));
    }

    // The checks colour their fields; three of them decide the OK button, the last one to run wins.
    void checksAndCancel()
    {
        start();
        // Both the file and the configuration are copied before the dialog opens, since Cancel
        // must leave each of them as it was.
        const QByteArray before = fileBytes(configPath);
        const ordered_json configBefore = w->configdict;
        runDialog([](Dialog_StationSettings *d) {
            const QString orange = "QLineEdit{background : orange;}";
            retype(d->LineEdit_stationcallsign, "A");
            QCOMPARE(d->LineEdit_stationcallsign->styleSheet(), orange);
            QVERIFY(!d->okButton()->isEnabled());
            // The call is still the rejected "A", yet changing the category runs the category
            // check last, and that one enables OK again.
            d->ComboBox_ContestCategory->setCurrentText("CW");
            QVERIFY(d->okButton()->isEnabled());

            // The locator check colours its field but leaves OK alone: JN4 is incomplete and turns
            // orange while OK stays enabled. Adding 8ab completes JN48ab and clears the colour.
            retype(d->LineEdit_QTHlocator, "JN4");
            QCOMPARE(d->LineEdit_QTHlocator->styleSheet(), orange);
            QVERIFY(d->okButton()->isEnabled());
            QTest::keyClicks(d->LineEdit_QTHlocator, "8ab");
            QCOMPARE(d->LineEdit_QTHlocator->styleSheet(), QString());

            const QDate today = Now::localDate();
            // Set before the category, so that the check started by choosing Newcomer finds a
            // licence issued today and accepts it.
            d->Newcomer_LicenceDate->setDate(today);
            d->ComboBox_ContestCategory->setCurrentText("Newcomer");
            QVERIFY(d->okButton()->isEnabled());
            // Three years are counted as 3 x 365 = 1095 days. A licence 1096 days old is one day
            // over and disables OK; at exactly 1095 days it is still accepted.
            d->Newcomer_LicenceDate->setDate(today.addDays(-1096));
            QVERIFY(d->Newcomer_LicenceDate->isVisible());
            QVERIFY(d->Label_NewcomerLicencedate->isVisible());
            QCOMPARE(d->Newcomer_LicenceDate->toolTip(), QString("Newcomer = maximal 3 Jahre seit Erteilung"));
            QCOMPARE(d->Newcomer_LicenceDate->styleSheet(), QString("QDateEdit{background : orange;}"));
            QVERIFY(!d->okButton()->isEnabled());
            d->Newcomer_LicenceDate->setDate(today.addDays(-1095));
            QCOMPARE(d->Newcomer_LicenceDate->styleSheet(), QString());
            QVERIFY(d->okButton()->isEnabled());
            d->ComboBox_ContestCategory->setCurrentText("SSB");
            QVERIFY(d->Newcomer_LicenceDate->isHidden());

            // Leaves through Cancel after many edits, so the comparisons below show whether one of
            // them was written through early.
            QTest::mouseClick(d->buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        QCOMPARE(w->configdict, configBefore);
        QCOMPARE(fileBytes(configPath), before);
    }

    void operatorsAddAndRemove()
    {
        start();
        // Put straight into memory, because the list in the dialog is built from there. The second
        // operator has no contact and serves as the one that may be removed.
        w->configdict[StationConfig::keyName(ConfigKey::Operatorlist)] = {"OE1ABC", "OE3XYZ"};
        QSOrecord qso;
        // The record must have its full number of fields before it can be written by index; the
        // ones the test does not need stay empty.
        for (int i = 0; i < QsoField::Count; ++i)
            qso.append(QString());
        qso[QsoField::Id] = "0";
        qso[QsoField::Operator] = "OE1ABC";
        w->QSOdict.insert("0", qso);

        runDialog([](Dialog_StationSettings *d) {
            // Taken from the logged contacts, not from the operator list: OE3XYZ is listed but has
            // logged nothing and is absent here.
            QCOMPARE(d->active_operators, QStringList({"OE1ABC"}));
            QCOMPARE(operatorEntries(d), QStringList({"OE1ABC", "OE3XYZ"}));

            // An operator with a logged contact stays, with a message.
            const int boxes = MessageBox::shown().size();
            // Supplied before the click, since the message box opens inside it. The count taken
            // above makes sure that exactly one box came from this click.
            MessageBox::setNextAnswer(QMessageBox::Ok);
            operatorItem(d, "OE1ABC")->setSelected(true);
            QTest::mouseClick(d->operator_del, Qt::LeftButton);
            QCOMPARE(MessageBox::shown().size(), boxes + 1);
            QCOMPARE(MessageBox::shown().last(),
                     QString("Operator löschen nicht möglich | Operator OE1ABC hat bereits QSO gelogged. Löschen nicht möglich!"));
            QCOMPARE(operatorEntries(d), QStringList({"OE1ABC", "OE3XYZ"}));

            // One without can go.
            d->operator_list->clearSelection();
            operatorItem(d, "OE3XYZ")->setSelected(true);
            QTest::mouseClick(d->operator_del, Qt::LeftButton);
            QCOMPARE(operatorEntries(d), QStringList({"OE1ABC"}));

            // Three inputs are tried one after another, each answer prepared just before its own
            // click. The first two must leave the list unchanged; oe5new is added in capitals.
            answerInput("oe1abc"); // listed already, in another case
            QTest::mouseClick(d->operator_add, Qt::LeftButton);
            answerInput("A"); // no call sign
            QTest::mouseClick(d->operator_add, Qt::LeftButton);
            answerInput("oe5new");
            QTest::mouseClick(d->operator_add, Qt::LeftButton);
            QCOMPARE(operatorEntries(d), QStringList({"OE1ABC", "OE5NEW"}));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        QCOMPARE(JsonText::textList(w->configdict, StationConfig::keyName(ConfigKey::Operatorlist)), QStringList({"OE1ABC", "OE5NEW"}));
        QCOMPARE(w->ui->comboBox_operator->count(), 2);
        QCOMPARE(w->ui->comboBox_operator->itemText(1), QString("OE5NEW"));
        // Checks the saved layout as well: the list is written over several lines, with one
        // operator on each.
        QVERIFY(fileBytes(configPath).contains("\"Operatorlist\": [\n    \"OE1ABC\",\n    \"OE5NEW\"\n  ],"));
    }

    // A TIVOR contest: own exchange typed freely, statistics hidden after loading.
    void freeOwnExchange()
    {
        start();
        // Saving and loading follow because the hidden statistics are to be the result of
        // load_config() reading the contest from the file, not of the menu call.
        QVERIFY(w->menu_set_contesttype("TIVOR_Locator.contest"));
        w->save_config();
        w->load_config();
        QVERIFY(w->ui->tableWidget_stats->isHidden());
        QVERIFY(w->ui->label_multicalls->isHidden());
        runDialog([](Dialog_StationSettings *d) {
            QVERIFY(d->ComboBox_ExchangeList->isHidden());
            QVERIFY(!d->LineEdit_MyExchange->isHidden());
            // The exchange of the previous contest is carried over into the free field until the
            // operator types another one.
            QCOMPARE(d->LineEdit_MyExchange->text(), QString("AM"));
            QCOMPARE(d->label_myexchange->text(), QString("Locator"));
            QCOMPARE(d->ComboBox_ContestCategory->itemText(0), QString("Einzelstation"));
            // Blanks around the text are cut off on saving, but the case is kept: " jn47ab " is
            // stored as jn47ab.
            retype(d->LineEdit_MyExchange, " jn47ab ");
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        QCOMPARE(w->configText(ConfigKey::Mydistrict), QString("jn47ab"));
        QCOMPARE(w->ui->label_my_exec->text(), QString("jn47ab"));
        // The test has not chosen a category. The contest brings its own list, and the first entry
        // of it is what OK stores.
        QCOMPARE(w->configText(ConfigKey::Category), QString("Einzelstation"));
        QCOMPARE(w->configText(ConfigKey::Contestdefinitionfile), QString("TIVOR_Locator.contest"));
    }

    void brokenConfigGivesWelcomeAndNewConfiguration_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Ends in the middle of a string, so it is not complete JSON. The next row is valid JSON
        // without a required key, and the last one holds a lone byte E4, which UTF-8 does not
        // allow.
        QTest::newRow("truncated") << QByteArray("{\n  \"Stationcall\": \"OE1ABC\",\n  \"QTH\": \"JN");
        QTest::newRow("no Stationcall") << QByteArray("{\"Contestdefinitionfile\": \"ZEFA_40m_80m.contest\"}");
        QTest::newRow("not UTF-8")
            << QByteArray("{\"Contestdefinitionfile\": \"ZEFA_40m_80m.contest\", \"Stationcall\": \"OE\xe4\"}");
    }
    void brokenConfigGivesWelcomeAndNewConfiguration()
    {
        QFETCH(QByteArray, content);
        // The window starts with a good file and the content is replaced afterwards, so the
        // load_config() call below is the one that meets the broken file.
        start();
        GuiTest::Environment::writeFile(configPath, content);

        bool dialogSeen = false;
        QString shownCall;
        // Counted after the start and compared as a difference, so boxes shown earlier do not
        // matter.
        const int boxes = MessageBox::shown().size();
        // The welcome box and then the station dialog both block load_config(), so the answer to
        // the one and the handler for the other are set up before it is called.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        GuiTest::onNextModal(
            [&](QWidget *modal) {
                auto *d = qobject_cast<Dialog_StationSettings *>(modal);
                if (!d) {
                    modal->close();
                    return;
                }
                dialogSeen = true;
                // Carried out of the handler and compared after loading, because a failing
                // QCOMPARE in here would return before OK is clicked and leave the dialog open.
                shownCall = d->LineEdit_stationcallsign->text();
                retype(d->LineEdit_stationcallsign, "oe9new");
                QTest::mouseClick(d->okButton(), Qt::LeftButton);
            },
            10000, "the station dialog after the welcome box");
        w->load_config();

        QCOMPARE(MessageBox::shown().size(), boxes + 1);
        QCOMPARE(MessageBox::shown().last(),
                 QString("Stationskonfiguration wird geladen | Willkommen zum Programm BrisolvaneZEFA. Eine neue "
                         "Stationkonfiguration wird erstellt. Weiter mit OK"));
        QVERIFY(dialogSeen);
        QCOMPARE(shownCall, QString("OE"));

        // The broken file is kept beside the new one.
        const QStringList copies = QDir(env->workdir).entryList({"config.json.broken-*"}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        // The name ends in eight digits, a dash and six digits. Its content must equal the broken
        // bytes exactly, even where they cannot be decoded as text.
        QVERIFY(QRegularExpression("^config\\.json\\.broken-\\d{8}-\\d{6}$").match(copies.first()).hasMatch());
        QCOMPARE(fileBytes(env->workdir + copies.first()), content);

        // Starts from the defaults of a new configuration and adds what OK changes: the call
        // typed, the operator derived from it and the gender. Other keys must keep their defaults.
        ordered_json expected = StationConfig::newConfiguration();
        expected["Stationcall"] = "OE9NEW";
        expected["Operatorlist"] = {"OE9NEW"};
        expected["Gender"] = "OM";
        QCOMPARE(w->configdict, expected);
        QCOMPARE(fileBytes(configPath), StationConfig::serialise(expected));
    }

    // No file at all: welcome box, dialog; cancelling leaves the new configuration in memory only.
    void noConfigFile()
    {
        start();
        QVERIFY(QFile::remove(configPath));
        bool dialogSeen = false;
        const int boxes = MessageBox::shown().size();
        MessageBox::setNextAnswer(QMessageBox::Ok); // the welcome box
        GuiTest::onNextModal(
            [&](QWidget *modal) {
                // Closes whatever modal window appears, so load_config() can return even if it is
                // the wrong one; dialogSeen then reports the mismatch.
                dialogSeen = qobject_cast<Dialog_StationSettings *>(modal) != nullptr;
                modal->close();
            },
            10000, "the station dialog after the welcome box");
        w->load_config();
        QCOMPARE(MessageBox::shown().size(), boxes + 1);
        QVERIFY(dialogSeen);
        QCOMPARE(w->configdict, StationConfig::newConfiguration());
        QVERIFY(!QFileInfo::exists(configPath));
        // There was no file to set aside, so no copy may appear, unlike in the broken-file test.
        QVERIFY(QDir(env->workdir).entryList({"config.json.broken-*"}).isEmpty());
    }

    // A definition name with a folder or ".." is not followed: the default contest, the
    // rest of the configuration stays.
    void definitionOutsideTheDataFolder_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::newRow("parent folder") << "../TIVOR_Locator.contest";
        QTest::newRow("sub folder") << "contestsettings/TIVOR_Locator.contest";
        QTest::newRow("absent") << "Gone.contest";
    }
    void definitionOutsideTheDataFolder()
    {
        QFETCH(QString, definition);
        start();
        // Switches away from the default contest first. Otherwise the default checks below would
        // hold even if loading had left the contest untouched.
        QVERIFY(w->menu_set_contesttype("TIVOR_Locator.contest"));
        QByteArray content = fileBytes(configPath);
        content.replace("\"ZEFA_40m_80m.contest\"", "\"" + definition.toUtf8() + "\"");
        // A different call in the same file shows that the rest of the configuration is still read
        // when its contest name is refused.
        content.replace("\"OE0TST\"", "\"OE2KEEP\"");
        GuiTest::Environment::writeFile(configPath, content);

        // Must be announced before loading; Qt Test also fails the test if the expected warning
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no contest type definition - change to standard"));
        const int boxes = MessageBox::shown().size();
        w->load_config();
        QCOMPARE(MessageBox::shown().size(), boxes); // no welcome box, no dialog (the harness would fail on one)
        QCOMPARE(w->contest.contestname, QString("ZEFA 80/40m"));
        QCOMPARE(w->contest.contestfilename, QString("ZEFA_40m_80m.contest"));
        QCOMPARE(w->configText(ConfigKey::Contestdefinitionfile), QString("ZEFA_40m_80m.contest"));
        QCOMPARE(w->configText(ConfigKey::Stationcall), QString("OE2KEEP"));
        QCOMPARE(w->ui->groupBox->title(), QString("Stationcall: OE2KEEP"));
        QVERIFY(!w->ui->tableWidget_stats->isHidden());
        QVERIFY(QDir(env->workdir).entryList({"config.json.broken-*"}).isEmpty());
    }

    void loadShowsTheConfiguration()
    {
        start();
        ordered_json c = w->configdict;
        // The small letters and the empty entry test the operator box, which shows OE1ABC and
        // OE3XYZ and leaves out the blank. The configuration itself must stay as read, so it is
        // compared with c unchanged.
        c["Operatorlist"] = {"oe1abc", "", "OE3XYZ"};
        c["LogUpload"] = "True";
        c["LastUsedBand"] = "40";
        c["LastUsedMode"] = "CW";
        c["Mydistrict"] = "W";
        c["Stationcall"] = "OE1ABC/P";
        QVERIFY(StationConfig::write(configPath, c).ok);
        // Set to the opposite of what the file says, so that finding it checked afterwards proves
        // loading did it.
        w->findChild<QAction *>(QStringLiteral("actionSubmitLogbyEndofContest"))->setChecked(false);
        const int boxes = MessageBox::shown().size();
        w->load_config();
        QCOMPARE(MessageBox::shown().size(), boxes);
        QCOMPARE(w->configdict, c);
        QCOMPARE(w->ui->groupBox->title(), QString("Stationcall: OE1ABC/P"));
        QCOMPARE(w->ui->label_my_exec->text(), QString("W"));
        QCOMPARE(w->ui->comboBox_operator->count(), 2);
        QCOMPARE(w->ui->comboBox_operator->itemText(0), QString("OE1ABC"));
        QCOMPARE(w->ui->comboBox_operator->itemText(1), QString("OE3XYZ"));
        QVERIFY(w->findChild<QAction *>(QStringLiteral("actionSubmitLogbyEndofContest"))->isChecked());
        QCOMPARE(w->ui->comboBox_QSOband->currentText(), QString("40"));
        QCOMPARE(w->ui->comboBox_QSOmode->currentText(), QString("CW"));
    }

    // Closing before the start-up load must not replace the operator's file.
    void saveBeforeLoadKeepsTheFile()
    {
        // Repeats the first steps of start() but leaves out its wait for the start-up load,
        // because the state before that load is the one under test.
        env = std::make_unique<GuiTest::Environment>();
        configPath = env->workdir + "config.json";
        const QByteArray before = fileBytes(configPath);
        QVERIFY(!before.isEmpty());
        w = std::make_unique<BrisolvaneZEFA>();
        // An empty configuration is the sign that nothing has been loaded yet; saving it now would
        // overwrite the operator's data with nothing.
        QVERIFY(w->configdict.empty());
        w->save_config();
        QCOMPARE(fileBytes(configPath), before);
    }

    void failedWriteShowsInStatusBar()
    {
        start();
        QVERIFY(QFile::remove(configPath));
        // A folder of that name makes the write fail without relying on file permissions, which
        // may not bind the account running the test.
        QVERIFY(QDir().mkpath(configPath)); // a folder where the file belongs
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Writing .*config.json failed"));
        const int boxes = MessageBox::shown().size();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        w->save_config();
        QCOMPARE(MessageBox::shown().size(), boxes + 1);
        // Kept in a variable so that a failing check can print the text it looked at. The path
        // must appear in the box as well as in the status bar.
        const QString boxText = MessageBox::shown().last();
        QVERIFY2(boxText.contains(configPath), qPrintable(boxText));
        QVERIFY2(w->statusBar()->currentMessage().contains(configPath), qPrintable(w->statusBar()->currentMessage()));
        QVERIFY(w->statusBar()->currentMessage().startsWith("Speichern fehlgeschlagen"));
        // Removes an empty folder and nothing else, so this also fails if the save left something
        // inside.
        QVERIFY(QDir().rmdir(configPath));
    }
};

// The test class is declared in this source file, so the moc output is included below; without it
// the Q_OBJECT members would have no definition.
QTEST_MAIN(TestStationDialog)
#include "tst_stationdialog.moc"
