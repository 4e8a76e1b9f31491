// Editing and deleting contacts, the list's search and column menu, the partial-call dock
// and manual log entry, driven as the operator does it.
#include "BrisolvaneZEFA.h"
#include "parts/EvaluationPanel.h"
#include "dialogs/Dialog_Init_Customdateentry.h"
#include "dialogs/Edit_QSO.h"
#include "dialogs/MessageBox.h"
#include "dialogs/UserDeleteAllDialog.h"
#include "gui/GuiTestSupport.h"
#include "gui/ListForm.h"
#include "parts/QsoListPanel.h"
#include "logfile/EntryRules.h"

#include <QHeaderView>
#include <QMenu>
#include <QtTest>
#include <memory>

namespace {
// The parameter order is not the storage order: mode comes after exchange here, but is stored
// right behind band. rec("0", t, "OE3XYZ", "40", "HA") gives {"0", t, "OE3XYZ", "40", "SSB", "59",
// "59", "HA", "", "", "", ""}. The time is UTC as "yyyy-MM-dd hhmmss". Band is either a band name
// such as "80" or "f" followed by hertz, such as "f7060000.0".
QSOrecord rec(const QString &id, const QString &time, const QString &call, const QString &band = "80",
              const QString &exchange = "WI", const QString &mode = "SSB", const QString &op = "")
{
    return {id, time, call, band, mode, "59", "59", exchange, "", op, "", ""};
}
} // namespace

// Each test builds its own main window in a fresh environment with start(), puts contacts in with
// load(), works the widgets and then compares QSOdict with what the list shows. Dialogs and menus
// block their caller, so whatever is to happen inside them has to be registered before the call
// that opens them.
class TestEditing : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    // Declared after env, so it is destroyed before the environment it works in. The form below
    // holds pointers into this window, which is why start() makes a new form for each new window.
    std::unique_ptr<BrisolvaneZEFA> w;
    std::unique_ptr<GuiTest::ListForm> form; // the list's widgets and those around it, by object name
    QString today;

    // With freshWorld false the environment of the previous window stays, so the new window finds
    // the files the old one left. That is the whole difference between a first start and a
    // restart.
    void start(bool freshWorld = true)
    {
        if (freshWorld)
            env = std::make_unique<GuiTest::Environment>();
        w = std::make_unique<BrisolvaneZEFA>();
        form = std::make_unique<GuiTest::ListForm>(w.get());
        QCOMPARE(form->missing, QStringList());
        QVERIFY(GuiTest::showActive(w.get()));
        // The lists are not ready as soon as the window is shown. Tests look up districts and
        // known calls straight away, so they have to wait here first.
        QTRY_VERIFY_WITH_TIMEOUT(w->logFiles().reloaded(), 5000);
        // Set on the window object, so it has to be done again for each new window. It opens the
        // whole day, so that fixed times such as 07:15 lie within the contest whatever the real
        // clock says.
        w->contest.contesttimes = {{"0000", "2359"}};
        // The configured exercise date, not the system date. Records built from it count as
        // contacts of the exercise, which decides how the list shows their time.
        today = w->configText(ConfigKey::Contestdate);
    }
    // The window is quit as the operator would and destroyed before the next one is built.
    // Pointers fetched through f() before this call are dead afterwards and must be fetched again.
    void restart()
    {
        GuiTest::quitWindow(w.get());
        w.reset();
        start(false);
    }
    GuiTest::ListForm &f() const { return *form; }
    QsoListPanel &list() const { return w->qsoListPanel(); }

    // Puts records into the log as a loaded file would, then shows them.
    void load(const QVector<QSOrecord> &records)
    {
        // This goes past the entry form, so records can be loaded that were never checked, such as
        // a duplicate without its mark or a short time stamp. Nothing is saved here either: a test
        // that restarts needs a save in between.
        for (const QSOrecord &r : records)
            w->QSOdict.insert(r.at(0), r);
        w->rebuildQsoList();
        w->UI_Update_Statstable();
    }
    QStringList column(int c)
    {
        return GuiTest::listColumn(f().treeWidget, c);
    }
    // Opens the edit dialog for the row of `id` and hands it to `act` while it is shown.
    void edit(const QString &id, std::function<void(Edit_QSO *)> act)
    {
        // If no dialog came up, the checks in `act` would not run and the test would pass for
        // nothing. The flag turns that case into a failure.
        bool reached = false;
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<Edit_QSO *>(modal);
            QVERIFY(dialog);
            reached = true;
            act(dialog);
            // A failed check inside `act` returns from `act` alone and leaves the dialog open.
            // Rejecting it here lets QSO_Edit_Item() return instead of hanging the test run.
            if (dialog->isVisible())
                dialog->reject();
        });
        w->QSO_Edit_Item(list().rowOfId(id));
        QVERIFY(reached);
        QVERIFY(GuiTest::showActive(w.get())); // the operator is back in the main window
    }
    // Answers the next popup menu with the entry whose text is `text` (none: closes it).
    void onNextPopup(const QString &text, QStringList *entries)
    {
        // Call this before opening the menu: the timer fires once the menu's own event loop runs.
        // `entries` is filled at that moment, so the list it points to must still exist then.
        QTimer::singleShot(0, [text, entries] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 5000);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction *pick = nullptr;
            for (QAction *a : menu->actions()) {
                *entries << a->text();
                if (a->text() == text)
                    pick = a;
            }
            // The entry is chosen with the Return key, so the menu closes itself and reports the
            // choice to the code that opened it. Without a match the menu has to be closed, or
            // that code would wait on.
            if (pick)
                menu->setActiveAction(pick), QTest::keyClick(menu, Qt::Key_Return);
            else
                menu->close();
        });
    }

