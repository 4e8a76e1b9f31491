/*
 * Runs the main window from start to close and compares its widgets, preferences, log records and
 * stored settings. start() creates the environment, then the window, and waits for the autosave
 * reload; the test of stored preferences does these steps itself, because its settings must exist
 * before the window does. type() fills the form without logging, and a key press sent to the
 * window then logs the contact. Since that key works through an animated button click, its results
 * are awaited and not compared at once. Dialogs and boxes are read inside handlers registered
 * before they open.
 */
#include "BrisolvaneZEFA.h"
#include "parts/EvaluationPanel.h"
#include "dialogs/UserShowExchangelist.h"
#include "gui/GuiTestSupport.h"
#include "gui/ListForm.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>
#include <memory>

class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    // Declared after env, so it is destroyed first and the folders and settings it works with
    // outlast it.
    std::unique_ptr<BrisolvaneZEFA> w;

    // With false the environment stores no working folder, which is the state of a first start on
    // a new computer.
    void start(bool storeWorkingFolder = true)
    {
        // The environment has to exist before the window, whose constructor already reads the
        // settings.
        env = std::make_unique<GuiTest::Environment>(storeWorkingFolder);
        w = std::make_unique<BrisolvaneZEFA>();
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY(w->logFiles().reloaded());
    }

    // Types a contact into the empty form (the "OE" prefix is there already).
    void type(const QString &callAfterPrefix, const QString &exchange)
    {
        w->ui->lineEdit_Othercall->setFocus();
        // Typed keys go in at the cursor. Placed behind the prefix, "0AAA" turns "OE" into
        // "OE0AAA"; at position 0 it would become "0AAAOE".
        w->ui->lineEdit_Othercall->setCursorPosition(w->ui->lineEdit_Othercall->text().size());
        QTest::keyClicks(w->ui->lineEdit_Othercall, callAfterPrefix);
        // The focus moves here even when the exchange is empty, so the form then looks as if the
        // operator had finished the call and gone on.
        w->ui->lineEdit_districtdirect->setFocus();
        QTest::keyClicks(w->ui->lineEdit_districtdirect, exchange);
    }

    // Closes the window (if still open) answering the close box with "Beenden".
    void finish() { GuiTest::finish(w, env); }

