// The radio and keyer in the main window: flrig through a scripted stand-in, the WinKeyer
// through a pty pair with the keyer emulator.
#include "BrisolvaneZEFA.h"
#include "dialogs/CATandCWSettingsDialog.h"
#include "dialogs/CW_Keyer_Config.h"
#include "dialogs/CW_Messages_Dialog.h"
#include "dialogs/MessageBox.h"
#include "gui/GuiTestSupport.h"
#include "peers/FlrigStandIn.h"
#include "peers/KeyerPeer.h"
#include "rig/RigControlCAT.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>
#include <memory>

namespace {
const QString kWheat = "QLabel{background : wheat;}";
const QString kRed = "QLabel{background : red;}";
const QString kPlain = "QLabel{background : ;}";
} // namespace

class TestCatCw : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<BrisolvaneZEFA> w;

    void start(const QHash<QString, QVariant> &prefs)
    {
        env = std::make_unique<GuiTest::Environment>();
        {
            QSettings s(QStringLiteral("BrisolvaneZEFA"), QStringLiteral("BrisolvaneZEFA"));
            for (auto it = prefs.cbegin(); it != prefs.cend(); ++it)
                s.setValue(it.key(), it.value());
        }
        BandTable::shared().resetLastFrequencies();
        w = std::make_unique<BrisolvaneZEFA>();
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY(w->autosaveReloaded);
        w->contest.contesttimes = {{"0000", "2359"}};
    }

    Ui_MainWindow &u() { return *w->ui; }

    static QString closedPort()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return QString::number(s.serverPort());
    }

    // Connects the main window to the stand-in through the menu.
    void connectTo(const FlrigStandIn &peer)
    {
        Q_UNUSED(peer);
        u().action_CAT_flRigconnect->trigger();
        QVERIFY(w->CATconnected);
    }