private slots:
    void initTestCase()
    {
        // Away from UTC, so that a time shifted by the local offset shows.
        qputenv("TZ", "Europe/Vienna");
        // Makes the C library read the changed TZ. Vienna is one or two hours ahead of UTC, so a
        // contact at 07:15 UTC that was wrongly taken as local time would show up as 08:15, 09:15
        // or earlier than it was.
        tzset();
    }
    // The record of shown boxes is shared by all tests, and some compare it as a whole, so
    // leftovers of the previous test would break them.
    void init() { MessageBox::clearRecord(); }
    // Qt Test calls this after a failed test too, so a window left open by an early return does
    // not reach into the next test.
    void cleanup() { GuiTest::finish(w, env); }

    void editChangesTheRecordAndTheStatistics()
    {
        start();
        // The two contacts differ in band and district, so the 80 m statistics hold WI alone and
        // any change there comes from the edited contact.
        load({rec("0", today + " 071500", "OE1ABC", "80", "WI"), rec("1", today + " 072000", "OE3XYZ", "40", "HA")});
        QCOMPARE(w->evaluationPanel().workedDistricts().value("80"), QStringList({"WI"}));
        // Taken from the loaded district list, so the test compares with the name the program
        // itself knows instead of a copy of it.
        const QString salzburg = w->oedistrictsdict.find("SA")->name;
        edit("0", [&](Edit_QSO *d) {
            QCOMPARE(d->windowTitle(), QString("QSO bearbeiten"));
            QVERIFY(!d->combobox_band->isHidden());
            QVERIFY(d->linedit_frequency->isHidden());
            // Converted to UTC before comparing, so the check holds whichever time zone the picker
            // is set to.
            QCOMPARE(d->datetimepicker->dateTime().toUTC().time(), QTime(7, 15));
            d->linedit_othercall->clear();
            // Typed key by key because the field rewrites its text as it changes: small letters
            // become capitals and "-" becomes "/", so "oe1abd-p" ends as "OE1ABD/P".
            QTest::keyClicks(d->linedit_othercall, "oe1abd-p");
            QCOMPARE(d->linedit_othercall->text(), QString("OE1ABD/P"));
            d->linedit_exchange->clear();
            QTest::keyClicks(d->linedit_exchange, "sa");
            QCOMPARE(d->linedit_exchange->text(), QString("SA"));
            QCOMPARE(d->label_exchange_name->text(), salzburg);
            // Both kinds of quotation mark are dropped on saving: it's "fine" is stored as its
            // fine, as the comparison of the whole record below expects.
            d->linedit_comment->setText("it's \"fine\"");
            d->checkbox_PSEQSL->setChecked(true);
            d->saveButton()->click();
        });
        const QSOrecord r = w->QSOdict.value("0");
        // The time stays as it was: the editor works in UTC.
        QCOMPARE(r, QSOrecord({"0", today + " 071500", "OE1ABD/P", "80", "SSB", "59", "59", "SA", "its fine", "", "",
                               "PLS"}));
        // SA alone, not WI and SA: the edit has to take the old district out of the statistics as
        // well as put the new one in.
        QCOMPARE(w->evaluationPanel().workedDistricts().value("80"), QStringList({"SA"}));
        QCOMPARE(GuiTest::cellText(f().treeWidget->currentIndex(), 0), QString("0"));
        // Saved at once.
        QFile autosave(env->workdir + "autosave.json");
        QVERIFY(autosave.open(QIODevice::ReadOnly));
        QVERIFY(autosave.readAll().contains("OE1ABD/P"));
    }

    // A wrong call is corrected from the list with the keyboard alone: Ctrl+Enter on the row,
    // the new call typed over the old one, Return saves.
    void callCorrectedFromTheKeyboard()
    {
        start();
        load({rec("0", today + " 071500", "OE1ABC", "80", "WI"), rec("1", today + " 072000", "OE3XYZ", "40", "HA")});
        f().treeWidget->setFocus();
        // Ctrl+Enter acts on the current row, so the row is made current first. The id is used to
        // find it because row numbers depend on the sorting.
        f().treeWidget->setCurrentIndex(list().rowOfId("0"));
        bool reached = false;
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *d = qobject_cast<Edit_QSO *>(modal);
            QVERIFY(d);
            reached = true;
            QWidget *focus = d->focusWidget();
            QCOMPARE(focus, static_cast<QWidget *>(d->linedit_othercall));
            // The whole call must be selected when the dialog opens. Otherwise the typed text
            // would be added to the old call and give OE1ABCOE1ABD.
            QCOMPARE(d->linedit_othercall->selectedText(), QString("OE1ABC"));
            QTest::keyClicks(focus, "oe1abd");
            QTest::keyClick(focus, Qt::Key_Return);
            if (d->isVisible())
                d->reject();
        });
        // This key press returns only after the dialog has closed. The handler above therefore
        // runs inside it, and `reached` can be checked on the next line.
        QTest::keyClick(f().treeWidget, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(reached);
        QCOMPARE(w->QSOdict.value("0").at(QsoField::Callsign), QString("OE1ABD"));
        QCOMPARE(GuiTest::cellText(list().rowOfId("0"), QsoField::Callsign), QString("OE1ABD"));
    }

    void editKeepsWhatTheListsDoNotHold()
    {
        start();
        // Contact 0 has a date outside the exercise, seconds, a mode and an operator that an
        // editor could easily lose or replace by a default. Saving without touching anything must
        // give back the same record, field for field.
        load({rec("0", "2023-12-31 235959", "OE1ABC", "20", "WI", "RTTY", "OE9OP"),
              rec("1", today + " 080000", "OE1XYZ", "f7060000.0", "WI", "CW")});
        edit("0", [](Edit_QSO *d) { d->saveButton()->click(); });
        QCOMPARE(w->QSOdict.value("0"),
                 rec("0", "2023-12-31 235959", "OE1ABC", "20", "WI", "RTTY", "OE9OP"));

        // A frequency contact shows kHz and stores hertz, unrounded.
        edit("1", [](Edit_QSO *d) {
            QVERIFY(d->combobox_band->isHidden());
            // 7060000.0 Hz divided by 1000 is shown as 7060.0 kHz. Saving multiplies again and
            // must arrive at exactly the same string, "f7060000.0".
            QCOMPARE(d->linedit_frequency->text(), QString("7060.0"));
            d->saveButton()->click();
        });
        QCOMPARE(w->QSOdict.value("1").at(QsoField::Band), QString("f7060000.0"));
        edit("1", [](Edit_QSO *d) {
            // A decimal comma is turned into a point while the field changes: 7012,5 becomes
            // 7012.5 kHz and is stored as f7012500.0.
            d->linedit_frequency->setText("7012,5");
            QCOMPARE(d->linedit_frequency->text(), QString("7012.5"));
            d->saveButton()->click();
        });
        QCOMPARE(w->QSOdict.value("1").at(QsoField::Band), QString("f7012500.0"));
    }

    // A frequency outside the band table is a warning, not a refusal: a contact logged
    // through the radio at 3805 kHz or through QO-100 keeps its frequency and can be edited.
    void editSavesOutOfBandFrequencyWithWarning_data()
    {
        // `band` is the stored form in hertz and `shown` the same frequency in kHz: 3805000.0 Hz
        // is 3805.0 kHz. The names must match those fetched in the test function.
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("shown");
        QTest::newRow("80 m, above the table") << "f3805000.0" << "3805.0";
        QTest::newRow("QO-100 downlink") << "f10489500000.0" << "10489500.0";
    }
    void editSavesOutOfBandFrequencyWithWarning()
    {
        QFETCH(QString, band);
        QFETCH(QString, shown);
        start();
        load({rec("0", today + " 071500", "OE1ABX", band)});
        edit("0", [&](Edit_QSO *d) {
            QCOMPARE(d->linedit_frequency->text(), shown);
            QCOMPARE(d->linedit_frequency->styleSheet(), QString("QLineEdit{background : red;}"));
            QCOMPARE(d->linedit_frequency->toolTip(), QString("Außerhalb der AFU Bänder"));
            d->linedit_othercall->setText("OE1ABC");
            d->saveButton()->click();
            // Checked while still inside the handler, because edit() rejects a dialog left open
            // and would hide that the save had been refused.
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(w->QSOdict.value("0").at(QsoField::Callsign), QString("OE1ABC"));
        QCOMPARE(w->QSOdict.value("0").at(QsoField::Band), band);
    }

    void editRefusesWhatCannotBeStored()
    {
        start();
        load({rec("0", today + " 071500", "OE1ABC", "f3650000.0")});
        // Kept for comparison at the end: none of the refused attempts below, nor the values typed
        // before Abort, may reach the log.
        const QSOrecord before = w->QSOdict.value("0");
        edit("0", [](Edit_QSO *d) {
            // Two points make this no number at all. Unlike a frequency outside the bands, which
            // is red too but can be saved, this one keeps the dialog open and shows a message.
            d->linedit_frequency->setText("3.650.0");
            QCOMPARE(d->linedit_frequency->styleSheet(), QString("QLineEdit{background : red;}"));
            d->saveButton()->click();
            QVERIFY(d->isVisible());
            QVERIFY(d->label_message->isVisible());
            // Zero can be read as a number but is no frequency, so it is refused like unreadable
            // text.
            d->linedit_frequency->setText("0");
            d->saveButton()->click();
            QVERIFY(d->isVisible());

            d->linedit_frequency->setText("3650");
            QCOMPARE(d->linedit_frequency->styleSheet(), QString("QLineEdit{background : ;}"));
            // The save button has two states of refusal: a call with a character that does not
            // belong there disables it, an empty call hides it.
            d->linedit_othercall->setText("OE1?BC");
            QVERIFY(!d->saveButton()->isEnabled());
            d->linedit_othercall->clear();
            QVERIFY(d->saveButton()->isHidden());
            d->linedit_othercall->setText("-");
            QCOMPARE(d->linedit_othercall->text(), QString("/"));
            QCOMPARE(d->linedit_othercall->styleSheet(), QString("QLineEdit{background : orange;}"));
            // An unknown district is only pointed out, with "Unbekannt" as its name and an orange
            // field.
            d->linedit_exchange->setText("WX");
            QCOMPARE(d->label_exchange_name->text(), QString("Unbekannt"));
            QCOMPARE(d->linedit_exchange->styleSheet(), QString("QLineEdit{background : orange;}"));
            d->buttonBox->button(QDialogButtonBox::Abort)->click();
        });
        QCOMPARE(w->QSOdict.value("0"), before);
    }

    void deleteMarkAndNearestRow()
    {
        start();
        // The ids have a gap at 8 to show that rows are found by id and not by position.
        load({rec("5", today + " 070500", "OE1AAA"), rec("6", today + " 070600", "OE1BBB"),
              rec("7", today + " 070700", "OE1CCC"), rec("9", today + " 070900", "OE1DDD")});
        edit("9", [](Edit_QSO *d) {
            // Ticking the box turns the save button into a delete button, and unticking it must
            // turn it back. The text is the operator's sign of what the click will do.
            d->deleteQSO_checkbox->setChecked(true);
            QCOMPARE(d->saveButton()->text(), QString("QSO LÖSCHEN"));
            d->deleteQSO_checkbox->setChecked(false);
            QCOMPARE(d->saveButton()->text(), QString("Speichern"));
            d->deleteQSO_checkbox->setChecked(true);
            d->saveButton()->click();
        });
        QCOMPARE(w->QSOdict.ids(), QStringList({"5", "6", "7"}));

        // Cancel keeps the contact.
        MessageBox::setNextAnswer(QMessageBox::Cancel);
        w->QSO_Del_Item(list().rowOfId("7"));
        QCOMPARE(w->QSOdict.size(), 3);
        // One box only, although contact 9 is gone already: deleting through the edit dialog asks
        // no further question, deleting from the list does.
        QCOMPARE(MessageBox::shown(), QStringList({"QSO löschen? | Wirklich das QSO löschen?"}));

        MessageBox::setNextAnswer(QMessageBox::Ok);
        w->QSO_Del_Item(list().rowOfId("7"));
        QCOMPARE(w->QSOdict.ids(), QStringList({"5", "6"}));
        QCOMPARE(column(0), QStringList({"5", "6"}));
        // The deleted contact 7 was the last row, so no row moves up into its place and the
        // selection goes to the one before it, contact 6.
        QCOMPARE(GuiTest::cellText(f().treeWidget->currentIndex(), 0), QString("6"));
    }

    void deleteKeyInTheListAndAfterRestart()
    {
        start();
        load({rec("0", today + " 070500", "OE1AAA"), rec("1", today + " 070600", "OE1BBB")});
        // Nothing selected: nothing happens.
        f().treeWidget->clearSelection();
        f().treeWidget->setFocus();
        QTest::keyClick(f().treeWidget, Qt::Key_Delete);
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(w->QSOdict.size(), 2);

        f().treeWidget->setCurrentIndex(list().rowOfId("1"));
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QTest::keyClick(f().treeWidget, Qt::Key_Delete);
        QCOMPARE(w->QSOdict.ids(), QStringList({"0"}));
        // load() saves nothing, so contact 0 can only come back if the deletion itself wrote the
        // log to disk.
        restart();
        QCOMPARE(w->QSOdict.ids(), QStringList({"0"}));
        QCOMPARE(column(2), QStringList({"OE1AAA"}));
    }

    void contextMenu()
    {
        start();
        load({rec("0", today + " 070500", "OE1AAA"), rec("1", today + " 070600", "OE1BBB")});
        QTreeView *tree = f().treeWidget;
        // Below the last row: no menu (the call returns at once).
        w->UI_Context_QSOItem_menu(QPoint(5, tree->viewport()->height() - 2));
        QVERIFY(!QApplication::activePopupWidget());

        QStringList entries;
        // The menu and then the confirmation box both appear within the single call below, so both
        // answers are laid ready beforehand.
        onNextPopup("QSO mit OE1BBB löschen (Entf.)", &entries);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        w->UI_Context_QSOItem_menu(tree->visualRect(list().rowOfId("1").siblingAtColumn(QsoField::Callsign)).center());
        QCOMPARE(entries, QStringList({"QSO mit OE1BBB bearbeiten (Strg + Enter)", "QSO mit OE1BBB löschen (Entf.)"}));
        QCOMPARE(w->QSOdict.ids(), QStringList({"0"}));
    }

    // A changed row shows the marks of what it holds now, not those of what it held before.
    void marksFollowTheChange_data()
    {
        QTest::addColumn<QVector<QSOrecord>>("records");
        QTest::addColumn<QString>("changedId");
        QTest::addColumn<QString>("newCall"); // empty: the contact is deleted instead
        QTest::addColumn<QString>("rowId");
        QTest::addColumn<int>("column");
        QTest::addColumn<QColor>("mark"); // invalid: no mark

        const QColor none;
        // A fixed date, because Qt Test calls the data function before the test has run start(),
        // so `today` is not set for this test yet.
        const QString t = QDate(2024, 6, 12).toString(Qt::ISODate);
        // Works on a copy and writes the mark by hand, since load() stores records as they are and
        // does not look for duplicates.
        auto dupe = [](QSOrecord r) { r[QsoField::Dupe] = "DUPE"; return r; };
        QTest::newRow("call corrected: yellow goes")
            << QVector<QSOrecord>{rec("0", t + " 070500", "OEOE1ABC"), rec("1", t + " 070600", "OE1BBB")}
            << "0" << "OE1ABC" << "0" << int(QsoField::Callsign) << none;
        QTest::newRow("call spoiled: yellow comes")
            << QVector<QSOrecord>{rec("0", t + " 070500", "OE1ABC")}
            << "0" << "DL1ABC" << "0" << int(QsoField::Callsign) << EntryRules::markYellow();
        QTest::newRow("dupe corrected: orange goes")
            << QVector<QSOrecord>{rec("0", t + " 070500", "OE1AAA"), dupe(rec("1", t + " 070600", "OE1AAA"))}
            << "1" << "OE1BBB" << "1" << int(QsoField::Dupe) << none;
        QTest::newRow("edit makes a dupe: orange comes")
            << QVector<QSOrecord>{rec("0", t + " 070500", "OE1AAA"), rec("1", t + " 070600", "OE1BBB")}
            << "1" << "OE1AAA" << "1" << int(QsoField::Dupe) << EntryRules::markOrange();
        QTest::newRow("first of two deleted: the other's orange goes")
            << QVector<QSOrecord>{rec("0", t + " 070500", "OE1AAA"), dupe(rec("1", t + " 070600", "OE1AAA"))}
            << "0" << QString() << "1" << int(QsoField::Dupe) << none;
        // The changed contact and the checked row are different ones here: contact 1 is not
        // touched, yet it stops being a duplicate when contact 0 gets another call.
        QTest::newRow("dupe made by editing the first: the other's orange goes")
            << QVector<QSOrecord>{rec("0", t + " 070500", "OE1AAA"), dupe(rec("1", t + " 070600", "OE1AAA"))}
            << "0" << "OE1CCC" << "1" << int(QsoField::Dupe) << none;
    }
    void marksFollowTheChange()
    {
        QFETCH(QVector<QSOrecord>, records);
        QFETCH(QString, changedId);
        QFETCH(QString, newCall);
        QFETCH(QString, rowId);
        QFETCH(int, column);
        QFETCH(QColor, mark);
        start();
        load(records);
        if (newCall.isEmpty()) {
            MessageBox::setNextAnswer(QMessageBox::Ok);
            w->QSO_Del_Item(list().rowOfId(changedId));
        } else {
            edit(changedId, [&](Edit_QSO *d) {
                d->linedit_othercall->setText(newCall);
                d->saveButton()->click();
            });
        }
        // Looked up after the change, since an index taken earlier need not be valid once the list
        // has been updated.
        const QModelIndex row = list().rowOfId(rowId);
        QVERIFY(row.isValid());
        const QBrush shown = GuiTest::cellMark(row, column);
        // An unset brush still reports black as its colour, so a missing mark is recognised by the
        // brush style and not by the colour.
        if (mark.isValid())
            QCOMPARE(shown.color(), mark);
        else
            QCOMPARE(shown.style(), Qt::NoBrush);
        // The tool tip of a mark goes with it.
        if (!mark.isValid())
            QCOMPARE(GuiTest::cellToolTip(row, column), QString());
    }

    // The dialog promises a copy in the autosave folder: when it cannot be written, the box
    // says so and nothing is cleared.
    void deleteAllWithoutCopyClearsNothing()
    {
        start();
        load({rec("0", today + " 070500", "OE1AAA"), rec("1", today + " 070600", "OE1BBB")});
        // A plain file in place of the folder makes the copy fail for every user, even one to whom
        // write permissions do not apply.
        QDir(env->workdir + "autosave").removeRecursively();
        GuiTest::Environment::writeFile(env->workdir + "autosave", "a file where the folder belongs");
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *d = qobject_cast<UserDeleteAllDialog *>(modal);
            QVERIFY(d);
            QTest::keyClicks(d->safetycode, "OK");
            d->button_ok->click();
        });
        MessageBox::setNextAnswer(QMessageBox::Ok);
        f().actionClear_all_QSO->trigger();
        QCOMPARE(w->QSOdict.ids(), QStringList({"0", "1"}));
        QCOMPARE(f().treeWidget->model()->rowCount(), 2);
        QVERIFY2(MessageBox::shown().join('\n').contains(
                     "QSO nicht gelöscht | Die Sicherungskopie im Ordner autosave konnte nicht geschrieben werden:"),
                 qPrintable(MessageBox::shown().join('\n')));
        QVERIFY(MessageBox::shown().last().endsWith("Es wurde nichts gelöscht, alle QSO bleiben erhalten."));
        // The next contact keeps the whole log on disk.
        f().lineEdit_Othercall->setText("OE1ABC");
        f().lineEdit_districtdirect->setText("WI");
        w->QSO_Add_new_contact();
        QSOStore saved;
        QString error;
        // The autosave file lies beside the blocked folder, so it can still be written. It must
        // hold the two old contacts as well as the new one, which gets the next id, 2.
        QVERIFY2(NativeLog::readAutosave(env->workdir + "autosave.json", saved, &error), qPrintable(error));
        QCOMPARE(saved.ids(), QStringList({"0", "1", "2"}));
    }

    void deleteAllNeedsExactlyOK()
    {
        start();
        load({rec("0", today + " 070500", "OE1AAA"), rec("1", today + " 070600", "OE1BBB")});
        QStringList refused;
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *d = qobject_cast<UserDeleteAllDialog *>(modal);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QString("ACHTUNG: Wirklich alle QSO löschen ?"));
            QCOMPARE(d->usermessage->text(), QString("Wirklich alle QSO löschen?"));
            // The code is compared exactly: neither small letters nor a space before or after it
            // are accepted. The refused texts are collected here and compared after the dialog has
            // closed.
            for (const QString &typed : {"ok", "OK ", "O", " OK", "OKK"}) {
                d->safetycode->setText(typed);
                if (!d->button_ok->isEnabled())
                    refused << typed;
            }
            QCOMPARE(d->safetycode->styleSheet(), QString("QLineEdit{background : lightyellow;}"));
            d->safetycode->setText("OK");
            QVERIFY(d->button_ok->isEnabled());
            QCOMPARE(d->safetycode->styleSheet(), QString("QLineEdit{background : lightgreen;}"));
            d->button_cancel->click();
        });
        // First the cancelled run, called directly to see its return value. The confirmed run
        // further down goes through the menu action.
        QVERIFY(!w->menu_clearallqso());
        QCOMPARE(refused, QStringList({"ok", "OK ", "O", " OK", "OKK"}));
        QCOMPARE(w->QSOdict.size(), 2);

        GuiTest::onNextModal([&](QWidget *modal) {
            auto *d = qobject_cast<UserDeleteAllDialog *>(modal);
            QTest::keyClicks(d->safetycode, "OK");
            d->button_ok->click();
        });
        f().actionClear_all_QSO->trigger();
        QCOMPARE(w->QSOdict.size(), 0);
        QCOMPARE(f().treeWidget->model()->rowCount(), 0);
        QVERIFY(w->evaluationPanel().workedDistricts().value("80").isEmpty());
        // A copy of the log was kept.
        QVERIFY(!QDir(env->workdir + "autosave").entryList(QDir::Files).isEmpty());
        // The next contact starts again at id 0.
        f().lineEdit_Othercall->setText("OE1ABC");
        f().lineEdit_districtdirect->setText("WI");
        w->QSO_Add_new_contact();
        QCOMPARE(w->QSOdict.ids(), QStringList({"0"}));
    }

    void searchBar()
    {
        start();
        load({rec("0", today + " 071500", "OE3ABC", "80", "AM"), rec("1", today + " 071000", "OE1AMX", "40", "WI"),
              rec("2", today + " 072500", "OE3XYZ", "f3650000.0", "AM"), rec("3", today + " 071900", "OE5QQQ")});
        // The records were loaded out of order. By time they are 07:10, 07:15, 07:19 and 07:25,
        // which gives the ids 1, 0, 3, 2.
        QCOMPARE(column(0), QStringList({"1", "0", "3", "2"}));

        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!f().groupBox_QSO_Filter->isHidden());
        QVERIFY(f().actionQSO_Filter->isChecked());
        QCOMPARE(QApplication::focusWidget(), f().lineEdit_QSO_Filter);

        // Every word must occur somewhere in the row, in any case. OE1AMX contains "AM" but not
        // "OE3", so contact 1 drops out while 0 and 2 stay.
        QTest::keyClicks(f().lineEdit_QSO_Filter, "oe3 am");
        QCOMPARE(column(0), QStringList({"0", "2"}));
        // The search looks at the text shown, with its colon, not at the stored "071500". It finds
        // 07:10, 07:15 and 07:19 but not 07:25.
        f().lineEdit_QSO_Filter->setText("07:1");
        QCOMPARE(column(0), QStringList({"1", "0", "3"}));
        f().lineEdit_QSO_Filter->setText("kHz");
        QCOMPARE(column(0), QStringList({"2"}));

        // An edit while searching keeps the search.
        edit("2", [](Edit_QSO *d) {
            // Still a frequency, so the row still contains "kHz" and has to stay. If the edit had
            // dropped the search, all four rows would be back.
            d->linedit_frequency->setText("7100");
            d->saveButton()->click();
        });
        QCOMPARE(column(0), QStringList({"2"}));

        // The same key closes the bar. It must also empty the search text, or contacts would stay
        // hidden with no visible reason, and give the focus back to the call field.
        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(f().groupBox_QSO_Filter->isHidden());
        QVERIFY(!f().actionQSO_Filter->isChecked());
        QCOMPARE(f().lineEdit_QSO_Filter->text(), QString());
        QCOMPARE(column(0), QStringList({"1", "0", "3", "2"}));
        QCOMPARE(QApplication::focusWidget(), f().lineEdit_Othercall);
    }

    void columnsAcrossARestart()
    {
        start();
        QSOrecord withComment = rec("0", today + " 071500", "OE3ABC", "80", "AM");
        const QString comment = QStringLiteral("Notstrom aus dem Feuerwehrhaus, Antenne am Turm");
        withComment[QsoField::Comment] = comment;
        load({withComment});
        // Sized to the contents once rows exist: the time is readable.
        QTreeView *tree = f().treeWidget;
        // The columns are fitted some time after load() has returned, so the width is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(tree->columnWidth(1) >= tree->fontMetrics().horizontalAdvance("07:15"), 2000);

        w->UI_Context_QSOlist_hide_column(2); // the call sign is never hidden
        QVERIFY(!tree->isColumnHidden(2));
        w->UI_Context_QSOlist_hide_column(8);
        QVERIFY(tree->isColumnHidden(8));
        f().actionsavegeometry->trigger();
        // A hidden column is stored as width 0, and that is how the next start knows to hide it.
        QCOMPARE(w->prefs.QsoTreeviewHeaderWidthlist.at(8), 0);
        w->autosavenow(); // the contact comes back after the restart
        restart();
        // The old pointer belonged to the window that restart() destroyed.
        tree = f().treeWidget;
        QVERIFY(tree->isColumnHidden(8));
        QVERIFY(tree->isColumnHidden(0));
        QVERIFY(!tree->isColumnHidden(2));

        // Without a column number the hidden columns are shown again. The id column is the
        // exception and stays hidden.
        w->UI_Context_QSOlist_hide_column();
        QVERIFY(!tree->isColumnHidden(8));
        // Fitted to its contents, not the header's default width.
        QVERIFY2(tree->columnWidth(8) >= tree->fontMetrics().horizontalAdvance(comment),
                 qPrintable(QString::number(tree->columnWidth(8))));
        QVERIFY(tree->isColumnHidden(0));
    }

    // The exercise date decides the display form of every row: when it changes, untouched
    // rows take their new form and place.
    void listFollowsTheExerciseDate()
    {
        start();
        const QString yesterday = QDate::fromString(today, Qt::ISODate).addDays(-1).toString(Qt::ISODate);
        load({rec("0", today + " 071500", "OE1AAA"), rec("1", yesterday + " 231500", "OE1BBB")});
        // A contact on the exercise date shows the time alone, any other shows its date too. As
        // text "07:15" comes before "20...". After the change the dated row still comes first,
        // because "20..." is before "23:15".
        QCOMPARE(column(1), QStringList({"07:15", yesterday + " 23:15"}));
        w->setConfigText(ConfigKey::Contestdate, yesterday);
        // Sorted by the text shown, as every rebuild sorts.
        QCOMPARE(column(1), QStringList({today + " 07:15", "23:15"}));
        QCOMPARE(column(0), QStringList({"0", "1"}));
    }

    void partialCallDock()
    {
        start();
        load({rec("0", today + " 071500", "OE0ABC", "80", "AM"), rec("1", today + " 071000", "OE1XYZ", "f7060000.0", "WI", "CW"),
              rec("2", "2024", "OE0ABX")}); // a short time stamp from an odd file
        QListWidget *list = f().listWidget_partialcallsigns;
        f().lineEdit_Othercall->setFocus();
        f().lineEdit_Othercall->clear();
        QTest::keyClicks(f().lineEdit_Othercall, "OE");
        // Two letters are too few to search with, so the dock stays empty. With "OE0A" it fills.
        QCOMPARE(list->count(), 0);
        QTest::keyClicks(f().lineEdit_Othercall, "0A");
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        // Worked contacts come before the call list. The stamp "2024" has no hour or minute, so
        // just the colon between them is left, and the line is shown all the same.
        QCOMPARE(lines.mid(0, 2), QStringList({"WORKED: OE0ABC [AM 07:15 auf 80m SSB]", "WORKED: OE0ABX [WI : auf 80m SSB]"}));
        QCOMPARE(list->item(0)->background().color(), QColor(Qt::yellow));
        QCOMPARE(list->item(0)->foreground().color(), QColor(Qt::black));
        QVERIFY(lines.contains("OE0AAA"));
        QVERIFY(lines.contains("OE0AYZ"));
        QVERIFY(!lines.contains("OE0BAA"));

        // "?" stands for one character; the call list only.
        f().lineEdit_Othercall->clear();
        QTest::keyClicks(f().lineEdit_Othercall, "OE0?B");
        lines.clear();
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        // With a wildcard the worked contacts are left out: OE0ABC appears as a plain call, and
        // OE0ABX, which is only in the log, does not appear.
        QCOMPARE(lines, QStringList({"OE0ABC", "OE0XBR"}));

        // Logged on 40 m through the frequency, in CW.
        f().lineEdit_Othercall->clear();
        // A part from the middle of a call is enough to find OE1XYZ. Its 7060000.0 Hz has to be
        // turned into the band name 40m for the line.
        QTest::keyClicks(f().lineEdit_Othercall, "1XY");
        QCOMPARE(list->item(0)->text(), QString("WORKED: OE1XYZ [WI 07:10 auf 40m CW]"));
    }

    void exchangeFromTheLogIsSelected()
    {
        start();
        load({rec("0", today + " 071500", "OE1ABC", "80", "AM")});
        f().lineEdit_Othercall->setFocus();
        f().lineEdit_Othercall->clear();
        QTest::keyClicks(f().lineEdit_Othercall, "OE1ABC");
        QCOMPARE(f().lineEdit_districtdirect->text(), QString("AM"));
        f().lineEdit_districtdirect->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f().lineEdit_districtdirect, 2000);
        // The exchange from the log is only a proposal. It is selected when the field gets the
        // focus, so typing WI replaces it instead of giving AMWI.
        QCOMPARE(f().lineEdit_districtdirect->selectedText(), QString("AM"));
        QTest::keyClicks(f().lineEdit_districtdirect, "WI");
        QCOMPARE(f().lineEdit_districtdirect->text(), QString("WI"));
    }

    void manualEntry()
    {
        start();
        // Cancel keeps system time.
        GuiTest::onNextModal([](QWidget *modal) {
            auto *d = qobject_cast<Dialog_Init_Customdateentry *>(modal);
            QVERIFY(d);
            QCOMPARE(d->QSO_time_progress->minimum(), 5);
            QCOMPARE(d->QSO_time_progress->maximum(), 300);
            d->reject();
        });
        // Triggering the action unticks it before the dialog opens, so a cancelled dialog has to
        // tick it again. An increment of 0 goes with system time.
        f().action_UseSystemtimeforQSO->trigger();
        QVERIFY(f().action_UseSystemtimeforQSO->isChecked());
        QVERIFY(!f().timeQSO->isEnabled());
        QCOMPARE(w->Manual_Logentry_Seconds_Increment, 0);

        // The day before the configured date, so the restart still finds a recent exercise.
        const QDate day = QDate::fromString(today, Qt::ISODate).addDays(-1);
        GuiTest::onNextModal([day](QWidget *modal) {
            auto *d = qobject_cast<Dialog_Init_Customdateentry *>(modal);
            QCOMPARE(d->ContestDate->date(), day.addDays(1));
            d->ContestDate->setDate(day);
            d->QSO_time_progress->setValue(60);
            d->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        f().action_UseSystemtimeforQSO->trigger();
        QVERIFY(!f().action_UseSystemtimeforQSO->isChecked());
        QVERIFY(f().timeQSO->isEnabled());
        QCOMPARE(w->configText(ConfigKey::Contestdate), day.toString(Qt::ISODate));

        // Each contact moves the time on by 60 seconds. The first is logged at 23:59:30, the
        // second at 00:00:30 on the following day, which is `today`, and the field then stands at
        // 00:01:30.
        f().timeQSO->setTime(QTime(23, 59, 30));
        for (const QString &call : {"OE1ABC", "OE1ABD"}) {
            f().lineEdit_Othercall->setText(call);
            f().lineEdit_districtdirect->setText("WI");
            w->QSO_Add_new_contact();
        }
        QCOMPARE(w->QSOdict.value("0").at(QsoField::Time), day.toString(Qt::ISODate) + " 235930");
        QCOMPARE(w->QSOdict.value("1").at(QsoField::Time), today + " 000030");
        QCOMPARE(f().timeQSO->time(), QTime(0, 1, 30));
        // The carried date belongs to the run of steps: a time the operator types is on the
        // exercise date again.
        auto logAt = [&](const QString &call) {
            f().lineEdit_Othercall->setText(call);
            f().lineEdit_districtdirect->setText("WI");
            w->QSO_Add_new_contact();
            // The contact just added is the last one in the log, so this is the time it was really
            // stored with.
            return w->QSOdict.last().at(QsoField::Time);
        };
        f().timeQSO->setTime(QTime(8, 0, 30));
        QCOMPARE(logAt("OE1ABE"), day.toString(Qt::ISODate) + " 080030");
        QCOMPARE(logAt("OE1ABF"), day.toString(Qt::ISODate) + " 080130");
        // A run past midnight again, then a new exercise date: the run ends.
        f().timeQSO->setTime(QTime(23, 59, 30));
        QCOMPARE(logAt("OE1ABG"), day.toString(Qt::ISODate) + " 235930");
        const QString otherDay = day.addDays(-3).toString(Qt::ISODate);
        w->setConfigText(ConfigKey::Contestdate, otherDay);
        // The time runs on to 00:00:30 without being typed, so only the new exercise date can have
        // ended the run. Otherwise the contact would be on the day after `otherDay`.
        QCOMPARE(logAt("OE1ABH"), otherDay + " 000030");
        w->setConfigText(ConfigKey::Contestdate, day.toString(Qt::ISODate));
        // Past midnight once more, then out of manual entry and back in: the exercise date.
        f().timeQSO->setTime(QTime(23, 59, 30));
        QCOMPARE(logAt("OE1ABI"), day.toString(Qt::ISODate) + " 235930");
        // Leaving manual entry opens no dialog. Coming back does, so its handler is registered
        // between the two triggers.
        f().action_UseSystemtimeforQSO->trigger();
        GuiTest::onNextModal([](QWidget *modal) {
            auto *d = qobject_cast<Dialog_Init_Customdateentry *>(modal);
            d->QSO_time_progress->setValue(60);
            d->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        f().action_UseSystemtimeforQSO->trigger();
        f().timeQSO->setTime(QTime(0, 0, 30));
        // On `day` itself and not the day after: the midnight passed before leaving manual entry
        // no longer counts.
        QCOMPARE(logAt("OE1ABJ"), day.toString(Qt::ISODate) + " 000030");

        // Back to system time.
        f().action_UseSystemtimeforQSO->trigger();
        QVERIFY(f().action_UseSystemtimeforQSO->isChecked());
        QVERIFY(!f().timeQSO->isEnabled());
        // Every start is in system-time mode.
        f().action_UseSystemtimeforQSO->setChecked(false);
        // setChecked() changes the tick without triggering the action, so no dialog opens. The
        // window is closed in manual mode, and the new one must not take that over.
        restart();
        QVERIFY(f().action_UseSystemtimeforQSO->isChecked());
        QVERIFY(!f().timeQSO->isEnabled());
    }
};

// Creates the QApplication that widgets need and runs the private slots in the order they are
// declared. The include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
