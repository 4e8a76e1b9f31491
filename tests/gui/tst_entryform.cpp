// The entry form as the operator types into it: call-sign, exchange and report fields,
// the captions, the dupe warning and the error marks of the QSO list.
#include "BrisolvaneZEFA.h"
#include "gui/GuiTestSupport.h"
#include "logfile/EntryRules.h"

#include <QtTest>
#include <memory>

namespace {
const QString kOrange = "QLabel{background : orange;}";
const QString kGreen = "QLabel{background : lightgreen;}";
const QString kGrey = "QLabel{background : lightgrey;}";
const QString kTransparent = "QLabel{background : transparent;}";
} // namespace

class TestEntryForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<BrisolvaneZEFA> w;

    void start()
    {
        env = std::make_unique<GuiTest::Environment>();
        w = std::make_unique<BrisolvaneZEFA>();
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY(w->logFiles().reloaded()); // the start-up reload of the autosave file has run
        // One time window over the whole day, so the current time is always in window "1".
        w->contest.contesttimes = {{"0000", "2359"}};
    }

    Ui_MainWindow &u() { return *w->ui; }

    // The key list of the last score run, as the evaluation refresh leaves it.
    void setScoreKeys(const QStringList &keys)
    {
        w->qso_mode_band_timespan = keys;
        w->qso_mode_band_timespan_set = QSet<QString>(keys.cbegin(), keys.cend());
    }

    // Empties the call-sign field and types `text` into it.
    void typeCall(const QString &text)
    {
        u().lineEdit_Othercall->setFocus();
        u().lineEdit_Othercall->clear();
        QTest::keyClicks(u().lineEdit_Othercall, text);
    }

    void typeExchange(const QString &text)
    {
        u().lineEdit_districtdirect->setFocus();
        u().lineEdit_districtdirect->clear();
        QTest::keyClicks(u().lineEdit_districtdirect, text);
    }

    // Logs the form with Return and waits until the store has `count` records.
    void logWithReturn(int count)
    {
        QTest::keyClick(w.get(), Qt::Key_Return);
        QTRY_COMPARE(w->QSOdict.size(), count);
    }

    QStringList items(QComboBox *box)
    {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    }

    void finish() { GuiTest::finish(w, env); }

