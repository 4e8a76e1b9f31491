// The radio and keyer panel on its own: widgets of the test's own, no main window; the radio
// is the scripted flrig stand-in.
#include "contest/ContestDefinition.h"
#include "contest/UtilParameters.h"
#include "core/AppSettings.h"
#include "dialogs/MessageBox.h"
#include "gui/GuiTestSupport.h"
#include "parts/RadioPanel.h"
#include "peers/FlrigStandIn.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTcpServer>
#include <QtTest>
#include <memory>

namespace {
// The panel's widgets, as a window would place them.
struct Form {
    // Stands first so that it is constructed before the widgets below name it as their parent. It
    // owns them through that parent link, so the plain pointers need no deletes.
    QWidget window;
    QLabel *frequency = new QLabel(&window);
    QLabel *caption = new QLabel(QStringLiteral("Frequ. kHz"), &window);
    QComboBox *band = new QComboBox(&window);
    QComboBox *mode = new QComboBox(&window);
    QComboBox *runOrSnp = new QComboBox(&window);
    QSpinBox *wpm = new QSpinBox(&window);
    QLineEdit *keyboardField = new QLineEdit(&window);
    QPushButton *stop = new QPushButton(&window);
    QDockWidget *dock = new QDockWidget(QStringLiteral("CW Keyer"), &window);
    QAction *connectRadio = new QAction(QStringLiteral("flRig verbinden (CAT)"), &window);
    QAction *radioSettings = new QAction(&window);
    QAction *connectKeyer = new QAction(QStringLiteral("Gewählten Keyer verbinden"), &window);
    QAction *keyerSettings = new QAction(&window);
    QAction *macroSettings = new QAction(&window);
    QStatusBar *statusBar = new QStatusBar(&window);
    std::array<QPushButton *, 7> buttons{};

    // A combo box filled from empty selects its first item, so a fresh form starts on band 80 and
    // mode SSB. The tests rely on that: "80" is the band a contact carries without a radio.
    Form()
    {
        for (QPushButton *&b : buttons)
            b = new QPushButton(&window);
        band->addItems({"80", "40"});
        mode->addItems({"SSB", "CW"});
        wpm->setRange(5, 99);
        wpm->setValue(22);
        // Without this, trigger() would not toggle a checked state, and the isChecked() tests in
        // failedLinks() would pass whatever the panel did.
        connectRadio->setCheckable(true);
        connectKeyer->setCheckable(true);
    }

    // Copies pointers, not widgets: ownership stays with the form, which therefore has to outlive
    // the panel built from them.
    RadioPanel::Widgets widgets()
    {
        RadioPanel::Widgets w;
        w.frequency = frequency;
        w.frequencyCaption = caption;
        w.band = band;
        w.mode = mode;
        w.runOrSnp = runOrSnp;
        w.wpm = wpm;
        w.keyboardField = keyboardField;
        w.macroButtons = buttons;
        w.stop = stop;
        w.dock = dock;
        w.connectRadio = connectRadio;
        w.radioSettings = radioSettings;
        w.connectKeyer = connectKeyer;
        w.keyerSettings = keyerSettings;
        w.macroSettings = macroSettings;
        w.statusBar = statusBar;
        w.dialogParent = &window;
        return w;
    }
};

// Finds a port where nothing listens: port 0 lets the system pick a free one, and the server
// closes when it goes out of scope on return. Nothing reserves the number afterwards.
QString closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return QString::number(s.serverPort());
}
} // namespace

class TestRadioPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<QSettings> settings;
    Preferences prefs;
    ContestDefinition contest;
    BandTable bands;
    std::unique_ptr<Form> form;
    std::unique_ptr<RadioPanel> panel;

    // Runs inside the tests rather than in init(), so that a test can first set the preferences,
    // such as the radio's port, that the panel is to work with.
    void build()
    {
        form = std::make_unique<Form>();
        // Fixed values make the expanded macro predictable; mycall is the one that shows up in the
        // text followsTheRadioAndKeysIt() expects at the radio.
        const auto variables = [this] {
            CwMessages::Variables v;
            v.mycall = "OE0TST";
            v.othercall = "OE3XYZ";
            v.myexch = "AM";
            v.urexch = "WI";
            v.rst = "599";
            return v;
        };
        panel = std::make_unique<RadioPanel>(form->widgets(),
                                             RadioPanel::Context{prefs, *settings, contest, bands, variables});
    }