private slots:
    void initTestCase()
    {
        MessageBox::setTestGuard(true);
        FileDialog::setTestGuard(true);
    }
    void init() { MessageBox::clearRecord(); }
    void cleanup()
    {
        if (w && w->isVisible())
            GuiTest::quitWindow(w.get()); // "Beenden", with the upload left unticked
        w.reset();
        env.reset();
        QLocale::setDefault(QLocale::c());
        QCOMPARE(MessageBox::unexpected(), QStringList());
    }

    void failedConnect_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("refused") << "refused";
        QTest::newRow("never answers") << "hang";
        QTest::newRow("cannot read the mode") << "no get_mode";
    }
    void failedConnect()
    {
        QFETCH(QString, how);
        std::unique_ptr<FlrigStandIn> peer;
        QString port = closedPort();
        if (how == "hang") {
            peer = std::make_unique<FlrigStandIn>();
            QVERIFY(peer->set("behaviour", "hang"));
            port = peer->port();
        } else if (how == "no get_mode") {
            peer = std::make_unique<FlrigStandIn>(QStringList{"--methods", "rig.get_vfo,rig.get_modes"});
            port = peer->port();
        }
        start({{"CAT_Port", port}});
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QElapsedTimer clock;
        clock.start();
        u().action_CAT_flRigconnect->trigger();
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(MessageBox::shown(),
                 QStringList("Verbindung zu flRig | Verbindung zu flRig IP 127.0.0.1:" + port
                             + " abgebrochen oder nicht möglich. Oder Lesen von Frequenz oder Mode nicht unterstützt."));
        QVERIFY(!w->CATconnected);
        QVERIFY(!w->flRigCommunicationObj);
        QVERIFY(!u().action_CAT_flRigconnect->isChecked());
        QCOMPARE(u().action_CAT_flRigconnect->text(), QString("flRig verbinden (CAT)"));
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Nicht verbunden)"));
        QVERIFY(u().label_CATfrequency->isHidden());
    }

    // Readings from the radio: label, colour, band and mode boxes; then a logged contact
    // carries the exact frequency, also under a locale that writes a decimal comma.
    void readingsFollowTheRadio()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        QVERIFY(peer.set("vfo", 3600000.0));
        start({{"CAT_Port", peer.port()}});
        connectTo(peer);
        QCOMPARE(u().action_CAT_flRigconnect->text(), QString("Trenne Verbindung zu flRig"));
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Verbunden mit flRig)"));
        QVERIFY(u().label_CATfrequency->isVisible());

        struct Row {
            double hz;
            const char *rigMode, *label, *style, *band, *mode;
        };
        const Row rows[] = {
            {3505000, "CW", "3505.00", "wheat", "80", "CW"},
            {3530000, "USB", "3530.00", "plain", "80", "SSB"},
            {3600000, "LSB", "3600.00", "wheat", "80", "SSB"},
            {3600001, "LSB", "3600.00", "plain", "80", "SSB"},
            {7050000, "CW-U", "7050.00", "wheat", "40", "CW"},
            {7300000, "CW", "7300.00", "red", "40", "CW"},
            {3560000, "PKTUSB", "3560.00", "wheat", "80", "SSB"},
            {14200000, "FM", "14200.00", "plain", "80", "SSB"},
        };
        for (const Row &r : rows) {
            const QString style = QString(r.style) == "wheat" ? kWheat : QString(r.style) == "red" ? kRed : kPlain;
            QVERIFY(peer.set("vfo", r.hz));
            QVERIFY(peer.set("mode", QString(r.rigMode)));
            QTRY_VERIFY2_WITH_TIMEOUT(u().label_CATfrequency->text() == r.label
                                          && u().label_CATfrequency->styleSheet() == style,
                                      r.label, 5000);
            QCOMPARE(u().comboBox_QSOband->currentText(), QString(r.band));
            QCOMPARE(u().comboBox_QSOmode->currentText(), QString(r.mode));
        }

        QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria));
        QVERIFY(peer.set("vfo", 7050000.0));
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("7050.00"), 5000);
        u().lineEdit_Othercall->setText("OE3XYZ");
        u().lineEdit_districtdirect->setText("AM");
        w->QSO_Add_new_contact();
        QCOMPARE(w->QSOdict.size(), 1);
        QCOMPARE(w->QSOdict.last().at(3), QString("f7050000.0"));
    }

    // Choosing a band tunes the radio to that band's last frequency, or its default while
    // it has none; choosing a mode sets it through the mode rule.
    void bandAndModeChangesTuneTheRadio()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        QVERIFY(peer.set("vfo", 3600000.0));
        QVERIFY(peer.set("mode", "LSB"));
        start({{"CAT_Port", peer.port()}});
        connectTo(peer);
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("3600.00"), 5000);
        peer.clear();
        u().comboBox_QSOband->setCurrentText("40");
        QVERIFY(peer.calls().contains("rig.set_vfo 7060000.0"));
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("7060.00"), 5000);
        peer.clear();
        u().comboBox_QSOband->setCurrentText("80");
        QVERIFY(peer.calls().contains("rig.set_vfo 3600000.0"));
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("3600.00"), 5000);
        peer.clear();
        u().comboBox_QSOmode->setCurrentText("CW");
        QVERIFY(peer.calls().contains("rig.set_mode CW-U"));
    }

    // flrig stops answering while connected: the operator is told, the link is shown as
    // down, and changing the band does not wait for flrig. Disconnecting is immediate,
    // and a reading that arrives afterwards changes nothing.
    void flrigStopsAnswering()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        QVERIFY(peer.set("vfo", 7050000.0));
        start({{"CAT_Port", peer.port()}});
        connectTo(peer);
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("7050.00"), 5000);
        QVERIFY(peer.set("behaviour", "hang"));
        QTRY_COMPARE_WITH_TIMEOUT(u().statusbar->currentMessage(), QString("Verbindung zu flRig unterbrochen"), 5000);
        QCOMPARE(u().label_CATfrequency->text(), QString("0.00"));
        QCOMPARE(u().label_CATfrequency->styleSheet(), kRed);
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Nicht verbunden)"));
        QCOMPARE(u().comboBox_QSOband->currentText(), QString("40"));
        QVERIFY(w->CATconnected);

        QElapsedTimer clock;
        clock.start();
        u().comboBox_QSOband->setCurrentText("80");
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));

        clock.restart();
        u().action_CAT_flRigconnect->trigger();
        QVERIFY2(clock.elapsed() <= RigControl::kPollPassTimeoutMs + 300, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!w->CATconnected);
        QCOMPARE(u().action_CAT_flRigconnect->text(), QString("Starte Verbindung zu flRig"));
        QVERIFY(u().label_CATfrequency->isHidden());
        w->UI_Signal_CAT_Freq_Mode({3505000.0, "CW"});
        QCOMPARE(u().label_CATfrequency->text(), QString("0.00"));
        QCOMPARE(u().comboBox_QSOband->currentText(), QString("80"));
    }

    // CW through flrig: the keys, the keyboard field, speed and stop.
    void cwThroughFlrig()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        start({{"CAT_Port", peer.port()}, {"CW_Keyer_selected", "flRig"}});
        connectTo(peer);
        QVERIFY(peer.calls().contains("rig.cwio_send 0")); // any CW is stopped on connecting
        peer.clear();
        w->UI_Helper_SendCW_message_F1();
        u().comboBox_CW_Run_SNP->setCurrentText("SnP");
        u().lineEdit_Othercall->setText("OE3XYZ");
        w->UI_Helper_SendCW_message_F1();
        QTest::keyClicks(u().lineEdit_CW_message_direkt, "cq");
        QCOMPARE(u().lineEdit_CW_message_direkt->text(), QString("cq"));
        QTest::keyClicks(u().lineEdit_CW_message_direkt, " ");
        QCOMPARE(u().lineEdit_CW_message_direkt->text(), QString());
        u().spinBox_CWWPM->setValue(30);
        w->UI_Helper_SendCW_Stop();
        QCOMPARE(peer.calls(), (QStringList{"rig.cwio_text CQ OE OE0TST ", "rig.cwio_text OE3XYZ DE OE0TST ",
                                            "rig.cwio_text CQ ", "rig.cwio_set_wpm 30", "rig.cwio_send 0",
                                            "rig.cwio_send 1"}));
    }

    // Insert keys the confirmation only for a contact that will really be logged.
    void insertConfirmsOnlyWhatIsLogged_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("logged");
        QTest::newRow("complete") << "OE3XYZ" << "AM" << true;
        QTest::newRow("call too short") << "OE3" << "AM" << false;
        QTest::newRow("question mark") << "OE3?YZ" << "AM" << false;
        QTest::newRow("one-character exchange") << "OE3XYZ" << "A" << false;
        QTest::newRow("no exchange") << "OE3XYZ" << "" << false;
    }
    void insertConfirmsOnlyWhatIsLogged()
    {
        QFETCH(QString, call);
        QFETCH(QString, exchange);
        QFETCH(bool, logged);
        FlrigStandIn peer;
        QVERIFY(peer.running());
        start({{"CAT_Port", peer.port()}});
        connectTo(peer);
        peer.clear();
        u().lineEdit_Othercall->setText(call);
        u().lineEdit_districtdirect->setText(exchange);
        w->UI_Helper_InerstKeyPressed();
        QCOMPARE(w->QSOdict.size(), logged ? 1 : 0);
        QCOMPARE(peer.count("rig.cwio_text"), logged ? 1 : 0);
        if (logged)
            QVERIFY(peer.calls().contains("rig.cwio_text TU CQ OE OE0TST "));
    }

    void settingsDialog()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        start({});
        QString testedText;
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *d = qobject_cast<CATandCWSettingsDialog *>(modal);
            QVERIFY(d);
            QCOMPARE(d->ipv4address->text(), QString("127.0.0.1"));
            QCOMPARE(d->catport->value(), 12345);
            d->catport->setValue(peer.port().toInt());
            d->ipv4address->setText("  127.0.0.1 ");
            d->init_cat_button->click(); // the test uses the text as typed: fails
            QCOMPARE(d->init_cat_button->styleSheet(), QString("QPushButton{color : red;}"));
            d->ipv4address->setText("127.0.0.1");
            d->init_cat_button->click();
            testedText = d->init_cat_button->text();
            d->ipv4address->setText(" 127.0.0.1  ");
            d->flrigautoconnect->setChecked(true);
            d->accept();
        });
        w->menu_CAT_settings();
        QCOMPARE(testedText, QString("Verbunden mit flRig Version: 2.0.0-standin"));
        QSettings s(QStringLiteral("BrisolvaneZEFA"), QStringLiteral("BrisolvaneZEFA"));
        QCOMPARE(s.value("CAT_IPv4Adress").toString(), QString("127.0.0.1"));
        QCOMPARE(s.value("CAT_Port").toString(), peer.port());
        QCOMPARE(s.value("CAT_AutoEnable").toInt(), 1);
    }

    void macroDialogAndButtons()
    {
        start({});
        QCOMPARE(u().pushButton_CW_F1->text(), QString("F1 CQ OE"));
        QCOMPARE(u().pushButton_CW_F1->toolTip(), QString("F1  CQ OE $MYCALL"));
        QCOMPARE(u().pushButton_CW_F7->text(), QString("F7 ?"));
        GuiTest::onNextModal([](QWidget *modal) {
            auto *d = qobject_cast<CW_Messages_Dialog *>(modal);
            QVERIFY(d);
            QCOMPARE(d->cw_insertkey->text(), QString("TU CQ OE $MYCALL"));
            d->cw_run_m1->setText("  Ruf ; CQ TEST $MYCALL  ");
            d->cw_run_m3->setText("ohne Semikolon");
            d->accept();
        });
        w->UI_Helper_CW_Makros();
        QCOMPARE(w->prefs.CW_Messages_List.at(0), QString("Ruf ; CQ TEST $MYCALL"));
        QCOMPARE(u().pushButton_CW_F1->text(), QString("F1 Ruf "));
        QCOMPARE(u().pushButton_CW_F1->toolTip(), QString("F1  CQ TEST $MYCALL"));
        QCOMPARE(u().pushButton_CW_F3->text(), QString("F3 ohne Semikolon"));
        QCOMPARE(u().pushButton_CW_F3->toolTip(), QString("F3  TU $MYCALL")); // kept from before
        QSettings s(QStringLiteral("BrisolvaneZEFA"), QStringLiteral("BrisolvaneZEFA"));
        QCOMPARE(s.value("CW_Messages_List").toStringList().value(0), QString("Ruf ; CQ TEST $MYCALL"));

        w->UI_Helper_CW_Switch_Run_SnP();
        QCOMPARE(u().pushButton_CW_F1->text(), QString("F1 UR DE MY"));
        w->UI_Helper_CW_Switch_Run_SnP();
        QCOMPARE(u().comboBox_CW_Run_SNP->currentText(), QString("RUN"));
        QCOMPARE(u().pushButton_CW_F1->text(), QString("F1 Ruf "));
    }

    void keyerDialogStoresByMeaning()
    {
        start({});
        GuiTest::onNextModal([](QWidget *modal) {
            auto *d = qobject_cast<CW_Keyer_Config *>(modal);
            QVERIFY(d);
            QVERIFY(d->Combobox_winkeyerrate->isHidden());
            d->select_cw_device->setCurrentText("WinKeyer");
            QVERIFY(!d->Combobox_winkeyerrate->isHidden());
            d->Combobox_winkeyerrate->setCurrentText("9600");
            d->Combobox_winkeyerStopBit->setCurrentText("STOPBITS_ONE");
            d->Combobox_winkeyerparity->setCurrentText("PARITY_ODD");
            d->Combobox_winkeyerHWflow->setCurrentText("RTSCTS");
            d->WinKeyerautoconnect->setChecked(true);
            d->accept();
        });
        w->UI_Helper_CW_Keyerconfig();
        QSettings s(QStringLiteral("BrisolvaneZEFA"), QStringLiteral("BrisolvaneZEFA"));
        QCOMPARE(s.value("CW_Keyer_selected").toString(), QString("WinKeyer"));
        const QStringList stored = s.value("CW_WinKeyer_Settings").toStringList();
        QCOMPARE(stored.mid(1), QStringList({"9600", "EIGHTBITS", "STOPBITS_ONE", "PARITY_ODD", "RTSCTS"}));
        QCOMPARE(s.value("WinKeyer_AutoEnable").toInt(), 1);
    }

    // The WinKeyer as the operator uses it: connect, F1 with the call and exchange filled
    // in, the speed knob, and a pulled adapter.
    void winKeyerInTheWindow()
    {
        KeyerPeer peer;
        QVERIFY(peer.ready());
        start({{"CW_Keyer_selected", "WinKeyer"},
               {"CW_WinKeyer_Settings",
                QStringList{peer.hostPort(), "1200", "EIGHTBITS", "STOPBITS_TWO", "PARITY_NONE", "None"}}});
        u().actionWinKeyer_Autostart->trigger();
        QVERIFY(w->WKconnected);
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Verbunden mit WinKeyer)"));
        QCOMPARE(u().actionWinKeyer_Autostart->text(), QString("WinKeyer trennen"));
        QVERIFY(u().actionWinKeyer_Autostart->isChecked());
        QVERIFY(peer.waitReceived(4));
        peer.clearReceived();

        u().comboBox_CW_Run_SNP->setCurrentText("RUN");
        // The operator's keys in the call-sign field: F1 calls CQ, F5 sends the typed call.
        u().lineEdit_Othercall->setFocus();
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_F1);
        QVERIFY(peer.waitReceived(14));
        QCOMPARE(peer.received(), QByteArray("CQ OE OE0TST |"));
        peer.clearReceived();
        u().lineEdit_Othercall->setText("OE3ABC");
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_F5);
        QVERIFY(peer.waitReceived(8));
        QCOMPARE(peer.received(), QByteArray("OE3ABC |"));
        peer.clearReceived();
        u().lineEdit_Othercall->setText("OE");
        u().pushButton_CW_F2->click();
        const QString rst = u().comboBox_QSORSTS->currentText();
        QString cut = rst;
        cut.replace('9', 'N');
        const QByteArray expected = (cut + " AM AM |").toLatin1();
        QVERIFY(peer.waitReceived(expected.size()));
        QCOMPARE(peer.received(), expected);

        const int before = u().spinBox_CWWPM->value();
        QVERIFY(before != 27);
        peer.clearReceived();
        peer.send(QByteArray(1, char(140)));
        // The keyer's echo of the two messages is read first, one byte per 250 ms poll.
        QTRY_COMPARE_WITH_TIMEOUT(u().spinBox_CWWPM->value(), 27, 15000);
        QVERIFY(peer.waitReceived(2));
        QCOMPARE(peer.received().right(2), QByteArray("\x02\x1B", 2));

        peer.killSocat();
        QTRY_COMPARE_WITH_TIMEOUT(u().statusbar->currentMessage(), QString("Verbindung zu WinKeyer verloren"), 5000);
        QVERIFY(!w->WKconnected);
        QVERIFY(!w->WinkeyerCommunicationObj);
        QVERIFY(!u().actionWinKeyer_Autostart->isChecked());
        QCOMPARE(u().actionWinKeyer_Autostart->text(), QString("Gewählten Keyer verbinden"));
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Nicht verbunden)"));
    }

    void winKeyerPortMissing()
    {
        start({{"CW_Keyer_selected", "WinKeyer"}});
        MessageBox::setNextAnswer(QMessageBox::Ok);
        u().actionWinKeyer_Autostart->trigger();
        QCOMPARE(MessageBox::shown(),
                 QStringList("Verbindung zu Winkeyer | Verbindung zu Winkeyer auf Anschluss COM1 fehlgeschlagen. "
                             "Überprüfe Porteinstellungen und Zugriffsrechte. Möglicherweise nutzt eine andere "
                             "Software bereits diese Verbindung?"));
        QVERIFY(!w->WKconnected);
        QVERIFY(!u().actionWinKeyer_Autostart->isChecked());
    }
};

QTEST_MAIN(TestCatCw)
#include "tst_catcw.moc"