private slots:
    void cleanup() { finish(); }

    void callSignIsCleanedWhileTyping()
    {
        start();
        QCOMPARE(u().lineEdit_Othercall->text(), QString("OE"));
        u().lineEdit_Othercall->setCursorPosition(2);
        u().lineEdit_Othercall->setFocus();
        QTest::keyClicks(u().lineEdit_Othercall, "9z.z,z-p");
        QCOMPARE(u().lineEdit_Othercall->text(), QString("OE9ZZZ/P"));
        QCOMPARE(u().lineEdit_Othercall->cursorPosition(), 8);
        QCOMPARE(u().label_call_name->text(), QString("Rufzeichen"));
        QCOMPARE(u().label_call_name->styleSheet(), kTransparent);

        // A whole call typed over the prefill is the call typed.
        u().lineEdit_Othercall->setText("OE");
        u().lineEdit_Othercall->setCursorPosition(2);
        QTest::keyClicks(u().lineEdit_Othercall, "oe1abc");
        QCOMPARE(u().lineEdit_Othercall->text(), QString("OE1ABC"));
        QCOMPARE(u().lineEdit_Othercall->cursorPosition(), 6);

        // A known call shows its holder's name, also with a suffix.
        const QString name = w->calllist.knownoecalls.value("OE0AAA");
        QVERIFY(!name.isEmpty());
        typeCall("oe0aaa");
        QCOMPARE(u().lineEdit_Othercall->text(), QString("OE0AAA"));
        QCOMPARE(u().label_call_name->text(), name);
        QCOMPARE(u().label_call_name->styleSheet(), kGreen);
        QTest::keyClicks(u().lineEdit_Othercall, "-p");
        QCOMPARE(u().lineEdit_Othercall->text(), QString("OE0AAA/P"));
        QCOMPARE(u().label_call_name->text(), name);

        // A blank moves on to the exchange field and is not kept.
        typeCall("OE1ABC ");
        QCOMPARE(u().lineEdit_Othercall->text(), QString("OE1ABC"));
        QCOMPARE(QApplication::focusWidget(), u().lineEdit_districtdirect);

        // Typing in front of a "?" replaces it; a "?" at the end stays.
        typeCall("OE1A?C");
        QCOMPARE(u().lineEdit_Othercall->text(), QString("OE1A?C"));
        u().lineEdit_Othercall->setCursorPosition(4);
        QTest::keyClicks(u().lineEdit_Othercall, "b");
        QCOMPARE(u().lineEdit_Othercall->text(), QString("OE1ABC"));
        QCOMPARE(u().lineEdit_Othercall->cursorPosition(), 5);
        typeCall("OE1?");
        QCOMPARE(u().lineEdit_Othercall->text(), QString("OE1?"));
    }

    void dupeWarningFollowsBandAndMode()
    {
        start();
        setScoreKeys({"OE0XYZCW801", EntryRules::liveDupeKey("OE0AAA", "SSB", "80", "1")});
        typeCall("OE0AAA");
        QCOMPARE(u().label_call_name->text(), QString("DUPE DUPE DUPE"));
        QCOMPARE(u().label_call_name->styleSheet(), kOrange);
        QVERIFY(w->isdupe);

        // Another band or mode is no dupe.
        u().comboBox_QSOband->setCurrentText("40");
        QCOMPARE(u().label_call_name->text(), w->calllist.knownoecalls.value("OE0AAA"));
        QCOMPARE(u().label_call_name->styleSheet(), kGreen);
        QVERIFY(!w->isdupe);
        u().comboBox_QSOband->setCurrentText("80");
        QVERIFY(w->isdupe);
        u().comboBox_QSOmode->setCurrentText("CW");
        QVERIFY(!w->isdupe);
        u().comboBox_QSOmode->setCurrentText("SSB");
        QCOMPARE(u().label_call_name->text(), QString("DUPE DUPE DUPE"));

        // A portable station is another one.
        QTest::keyClicks(u().lineEdit_Othercall, "/P");
        QVERIFY(!w->isdupe);
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_Backspace);
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_Backspace);
        QVERIFY(w->isdupe);

        // The contact is logged with the dupe flag.
        typeExchange("am");
        logWithReturn(1);
        QCOMPARE(w->QSOdict.value("0").at(QsoField::Dupe), QString("DUPE"));

        // A new key list (the next evaluation refresh) is taken into account at once.
        setScoreKeys({"OE0XYZCW801"});
        typeCall("OE0AAA");
        QVERIFY(!w->isdupe);
        setScoreKeys({"OE0XYZCW801", "OE0AAASSB801"});
        w->UI_Callsign_input_event();
        QVERIFY(w->isdupe);
        typeCall("OE");
        QVERIFY(!w->isdupe);
        QCOMPARE(u().label_call_name->text(), QString("Rufzeichen"));
    }

    void exchangeIsCheckedWhileTyping()
    {
        start();
        typeExchange("a");
        QCOMPARE(u().lineEdit_districtdirect->text(), QString("A"));
        QCOMPARE(u().label_qsodist->styleSheet(), kGrey);
        QCOMPARE(u().label_qsodist->text(), exchangeLabelText("A", w->oedistrictsdict, "Bezirk"));
        QVERIFY(u().label_qsodist->text().startsWith("HA,SA,TA,AM,"));
        QTest::keyClicks(u().lineEdit_districtdirect, "1m");
        QCOMPARE(u().lineEdit_districtdirect->text(), QString("AM")); // digits are dropped
        QCOMPARE(u().label_qsodist->text(), QString("AMSTETTEN"));
        QCOMPARE(u().label_qsodist->styleSheet(), kGreen);
        typeExchange("ax");
        QCOMPARE(u().label_qsodist->text(), QString());
        QCOMPARE(u().label_qsodist->styleSheet(), kTransparent);
        u().lineEdit_districtdirect->clear();
        QCOMPARE(u().label_qsodist->text(), QString("Bezirk"));
        QCOMPARE(u().label_qsodist->styleSheet(), kTransparent);
        // A blank moves back to the call-sign field.
        typeExchange("w i");
        QCOMPARE(u().lineEdit_districtdirect->text(), QString("WI"));
        QCOMPARE(QApplication::focusWidget(), u().lineEdit_Othercall);

        // The contact is logged with the exchange in upper case.
        typeCall("OE1ABC");
        typeExchange("wi");
        logWithReturn(1);
        QCOMPARE(w->QSOdict.value("0").at(QsoField::Exchange), QString("WI"));
        QCOMPARE(w->QSOdict.value("0").at(QsoField::Callsign), QString("OE1ABC"));
        QCOMPARE(u().label_qsodist->text(), QString("Bezirk"));
        QCOMPARE(u().label_qsodist->styleSheet(), kTransparent);
    }

    // The captions above the call and exchange fields show names and lists of codes while the
    // operator types; however long they get, they must not widen the form, or the window takes
    // the room from the statistics dock and never gives it back.
    void longCaptionsDoNotWidenTheForm()
    {
        start();
        // The start-up download's report refreshes the form; let it land first.
        QTRY_VERIFY_WITH_TIMEOUT(w->updateOECalllist.isNull(), 20000);
        QCoreApplication::processEvents(); // pending layout requests
        const int formWidth = u().centralwidget->minimumSizeHint().width();
        typeExchange("a");
        QVERIFY(u().label_qsodist->text().count(',') >= 5);
        u().label_call_name->setText(QString(120, QLatin1Char('N')));
        QVERIFY(u().label_call_name->sizeHint().width() > formWidth);
        QCoreApplication::processEvents();
        QCOMPARE(u().centralwidget->minimumSizeHint().width(), formWidth);
    }

    void exchangeWithThePatternOfTheContest()
    {
        start();
        QVERIFY(w->menu_set_contesttype("TIVOR_Locator.contest"));
        QVERIFY(w->contest.execregex.has_value());
        typeExchange("zz99");
        QCOMPARE(u().label_qsodist->text(), w->contest.execname);
        QCOMPARE(u().label_qsodist->styleSheet(), kOrange);
        typeExchange("jn47ab");
        QCOMPARE(u().lineEdit_districtdirect->text(), QString("JN47AB"));
        QCOMPARE(u().label_qsodist->text(), w->contest.execname);
        QCOMPARE(u().label_qsodist->styleSheet(), kGreen);
        typeExchange("jn4");
        QCOMPARE(u().label_qsodist->styleSheet(), kGrey);
        QCOMPARE(u().label_qsodist->text(), QString("JN46,JN47"));
        // Digits, dash and blank are allowed here.
        typeExchange("a b-1");
        QCOMPARE(u().lineEdit_districtdirect->text(), QString("A B-1"));
        QCOMPARE(QApplication::focusWidget(), u().lineEdit_districtdirect);

        // A pattern that is no regular expression leaves the caption neutral.
        w->contest.execregex = QString("([");
        typeExchange("zz");
        QCOMPARE(u().label_qsodist->text(), w->contest.execname);
        QCOMPARE(u().label_qsodist->styleSheet(), kTransparent);
    }

    void reportListsFollowTheMode()
    {
        start();
        QCOMPARE(u().comboBox_QSOmode->currentText(), QString("SSB"));
        QStringList phone = items(u().comboBox_QSORSTR);
        QCOMPARE(phone.size(), 49);
        QCOMPARE(phone.first(), QString("59"));
        QCOMPARE(phone.last(), QString("11"));
        QCOMPARE(items(u().comboBox_QSORSTS), phone);
        QCOMPARE(w->RSTlist, phone);
        QCOMPARE(u().lineEdit_QSORSTR->text(), QString("59"));

        u().comboBox_QSOmode->setCurrentText("CW");
        const QStringList cw = items(u().comboBox_QSORSTR);
        QCOMPARE(cw.size(), 489);
        QCOMPARE(cw.first(), QString("599"));
        QCOMPARE(cw.last(), QString("111"));
        QCOMPARE(items(u().comboBox_QSORSTS), cw);
        QCOMPARE(w->RSTlist, cw);
        QCOMPARE(u().lineEdit_QSORSTR->text(), QString("599"));
        QCOMPARE(u().lineEdit_QSORSTS->text(), QString("599"));

        // The chosen reports are logged; the received one returns to the highest value.
        u().comboBox_QSORSTR->setCurrentText("579");
        u().comboBox_QSORSTS->setCurrentText("589");
        typeCall("OE1ABC");
        typeExchange("WI");
        logWithReturn(1);
        const QSOrecord r = w->QSOdict.value("0");
        QCOMPARE(r.at(QsoField::Mode), QString("CW"));
        QCOMPARE(r.at(QsoField::RstSent), QString("589"));
        QCOMPARE(r.at(QsoField::RstReceived), QString("579"));
        QCOMPARE(u().comboBox_QSORSTR->currentText(), QString("599"));

        u().comboBox_QSOmode->setCurrentText("SSB");
        QCOMPARE(items(u().comboBox_QSORSTR).first(), QString("59"));
        QCOMPARE(u().lineEdit_QSORSTS->text(), QString("59"));
    }

    void directEntrySwitchesTheFields()
    {
        start();
        QVERIFY(!u().comboBox_QSORSTR->isHidden());
        QVERIFY(u().lineEdit_QSORSTR->isHidden());
        QCOMPARE(w->prefs.RST_directentry, QString("0"));

        u().actionRST_directentry->setChecked(true);
        QVERIFY(u().comboBox_QSORSTR->isHidden());
        QVERIFY(u().comboBox_QSORSTS->isHidden());
        QVERIFY(!u().lineEdit_QSORSTR->isHidden());
        QVERIFY(!u().lineEdit_QSORSTS->isHidden());
        QCOMPARE(w->prefs.RST_directentry, QString("1"));

        typeCall("OE1ABC");
        typeExchange("WI");
        u().lineEdit_QSORSTR->setText("57");
        u().lineEdit_QSORSTS->setText("58");
        logWithReturn(1);
        QCOMPARE(w->QSOdict.value("0").at(QsoField::RstReceived), QString("57"));
        QCOMPARE(w->QSOdict.value("0").at(QsoField::RstSent), QString("58"));

        u().actionRST_directentry->setChecked(false);
        QVERIFY(!u().comboBox_QSORSTR->isHidden());
        QVERIFY(!u().comboBox_QSORSTS->isHidden());
        QVERIFY(u().lineEdit_QSORSTR->isHidden());
        QVERIFY(u().lineEdit_QSORSTS->isHidden());
        QCOMPARE(w->prefs.RST_directentry, QString("0"));
    }

    void exchangeTakenOverFromTheLog()
    {
        start();
        typeCall("OE1ABC");
        typeExchange("WI");
        logWithReturn(1);
        typeCall("OE2XYZ/P");
        typeExchange("AM");
        logWithReturn(2);

        // Typing a logged call fills its exchange; one character less clears it again.
        typeCall("OE1ABC");
        QCOMPARE(u().lineEdit_districtdirect->text(), QString("WI"));
        QVERIFY(w->exchangeautoset);
        QCOMPARE(u().label_qsodist->styleSheet(), kGreen);
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_Backspace);
        QCOMPARE(u().lineEdit_Othercall->text(), QString("OE1AB"));
        QCOMPARE(u().lineEdit_districtdirect->text(), QString());
        QVERIFY(!w->exchangeautoset);
        QCOMPARE(u().label_qsodist->text(), QString("Bezirk"));
        // The base call of a portable station, and a logged call with its suffix.
        QTest::keyClicks(u().lineEdit_Othercall, "c/m");
        QCOMPARE(u().lineEdit_districtdirect->text(), QString("WI"));
        typeCall("OE2XYZ/P");
        QCOMPARE(u().lineEdit_districtdirect->text(), QString("AM"));
        typeCall("OE2XYZ");
        QCOMPARE(u().lineEdit_districtdirect->text(), QString());

        // An exchange typed by hand stays, but a logged call replaces it.
        typeCall("OE3QQ");
        typeExchange("SZ");
        u().lineEdit_Othercall->setFocus();
        QTest::keyClicks(u().lineEdit_Othercall, "Q");
        QCOMPARE(u().lineEdit_districtdirect->text(), QString("SZ"));
        QVERIFY(!w->exchangeautoset);
        typeCall("OE1ABC");
        QCOMPARE(u().lineEdit_districtdirect->text(), QString("WI"));
    }

    void operatorBoxFitsTheCall()
    {
        start();
        QComboBox *box = u().comboBox_operator;
        box->addItem("OE1ABCDEFGHIJKLMNOP/P");
        box->setCurrentIndex(box->count() - 1);
        QTRY_VERIFY(box->width() >= box->sizeHint().width());
    }

    void dupeStateAndErrorMarks()
    {
        start();
        const QString day = "2024-05-01 ";
        const QList<QSOrecord> records = {
            {"0", day + "053000", "OE1ABC", "80", "SSB", "59", "59", "WI", "", "", "", ""},
            {"1", day + "055900", "OE1ABC", "f3650000.0", "SSB", "59", "59", "WI", "", "", "", ""},
            {"2", day + "060000", "DL1ABC", "f14100000.0", "SSB", "59", "59", "XX", "", "", "", ""},
            {"3", day + "060100", "OE3A", "f3900000.0", "CW", "599", "599", "AM", "", "", "true", ""},
        };
        for (const QSOrecord &r : records)
            w->QSOdict.insert(r.at(0), r);
        w->QSO_Update_DUPE_state();
        QCOMPARE(w->QSOdict.value("0").at(QsoField::Dupe), QString());
        QCOMPARE(w->QSOdict.value("1").at(QsoField::Dupe), QString("DUPE"));
        QCOMPARE(w->QSOdict.value("1").at(QsoField::Band), QString("f3650000.0"));
        QCOMPARE(w->QSOdict.value("3").at(QsoField::Dupe), QString());

        // The list shows the records as they came into the log.
        w->UI_Helper_Treeview_MarkErrors();
        const QColor yellow(255, 255, 0, 100), orange(254, 174, 78, 100);
        QCOMPARE(GuiTest::listColumn(u().treeWidget, 0), QStringList({"0", "1", "2", "3"}));
        const QModelIndex clean = u().treeWidget->model()->index(0, 0);
        for (int c = 0; c < 12; ++c)
            QCOMPARE(GuiTest::cellMark(clean, c).style(), Qt::NoBrush);
        const QModelIndex dupe = u().treeWidget->model()->index(1, 0);
        QCOMPARE(GuiTest::cellMark(dupe, 10).color(), orange);
        QCOMPARE(GuiTest::cellMark(dupe, 3).style(), Qt::NoBrush);
        const QModelIndex foreign = u().treeWidget->model()->index(2, 0);
        QCOMPARE(GuiTest::cellMark(foreign, 2).color(), yellow);
        QCOMPARE(GuiTest::cellMark(foreign, 3).color(), yellow);
        QCOMPARE(GuiTest::cellToolTip(foreign, 3), QString("Band nicht Zulässig in Übung"));
        QCOMPARE(GuiTest::cellMark(foreign, 7).color(), yellow);
        const QModelIndex outside = u().treeWidget->model()->index(3, 0);
        QCOMPARE(GuiTest::cellMark(outside, 2).style(), Qt::NoBrush);
        QCOMPARE(GuiTest::cellMark(outside, 3).color(), orange);
        QCOMPARE(GuiTest::cellToolTip(outside, 3), QString("OUT OF BAND"));
        QCOMPARE(GuiTest::cellMark(outside, 10).style(), Qt::NoBrush); // recomputed: not a dupe

        // A row shows what its record holds now: a corrected call loses its mark with the
        // change, the other marks of the row stay.
        QSOrecord corrected = w->QSOdict.value("2");
        corrected[QsoField::Callsign] = "OE1XYZ";
        w->QSOdict.insert("2", corrected);
        const QModelIndex row = w->rowOfId("2");
        QCOMPARE(GuiTest::cellText(row, 2), QString("OE1XYZ"));
        QCOMPARE(GuiTest::cellMark(row, 2).style(), Qt::NoBrush);
        QCOMPARE(GuiTest::cellMark(row, 3).color(), yellow);
    }
};

QTEST_MAIN(TestEntryForm)
#include "tst_entryform.moc"
