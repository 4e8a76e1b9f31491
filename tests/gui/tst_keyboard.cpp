// The keyboard of the main window: the watched widgets' keys, logging on the key press,
// focus colours, the shortcut list, docks and their view actions, font profiles.
#include "BrisolvaneZEFA.h"
#include "core/ViewTexts.h"
#include "dialogs/MessageBox.h"
#include "parts/QsoListPanel.h"
#include "gui/GuiTestSupport.h"

#include <QHeaderView>
#include <QtTest>
#include <memory>

// Each test calls start() itself, because init() only empties the box record. Tests act on the
// real widgets through u() and compare widget state, logged contacts or recorded boxes.
class TestKeyboard : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<BrisolvaneZEFA> w;

    // Builds the window and returns once it is active and its log files are loaded. With
    // freshWorld false the environment stays, so what the window before it saved is still there to
    // be read. The contest times are replaced after the load by one span from 0000 to 2359, which
    // covers the whole day.
    void start(bool freshWorld = true)
    {
        if (freshWorld)
            env = std::make_unique<GuiTest::Environment>();
        w = std::make_unique<BrisolvaneZEFA>();
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY_WITH_TIMEOUT(w->logFiles().reloaded(), 5000);
        w->contest.contesttimes = {{"0000", "2359"}};
    }
    // Quits the window and starts it again in the same world.
    void restart()
    {
        GuiTest::quitWindow(w.get());
        // The old window has to be gone before start() runs: its assignment to w constructs the
        // new window first and deletes the old one afterwards, so without this reset two windows
        // would exist side by side for a while.
        w.reset();
        start(false);
    }
    Ui_MainWindow &u() { return *w->ui; }
    // Finds a widget by its object name, so the key table can name its targets as text. Returns
    // null for a name the window does not have, which is why keyTable() checks the result.
    QWidget *widget(const QString &name) { return w->findChild<QWidget *>(name); }