private slots:
    void cleanup() { finish(); }

    void firstStartDefaults()
    {
        // Without a stored working folder the program has to fall back on its own defaults, which
        // the checks below list one by one.
        start(false);
        const Ui_MainWindow &u = *w->ui;
        QCOMPARE(w->windowTitle(), QString("BrisolvaneZEFA (Version: " ZEFA_VERSION ") | "));
        QVERIFY(!u.actionSave->isEnabled());
        QCOMPARE(w->prefs.defaultSavefolder, env->appdir); // the data folder, writable here
        QCOMPARE(w->appdir, env->appdir);
        QCOMPARE(w->prefs.appFontsize, QString("5"));
        QVERIFY(u.actionfontnormal->isChecked());
        QCOMPARE(w->prefs.CW_Keyer_selected, QString("flRig"));
        QCOMPARE(w->prefs.CAT_AutoEnable, 0);
        QCOMPARE(w->prefs.WinKeyer_AutoEnable, 0);
        QCOMPARE(w->prefs.ColourBandList, QStringList({"#80FFFF", "#AAFF80", "#F38C8C", "#BC53B6", "#435BC5"}));
        QCOMPARE(w->prefs.CW_Messages_List.size(), 15);
        QCOMPARE(w->prefs.CW_Messages_List.first(), QString("CQ OE; CQ OE $MYCALL"));
        QCOMPARE(w->prefs.CW_Messages_List.last(), QString("TU CQ OE $MYCALL"));
        QVERIFY(!u.actionRST_directentry->isChecked());
        QCOMPARE(w->logFiles().copyInterval(), 15);
        QVERIFY(w->logFiles().backupCount() >= 0 && w->logFiles().backupCount() < 180);

        QCOMPARE(u.label_contestname->text(), QString("ZEFA 80/40m"));
        QCOMPARE(u.label_qsodist->text(), QString("Bezirk"));
        QCOMPARE(w->contest.bands, QStringList({"80", "40"}));
        QCOMPARE(u.comboBox_QSOband->count(), 2);
        QCOMPARE(u.comboBox_QSOmode->itemText(1), QString("CW"));
        QCOMPARE(u.comboBox_CW_Run_SNP->itemText(1), QString("SnP"));
        QVERIFY(w->districtlist.contains("AM"));
        QVERIFY(!w->calllist.knownoecalls.isEmpty());

        // The first size is the layout's 1117 x 787, shrunk to the screen's available area
        // (the offscreen screen here is smaller), so the status bar is on the screen.
        const QRect available = w->screen()->availableGeometry();
        // Guards the test itself: on a larger screen the window would fit without shrinking, and
        // the checks below would prove nothing.
        QVERIFY2(available.width() < 1117 && available.height() < 787, "the screen is no smaller than the window");
        // frameGeometry() includes title bar and borders, which geometry() leaves out; the window
        // with its frame has to fit.
        QVERIFY2(available.contains(w->frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4").arg(w->frameGeometry().x()).arg(w->frameGeometry().y())
                                .arg(w->frameGeometry().width()).arg(w->frameGeometry().height())));
        // The corner is converted to screen coordinates, because rect() is relative to the status
        // bar and available is relative to the screen.
        QVERIFY(available.contains(w->statusBar()->mapToGlobal(w->statusBar()->rect().bottomRight())));
        // Sets a lower limit, so that a window shrunk much further than needed fails too: with 800
        // pixels available it has to be wider than 720.
        QVERIFY(w->width() > available.width() * 9 / 10 && w->height() > available.height() * 9 / 10);

        QCOMPARE(u.lineEdit_Othercall->text(), QString("OE"));
        // The cursor stands behind the two letters of the prefix, so the operator can go on typing
        // the call at once.
        QCOMPARE(u.lineEdit_Othercall->cursorPosition(), 2);
        QCOMPARE(QApplication::focusWidget(), u.lineEdit_Othercall);
        const GuiTest::ListForm list(w.get());
        QCOMPARE(list.missing, QStringList());
        QVERIFY(list.treeWidget->isColumnHidden(0));
        // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also be
        // false because of a hidden parent.
        QVERIFY(list.groupBox_QSO_Filter->isHidden());
        QVERIFY(u.pushButton_Enter_hidden->isHidden());
        QVERIFY(u.label_CATfrequency->isHidden());
        QCOMPARE(w->styleSheet(), QString(".QDockWidget > QWidget { border: 1px solid lightgrey;}"));
        QCOMPARE(w->contest.log_post_url, QString("http://127.0.0.1:9/cgi-bin/upload.cgi"));
    }

    void storedPreferences()
    {
        env = std::make_unique<GuiTest::Environment>();
        {
            // This object lives in a block of its own: its destructor writes pending values out at
            // the closing brace, before the window is built and reads them.
            QSettings s("BrisolvaneZEFA", "BrisolvaneZEFA");
            QStringList twelve;
            // Produces "M0;x" to "M11;x", three fewer than the fifteen texts the program works
            // with.
            for (int i = 0; i < 12; ++i)
                twelve << QString("M%1;x").arg(i);
            ZefaSettings::setValue(s, SettingsKey::CW_Messages_List, twelve);
            // The file named here is not created, so the window starts with a current file that
            // does not exist.
            ZefaSettings::setValue(s, SettingsKey::lastAutosaveFile, env->workdir + "gone.ZEFA");
            ZefaSettings::setValue(s, SettingsKey::defaultSavefolder, env->root.path() + "/deleted/");
            ZefaSettings::setValue(s, SettingsKey::WinKeyer_AutoEnable, 1);
            ZefaSettings::setValue(s, SettingsKey::RST_directentry, "1");
            ZefaSettings::setValue(s, SettingsKey::QsoTreeviewHeaderWidthlist, QStringList({"10", "20", "30"}));
        }
        // The stored working folder is gone, so the data folder takes its place; a station
        // configuration there keeps the start-up from asking for one.
        GuiTest::Environment::writeFile(env->appdir + "config.json", GuiTest::Environment::stationConfig());
        w = std::make_unique<BrisolvaneZEFA>();
        // The list is filled up to fifteen without touching what was stored: index 11 is the last
        // stored text and index 12 the first added one, which is empty.
        QCOMPARE(w->prefs.CW_Messages_List.size(), 15);
        QCOMPARE(w->prefs.CW_Messages_List.at(11), QString("M11;x"));
        QCOMPARE(w->prefs.CW_Messages_List.at(12), QString());
        QCOMPARE(w->prefs.defaultSavefolder, env->appdir);
        // The title still names the missing file, while Save stays disabled.
        QCOMPARE(w->windowTitle(), "BrisolvaneZEFA (Version: " ZEFA_VERSION ") | " + env->workdir + "gone.ZEFA");
        QVERIFY(!w->ui->actionSave->isEnabled());
        QVERIFY(w->ui->actionRST_directentry->isChecked());
        const GuiTest::ListForm list(w.get());
        QCOMPARE(list.missing, QStringList());
        // The stored widths are applied by position, so column 2 gets the third value, 30.
        QCOMPARE(list.treeWidget->columnWidth(2), 30);
        // Shown after the comparisons, which therefore cover what the constructor alone has
        // applied, before a start-up task can change it.
        w->show();
        // Closing only after the start-up tasks have run: none of them may meet a closed window.
        QTRY_VERIFY(w->logFiles().reloaded());
    }

    void logContactWithReturn()
    {
        start();
        const Ui_MainWindow &u = *w->ui;
        type("0AAA", "AM");
        // The name appears while the exchange is being typed, before the contact is logged.
        QCOMPARE(u.label_qsodist->text(), QString("AMSTETTEN"));
        // Sent to the window and not to a field, so it is the shortcut that has to react.
        QTest::keyClick(w.get(), Qt::Key_Return);
        // A shortcut clicks its button with a short animation.
        QTRY_COMPARE(w->QSOdict.size(), 1);
        const QSOrecord r = w->QSOdict.value("0");
        QCOMPARE(r.size(), 12);
        QCOMPARE(r.at(QsoField::Id), QString("0"));
        QCOMPARE(r.at(QsoField::Callsign), QString("OE0AAA"));
        QCOMPARE(r.at(QsoField::Band), QString("80"));
        QCOMPARE(r.at(QsoField::Mode), QString("SSB"));
        QCOMPARE(r.at(QsoField::Exchange), QString("AM"));
        // An empty text marks a contact that is not a duplicate.
        QCOMPARE(r.at(QsoField::Dupe), QString());
        QVERIFY(QDateTime::fromString(r.at(QsoField::Time), "yyyy-MM-dd HHmmss").isValid());
        const GuiTest::ListForm list(w.get());
        QCOMPARE(list.missing, QStringList());
        QCOMPARE(list.treeWidget->model()->rowCount(), 1);
        QCOMPARE(GuiTest::listColumn(list.treeWidget, 2), QStringList({"OE0AAA"}));
        // The list shows the time in its display form, which depends on the contest date. The
        // expected text is made with the same function from the stored record and not written out
        // here.
        QCOMPARE(GuiTest::listColumn(list.treeWidget, 1),
                 QStringList({QsoText::displayForm(r, w->configText(ConfigKey::Contestdate)).at(1)}));
        // The form is ready for the next contact.
        QCOMPARE(u.lineEdit_Othercall->text(), QString("OE"));
        QCOMPARE(u.lineEdit_districtdirect->text(), QString());
        QCOMPARE(u.label_qsodist->text(), QString("Bezirk"));
        QCOMPARE(QApplication::focusWidget(), u.lineEdit_Othercall);
        QCOMPARE(w->configText(ConfigKey::LastUsedBand), QString("80"));
        QVERIFY(w->evaluationPanel().lastContactTime().isValid());

        // Typed again on the same band and mode, the call is a duplicate.
        type("0AAA", "");
        QCOMPARE(u.label_call_name->text(), QString("DUPE DUPE DUPE"));
        QCOMPARE(u.label_call_name->styleSheet(), QString("QLabel{background : orange;}"));
        QVERIFY(w->isdupe);
        // Clears the field as well as the mark. The next type() appends to what is in the field,
        // and a mark left over would make the next call start out as a duplicate.
        w->QSO_Wipe_QSO_fields();
        QVERIFY(!w->isdupe);
        QCOMPARE(u.label_call_name->text(), QString("Rufzeichen"));

        // The keypad Enter logs too, with the next id.
        type("0BBB", "WI");
        // Qt has separate key codes for Return and for Enter on the keypad, so the second needs a
        // test of its own.
        QTest::keyClick(w.get(), Qt::Key_Enter, Qt::KeypadModifier);
        // The id is "1" although three calls were typed: the duplicate was wiped and not logged,
        // so it used up no id.
        QTRY_COMPARE(w->QSOdict.ids(), QStringList({"0", "1"}));
        QCOMPARE(w->QSOdict.value("1").at(QsoField::Callsign), QString("OE0BBB"));
    }

    void incompleteFormMovesFocus()
    {
        start();
        const Ui_MainWindow &u = *w->ui;
        // Only the prefix: nothing happens.
        w->QSO_Add_new_contact();
        QCOMPARE(w->QSOdict.size(), 0);
        // A call without exchange: the exchange field gets the focus.
        type("0CCC", "");
        // type() leaves the focus in the exchange field. Without moving it back, the comparison
        // after the key press would hold before the program had done anything.
        u.lineEdit_Othercall->setFocus();
        QTest::keyClick(w.get(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), u.lineEdit_districtdirect);
        // Checked after the wait for the focus, when the key press has been handled. Checked
        // earlier, an empty log would say nothing.
        QCOMPARE(w->QSOdict.size(), 0);
        // One letter of exchange is not enough.
        QTest::keyClicks(u.lineEdit_districtdirect, "A");
        // Moved away once more, so that the return to the exchange field is a reaction to this key
        // press and not left over from the step before.
        u.lineEdit_Othercall->setFocus();
        QTest::keyClick(w.get(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), u.lineEdit_districtdirect);
        QCOMPARE(w->QSOdict.size(), 0);
        QCOMPARE(QApplication::focusWidget(), u.lineEdit_districtdirect);
        // A question mark keeps the focus in the call-sign field.
        u.lineEdit_Othercall->setText("OE0C?C");
        u.lineEdit_districtdirect->setText("AM");
        // Both fields are filled, so the question mark is what stops the contact. The focus starts
        // in the other field to make its move visible.
        u.lineEdit_districtdirect->setFocus();
        QTest::keyClick(w.get(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), u.lineEdit_Othercall);
        QCOMPARE(w->QSOdict.size(), 0);
    }

    void closeAsksFirst()
    {
        start();
        // A date in the past, so the upload box has to come unchecked.
        w->setConfigText(ConfigKey::Contestdate, "2024-01-01");
        QString title, checkText;
        QStringList buttons;
        // Starts with the opposite of the expected value, so a handler that does not run cannot
        // pass for an unchecked box.
        bool checked = true;
        // The handler stands in for the operator: it notes what the box shows and returns the
        // button to press. The notes are needed because the box is gone when they are compared.
        MessageBox::setNextHandler([&](QMessageBox &box) {
            title = box.windowTitle();
            for (QAbstractButton *b : box.buttons())
                buttons << b->text();
            checkText = box.checkBox() ? box.checkBox()->text() : QString();
            checked = box.checkBox() && box.checkBox()->isChecked();
            return GuiTest::buttonWithText(&box, "Abbrechen");
        });
        w->close();
        QCOMPARE(title, QString("BrisolvaneZEFA wirklich beenden?"));
        // Sorted because the order in which the box returns its buttons is not part of this test.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Abbrechen", "Beenden", "Beenden und \n Log speichern"}));
        QCOMPARE(checkText, QString("Aktuelles Log jetzt hochladen?"));
        QVERIFY(!checked); // no exercise date today
        QVERIFY(w->isVisible());

        // On the exercise day the upload box comes checked.
        w->setConfigText(ConfigKey::Contestdate, Now::localDate().toString("yyyy-MM-dd"));
        MessageBox::setNextHandler([&](QMessageBox &box) {
            checked = box.checkBox() && box.checkBox()->isChecked();
            // Unchecked again before leaving, so that closing starts no upload.
            if (box.checkBox())
                box.checkBox()->setChecked(false);
            return GuiTest::buttonWithText(&box, "Beenden");
        });
        w->close();
        QVERIFY(checked);
        QVERIFY(!w->isVisible());
        // Read after the window has closed, to see what closing with "Beenden" leaves in the
        // settings: the working folder is there, the window geometry is not.
        QSettings s("BrisolvaneZEFA", "BrisolvaneZEFA");
        QCOMPARE(ZefaSettings::value(s, SettingsKey::defaultSavefolder).toString(), env->workdir);
        QVERIFY(!ZefaSettings::contains(s, SettingsKey::geometry)); // "Beenden" does not save the view
    }

    void exchangeViewer()
    {
        start();
        QStringList lines;
        QString title;
        // trigger() does not return while the modal dialog is open, so the list has to be read and
        // the dialog closed from this handler.
        GuiTest::onNextModal([&](QWidget *modal) {
            title = modal->windowTitle();
            auto *list = modal->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                lines << list->item(i)->text();
            // Falls back on accept() if no button has this text, because the dialog has to close
            // one way or the other for the test to go on.
            GuiTest::buttonWithText(modal, "OK") ? GuiTest::buttonWithText(modal, "OK")->click()
                                                 : static_cast<QDialog *>(modal)->accept();
        });
        w->ui->action_ViewListofExchanges->trigger();
        QCOMPARE(title, QString("Liste"));
        // The line count has to equal the size of the district list, so a skipped or doubled entry
        // shows up even though a single line is compared word for word.
        QCOMPARE(lines.size(), w->districtlist.size());
        QVERIFY(lines.contains("AM : AMSTETTEN (OE 3)"));
    }

    void switchContestByName()
    {
        start();
        QVERIFY(w->menu_set_contesttype("ZEFA_VHF_UHF.contest"));
        QCOMPARE(w->contest.contestname, QString("ZEFA QO-100 VHF UHF"));
        QStringList bands;
        // The bands are read from the box and not from the contest, which shows that the widget
        // was filled again after the switch.
        for (int i = 0; i < w->ui->comboBox_QSOband->count(); ++i)
            bands << w->ui->comboBox_QSOband->itemText(i);
        QCOMPARE(bands, QStringList({"2m", "70cm"}));
        QCOMPARE(w->ui->label_contestname->text(), QString("ZEFA QO-100 VHF UHF"));
        QCOMPARE(w->ui->label_qsodist->text(), w->contest.execname + " erhalten");
        // The configuration keeps the file name, not the contest's display name.
        QCOMPARE(w->configText(ConfigKey::Contestdefinitionfile), QString("ZEFA_VHF_UHF.contest"));
        // A name with a folder in it is refused and changes nothing.
        QVERIFY(!w->menu_set_contesttype("../ZEFA_40m_80m.contest"));
        // The refused file would have brought back another contest, so the unchanged name shows
        // that nothing of it was loaded.
        QCOMPARE(w->contest.contestname, QString("ZEFA QO-100 VHF UHF"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
