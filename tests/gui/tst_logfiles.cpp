/*
 * Drives the complete main window through saving, opening, importing, reloading and changing the
 * folder of a log, then compares memory, widgets and files on disk. The environment with its
 * working folder is made before the test, while open() builds the window inside it and waits for
 * the start-up reload; calling quit() and then open() therefore acts as a program restart on the
 * same files. Answers to boxes, file names and dialogs have to be queued before the action that
 * raises them, because they are used up while that action or the start-up runs.
 */
#include "BrisolvaneZEFA.h"
#include "dialogs/Start_new_contest_dialog.h"
#include "dialogs/MessageBox.h"
#include "dialogs/UserDeleteAllDialog.h"
#include "gui/GuiTestSupport.h"
#include "gui/LogFilesForm.h"
#include "logfile/NativeLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QtTest>
#include <memory>

namespace {
// Gives the twelve fields a stored contact must have, with the id in field 0. The same id has to
// be used as the key on insert(), since a record whose key and field 0 differ is skipped when a
// file is read.
QSOrecord rec(const QString &id, const QString &call)
{
    return {id, Now::utc().toString("yyyy-MM-dd HHmmss"), call, "40", "CW", "599", "599", "AM", "", "", "", ""};
}
} // namespace

class TestLogFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    // Built by open() and not by init(), because some tests first put files into the working
    // folder that the start-up has to find. Being declared after env, it is also destroyed before
    // it.
    std::unique_ptr<BrisolvaneZEFA> w;
    std::unique_ptr<QSignalSpy> statusMessages; // every status bar text since open()
    // Refers to widgets inside w, so it has to be released before the window and made anew for the
    // next one.
    std::unique_ptr<GuiTest::LogFilesForm> form;

    void open()
    {
        w = std::make_unique<BrisolvaneZEFA>();
        form = std::make_unique<GuiTest::LogFilesForm>(w.get());
        QCOMPARE(form->missing, QStringList());
        // Attached before the window is shown, so that texts from the start-up reload are recorded
        // even if a later message replaces them in the status bar.
        statusMessages = std::make_unique<QSignalSpy>(w->statusBar(), &QStatusBar::messageChanged);
        QVERIFY(GuiTest::showActive(w.get()));
        // The window can be active before the autosave file has been read. Without this wait a
        // test could count contacts or rows of a log that is still empty.
        QTRY_VERIFY(w->logFiles().reloaded());
    }

    // Searches the recorded history instead of the current text. The match is exact, so a message
    // with a prefix or a different number does not count.
    bool statusShown(const QString &text) const
    {
        for (const QList<QVariant> &args : *statusMessages)
            if (args.at(0).toString() == text)
                return true;
        return false;
    }

    // The call has to be passed with its "OE", because setText() replaces the prefix already in
    // the field. The slot is called directly, so the contact is in the log on return and callers
    // can check it without waiting for a button animation.
    void logContact(const QString &call, const QString &exchange = "AM")
    {
        form->lineEdit_Othercall->setText(call);
        form->lineEdit_districtdirect->setText(exchange);
        w->QSO_Add_new_contact();
    }

    // Leaves env alone, so files and settings are there for the next open(). The form is released
    // before the window it points into; the spy may stay, as its texts are its own and open()
    // replaces it.
    void quit()
    {
        GuiTest::quitWindow(w.get());
        QVERIFY(!w->isVisible());
        form.reset();
        w.reset();
    }

