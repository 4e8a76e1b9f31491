// The main window against the real flrig: Debian's flrig in its --test mode (a simulated
// radio) with its own configuration folder, on a private Xvfb display. flrig answers
// XML-RPC on its fixed port 12345.
#include "BrisolvaneZEFA.h"
#include "dialogs/MessageBox.h"
#include "gui/GuiTestSupport.h"
#include "gui/RadioForm.h"
#include "gui/RadioWindow.h"
#include "parts/RadioPanel.h"
#include "peers/PeerProcess.h"
#include "rig/XmlRpc.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

namespace {
const QString kFlrig = QStringLiteral("http://127.0.0.1:12345");

QVariant ask(const QString &method, const QVariantList &params = {})
{
    const XmlRpc::Result r = XmlRpc::call(kFlrig, method, params, 2000);
    return r.ok ? r.value : QVariant();
}
} // namespace

class TestFlrigPeer : public QObject
{
    Q_OBJECT

    QTemporaryDir flrigHome;
    PeerProcess xvfb;
    PeerProcess flrig;
    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<BrisolvaneZEFA> w;
    std::unique_ptr<GuiTest::RadioForm> form;

    GuiTest::RadioForm &u() { return *form; }

    static bool portTaken()
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, 12345);
        return probe.waitForConnected(500);
    }

    bool startFlrig()
    {
        flrig.start();
        if (!flrig.waitForStarted(10000))
            return false;
        return QTest::qWaitFor([] { return XmlRpc::call(kFlrig, "rig.get_vfo", {}, 500).ok; }, 30000);
    }

    void stopFlrig()
    {
        if (flrig.state() != QProcess::NotRunning) {
            flrig.terminate();
            if (!flrig.waitForFinished(5000)) {
                flrig.kill();
                flrig.waitForFinished(5000);
            }
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!portTaken(), "port 12345 is already in use; flrig cannot listen there");
        xvfb.setProgram(QStringLiteral("Xvfb"));
        xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1024x768x24")});
        xvfb.start();
        QVERIFY(xvfb.waitForStarted(10000));
        QByteArray display;
        QVERIFY(QTest::qWaitFor([&] {
            xvfb.waitForReadyRead(50);
            display += xvfb.readAllStandardOutput();
            return display.contains('\n');
        }, 20000));
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
        e.insert(QStringLiteral("HOME"), flrigHome.path());
        flrig.setProcessEnvironment(e);
        flrig.setProgram(QStringLiteral("flrig"));
        flrig.setArguments({QStringLiteral("--test"), QStringLiteral("--config-dir"), flrigHome.path() + "/"});
        flrig.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QVERIFY(startFlrig());
        MessageBox::setTestGuard(true);
    }

    void cleanupTestCase()
    {
        if (w && w->isVisible())
            GuiTest::quitWindow(w.get()); // "Beenden", with the upload left unticked
        form.reset();
        w.reset();
        env.reset();
        stopFlrig();
        xvfb.terminate();
        if (!xvfb.waitForFinished(5000)) {
            xvfb.kill();
            xvfb.waitForFinished(5000);
        }
    }

    // The operator's evening with the radio: the link comes up at start, the form follows
    // the radio, a contact is logged with the radio's frequency, another band tunes the
    // radio, and flrig going away marks the link down without freezing the window.
    void operatorSession()
    {
        QVERIFY(ask("rig.set_vfo", {14070000.0}).isValid());
        env = std::make_unique<GuiTest::Environment>();
        {
            QSettings s(QStringLiteral("BrisolvaneZEFA"), QStringLiteral("BrisolvaneZEFA"));
            s.setValue("CAT_AutoEnable", 1);
            s.setValue("CAT_Port", "12345");
        }
        BandTable::shared().resetLastFrequencies();
        w = std::make_unique<BrisolvaneZEFA>();
        RadioTiming timing = w->radioPanel().radioLinkTiming();
        timing.maxRetryMs = 2000;
        w->radioPanel().setRadioTiming(timing);
        form = std::make_unique<GuiTest::RadioForm>(w.get());
        QCOMPARE(form->missing, QStringList());
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY_WITH_TIMEOUT(w->radioPanel().radioConnected(), 10000);
        QCOMPARE(u().action_CAT_flRigconnect->text(), QString("Trenne Verbindung zu flRig"));
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("14070.00"), 5000);
        QCOMPARE(u().comboBox_QSOband->currentText(), QString("80")); // 20 m is not a band of this contest
        QCOMPARE(MessageBox::shown(), QStringList());

        // Frequency and band follow the radio.
        QVERIFY(ask("rig.set_vfo", {7050127.0}).isValid());
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("7050.13"), 5000);
        QCOMPARE(u().comboBox_QSOband->currentText(), QString("40"));
        QCOMPARE(u().label_CATfrequency->styleSheet(), QString("QLabel{background : wheat;}"));

        // Mode follows the radio, and what the radio reported is not sent back: USB on 40 m
        // stays USB. (The simulated radio knows only LSB and USB, and the poller reports
        // changes only, so the radio goes through LSB first.)
        QVERIFY(ask("rig.set_mode", {"LSB"}).isValid());
        QTRY_COMPARE_WITH_TIMEOUT(u().comboBox_QSOmode->currentText(), QString("SSB"), 5000);
        QVERIFY(ask("rig.set_mode", {"USB"}).isValid());
        // A typed contact carries the radio's frequency, to the hertz.
        u().lineEdit_Othercall->setFocus();
        u().lineEdit_Othercall->clear();
        QTest::keyClicks(u().lineEdit_Othercall, "OE3XYZ");
        QTest::keyClicks(u().lineEdit_districtdirect, "AM");
        QTest::keyClick(u().lineEdit_districtdirect, Qt::Key_Return);
        QTRY_COMPARE(w->QSOdict.size(), 1);
        QCOMPARE(w->QSOdict.last().at(3), QString("f7050127.0"));
        QCOMPARE(ask("rig.get_mode").toString(), QString("USB"));
        // The operator's own choice of SSB goes to the radio, as LSB below 10 MHz.
        GuiTest::choose(u().comboBox_QSOmode, "SSB");
        QTRY_COMPARE_WITH_TIMEOUT(ask("rig.get_mode").toString(), QString("LSB"), 5000);

        // Choosing 80 m tunes the radio to that band's default frequency.
        GuiTest::choose(u().comboBox_QSOband, "80");
        QTRY_COMPARE_WITH_TIMEOUT(ask("rig.get_vfo").toString(), QString("3560000"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(u().label_CATfrequency->text(), QString("3560.00"), 5000);

        // flrig goes away.
        stopFlrig();
        QTRY_COMPARE_WITH_TIMEOUT(u().statusbar->currentMessage(), QString("Verbindung zu flRig unterbrochen"), 5000);
        QCOMPARE(u().label_CATfrequency->text(), QString("0.00"));
        QCOMPARE(u().label_CATfrequency->styleSheet(), QString("QLabel{background : red;}"));
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Nicht verbunden)"));
        // The band change is handled at once and waits for nobody (what else is pending in
        // the event loop is not part of it).
        QElapsedTimer clock;
        clock.start();
        GuiTest::choose(u().comboBox_QSOband, "40");
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
        QCoreApplication::processEvents();
        // A contact logged while flrig is gone gets the band box's band.
        u().lineEdit_Othercall->clear();
        QTest::keyClicks(u().lineEdit_Othercall, "OE5ABC");
        QTest::keyClicks(u().lineEdit_districtdirect, "LL");
        QTest::keyClick(u().lineEdit_districtdirect, Qt::Key_Return);
        QTRY_COMPARE(w->QSOdict.size(), 2);
        QCOMPARE(w->QSOdict.last().at(3), QString("40"));

        // flrig is back: the link follows by itself and the form follows the radio again.
        QVERIFY(startFlrig());
        QTRY_VERIFY_WITH_TIMEOUT(!w->radioPanel().radioLinkDown(), 30000);
        QCOMPARE(u().dockWidget_CATCW->windowTitle(), QString("CW Makros (Verbunden mit flRig)"));
        QTRY_VERIFY_WITH_TIMEOUT(u().label_CATfrequency->text() != QString("0.00"), 5000);

        clock.restart();
        u().action_CAT_flRigconnect->trigger();
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!w->radioPanel().radioConnected());
        QCOMPARE(MessageBox::unexpected(), QStringList());
    }
};

QTEST_MAIN(TestFlrigPeer)
#include "tst_flrig_peer.moc"
