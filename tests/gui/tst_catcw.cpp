// The radio and keyer in the main window: flrig through a scripted stand-in, the WinKeyer
// through a pty pair with the keyer emulator.
#include "BrisolvaneZEFA.h"
#include "dialogs/CATandCWSettingsDialog.h"
#include "dialogs/CW_Keyer_Config.h"
#include "dialogs/CW_Messages_Dialog.h"
#include "dialogs/MessageBox.h"
#include "gui/CwCases.h"
#include "gui/GuiTestSupport.h"
#include "gui/RadioForm.h"
#include "gui/RadioWindow.h"
#include "peers/FlrigStandIn.h"
#include "peers/KeyerPeer.h"
#include "rig/RigControlCAT.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <functional>
#include <limits>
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
    std::unique_ptr<GuiTest::RadioForm> form;

    void start(const QHash<QString, QVariant> &prefs) { GuiTest::startRadioWindow(env, w, prefs, form); }

    GuiTest::RadioForm &u() { return *form; }

    static QString closedPort()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return QString::number(s.serverPort());
    }

    // Connects the main window to the stand-in through the menu; the link comes up on its
    // own thread. Waits until the calls made on connecting (stop, then speed) have gone out.
    void connectTo(const FlrigStandIn &peer)
    {
        u().action_CAT_flRigconnect->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w->radioPanel().radioConnected(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(peer.count("rig.cwio_set_wpm") > 0, 5000);
    }

    // Connects the main window to the WinKeyer emulator and waits for host open and the
    // first speed to have arrived; the keyer's record is then cleared.
    void connectKeyer(KeyerPeer &peer)
    {
        w->radioPanel().setKeyerHostOpenPause(100);
        u().actionWinKeyer_Autostart->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w->radioPanel().keyerConnected(), 5000);
        QVERIFY(peer.waitReceived(6));
        peer.clearReceived();
    }

    static QHash<QString, QVariant> keyerPrefs(KeyerPeer &peer)
    {
        return {{"CW_Keyer_selected", "WinKeyer"},
                {"CW_WinKeyer_Settings",
                 QStringList{peer.hostPort(), "1200", "EIGHTBITS", "STOPBITS_TWO", "PARITY_NONE", "None"}}};
    }

    // The longest time the window's thread spends in one step (a key press, a band choice,
    // one pass of its event loop) of `steps`; the name of that step in `which`.
    static qint64 longestStall(const QVector<QPair<QString, std::function<void()>>> &steps, QString *which)
    {
        qint64 longest = 0;
        QElapsedTimer clock;
        auto measure = [&](const QString &name, const std::function<void()> &step) {
            clock.start();
            step();
            if (clock.elapsed() > longest) {
                longest = clock.elapsed();
                *which = name;
            }
        };
        for (const auto &step : steps) {
            measure(step.first, step.second);
            measure(QStringLiteral("events after ") + step.first, [] { QCoreApplication::processEvents(); });
        }
        return longest;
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
        form.reset();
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
        QVERIFY2(clock.elapsed() < 50, qPrintable(QString::number(clock.elapsed()))); // the window never waits
        QTRY_COMPARE_WITH_TIMEOUT(
            MessageBox::shown(),
            QStringList("Verbindung zu flRig | Verbindung zu flRig IP 127.0.0.1:" + port
                        + " abgebrochen oder nicht möglich. Oder Lesen von Frequenz oder Mode nicht unterstützt."),
            5000);
        QVERIFY(!w->radioPanel().radioConnected());
        QVERIFY(!w->radioPanel().hasRadioLink());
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
        peer.clear();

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
        // The boxes followed; nothing was sent back (USB on 80 m stayed USB).
        const QStringList sent = peer.calls().filter(QRegularExpression("^rig\\.set_"));
        QVERIFY2(sent.isEmpty(), qPrintable(sent.join(" | ")));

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
        GuiTest::choose(u().comboBox_QSOband, "40");
        QTRY_VERIFY_WITH_TIMEOUT(peer.calls().contains("rig.set_vfo 7060000.0"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("7060.00"), 5000);
        peer.clear();
        GuiTest::choose(u().comboBox_QSOband, "80");
        QTRY_VERIFY_WITH_TIMEOUT(peer.calls().contains("rig.set_vfo 3600000.0"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("3600.00"), 5000);
        peer.clear();
        GuiTest::choose(u().comboBox_QSOmode, "CW");
        QTRY_VERIFY_WITH_TIMEOUT(peer.calls().contains("rig.set_mode CW-U"), 5000);
    }

    // Logged contacts on 80 m must not become the radio's way back to 80 m: only what the
    // radio reported is tuned to when the operator picks the band again.
    void loggedFrequenciesDoNotRetuneTheRadio()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        QVERIFY(peer.set("vfo", 3600000.0));
        start({{"CAT_Port", peer.port()}});
        connectTo(peer);
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("3600.00"), 5000);
        u().lineEdit_Othercall->setText("OE3XYZ");
        u().lineEdit_districtdirect->setText("AM");
        w->QSO_Add_new_contact();
        // An old contact further down the band, found by the partial-call lookup and the
        // list refresh.
        QSOrecord old = w->QSOdict.last();
        old[0] = "1";
        old[2] = "OE3ABC";
        old[3] = "f3510000.0";
        w->QSOdict.insert("1", old);
        w->rebuildQsoList();
        w->UI_Update_Statstable();
        u().lineEdit_Othercall->setText("OE3A");
        QVERIFY(peer.set("vfo", 7050000.0));
        QTRY_COMPARE_WITH_TIMEOUT(u().comboBox_QSOband->currentText(), QString("40"), 5000);
        peer.clear();
        GuiTest::choose(u().comboBox_QSOband, "80");
        QTRY_VERIFY_WITH_TIMEOUT(!peer.calls().filter("rig.set_vfo").isEmpty(), 5000);
        QCOMPARE(peer.calls().filter("rig.set_vfo"), QStringList("rig.set_vfo 3600000.0"));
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
        QVERIFY(w->radioPanel().radioConnected());
        auto *indicator = w->findChild<QLabel *>("label_radiolink");
        QVERIFY(indicator && indicator->isVisible());
        QVERIFY2(QRegularExpression("^flRig getrennt, neuer Versuch um \\d\\d:\\d\\d:\\d\\d UTC$")
                     .match(indicator->text())
                     .hasMatch(),
                 qPrintable(indicator->text()));

        // A contact logged now carries the band box's band, not the 0.00 of the dead link.
        u().lineEdit_Othercall->setText("OE3XYZ");
        u().lineEdit_districtdirect->setText("AM");
        w->QSO_Add_new_contact();
        QCOMPARE(w->QSOdict.last().at(3), QString("40"));

        QElapsedTimer clock;
        clock.start();
        GuiTest::choose(u().comboBox_QSOband, "80");
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));

        // flrig answers again: the link comes back by itself.
        QVERIFY(peer.set("behaviour", "normal"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->radioPanel().radioLinkDown(), 10000);
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Verbunden mit flRig)"));
        QVERIFY(indicator->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("7050.00"), 5000);
        QVERIFY(peer.set("behaviour", "hang"));
        QTRY_VERIFY_WITH_TIMEOUT(w->radioPanel().radioLinkDown(), 5000);

        clock.restart();
        u().action_CAT_flRigconnect->trigger();
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!w->radioPanel().radioConnected());
        QCOMPARE(u().action_CAT_flRigconnect->text(), QString("Starte Verbindung zu flRig"));
        QVERIFY(u().label_CATfrequency->isHidden());
        const QString band = u().comboBox_QSOband->currentText();
        w->UI_Signal_CAT_Freq_Mode({3505000.0, "CW"});
        QCOMPARE(u().label_CATfrequency->text(), QString("0.00"));
        QCOMPARE(u().comboBox_QSOband->currentText(), band);
    }

    // CW through flrig: the keys, the keyboard field, speed and stop.
    void cwThroughFlrig()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        start({{"CAT_Port", peer.port()}, {"CW_Keyer_selected", "flRig"}});
        u().spinBox_CWWPM->setValue(24);
        connectTo(peer);
        // On connecting any CW is stopped and the radio gets the speed the box shows.
        QTRY_VERIFY_WITH_TIMEOUT(peer.calls().contains("rig.cwio_set_wpm 24"), 5000);
        QVERIFY(peer.calls().contains("rig.cwio_send 0"));
        QVERIFY(peer.calls().indexOf("rig.cwio_send 0") < peer.calls().indexOf("rig.cwio_set_wpm 24"));
        peer.clear();
        w->UI_Helper_SendCW_message_F1();
        u().comboBox_CW_Run_SNP->setCurrentText("SnP");
        u().lineEdit_Othercall->setText("OE3XYZ");
        w->UI_Helper_SendCW_message_F1();
        QTest::keyClicks(u().lineEdit_CW_message_direkt, "cq");
        QCOMPARE(u().lineEdit_CW_message_direkt->text(), QString("cq"));
        u().lineEdit_CW_message_direkt->insert(QString::fromUtf8("grüße ")); // as a keyboard with umlauts types it
        QCOMPARE(u().lineEdit_CW_message_direkt->text(), QString());
        const QStringList texts{"rig.cwio_text CQ OE OE0TST ", "rig.cwio_text OE3XYZ DE OE0TST ",
                                "rig.cwio_text CQGRUESSE "};
        QTRY_COMPARE_WITH_TIMEOUT(peer.calls().filter("rig.cwio_text"), texts, 5000);
        peer.clear();
        u().spinBox_CWWPM->setValue(30);
        // Readings may come in between; nothing else goes to the radio.
        QTRY_COMPARE_WITH_TIMEOUT(peer.calls().filter(QRegularExpression("^(?!rig\\.get_)")),
                                  QStringList{"rig.cwio_set_wpm 30"}, 5000);
        peer.clear();
        w->UI_Helper_SendCW_Stop();
        QTRY_COMPARE_WITH_TIMEOUT(peer.calls().filter("rig.cwio"), (QStringList{"rig.cwio_send 0", "rig.cwio_send 1"}),
                                  5000);
    }

    // What the operator keys reaches flrig and the WinKeyer alike: one text after the other
    // with a word space between, the report that will be logged, letters mapped for Morse
    // and what has no sign named in the status bar.
    void cwOnEveryPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("index");
        const QVector<CwCases::Case> all = CwCases::cases();
        for (const QString path : {"flRig", "WinKeyer"})
            for (int i = 0; i < all.size(); ++i)
                QTest::newRow(qPrintable(path + ": " + all.at(i).name)) << path << i;
    }
    void cwOnEveryPath()
    {
        QFETCH(QString, path);
        QFETCH(int, index);
        const CwCases::Case c = CwCases::cases().at(index);
        if (path == "flRig") {
            FlrigStandIn peer;
            QVERIFY(peer.running());
            start({{"CAT_Port", peer.port()}, {"CW_Keyer_selected", "flRig"}});
            connectTo(peer);
            peer.clear();
            c.act(*w);
            QStringList expected;
            for (const QString &text : c.keyed)
                expected << "rig.cwio_text " + text + " ";
            QTRY_COMPARE_WITH_TIMEOUT(peer.calls().filter("rig.cwio_text"), expected, 5000);
        } else {
            KeyerPeer peer;
            QVERIFY(peer.ready());
            start(keyerPrefs(peer));
            connectKeyer(peer);
            c.act(*w);
            QByteArray expected;
            for (const QString &text : c.keyed)
                expected += (text + " |").toLatin1();
            QVERIFY(peer.waitReceived(expected.size()));
            QCOMPARE(peer.received(), expected);
        }
        if (!c.note.isEmpty())
            QCOMPARE(u().statusbar->currentMessage(), c.note);
    }

    // While flrig hangs, the keys an operator presses never hold up the window.
    void windowNeverWaitsWhileFlrigHangs()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        start({{"CAT_Port", peer.port()}, {"CW_Keyer_selected", "flRig"}});
        connectTo(peer);
        u().lineEdit_Othercall->setFocus();
        QVector<QPair<QString, std::function<void()>>> steps;
        const auto key = [&](Qt::Key k) { return [&, k] { QTest::keyClick(u().lineEdit_Othercall, k); }; };
        steps.append({"F1", key(Qt::Key_F1)});
        for (int i = 0; i < 30; ++i)
            steps.append({"Page Up", key(Qt::Key_PageUp)});
        steps.append({"Escape", key(Qt::Key_Escape)});
        // Once with flrig answering, so that the window's own first paints of what the keys
        // change are not counted.
        QString which;
        longestStall(steps, &which);
        QTRY_COMPARE_WITH_TIMEOUT(peer.count("rig.cwio_send"), 4, 5000);
        QVERIFY(peer.set("behaviour", "hang"));
        // The quietest of three runs: a busy test machine may take the thread away at any
        // moment, which no program can help.
        qint64 stall = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run)
            stall = qMin(stall, longestStall(steps, &which));
        qInfo("longest stall of the window while flrig hangs: %lld ms (%s)", stall, qPrintable(which));
        QVERIFY2(stall <= 20, qPrintable(QString::number(stall) + " ms in " + which));
        QTRY_VERIFY_WITH_TIMEOUT(w->radioPanel().radioLinkDown(), 5000);
    }

    // Requests that pile up behind a slow flrig are merged: thirty speed steps become one
    // call with the latest speed, the stop goes ahead of it, and no text goes after it.
    void requestsPileUpAndMerge()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        start({{"CAT_Port", peer.port()}, {"CW_Keyer_selected", "flRig"}});
        const int before = u().spinBox_CWWPM->value();
        connectTo(peer);
        QTRY_VERIFY_WITH_TIMEOUT(peer.count("rig.cwio_set_wpm") == 1, 5000);
        // Only the calls that change something are slow: readings stay quick, so the link
        // stays up however busy the test machine is.
        QVERIFY(peer.set("behaviour", "slowsets:0.3"));
        peer.clear();
        GuiTest::choose(u().comboBox_QSOband, "40"); // keeps the link busy for 0.3 s
        u().lineEdit_Othercall->setFocus();
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_F1);
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(u().lineEdit_Othercall, Qt::Key_PageUp);
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_Escape);
        const QString speed = QString("rig.cwio_set_wpm %1").arg(before + 30);
        // The band change may have been taken together with the keys, and then goes after them.
        QTRY_VERIFY_WITH_TIMEOUT(peer.calls().contains(speed) && peer.count("rig.set_vfo") > 0, 10000);
        // The text of F1 goes out only if the link took it before Escape came; never after.
        const QStringList calls = peer.calls();
        const QString shown = calls.join(" | ");
        QVERIFY2(calls.filter("rig.cwio_set_wpm").size() == 1, qPrintable(shown));
        QVERIFY2(calls.filter("rig.set_vfo").size() == 1, qPrintable(shown));
        QVERIFY2(calls.filter("rig.cwio_text").size() <= 1, qPrintable(shown));
        const int stop = calls.indexOf("rig.cwio_send 0");
        QVERIFY2(stop >= 0 && stop < calls.indexOf(speed), qPrintable(shown));
        if (calls.contains("rig.cwio_text CQ OE OE0TST "))
            QVERIFY2(calls.indexOf("rig.cwio_text CQ OE OE0TST ") < stop, qPrintable(shown));
        QVERIFY(!w->radioPanel().radioLinkDown());
    }

    // A flrig without the CW methods: the operator is told once, not on every key.
    void missingCwMethodsAreToldOnce()
    {
        FlrigStandIn peer({"--methods", "rig.get_vfo,rig.get_mode,rig.get_modes,rig.set_vfo,rig.cwio_set_wpm"});
        QVERIFY(peer.running());
        start({{"CAT_Port", peer.port()}, {"CW_Keyer_selected", "flRig"}});
        connectTo(peer);
        // Connecting stops CW: flrig cannot, and says so.
        const QString noStop = "flRig bietet kein rig.cwio_send: CW kann über flRig nicht gestoppt werden";
        QTRY_COMPARE_WITH_TIMEOUT(u().statusbar->currentMessage(), noStop, 5000);
        w->UI_Helper_SendCW_message_F1();
        const QString noText = "flRig bietet kein rig.cwio_text: CW-Texte können über flRig nicht gesendet werden";
        QTRY_COMPARE_WITH_TIMEOUT(u().statusbar->currentMessage(), noText, 5000);
        u().statusbar->clearMessage();
        peer.clear();
        w->UI_Helper_SendCW_message_F1();
        w->UI_Helper_SendCW_Stop();
        u().spinBox_CWWPM->setValue(u().spinBox_CWWPM->value() + 1);
        QTRY_COMPARE_WITH_TIMEOUT(peer.count("rig.cwio_set_wpm"), 1, 5000); // the link has worked off the keys
        QCOMPARE(u().statusbar->currentMessage(), QString());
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
        u().spinBox_CWWPM->setValue(u().spinBox_CWWPM->value() + 1); // goes out after any text
        QTRY_COMPARE_WITH_TIMEOUT(peer.count("rig.cwio_set_wpm"), 1, 5000);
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

    // Speed steps and F-keys while the WinKeyer is being opened wait for it and then go,
    // the latest speed last.
    void winKeyerTakesRequestsWhileConnecting()
    {
        KeyerPeer peer;
        QVERIFY(peer.ready());
        start(keyerPrefs(peer));
        u().spinBox_CWWPM->setValue(23);
        w->radioPanel().setKeyerHostOpenPause(300);
        u().actionWinKeyer_Autostart->trigger();
        QVERIFY(w->radioPanel().keyerConnecting());
        u().lineEdit_Othercall->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(u().lineEdit_Othercall, Qt::Key_PageUp);
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_F1);
        QVERIFY(!w->radioPanel().keyerConnected()); // all of it while host open is still under way
        QCOMPARE(u().spinBox_CWWPM->value(), 26);
        QTRY_VERIFY_WITH_TIMEOUT(w->radioPanel().keyerConnected(), 5000);
        const QByteArray expected =
            QByteArray("\x00\x02\x00\x02\x02\x17", 6) + "CQ OE OE0TST |" + QByteArray("\x02\x1A", 2);
        QVERIFY(peer.waitReceived(expected.size()));
        QCOMPARE(peer.received(), expected);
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
        u().spinBox_CWWPM->setValue(23);
        w->radioPanel().setKeyerHostOpenPause(100);
        u().actionWinKeyer_Autostart->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w->radioPanel().keyerConnected(), 5000);
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Verbunden mit WinKeyer)"));
        QCOMPARE(u().actionWinKeyer_Autostart->text(), QString("WinKeyer trennen"));
        QVERIFY(u().actionWinKeyer_Autostart->isChecked());
        // Host open, then the speed the box shows.
        QVERIFY(peer.waitReceived(6));
        QCOMPARE(peer.received(), QByteArray("\x00\x02\x00\x02\x02\x17", 6));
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
        // More macros: the keyer echoes some forty characters before the knob turns. All that
        // waits is read at once, so the knob shows within a poll or two.
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_F1);
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_F3);
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_F1);
        QVERIFY(peer.waitReceived(expected.size() + 39));
        peer.clearReceived();
        peer.send(QByteArray(1, char(140)));
        QTRY_COMPARE_WITH_TIMEOUT(u().spinBox_CWWPM->value(), 27, 1500);
        // The keyer set that speed itself from its knob: it is not sent back to it.
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_Escape);
        QVERIFY(peer.waitReceived(1));
        QCOMPARE(peer.received(), QByteArray("\x0A"));

        peer.killSocat();
        QTRY_COMPARE_WITH_TIMEOUT(u().statusbar->currentMessage(), QString("Verbindung zu WinKeyer verloren"), 5000);
        QVERIFY(!w->radioPanel().keyerConnected());
        QVERIFY(!w->radioPanel().hasKeyerLink());
        QVERIFY(!u().actionWinKeyer_Autostart->isChecked());
        QCOMPARE(u().actionWinKeyer_Autostart->text(), QString("Gewählten Keyer verbinden"));
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Nicht verbunden)"));
    }

    // A port with something else behind it: a device that never answers, or one that sends
    // text of its own (a GPS receiver), is no WinKeyer.
    void winKeyerPortWithoutAKeyer_data()
    {
        QTest::addColumn<QString>("far");
        QTest::newRow("silent") << "--silent";
        QTest::newRow("GPS receiver") << "--nmea";
    }
    void winKeyerPortWithoutAKeyer()
    {
        QFETCH(QString, far);
        KeyerPeer peer(far);
        QVERIFY(peer.ready());
        start(keyerPrefs(peer));
        w->radioPanel().setKeyerHostOpenPause(100);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        u().actionWinKeyer_Autostart->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::shown(),
                                  QStringList("Verbindung zu Winkeyer | Verbindung fehlgeschlagen: kein WinKeyer an "
                                              + peer.hostPort()
                                              + " (keine WinKeyer-Antwort auf Host Open innerhalb 1 s). Überprüfe, ob "
                                                "der richtige Anschluss gewählt ist und der WinKeyer eingeschaltet ist."),
                                  5000);
        QVERIFY(!w->radioPanel().keyerConnected());
        QVERIFY(!w->radioPanel().hasKeyerLink());
        QVERIFY(!u().actionWinKeyer_Autostart->isChecked());
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Nicht verbunden)"));
    }

    void winKeyerPortMissing()
    {
        start({{"CW_Keyer_selected", "WinKeyer"}});
        MessageBox::setNextAnswer(QMessageBox::Ok);
        u().actionWinKeyer_Autostart->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::shown(),
                 QStringList("Verbindung zu Winkeyer | Verbindung zu Winkeyer auf Anschluss COM1 fehlgeschlagen. "
                             "Überprüfe Porteinstellungen und Zugriffsrechte. Möglicherweise nutzt eine andere "
                             "Software bereits diese Verbindung?"), 5000);
        QVERIFY(!w->radioPanel().keyerConnected());
        QVERIFY(!u().actionWinKeyer_Autostart->isChecked());
    }
};

QTEST_MAIN(TestCatCw)
#include "tst_catcw.moc"