private slots:
    void init() { env = std::make_unique<GuiTest::Environment>(); }
    // Runs after a failed test as well. The two helpers that observe the window go first, and
    // reset() on an empty pointer does nothing, so it does not matter how far the test came.
    void cleanup()
    {
        statusMessages.reset();
        form.reset();
        GuiTest::finish(w, env);
    }

    void restartFindsContacts()
    {
        open();
        // char('A' + i) gives the calls OE0RA, OE0RB and OE0RC, which get the ids 0, 1 and 2. The
        // check for OE0RC under "2" after the restart relies on this order.
        for (int i = 0; i < 3; ++i)
            logContact(QString("OE0R%1").arg(char('A' + i)));
        QCOMPARE(w->QSOdict.size(), 3);
        quit();
        // The new window shares no memory with the first one, so the contacts it shows have to
        // come from what was left on disk.
        open();
        QCOMPARE(w->QSOdict.ids(), QStringList({"0", "1", "2"}));
        QCOMPARE(w->QSOdict.value("2").at(QsoField::Callsign), QString("OE0RC"));
        QCOMPARE(form->rows(), 3);
        QCOMPARE(form->comboBox_QSOmode->currentText(), QString("SSB"));
        // The start-up download may replace the text at once: look at every text shown.
        QVERIFY(statusShown("Loaded 3 entries"));
    }

    // The steps build on each other and the log size follows them: 2 contacts are saved, a third
    // is added, importing the same file leaves 3, a foreign file with 2 makes 5, and opening that
    // foreign file leaves its 2.
    void saveAsOpenAndImport()
    {
        open();
        logContact("OE0SAA");
        logContact("OE0SBB");
        // Save As without extension writes the name with ".ZEFA".
        FileDialog::setNextFileName(env->workdir + "Fieldday");
        form->actionSave_as->trigger();
        const QString file = env->workdir + "Fieldday.ZEFA";
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(w->prefs.lastAutosaveFile, file);
        QVERIFY(w->windowTitle().endsWith("| " + file));
        QVERIFY(form->actionSave->isEnabled());
        NativeLog::LogFileContent content;
        QVERIFY(NativeLog::readLogFile(file, content, nullptr));
        QCOMPARE(content.qsos.size(), 2);
        // Every contact logged from now on goes into that file at once.
        logContact("OE0SCC");
        QVERIFY(NativeLog::readLogFile(file, content, nullptr));
        QCOMPARE(content.qsos.size(), 3);

        // Importing a copy of the current log adds nothing.
        QString status;
        // The import asks for confirmation inside the call, so the answer has to be waiting
        // beforehand.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        w->logFiles().importLogFile(file);
        // The three contacts in the file are recognised as those already in the log: 3 read and 0
        // taken over gives "0 aus 3" in the status bar.
        QCOMPARE(w->QSOdict.size(), 3);
        QCOMPARE(w->statusBar()->currentMessage(), QString("Importieren von 0 aus 3 QSO erfolgt"));

        // A second station's log: its contacts come in under new ids.
        QSOStore other;
        // The ids "0" and "1" are chosen to collide with contacts already in the log, which forces
        // the import to renumber.
        other.insert("0", rec("0", "OE0XAA"));
        other.insert("1", rec("1", "OE0XBB"));
        ordered_json otherConfig = ordered_json::object();
        otherConfig["Contestdefinitionfile"] = "ZEFA_40m_80m.contest";
        // Differs from the station in use, so the check after opening the file can tell that the
        // configuration was replaced along with the contacts.
        otherConfig["Stationcall"] = "OE0TWO";
        QVERIFY(NativeLog::writeLogFile(env->workdir + "second.ZEFA", otherConfig, other).ok);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        w->logFiles().importLogFile(env->workdir + "second.ZEFA");
        // The ids "0" to "2" are taken, so the imported contacts continue with "3" and "4".
        // OE0XBB, which is "1" in its own file, is therefore looked up under "4".
        QCOMPARE(w->QSOdict.ids(), QStringList({"0", "1", "2", "3", "4"}));
        QCOMPARE(w->QSOdict.value("4").at(QsoField::Callsign), QString("OE0XBB"));
        QCOMPARE(form->rows(), 5);
        QVERIFY(!QDir(env->workdir + "autosave").entryList(QDir::Files).isEmpty()); // a copy before each import

        // Opening the second station's log replaces the log and makes it the current file.
        w->logFiles().openLogFile(env->workdir + "second.ZEFA");
        QCOMPARE(w->QSOdict.size(), 2);
        QCOMPARE(w->configText(ConfigKey::Stationcall), QString("OE0TWO"));
        QCOMPARE(w->prefs.lastAutosaveFile, env->workdir + "second.ZEFA");
        // The path is compared in the stored settings as well as in memory, because a restart
        // knows nothing but the stored one.
        QCOMPARE(ZefaSettings::value(QSettings("BrisolvaneZEFA", "BrisolvaneZEFA"), SettingsKey::lastAutosaveFile).toString(), env->workdir + "second.ZEFA");
        QSOStore autosave;
        // The autosave file has to follow the opened log at once. If it still held the five
        // earlier contacts, the next start would bring those back.
        QVERIFY(NativeLog::readAutosave(env->workdir + "autosave.json", autosave, nullptr));
        QCOMPARE(autosave.size(), 2);
    }

    void unreadableLogChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // The configuration is complete and the text ends inside the contacts, so a readable
        // beginning must not be enough to accept the file.
        QTest::newRow("truncated") << QByteArray("[{\"Stationcall\": \"OE0X\"}, {\"0\": [\"0\"");
        // This is valid JSON, but an object, while a log file is a list holding the configuration
        // and then the contacts.
        QTest::newRow("wrong shape") << QByteArray("{\"0\": []}");
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\xff\xfe", 10);
    }
    // Runs the same bad file through opening and through importing. Both have to show one box
    // naming the file and leave the log, the list and the autosave file as they were.
    void unreadableLogChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        open();
        logContact("OE0UAA");
        const QString bad = env->workdir + "bad.ZEFA";
        GuiTest::Environment::writeFile(bad, bytes);
        QFile autosaveFile(env->workdir + "autosave.json");
        QVERIFY(autosaveFile.open(QIODevice::ReadOnly));
        // Taken after the contact was logged, so it contains that contact. Comparing bytes instead
        // of parsed records also reveals a rewrite that differs in layout alone.
        const QByteArray autosaveBefore = autosaveFile.readAll();
        // Closing and opening again puts the read position back to 0. If the file stayed open, the
        // next readAll() would start at the end and return nothing.
        autosaveFile.close();
        for (int round = 0; round < 2; ++round) {
            // Taken anew in both rounds because the record of shown boxes keeps growing: the
            // second round starts with the first one's box already in it.
            const int boxesBefore = MessageBox::shown().size();
            MessageBox::setNextAnswer(QMessageBox::Ok);
            if (round == 0)
                w->logFiles().openLogFile(bad);
            else
                w->logFiles().importLogFile(bad);
            QCOMPARE(MessageBox::shown().size(), boxesBefore + 1);
            const QString text = MessageBox::shown().last();
            QVERIFY2(text.contains(bad), qPrintable(text));
            QCOMPARE(w->QSOdict.size(), 1);
            QCOMPARE(form->rows(), 1);
            QVERIFY(autosaveFile.open(QIODevice::ReadOnly));
            QCOMPARE(autosaveFile.readAll(), autosaveBefore);
            autosaveFile.close();
        }
    }

    // An "autosave.json" the program cannot read, wholly or in part, is copied before the
    // next contact writes over it, and the operator is told which file, why and where the
    // copy is. Records that can be read are loaded.
    void unreadableAutosaveIsKeptAndTold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("why");
        QSOStore s;
        for (const char *id : {"0", "1", "2"})
            s.insert(id, rec(id, QString("OE0K") + id));
        const QByteArray good = NativeLog::serializeAutosave(s);
        // In the serialised text a record starts with two blanks, its key and a bracket. Cutting
        // at records "1" and "2" gives the text before and after record "1", between which the
        // later rows put a damaged one.
        const int second = good.indexOf("  \"1\": [");
        const int third = good.indexOf("  \"2\": [");
        const QByteArray before = good.left(second), after = good.mid(third);
        // Text that does not parse as a whole loads nothing, even though record "0" is complete in
        // the first half.
        QTest::newRow("cut short") << good.left(good.size() / 2) << QStringList() << "kein gültiges JSON";
        QTest::newRow("not UTF-8") << QByteArray(good).replace("OE0K1", "OE0K\xff\xfe") << QStringList()
                                   << "kein gültiges JSON";
        // Here the file still parses, so the damage costs record "1" alone and the neighbours "0"
        // and "2" keep their ids. The message has to name the record by its key.
        QTest::newRow("record not a list") << before + "  \"1\": \"OE0K1\",\n" + after << QStringList({"0", "2"})
                                           << "QSO \"1\" ist keine Liste";
        // A list of 2 entries where 12 are required gives the wording "hat 2 statt 12 Felder".
        QTest::newRow("record too short") << before + "  \"1\": [\"1\", \"OE0K1\"],\n" + after
                                          << QStringList({"0", "2"}) << "QSO \"1\" hat 2 statt 12 Felder";
    }
    void unreadableAutosaveIsKeptAndTold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, loaded);
        QFETCH(QString, why);
        const QString autosave = env->workdir + "autosave.json";
        // Has to be in place before open(), as the start-up is what reads the file and reports on
        // it.
        GuiTest::Environment::writeFile(autosave, bytes);
        // Emptied so that the total of 1 and first() below refer to the box of this start-up. Its
        // answer is queued before open() for the same reason: the box appears while the window
        // starts.
        MessageBox::clearRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        open();
        QCOMPARE(w->QSOdict.ids(), loaded);
        QCOMPARE(form->rows(), loaded.size());

        const QStringList kept = QDir(env->workdir + "autosave").entryList({"*-autosave.json"}, QDir::Files);
        // Exactly one copy is expected: none would mean lost bytes, and a second would mean that
        // the same damage was kept twice.
        QCOMPARE(kept.size(), 1);
        const QString copy = env->workdir + "autosave/" + kept.first();
        QFile copyFile(copy);
        QVERIFY(copyFile.open(QIODevice::ReadOnly));
        QCOMPARE(copyFile.readAll(), bytes);
        copyFile.close();
        const QStringList boxes = MessageBox::shown();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(autosave) && boxes.first().contains(why) && boxes.first().contains(copy),
                 qPrintable(boxes.first()));

        // The next contact writes a new "autosave.json"; the copy keeps the old bytes.
        logContact("OE0NEW");
        QSOStore now;
        QVERIFY(NativeLog::readAutosave(autosave, now, nullptr));
        // With "0" and "2" loaded the new file holds 3 contacts, with nothing loaded it holds 1.
        // Skipped records are not carried over, so the copy is the place where they survive.
        QCOMPARE(now.size(), loaded.size() + 1);
        QVERIFY(copyFile.open(QIODevice::ReadOnly));
        QCOMPARE(copyFile.readAll(), bytes);
    }

    // A log file with one unusable record opens with all the others; the record is named and
    // the file's bytes are kept before the next contact rewrites the file.
    void logFileWithBadRecordOpensTheRest()
    {
        open();
        QSOStore s;
        for (const char *id : {"0", "1", "2"})
            s.insert(id, rec(id, QString("OE0L") + id));
        ordered_json config = ordered_json::object();
        config["Stationcall"] = "OE0TST";
        config["Contestdefinitionfile"] = "ZEFA_40m_80m.contest";
        QByteArray contacts = NativeLog::serializeAutosave(s);
        // The pattern has four blanks and a comma, which fits field 0 on its own line; the key "1"
        // has two blanks and a bracket and stays unchanged. Key and field 0 now contradict each
        // other.
        contacts.replace("\n    \"1\",\n", "\n    \"5\",\n"); // record "1" says it is record 5
        // Takes the contacts as serialised text, so the altered record gets into the file as it
        // stands. The bytes are kept for the comparison with the copy at the end.
        const QByteArray bytes = NativeLog::logFileFromContacts(config, contacts);
        const QString file = env->workdir + "hand edited.ZEFA";
        GuiTest::Environment::writeFile(file, bytes);
        MessageBox::clearRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        w->logFiles().openLogFile(file);
        // The record with the contradicting number is left out, neither loaded under "1" nor moved
        // to "5".
        QCOMPARE(w->QSOdict.ids(), QStringList({"0", "2"}));
        QCOMPARE(MessageBox::shown().size(), 1);
        const QString box = MessageBox::shown().first();
        QVERIFY2(box.contains(file) && box.contains("QSO \"1\" trägt in Feld 0 die Nummer \"5\""), qPrintable(box));
        const QStringList kept = QDir(env->workdir + "autosave").entryList({"*-hand edited.ZEFA"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(box.contains(env->workdir + "autosave/" + kept.first()), qPrintable(box));

        logContact("OE0NEW");
        NativeLog::LogFileContent rewritten;
        QVERIFY(NativeLog::readLogFile(file, rewritten, nullptr));
        // The new contact gets "3", one above the highest id in use; the gap at "1" is not filled.
        // The damaged record is gone from the rewritten file, which is why reading it again
        // reports nothing skipped.
        QCOMPARE(rewritten.qsos.ids(), QStringList({"0", "2", "3"}));
        QVERIFY(rewritten.skipped.isEmpty());
        QFile copy(env->workdir + "autosave/" + kept.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);
    }

    void oldExerciseOffersNewOne()
    {
        // Exercise 31 days ago, with contacts in the autosave file.
        GuiTest::Environment::writeFile(env->workdir + "config.json",
                                        GuiTest::Environment::stationConfig(Now::localDate().addDays(-31).toString("yyyy-MM-dd")));
        QSOStore old;
        old.insert("0", rec("0", "OE0OLD"));
        QVERIFY(NativeLog::writeAutosave(env->workdir, old).ok);
        bool dialogShown = false;
        // Registered before the window is built, because the dialog opens during start-up and
        // would otherwise wait for an operator.
        GuiTest::onNextModal([&](QWidget *modal) {
            // The cast gives null for a dialog of another class, so the flag then stays false.
            // reject() runs in either case and lets the start-up go on.
            dialogShown = qobject_cast<Start_new_contest_dialog *>(modal) != nullptr;
            static_cast<QDialog *>(modal)->reject();
        });
        // The dialog takes the focus during start-up, so the window itself need not become active.
        w = std::make_unique<BrisolvaneZEFA>();
        w->show();
        QTRY_VERIFY(w->logFiles().reloaded());
        QVERIFY(dialogShown);
        // Declining the new exercise does not bring the old contacts back: the log is empty and
        // the date is set to 2000-01-01, while the old contact is found in the copy alone.
        QCOMPARE(w->QSOdict.size(), 0);
        QCOMPARE(w->configText(ConfigKey::Contestdate), QString("2000-01-01"));
        // The old contacts are kept in a copy before anything can overwrite them.
        const QStringList kept = QDir(env->workdir + "autosave").entryList({"*-autosave.json"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QSOStore copy;
        QVERIFY(NativeLog::readAutosave(env->workdir + "autosave/" + kept.first(), copy, nullptr));
        QCOMPARE(copy.value("0").at(QsoField::Callsign), QString("OE0OLD"));
    }

    void newExercise()
    {
        open();
        // Both actions are switched off first, so finding them checked afterwards shows that
        // starting an exercise switched them on.
        w->findChild<QAction *>(QStringLiteral("actionSubmitLogbyEndofContest"))->setChecked(false);
        w->findChild<QAction *>(QStringLiteral("actionOnline_Backup"))->setChecked(false);
        QString okText, proposed;
        bool stationDialog = false;
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *d = qobject_cast<Start_new_contest_dialog *>(modal);
            QVERIFY(d);
            QCOMPARE(d->ComboBox_ContestList->currentText(), QString("ZEFA_40m_80m"));
            // Texts are copied into variables outside the handler, because the dialog is no longer
            // there when they are compared.
            okText = d->okButton()->text();
            proposed = d->savefilename;
            // The station settings come next; close them unchanged.
            GuiTest::onNextModal([&](QWidget *next) {
                stationDialog = next->windowTitle() == "BrisolvaneZEFA - Einstellungen";
                static_cast<QDialog *>(next)->reject();
            });
            // The handler for the next dialog has to be registered before this click, which is
            // what leads on to the station settings.
            d->okButton()->click();
        });
        form->actionNewContest->trigger();
        // The settings dialog may open after trigger() has returned, so its arrival is awaited
        // before the results are compared.
        QTRY_VERIFY(stationDialog);
        QCOMPARE(okText, QString("OK - Weiter zur Stationseinstellung"));
        QVERIFY(proposed.startsWith(env->workdir));
        // The contest is called "ZEFA 80/40m"; the slash would separate folders in a path, so the
        // file name carries an underscore in its place.
        QVERIFY(proposed.endsWith("-ZEFA 80_40m.ZEFA"));
        QCOMPARE(w->prefs.lastAutosaveFile, proposed);
        QVERIFY(QFileInfo::exists(proposed));
        QVERIFY(w->findChild<QAction *>(QStringLiteral("actionSubmitLogbyEndofContest"))->isChecked());
        QVERIFY(w->findChild<QAction *>(QStringLiteral("actionOnline_Backup"))->isChecked());
        QCOMPARE(w->configText(ConfigKey::LogUpload), QString("True"));

        // The same name again: the dialog offers to open the existing log instead.
        logContact("OE0NEW");
        MessageBox::setNextAnswer(QMessageBox::Cancel);
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *d = qobject_cast<Start_new_contest_dialog *>(modal);
            // The substitute text makes a wrong or missing dialog fail readably in the comparison
            // below, without using a null pointer here.
            okText = d ? d->okButton()->text() : QString("no dialog");
            if (d)
                d->okButton()->click();
        });
        form->actionNewContest->trigger();
        QCOMPARE(okText, QString("OK (Log öffnen)"));
        QCOMPARE(w->QSOdict.size(), 1); // the existing log, read, not overwritten
        QCOMPARE(w->prefs.lastAutosaveFile, proposed);
    }

    // Makes three attempts at changing the folder: one is refused because the log has a contact,
    // one because the backup copy cannot be written, and one goes through.
    void workingFolderChange()
    {
        open();
        // With contacts in the log the folder stays.
        logContact("OE0WAA");
        const int boxesBefore = MessageBox::shown().size();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        form->actionSetContestfolder->trigger();
        QCOMPARE(MessageBox::shown().size(), boxesBefore + 1);
        // A shown box is recorded as title, " | " and message. section() from field 1 on removes
        // the title and leaves the message.
        const QString warning = MessageBox::shown().last().section(" | ", 1);
        QVERIFY2(warning.startsWith("ACHTUNG! Ein Wechseln des Speicherordners"), qPrintable(warning));
        QCOMPARE(w->prefs.defaultSavefolder, env->workdir);

        // An empty log may move to a folder that holds another exercise, but only after its
        // copy is kept: without it the folder stays.
        w->menu_clearallqso_noakn();
        // The folder has to go before a file can take its name. With a plain file called
        // "autosave" nothing can be created below that path, which makes the copy fail without
        // relying on access rights.
        QDir(env->workdir + "autosave").removeRecursively();
        GuiTest::Environment::writeFile(env->workdir + "autosave", "a file where the folder belongs");
        FileDialog::setNextFileName(env->root.path() + "/elsewhere/");
        MessageBox::setNextAnswer(QMessageBox::Ok);
        form->actionSetContestfolder->trigger();
        QVERIFY2(MessageBox::shown().last().startsWith("Wechseln des Speicherordner | Die Sicherungskopie im Ordner "
                                                       "autosave konnte nicht geschrieben werden:"),
                 qPrintable(MessageBox::shown().last()));
        QVERIFY(MessageBox::shown().last().endsWith("Der Speicherordner wurde nicht gewechselt."));
        QCOMPARE(w->prefs.defaultSavefolder, env->workdir);
        // Removes the obstacle, so the next attempt can write its copy.
        QFile::remove(env->workdir + "autosave");

        // Sets a current file in the old folder, so that the checks at the end can show it being
        // let go.
        w->prefs.lastAutosaveFile = env->workdir + "current.ZEFA";
        const QString other = env->root.path() + "/other/";
        QDir().mkpath(other);
        GuiTest::Environment::writeFile(other + "config.json", GuiTest::Environment::stationConfig());
        QSOStore there;
        QString folderMessage;
        there.insert("0", rec("0", "OE0THERE"));
        QVERIFY(NativeLog::writeAutosave(other, there).ok);
        FileDialog::setNextFileName(other);
        // Then the delete-all dialog names the new folder; cancelling it changes nothing.
        GuiTest::onNextModal([&](QWidget *next) {
            auto *confirm = qobject_cast<UserDeleteAllDialog *>(next);
            QVERIFY(confirm);
            folderMessage = confirm->usermessage->text();
            confirm->reject();
        });
        form->actionSetContestfolder->trigger();
        // The dialog can come after trigger() has returned. The text it leaves in folderMessage is
        // the sign that the change has got that far.
        QTRY_VERIFY_WITH_TIMEOUT(!folderMessage.isEmpty(), 5000);
        QCOMPARE(folderMessage, "Wechsel in Ordner " + w->prefs.defaultSavefolder);
        // absolutePath() drops the trailing slash on both sides, so two spellings of the same
        // folder compare equal.
        QCOMPARE(QDir(w->prefs.defaultSavefolder).absolutePath(), QDir(other).absolutePath());
        QCOMPARE(w->QSOdict.value("0").at(QsoField::Callsign), QString("OE0THERE"));
        // The old folder's log file no longer receives contacts.
        QVERIFY(w->prefs.lastAutosaveFile.isEmpty());
        QVERIFY(!form->actionSave->isEnabled());
        QVERIFY(w->windowTitle().endsWith(w->prefs.defaultSavefolder));
    }

    void saveNowWritesTheCurrentFile()
    {
        open();
        logContact("OE0CSA");
        w->logFiles().saveNow(); // no current file: nothing happens
        QVERIFY(QDir(env->workdir).entryList({"*.ZEFA"}).isEmpty());
        w->prefs.lastAutosaveFile = env->workdir + "now.ZEFA";
        // A disabled action does not react to its shortcut, and assigning the preference does not
        // enable it; both are set by hand to stand for a log saved earlier.
        form->actionSave->setEnabled(true);
        QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(QFileInfo::exists(env->workdir + "now.ZEFA"));
        QCOMPARE(w->statusBar()->currentMessage(), "Stand gespeichert in " + env->workdir + "now.ZEFA");
    }

    void failedWriteIsReportedAndNothingLost()
    {
        open();
        // The first contact starts a call list download; let its report pass first.
        logContact("OE0FA0");
        // A report arriving later could replace the status text that this test compares after the
        // failed write.
        QTRY_VERIFY_WITH_TIMEOUT(w->updateOECalllist.isNull(), 20000);
        // A working folder below a plain file cannot be written.
        GuiTest::Environment::writeFile(env->workdir + "plainfile", "x");
        w->prefs.defaultSavefolder = env->workdir + "plainfile/";
        const int boxesBefore = MessageBox::shown().size();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        logContact("OE0FAA");
        QCOMPARE(MessageBox::shown().size(), boxesBefore + 1);
        QVERIFY2(w->statusBar()->currentMessage().startsWith("Speichern fehlgeschlagen"), qPrintable(w->statusBar()->currentMessage()));
        logContact("OE0FBB"); // no second box while writes keep failing
        QCOMPARE(MessageBox::shown().size(), boxesBefore + 1);
        // The contact from before the failure and the two whose writes failed are all in memory: a
        // failed write does not take a contact back.
        QCOMPARE(w->QSOdict.size(), 3);
        // Once the folder is usable again the next write holds everything.
        w->prefs.defaultSavefolder = env->workdir;
        // One call writes the whole log and not just the latest contact, so it makes up for both
        // failed writes and brings the file to 3.
        w->logFiles().writeAutosave();
        QSOStore autosave;
        QVERIFY(NativeLog::readAutosave(env->workdir + "autosave.json", autosave, nullptr));
        QCOMPARE(autosave.size(), 3);
    }
};

// Provides main() with the QApplication that widgets need. The moc include below has to stay,
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLogFiles)
#include "tst_logfiles.moc"