private slots:
    void init() { MessageBox::clearRecord(); }
    void cleanup() { GuiTest::finish(w, env); }

    // Each row sends one key to one widget and states the change it makes. The step columns are
    // added to the current index, wpmChange is signed, and 0 or false means that the control must
    // stay as it was.
    void keyTable_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("bandSteps");
        QTest::addColumn<int>("modeSteps");
        QTest::addColumn<int>("operatorSteps");
        QTest::addColumn<int>("wpmChange");
        QTest::addColumn<bool>("runSnpSwitched");
        // Stored as int because the columns are declared as int: the test library checks the type
        // of the streamed values at run time, and a bare Qt enum would not match.
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        QTest::newRow("Ctrl+B in the call field") << "lineEdit_Othercall" << int(Qt::Key_B) << ctrl << 1 << 0 << 0 << 0 << false;
        QTest::newRow("Ctrl+M in the comment field") << "lineEdit_QSOcomment" << int(Qt::Key_M) << ctrl << 0 << 1 << 0 << 0 << false;
        QTest::newRow("Ctrl+O in the exchange field") << "lineEdit_districtdirect" << int(Qt::Key_O) << ctrl << 0 << 0 << 1 << 0 << false;
        // Together with the row for Ctrl+O this pins the modifiers: an added Shift turns the key
        // off. Page Up and Page Down are different, as the Shift+Page Down row still expects a
        // change of -1.
        QTest::newRow("Ctrl+Shift+O does nothing") << "lineEdit_Othercall" << int(Qt::Key_O) << (ctrl | shift) << 0 << 0 << 0 << 0 << false;
        QTest::newRow("Ctrl+Shift+B does nothing") << "lineEdit_QSORSTS" << int(Qt::Key_B) << (ctrl | shift) << 0 << 0 << 0 << 0 << false;
        QTest::newRow("Page Up") << "lineEdit_Othercall" << int(Qt::Key_PageUp) << none << 0 << 0 << 0 << 1 << false;
        QTest::newRow("Shift+Page Down, modifiers not looked at") << "lineEdit_QSORSTR" << int(Qt::Key_PageDown) << shift << 0 << 0 << 0 << -1 << false;
        QTest::newRow("# in the call field") << "lineEdit_Othercall" << int(Qt::Key_NumberSign) << none << 0 << 0 << 0 << 0 << true;
        // The contact list gets the same keys as the fields but must leave band and speed alone.
        QTest::newRow("list: Ctrl+B is no key of the list") << "treeWidget" << int(Qt::Key_B) << ctrl << 0 << 0 << 0 << 0 << false;
        QTest::newRow("list: Page Up is no key of the list") << "treeWidget" << int(Qt::Key_PageUp) << none << 0 << 0 << 0 << 0 << false;
        // The statistics table sits inside the watched statistics dock: one step, not two.
        QTest::newRow("statistics table: Ctrl+B once") << "tableWidget_stats" << int(Qt::Key_B) << ctrl << 1 << 0 << 0 << 0 << false;
        // A key handled by both the table and its dock would step twice. With two modes that leads
        // back to the start, (0 + 2) % 2 = 0, while the row expects (0 + 1) % 2 = 1, so double
        // handling is noticed.
        QTest::newRow("statistics table: Ctrl+M once") << "tableWidget_stats" << int(Qt::Key_M) << ctrl << 0 << 1 << 0 << 0 << false;
        QTest::newRow("statistics table: # once") << "tableWidget_stats" << int(Qt::Key_NumberSign) << none << 0 << 0 << 0 << 0 << true;
    }
    void keyTable()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, bandSteps);
        QFETCH(int, modeSteps);
        QFETCH(int, operatorSteps);
        QFETCH(int, wpmChange);
        QFETCH(bool, runSnpSwitched);
        start();
        u().actionRST_directentry->setChecked(true); // the report fields take keys too
        // Three known operators replace whatever the list held. Filling an empty combo box selects
        // its first entry, so one step leads to index 1 and a doubled step to index 2, which the
        // comparison tells apart.
        u().comboBox_operator->clear();
        u().comboBox_operator->addItems({"OE1OPA", "OE1OPB", "OE1OPC"});
        // The modulo 2 in the comparisons below rests on these counts. If the contest offered
        // another number of bands or modes, the test stops here and not at a misleading index.
        QCOMPARE(u().comboBox_QSOband->count(), 2);
        QCOMPARE(u().comboBox_QSOmode->count(), 2);
        const int band = u().comboBox_QSOband->currentIndex();
        const int mode = u().comboBox_QSOmode->currentIndex();
        const int op = u().comboBox_operator->currentIndex();
        const int wpm = u().spinBox_CWWPM->value();
        const QString runSnp = u().comboBox_CW_Run_SNP->currentText();

        QWidget *t = widget(target);
        QVERIFY(t);
        t->setFocus();
        // Focus can arrive with a delay after setFocus(), so the test waits until the widget
        // really has it before sending the key.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), t, 2000);
        // The event carries the character for # as a keyboard would deliver it; the other keys in
        // the table are sent without text.
        const QString text = key == Qt::Key_NumberSign ? QStringLiteral("#") : QString();
        QTest::sendKeyEvent(QTest::Press, t, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
        // The release is sent as well, so a handler that reacted to press and release alike would
        // show up as two steps.
        QTest::sendKeyEvent(QTest::Release, t, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));

        // The remainder covers the wrap at the end of the list: from index 1 of two bands one step
        // gives (1 + 1) % 2 = 0.
        QCOMPARE(u().comboBox_QSOband->currentIndex(), (band + bandSteps) % 2);
        QCOMPARE(u().comboBox_QSOmode->currentIndex(), (mode + modeSteps) % 2);
        QCOMPARE(u().comboBox_operator->currentIndex(), (op + operatorSteps) % 3);
        QCOMPARE(u().spinBox_CWWPM->value(), wpm + wpmChange);
        QCOMPARE(u().comboBox_CW_Run_SNP->currentText() != runSnp, runSnpSwitched);
    }

    void cyclingWrapsAndNeedsTwoEntries()
    {
        start();
        // The start band is set by name, so the expected next band does not depend on what was
        // selected at start-up.
        u().comboBox_QSOband->setCurrentText("40");
        w->UI_Helper_Toggle_next_Band();
        QCOMPARE(u().comboBox_QSOband->currentText(), QString("80"));
        u().comboBox_operator->clear();
        // With a single entry there is nothing to step to, and the selection must survive the
        // call.
        u().comboBox_operator->addItem("OE1OPA");
        w->UI_Helper_Toggle_next_Operator();
        QCOMPARE(u().comboBox_operator->currentText(), QString("OE1OPA"));
        // Page Down at the minimum keeps the speed.
        u().spinBox_CWWPM->setValue(u().spinBox_CWWPM->minimum());
        u().lineEdit_Othercall->setFocus();
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_PageDown);
        QCOMPARE(u().spinBox_CWWPM->value(), u().spinBox_CWWPM->minimum());
    }

    void hashSwitchesMacrosAndIsTyped()
    {
        start();
        const QString before = u().comboBox_CW_Run_SNP->currentText();
        u().lineEdit_QSOcomment->setFocus();
        // The # does two things at once: it switches the macro selection and still reaches the
        // field as text, so the handler must not swallow it.
        QTest::keyClicks(u().lineEdit_QSOcomment, "a#b");
        QCOMPARE(u().lineEdit_QSOcomment->text(), QString("a#b"));
        QVERIFY(u().comboBox_CW_Run_SNP->currentText() != before);
        // Delete in an entry field edits the text and deletes no contact.
        u().lineEdit_Othercall->setFocus();
        u().lineEdit_Othercall->setText("OE1ABC");
        // setText() leaves the cursor at the end, where Delete has nothing to remove. From
        // position 0 it takes the first letter, OE1ABC becoming E1ABC.
        u().lineEdit_Othercall->setCursorPosition(0);
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_Delete);
        QCOMPARE(u().lineEdit_Othercall->text(), QString("E1ABC"));
        // An empty record also shows that the key did not bring up a question about deleting.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void insertLogsOnlyWithAnExchange()
    {
        start();
        u().lineEdit_Othercall->setFocus();
        u().lineEdit_Othercall->setText("OE1ABC");
        // The call alone is not enough: the exchange field is still empty, so this press must log
        // nothing. The second press, with WI filled in, is sent to the same field and logs.
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_Insert);
        QCOMPARE(w->QSOdict.size(), 0);
        u().lineEdit_districtdirect->setText("WI");
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_Insert);
        QCOMPARE(w->QSOdict.size(), 1);
        QCOMPARE(w->QSOdict.last().at(QsoField::Callsign), QString("OE1ABC"));
    }

    void returnLogsOnThePress()
    {
        start();
        // Return and the next call's first letters without any pause in between.
        u().lineEdit_Othercall->setFocus();
        // The field already holds the prefix OE, so typing 1ABC completes it to OE1ABC.
        QTest::keyClicks(u().lineEdit_Othercall, "1ABC");
        u().lineEdit_districtdirect->setFocus();
        QTest::keyClicks(u().lineEdit_districtdirect, "WI");
        // From here the keys go to whichever widget has the focus, as they do at a real keyboard,
        // and not to a fixed field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // focusWidget() is asked again right after Return. If the contact were logged only later,
        // the focus would still be in the exchange field and 3X would end up there instead of
        // behind the new OE.
        QTest::keyClicks(QApplication::focusWidget(), "3X");
        QCOMPARE(w->QSOdict.size(), 1);
        QCOMPARE(w->QSOdict.last().at(QsoField::Callsign), QString("OE1ABC"));
        QCOMPARE(w->QSOdict.last().at(QsoField::Exchange), QString("WI"));
        QCOMPARE(u().lineEdit_Othercall->text(), QString("OE3X"));

        // The keypad Enter logs on its press too, from any field.
        QTest::keyClicks(u().lineEdit_Othercall, "YZ");
        // YZ has completed the letters typed straight after Return, OE3X becoming OE3XYZ, so the
        // second contact also proves that none of them was lost.
        u().lineEdit_districtdirect->setFocus();
        QTest::keyClicks(u().lineEdit_districtdirect, "HA");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClicks(QApplication::focusWidget(), "5");
        QCOMPARE(w->QSOdict.size(), 2);
        QCOMPARE(w->QSOdict.last().at(QsoField::Callsign), QString("OE3XYZ"));
        QCOMPARE(w->QSOdict.last().at(QsoField::Exchange), QString("HA"));
        QCOMPARE(u().lineEdit_Othercall->text(), QString("OE5"));

        // The button keeps its caption, tool tip and shortcut.
        QCOMPARE(u().pushButton_logQSO->text(), QString("Log\nQSO"));
        QCOMPARE(u().pushButton_logQSO->toolTip(), QString("Logge QSO [Return]"));
        // QAbstractButton::setText() replaces the shortcut with the mnemonic of the new text, so a
        // caption set after the shortcut would show up here.
        QCOMPARE(u().pushButton_logQSO->shortcut(), QKeySequence(Qt::Key_Return));
    }

    // Alt+W clears the form on its press: the next call typed at once, from the exchange
    // field where the form was left, lands whole in the cleared call-sign field.
    void wipeClearsOnThePress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("logged");
        // Typed in lower case, the suffix is appended to the prefilled OE and comes out in
        // capitals.
        QTest::newRow("suffix after the prefill") << "7ggg" << "OE7GGG";
        // The typed prefix must not double the prefilled one: the result is OE3ABC, not OEOE3ABC.
        QTest::newRow("whole call over the prefill") << "oe3abc" << "OE3ABC";
    }
    void wipeClearsOnThePress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, logged);
        start();
        u().lineEdit_Othercall->setFocus();
        QTest::keyClicks(u().lineEdit_Othercall, "1ABC");
        u().lineEdit_districtdirect->setFocus();
        QTest::keyClicks(u().lineEdit_districtdirect, "WI");
        // The wipe is sent to the exchange field. The text typed next goes to the widget that has
        // the focus directly after it, so the focus must have moved to the call field within this
        // press.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
        QVERIFY(!u().pushButton_clear->isDown()); // no animated click that clears again later
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QCOMPARE(u().lineEdit_Othercall->text(), logged);
        // Empty for two reasons: WI was wiped, and none of the letters typed afterwards landed
        // here.
        QCOMPARE(u().lineEdit_districtdirect->text(), QString());
        u().lineEdit_districtdirect->setFocus();
        QTest::keyClicks(u().lineEdit_districtdirect, "HA");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // One contact in total means that the wiped entry, OE1ABC with WI, was not logged on the
        // way.
        QCOMPARE(w->QSOdict.size(), 1);
        QCOMPARE(w->QSOdict.last().at(QsoField::Callsign), logged);
        QCOMPARE(w->QSOdict.last().at(QsoField::Exchange), QString("HA"));
        // The button keeps its caption, tool tip and shortcut.
        QCOMPARE(u().pushButton_clear->text(), QString("Eingaben\nlöschen"));
        QCOMPARE(u().pushButton_clear->toolTip(), QString("Eingaben löschen Alt + W"));
        QCOMPARE(u().pushButton_clear->shortcut(), QKeySequence(Qt::ALT | Qt::Key_W));
    }

    void ctrlBCarriesTheBandIntoTheNextContact()
    {
        start();
        u().comboBox_QSOband->setCurrentText("80");
        u().lineEdit_Othercall->setFocus();
        // Starting at 80, the step wraps to the other band, 40. It comes before the call is typed,
        // so the contact must take the band valid when it is logged, not the one set at the start.
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClicks(u().lineEdit_Othercall, "1ABC");
        u().lineEdit_districtdirect->setFocus();
        QTest::keyClicks(u().lineEdit_districtdirect, "WI");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w->QSOdict.size(), 1);
        QCOMPARE(w->QSOdict.last().at(QsoField::Band), QString("40"));
    }

    void entryFieldsShowTheFocus()
    {
        start();
        // Both sheets are compared as exact text. A field that lost the focus keeps a rule with an
        // empty colour, not an empty style sheet.
        const QString in = "QLineEdit{background : lightblue;}", out = "QLineEdit{background : ;}";
        u().lineEdit_Othercall->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(u().lineEdit_Othercall->styleSheet(), in, 2000);
        u().lineEdit_districtdirect->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(u().lineEdit_districtdirect->styleSheet(), in, 2000);
        // No waiting is needed here: Qt sends the focus-out event to the old field before the
        // focus-in event to the new one, so once the new field is coloured the old one has been
        // reset.
        QCOMPARE(u().lineEdit_Othercall->styleSheet(), out);
        u().lineEdit_QSOcomment->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(u().lineEdit_QSOcomment->styleSheet(), in, 2000);
        QCOMPARE(u().lineEdit_districtdirect->styleSheet(), out);
    }

    void shortcutList()
    {
        start();
        // The answer must be in place first, because trigger() runs the action's slot directly and
        // the box is asked for inside that call.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        u().actionShowKeyboardShortcuts->trigger();
        QCOMPARE(MessageBox::shown(), QStringList({ViewTexts::shortcutListTitle() + " | " + ViewTexts::shortcutListText()}));
    }

    void docksAndViewActions()
    {
        start();
        // The two lists belong together by position: the action at index i is the one for the dock
        // at index i.
        QList<QAction *> actions = {u().actionMap, u().actiontimedock, u().actionStatsdock, u().actionPartialDock,
                                    u().actionCWdock};
        QList<QDockWidget *> docks = {u().dockWidget_map, u().dockWidget_clock, u().dockWidget_stats,
                                      u().dockWidget_partialcalls, u().dockWidget_CATCW};
        // isHidden() asks for the dock's own state. isVisible() would also be false when a parent
        // is not shown.
        for (int i = 0; i < docks.size(); ++i)
            QCOMPARE(actions.at(i)->isChecked(), !docks.at(i)->isHidden());

        // Closing the map dock with its own button unchecks the action; F8 shows it again.
        QVERIFY(!u().dockWidget_map->isHidden());
        // close() takes the same path as the button in the dock's title bar, so the action has to
        // follow a change it did not start itself.
        u().dockWidget_map->close();
        QVERIFY(!u().actionMap->isChecked());
        QTest::keyClick(w.get(), Qt::Key_F8);
        QVERIFY(!u().dockWidget_map->isHidden());
        QVERIFY(u().actionMap->isChecked());
        QTest::keyClick(w.get(), Qt::Key_F8);
        QVERIFY(u().dockWidget_map->isHidden());
        QVERIFY(!u().actionMap->isChecked());

        // F10 hides and shows the statistics; F12 the partial calls.
        QTest::keyClick(w.get(), Qt::Key_F10);
        QVERIFY(u().dockWidget_stats->isHidden());
        QVERIFY(!u().actionStatsdock->isChecked());
        QTest::keyClick(w.get(), Qt::Key_F10);
        QVERIFY(!u().dockWidget_stats->isHidden());
        QVERIFY(u().actionStatsdock->isChecked());
        u().dockWidget_partialcalls->close();
        QVERIFY(!u().actionPartialDock->isChecked());
        u().dockWidget_CATCW->close();
        QVERIFY(!u().actionCWdock->isChecked());

        // Saved and started again, the view actions follow the docks.
        u().actionsavegeometry->trigger();
        // The new window must restore a mixture: map and partial calls off, statistics and clock
        // on. A restart that simply showed or hid everything would fail one of the checks.
        restart();
        QVERIFY(u().dockWidget_map->isHidden());
        QVERIFY(!u().actionMap->isChecked());
        QVERIFY(!u().actionPartialDock->isChecked());
        QVERIFY(u().actionStatsdock->isChecked());
        QVERIFY(u().actiontimedock->isChecked());
    }

    void fontProfiles()
    {
        start();
        u().actionfontgiant->trigger();
        QCOMPARE(w->styleSheet(), ViewTexts::profileSheet("7"));
        QCOMPARE(u().label_clockdock->styleSheet(), QString("QLabel { font-size: 60pt;}"));
        QCOMPARE(u().label_my_exec->styleSheet(), QString("QLabel { font-size: 60pt;}"));
        // Not every label grows with the profile: the two above go to 60pt, this one is expected
        // at 12pt.
        QCOMPARE(u().label_multicalls->styleSheet(), QString("QLabel { font-size: 12pt;}"));
        // The profile's rule for the QSO list reaches the list.
        u().treeWidget->ensurePolished();
        QCOMPARE(u().treeWidget->font().pointSize(), 24);
        QVERIFY(u().actionfontgiant->isChecked());
        u().actionfontnormal->trigger();
        // The normal profile leaves just the border rule and no font rule, which is why the list
        // is expected back at 12 points below.
        QCOMPARE(w->styleSheet(), QString(".QDockWidget > QWidget { border: 1px solid lightgrey;}"));
        QCOMPARE(u().label_clockdock->styleSheet(), QString("QLabel { font-size: 30pt;}"));
        u().treeWidget->ensurePolished();
        QCOMPARE(u().treeWidget->font().pointSize(), 12);
        QVERIFY(u().actionfontnormal->isChecked());
        // Triggering the checked profile again keeps it checked.
        u().actionfontnormal->trigger();
        QVERIFY(u().actionfontnormal->isChecked());

        u().actionfontbig->trigger();
        u().actionsavegeometry->trigger();
        // The big profile was saved just before, so the new window has to come up with its sheet
        // and with its action as the one checked among the four.
        restart();
        QCOMPARE(w->styleSheet(), ViewTexts::profileSheet("6"));
        QVERIFY(u().actionfontbig->isChecked());
        QVERIFY(!u().actionfontsmall->isChecked() && !u().actionfontnormal->isChecked() &&
                !u().actionfontgiant->isChecked());
    }

    // A font profile gives the list's columns the width their contents need: the calls are
    // read whole. A column the operator widened keeps its width; the fitted ones follow the
    // normal profile back.
    void fontProfileFitsListColumns()
    {
        start();
        // Two calls of different length, so the column has to fit the longer one, OE3ABC/P.
        for (const QString &call : {QString("OE3ABC/P"), QString("OE0WXYZ")}) {
            u().lineEdit_Othercall->setText(call);
            u().lineEdit_districtdirect->setText("WI");
            w->QSO_Add_new_contact();
        }
        // Widths are read or set only once the list has sized its columns; before that they would
        // not be the fitted ones.
        QTRY_VERIFY(w->qsoListPanel().columnsSized());
        QTreeView *tree = u().treeWidget;
        // The width a column needs is the larger of its widest cell and its header. The cast is
        // required because QTreeView makes sizeHintForColumn() protected while QAbstractItemView
        // has it public; the call is virtual and still runs the tree's own version.
        auto needed = [tree](int column) {
            return qMax(static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(column),
                        tree->header()->sectionSizeHint(column));
        };
        tree->setColumnWidth(QsoField::Comment, 400); // widened by the operator
        const int callNormal = tree->columnWidth(QsoField::Callsign);
        QCOMPARE(callNormal, needed(QsoField::Callsign));

        u().actionfontbig->trigger();
        // Makes sure the step means something: if the bigger font needed no more room, the width
        // checks below would pass without any refitting.
        QVERIFY(needed(QsoField::Callsign) > callNormal); // the big profile's font is larger
        // At least as wide, not equal, because the widened comment column stays at 400. The call
        // column is compared exactly afterwards.
        for (int i = 1; i < tree->header()->count(); ++i)
            QVERIFY2(tree->columnWidth(i) >= needed(i), qPrintable(QString("column %1: %2 < %3").arg(i).arg(tree->columnWidth(i)).arg(needed(i))));
        QCOMPARE(tree->columnWidth(QsoField::Callsign), needed(QsoField::Callsign));
        QCOMPARE(tree->columnWidth(QsoField::Comment), 400);

        u().actionfontnormal->trigger();
        // Back to the exact width from before, so fitting also shrinks a column and does not just
        // let it grow.
        QCOMPARE(tree->columnWidth(QsoField::Callsign), callNormal);
        QCOMPARE(tree->columnWidth(QsoField::Comment), 400);
    }

    void windowSystemWarning_data()
    {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("wayland") << QByteArray("wayland")
                                 << QStringList({ViewTexts::windowSystemTitle() + " | " + ViewTexts::windowSystemText("WAYLAND")});
        QTest::newRow("x11") << QByteArray("x11") << QStringList();
        // A null QByteArray stands for a variable that is not set at all; windowSystemWarning()
        // tells it apart with isNull().
        QTest::newRow("unset") << QByteArray() << QStringList();
    }
    void windowSystemWarning()
    {
        QFETCH(QByteArray, session);
        QFETCH(QStringList, shown);
        // The window starts before the variable is changed, so the row's value is in place just
        // for the direct call to the check further down.
        start();
        if (session.isNull())
            qunsetenv("XDG_SESSION_TYPE");
        else
            qputenv("XDG_SESSION_TYPE", session);
        MessageBox::clearRecord();
        // An answer is queued only when the row expects a box; otherwise it would be left over.
        if (!shown.isEmpty())
            MessageBox::setNextAnswer(QMessageBox::Ok);
        MessageBox::setTestGuard(true); // a box nobody expects is recorded, not shown
        w->Utils_Check_LinuxWindowComposer();
        MessageBox::setTestGuard(false);
        QCOMPARE(MessageBox::shown(), shown);
        QVERIFY(MessageBox::unexpected().isEmpty());
        // The variable belongs to the whole process and would otherwise still be set when the next
        // row starts its window.
        qputenv("XDG_SESSION_TYPE", "x11");
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
