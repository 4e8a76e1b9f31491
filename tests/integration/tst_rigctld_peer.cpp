// The main window against hamlib's real rigctld with its dummy radio (-m 1), started by
// the test on 127.0.0.1 and a free port.
#include "BrisolvaneZEFA.h"
#include "dialogs/CATandCWSettingsDialog.h"
#include "dialogs/CW_Keyer_Config.h"
#include "dialogs/MessageBox.h"
#include "contest/ContestDefinition.h"
#include "gui/CwCases.h"
#include "gui/GuiTestSupport.h"
#include "gui/RadioForm.h"
#include "gui/RadioWindow.h"
#include "peers/RigctldProcess.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>
#include <memory>

class TestRigctldPeer : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<BrisolvaneZEFA> w;
    std::unique_ptr<GuiTest::RadioForm> form;

    GuiTest::RadioForm &u() { return *form; }

    void start(const QHash<QString, QVariant> &prefs) { GuiTest::startRadioWindow(env, w, prefs, form); }

private slots:
    void initTestCase()
    {
        MessageBox::setTestGuard(true);
        FileDialog::setTestGuard(true);
    }
    void cleanup()
    {
        if (w && w->isVisible())
            GuiTest::quitWindow(w.get());
        form.reset();
        w.reset();
        env.reset();
        QCOMPARE(MessageBox::unexpected(), QStringList());
    }

    // The choice of the radio program and of the keyer, stored under their keys; choosing
    // rigctld puts its default port in place of flrig's.
    void dialogsOfferRigctld()
    {
        start({});
        GuiTest::onNextModal([](QWidget *modal) {
            auto *d = qobject_cast<CATandCWSettingsDialog *>(modal);
            QVERIFY(d);
            QCOMPARE(d->catbackend->currentText(), QString("flRig"));
            QCOMPARE(d->catport->value(), 12345);
            d->catbackend->setCurrentText("rigctld");
            QCOMPARE(d->catport->value(), 4532);
            d->accept();
        });
        w->menu_CAT_settings();
        GuiTest::onNextModal([](QWidget *modal) {
            auto *d = qobject_cast<CW_Keyer_Config *>(modal);
            QVERIFY(d);
            d->select_cw_device->setCurrentText("rigctld");
            QVERIFY(d->Combobox_winkeyerrate->isHidden());
            d->accept();
        });
        w->UI_Helper_CW_Keyerconfig();
        QSettings s(QStringLiteral("BrisolvaneZEFA"), QStringLiteral("BrisolvaneZEFA"));
        QCOMPARE(s.value("CAT_Backend").toString(), QString("rigctld"));
        QCOMPARE(s.value("CAT_Port").toString(), QString("4532"));
        QCOMPARE(s.value("CW_Keyer_selected").toString(), QString("rigctld"));
    }

    // The operator's session with rigctld: connect, the form follows the radio, a contact
    // carries its frequency and mode, band and mode choices tune it, CW goes through it;
    // rigctld goes away and comes back.
    void operatorSession()
    {
        RigctldProcess rigctld;
        QVERIFY(rigctld.running());
        QCOMPARE(rigctld.ask("F 7050127"), QStringList{"RPRT 0"});
        QCOMPARE(rigctld.ask("M CW 0"), QStringList{"RPRT 0"});
        start({{"CAT_Backend", "rigctld"}, {"CAT_Port", rigctld.port()}, {"CW_Keyer_selected", "rigctld"}});
        RadioTiming timing = w->radioPanel().radioLinkTiming();
        timing.firstRetryMs = 300;
        timing.maxRetryMs = 1200;
        w->radioPanel().setRadioTiming(timing);
        u().spinBox_CWWPM->setValue(26);
        u().action_CAT_flRigconnect->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w->radioPanel().radioConnected(), 5000);
        QCOMPARE(u().action_CAT_flRigconnect->text(), QString("Trenne Verbindung zu rigctld"));
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Verbunden mit rigctld)"));
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("7050.13"), 5000);
        QCOMPARE(u().comboBox_QSOband->currentText(), QString("40"));
        QCOMPARE(u().comboBox_QSOmode->currentText(), QString("CW"));
        // The speed the box shows reached the radio on connecting.
        QTRY_COMPARE_WITH_TIMEOUT(rigctld.ask("l KEYSPD"), QStringList{"26"}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(u().statusbar->currentMessage(),
                                  QString("rigctld kann CW bei diesem Funkgerät nicht stoppen"), 5000);

        u().lineEdit_Othercall->setFocus();
        u().lineEdit_Othercall->clear();
        QTest::keyClicks(u().lineEdit_Othercall, "OE3XYZ");
        QTest::keyClicks(u().lineEdit_districtdirect, "AM");
        QTest::keyClick(u().lineEdit_districtdirect, Qt::Key_Return);
        QTRY_COMPARE(w->QSOdict.size(), 1);
        QCOMPARE(w->QSOdict.last().at(3), QString("f7050127.0")); // the radio's frequency, to the hertz
        QCOMPARE(w->QSOdict.last().at(4), QString("CW"));

        // Band and mode choices tune the radio (read back over a connection of our own).
        GuiTest::choose(u().comboBox_QSOband, "80");
        QTRY_COMPARE_WITH_TIMEOUT(rigctld.ask("f"), QStringList{"3560000"}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("3560.00"), 5000);
        GuiTest::choose(u().comboBox_QSOmode, "SSB");
        QTRY_COMPARE_WITH_TIMEOUT(rigctld.ask("m").value(0), QString("LSB"), 5000);

        // CW through the radio: the dummy radio takes texts; it cannot stop CW, which the
        // operator was told when the link came up (any CW is stopped then), and only then.
        u().statusbar->clearMessage();
        u().lineEdit_Othercall->setFocus();
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_F1);
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_Escape);
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_PageUp);
        QTRY_COMPARE_WITH_TIMEOUT(rigctld.ask("l KEYSPD"), QStringList{"27"}, 5000);
        QCOMPARE(u().statusbar->currentMessage(), QString());

        // rigctld goes away: status text, no stall, the next contact gets the band box's band.
        rigctld.kill();
        QTRY_VERIFY_WITH_TIMEOUT(w->radioPanel().radioLinkDown(), 5000);
        QCOMPARE(u().statusbar->currentMessage(), QString("Verbindung zu rigctld unterbrochen"));
        auto *indicator = w->findChild<QLabel *>("label_radiolink");
        QVERIFY(indicator && indicator->isVisible());
        QVERIFY(indicator->text().startsWith("rigctld getrennt, neuer Versuch um "));
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Nicht verbunden)"));
        QElapsedTimer clock;
        clock.start();
        GuiTest::choose(u().comboBox_QSOband, "40");
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_F1);
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
        u().lineEdit_Othercall->clear();
        QTest::keyClicks(u().lineEdit_Othercall, "OE5ABC");
        QTest::keyClicks(u().lineEdit_districtdirect, "LL");
        QTest::keyClick(u().lineEdit_districtdirect, Qt::Key_Return);
        QTRY_COMPARE(w->QSOdict.size(), 2);
        QCOMPARE(w->QSOdict.last().at(3), QString("40"));

        // rigctld is back (the dummy radio starts on 145 MHz FM): the link follows by itself.
        QVERIFY(rigctld.start());
        QTRY_VERIFY_WITH_TIMEOUT(!w->radioPanel().radioLinkDown(), 10000);
        QVERIFY(indicator->isHidden());
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Verbunden mit rigctld)"));
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("145000.00"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(rigctld.ask("l KEYSPD"), QStringList{"27"}, 5000);
    }

    // The program fills and restores the band and mode boxes itself (a log is opened: the
    // contest's lists, the last band and mode used); none of that goes to the radio, and
    // the boxes show the radio again. Only the operator's choice tunes it.
    void onlyTheOperatorsChoiceTunesTheRadio()
    {
        RigctldProcess rigctld;
        QVERIFY(rigctld.running());
        QCOMPARE(rigctld.ask("F 3560000"), QStringList{"RPRT 0"});
        QCOMPARE(rigctld.ask("M CW 500"), QStringList{"RPRT 0"});
        start({{"CAT_Backend", "rigctld"}, {"CAT_Port", rigctld.port()}, {"CAT_AutoEnable", 1}});
        QTRY_VERIFY_WITH_TIMEOUT(w->radioPanel().radioConnected(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(u().comboBox_QSOmode->currentText(), QString("CW"), 5000);
        QCOMPARE(u().comboBox_QSOband->currentText(), QString("80"));

        QVERIFY(w->switchContestByFileName(ContestFiles::defaultDefinitionFile()));
        w->setConfigText(ConfigKey::LastUsedBand, "40");
        w->setConfigText(ConfigKey::LastUsedMode, "SSB");
        w->applyConfigToForm(QString());
        QTRY_COMPARE_WITH_TIMEOUT(u().comboBox_QSOmode->currentText(), QString("CW"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(u().comboBox_QSOband->currentText(), QString("80"), 5000);
        QCOMPARE(rigctld.ask("m").value(0), QString("CW"));
        QCOMPARE(rigctld.ask("f"), QStringList{"3560000"});

        // The operator's choice in the box, and with the mode key.
        GuiTest::choose(u().comboBox_QSOmode, "SSB");
        QTRY_COMPARE_WITH_TIMEOUT(rigctld.ask("m").value(0), QString("LSB"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(u().comboBox_QSOmode->currentText(), QString("SSB"), 5000);
        w->UI_Helper_Toggle_next_Mode();
        QCOMPARE(u().comboBox_QSOmode->currentText(), QString("CW"));
        QTRY_COMPARE_WITH_TIMEOUT(rigctld.ask("m").value(0), QString("CW"), 5000);
        w->UI_Helper_Toggle_next_Band();
        QCOMPARE(u().comboBox_QSOband->currentText(), QString("40"));
        QTRY_COMPARE_WITH_TIMEOUT(rigctld.ask("f"), QStringList{"7060000"}, 5000);
    }

    // What the operator keys reaches rigctld as it reaches flrig and the WinKeyer: one text
    // after the other with a word space, the report that will be logged, letters mapped for
    // Morse, what has no sign named.
    void cwThroughRigctld_data() { CwCases::addRows(); }
    void cwThroughRigctld()
    {
        QFETCH(int, index);
        const CwCases::Case c = CwCases::cases().at(index);
        RigctldProcess rigctld(true);
        QVERIFY(rigctld.running());
        start({{"CAT_Backend", "rigctld"}, {"CAT_Port", rigctld.port()}, {"CW_Keyer_selected", "rigctld"}});
        u().action_CAT_flRigconnect->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w->radioPanel().radioConnected(), 5000);
        // Connecting stops any CW, which the dummy radio cannot do, and says so.
        QTRY_COMPARE_WITH_TIMEOUT(u().statusbar->currentMessage(),
                                  QString("rigctld kann CW bei diesem Funkgerät nicht stoppen"), 5000);
        c.act(*w);
        QStringList expected;
        for (const QString &text : c.keyed)
            expected << " " + text + " ";
        QTRY_COMPARE_WITH_TIMEOUT(rigctld.keyed(), expected, 5000);
        if (!c.note.isEmpty())
            QCOMPARE(u().statusbar->currentMessage(), c.note);
    }
};

QTEST_MAIN(TestRigctldPeer)
#include "tst_rigctld_peer.moc"