private slots:
    void initTestCase() { MessageBox::setTestGuard(true); }
    void init()
    {
        env = std::make_unique<GuiTest::Environment>();
        settings = std::make_unique<QSettings>(ZefaSettings::organisation(), ZefaSettings::application());
        // Qt Test runs the test functions on one object, so these members would carry over the
        // port and keyer values of the previous test unless they were replaced here.
        prefs = Preferences();
        prefs.CW_Messages_List = ZefaSettings::defaultCwMessages();
        contest = ContestDefinition();
        contest.contestname = "ZEFA 80/40m";
        contest.bands = QStringList{"80", "40"};
        contest.modes = QStringList{"SSB", "CW"};
        MessageBox::clearRecord();
    }
    void cleanup()
    {
        // The panel works on the form's widgets and goes first. Links it has given up may still be
        // winding down, so they are waited for before the settings and the environment disappear.
        panel.reset();
        form.reset();
        RadioLink::waitForRetiredLinks();
        settings.reset();
        env.reset();
        // Stands last because a failing QCOMPARE returns from the function, which would skip the
        // resets above.
        QCOMPARE(MessageBox::unexpected(), QStringList());
    }

    // Connected through its action, the panel shows the radio, a contact would carry the
    // radio's frequency, a macro key goes to the radio with its variables filled in, and
    // the action disconnects again.
    void followsTheRadioAndKeysIt()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        // One frequency in Hz serves the checks below: 3505000.0 is shown as 3505.00 kHz, selects
        // band 80 and goes into a contact as f3505000.0.
        QVERIFY(peer.set("vfo", 3505000.0));
        QVERIFY(peer.set("mode", "CW"));
        prefs.CAT_Port = peer.port();
        build();
        QVERIFY(form->frequency->isHidden());
        QCOMPARE(form->runOrSnp->currentText(), QString("RUN"));
        panel->updateMacroButtons();
        QCOMPARE(form->buttons[0]->text(), QString("F1 CQ OE"));

        form->connectRadio->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(panel->radioConnected(), 5000);
        QCOMPARE(form->connectRadio->text(), QString("Trenne Verbindung zu flRig"));
        QCOMPARE(form->dock->windowTitle(), QString("CW Makros (Verbunden mit flRig)"));
        QTRY_COMPARE_WITH_TIMEOUT(form->frequency->text(), QString("3505.00"), 5000);
        QCOMPARE(form->frequency->styleSheet(), QString("QLabel{background : wheat;}"));
        QVERIFY(!form->frequency->isHidden());
        QCOMPARE(form->band->currentText(), QString("80"));
        QCOMPARE(form->mode->currentText(), QString("CW"));
        QCOMPARE(panel->contactBandField(), QString("f3505000.0"));

        peer.clear();
        form->buttons[0]->click();
        QTRY_VERIFY_WITH_TIMEOUT(peer.calls().contains("rig.cwio_text CQ OE OE0TST "), 5000);

        form->connectRadio->trigger();
        // Checked without waiting, unlike the connection: when trigger() returns, the link must
        // already be gone.
        QVERIFY(!panel->radioConnected());
        QVERIFY(!panel->hasRadioLink());
        QCOMPARE(form->connectRadio->text(), QString("Starte Verbindung zu flRig"));
        QVERIFY(form->frequency->isHidden());
        QCOMPARE(panel->contactBandField(), QString("80")); // the band box again
    }

    // A radio that cannot be reached and a keyer port that does not exist: the operator is
    // told, and the panel stays disconnected.
    void failedLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("box");
        // Taken once, because the number has to be the same in the preferences and in the expected
        // message.
        const QString port = closedPort();
        QTest::newRow("radio") << port
                               << "Verbindung zu flRig | Verbindung zu flRig IP 127.0.0.1:" + port
                                      + " abgebrochen oder nicht möglich. Oder Lesen von Frequenz oder Mode nicht "
                                        "unterstützt.";
        QTest::newRow("keyer") << QString()
                               << "Verbindung zu Winkeyer | Verbindung zu Winkeyer auf Anschluss /dev/zefa-no-such-port "
                                  "fehlgeschlagen. Überprüfe Porteinstellungen und Zugriffsrechte. Möglicherweise "
                                  "nutzt eine andere Software bereits diese Verbindung?";
    }
    void failedLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, box);
        // The keyer row has an empty port, which is what tells the two cases apart.
        const bool radio = !link.isEmpty();
        prefs.CAT_Port = link;
        prefs.CW_Keyer_selected = "WinKeyer";
        prefs.CW_WinKeyer_Settings =
            QStringList{"/dev/zefa-no-such-port", "1200", "EIGHTBITS", "STOPBITS_TWO", "PARITY_NONE", "None"};
        build();
        // The answer has to be ready before the trigger, as the box may open inside it.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        (radio ? form->connectRadio : form->connectKeyer)->trigger();
        // Compares the complete record, which init() emptied, so a second box fails the test as
        // well as a missing one.
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::shown(), QStringList(box), 5000);
        QVERIFY(!panel->radioConnected());
        QVERIFY(!panel->hasRadioLink());
        QVERIFY(!panel->keyerConnected());
        QVERIFY(!panel->hasKeyerLink());
        // trigger() has checked the action by itself; after the failure the panel must have
        // unchecked it again.
        QVERIFY(!form->connectRadio->isChecked());
        QVERIFY(!form->connectKeyer->isChecked());
        QCOMPARE(form->dock->windowTitle(), QString("CW Makros (Nicht verbunden)"));
        QCOMPARE(panel->contactBandField(), QString("80"));
    }
};

QTEST_MAIN(TestRadioPanel)
#include "tst_radiopanel.moc"
