// The flrig client and poller against a scripted XML-RPC server.
#include "peers/FlrigStandIn.h"
#include "rig/RigControlCAT.h"
#include "rig/XmlRpc.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// Checks mode choice and reply decoding as plain functions, and the client and poller by what a
// FlrigStandIn peer receives and answers. Qt Test runs a slot once for each row of the matching
// slot whose name ends in _data. A typical network test starts a peer, connects to its port or
// URL, changes its state with set() and compares its call log or the readings caught by a signal
// spy. A flRigConnection learns the peer's methods and modes in testconnection, so that call has
// to succeed before other calls send anything. ReadfromflRig needs no such step: it is started on
// a URL and reports through its signal.
class TestFlrig : public QObject
{
    Q_OBJECT

    static QString closedPort()
    {
        // Port 0 lets the system pick a free port. The number is read before close(), because
        // serverPort() gives 0 once the server no longer listens. Afterwards nobody answers there,
        // so a connection is refused at once instead of timing out.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        const QString port = QString::number(s.serverPort());
        s.close();
        return port;
    }

private slots:
    void setModeRule_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("hertz");
        QTest::addColumn<QStringList>("rigModes");
        QTest::addColumn<QString>("sent"); // "" = nothing is set
        const QStringList basic{"LSB", "USB", "CW", "FM"};
        QTest::newRow("SSB below 10 MHz") << "SSB" << 3600000.0 << basic << "LSB";
        QTest::newRow("SSB above 10 MHz") << "SSB" << 14200000.0 << basic << "USB";
        // Exactly 10 MHz belongs to neither sideband: 3.6 MHz gives LSB and 14.2 MHz gives USB,
        // but 10.0 MHz falls back to the plain name SSB, and only if the rig lists it.
        QTest::newRow("SSB at 10 MHz, listed") << "SSB" << 10000000.0 << QStringList{"SSB", "CW"} << "SSB";
        QTest::newRow("SSB at 10 MHz, not listed") << "SSB" << 10000000.0 << basic << "";
        QTest::newRow("CW with CW-U") << "CW" << 7020000.0 << QStringList{"CW", "CW-U"} << "CW-U";
        QTest::newRow("CW without CW-U") << "CW" << 7020000.0 << basic << "CW";
        // CW differs from FM here: it is sent even when the rig does not list it, while an
        // unlisted FM is dropped.
        QTest::newRow("CW not listed at all") << "CW" << 7020000.0 << QStringList{"LSB", "USB"} << "CW";
        QTest::newRow("FM listed") << "FM" << 145500000.0 << basic << "FM";
        QTest::newRow("FM not listed") << "FM" << 145500000.0 << QStringList{"LSB", "USB"} << "";
    }
    void setModeRule()
    {
        QFETCH(QString, mode);
        QFETCH(double, hertz);
        QFETCH(QStringList, rigModes);
        QFETCH(QString, sent);
        // An empty optional means that no mode should be set. value_or turns it into a null
        // string, which Qt compares equal to an empty one, so one text column covers both
        // outcomes.
        const std::optional<QString> got = RigControl::modeToSet(mode, hertz, rigModes);
        QCOMPARE(got.value_or(QString()), sent);
    }

    // SetMode over the wire: the frequency is read first, the mapped mode is sent, and
    // true comes back also when nothing was set.
    void setModeOverTheWire()
    {
        FlrigStandIn peer({"--modes", "LSB,USB,CW"});
        QVERIFY(peer.running());
        flRigConnection rig("127.0.0.1", peer.port());
        QVERIFY(rig.testconnection());
        QVERIFY(peer.set("vfo", 10000000.0));
        // Connecting has already left calls in the peer's log; clearing it makes the comparison
        // below cover SetMode alone.
        peer.clear();
        QVERIFY(rig.SetMode("SSB"));
        // At 10 MHz SSB maps to nothing, as this peer offers only LSB, USB and CW. The frequency
        // is still read, but no rig.set_mode follows.
        QCOMPARE(peer.calls(), QStringList{"rig.get_vfo"});
        QVERIFY(peer.set("vfo", 3600000.0));
        peer.clear();
        QVERIFY(rig.SetMode("SSB"));
        QCOMPARE(peer.calls(), (QStringList{"rig.get_vfo", "rig.set_mode LSB"}));
    }

    void nothingIsSentBeforeTheTest()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        flRigConnection rig("127.0.0.1", peer.port());
        QVERIFY(!rig.IsConnected());
        QVERIFY(!rig.SetMode("CW"));
        // SetFrequency has three outcomes: true, false when nothing was sent, and no value when
        // the call itself failed, as callFailuresReachTheCaller shows. Before the test it must be
        // false.
        QCOMPARE(rig.SetFrequency(3600000.0), std::optional<bool>(false));
        QVERIFY(!rig.Set_WPM(30));
        QVERIFY(!rig.SendCW("TU"));
        QVERIFY(!rig.StopCWtoflRig());
        QVERIFY(!rig.flRigGetVersion());
        // The empty log proves that the refusals above were decided locally and that constructing
        // the client sends nothing either.
        QCOMPARE(peer.calls(), QStringList());
    }

    void cwCalls()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        flRigConnection rig("127.0.0.1", peer.port());
        QVERIFY(rig.testconnection());
        QCOMPARE(rig.geturl(), peer.url());
        QCOMPARE(rig.flRigGetVersion().value_or(QString()), QString("2.0.0-standin"));
        peer.clear();
        QVERIFY(rig.SendCW("TU"));
        QVERIFY(rig.Set_WPM(30));
        QVERIFY(rig.StopCWtoflRig());
        QVERIFY(rig.SetFrequency(7050000.0).value_or(false));
        // The log fixes the wire form as well as the order: the text gets a trailing space,
        // stopping is one call with 0 followed by one with 1, and the frequency travels as a
        // floating-point number.
        QCOMPARE(peer.calls(), (QStringList{"rig.cwio_text TU ", "rig.cwio_set_wpm 30", "rig.cwio_send 0",
                                            "rig.cwio_send 1", "rig.set_vfo 7050000.0"}));
        QVERIFY(rig.lastFeatureSummary().startsWith("['main.get_version', 'rig.get_vfo'"));
        QVERIFY(rig.lastFeatureSummary().endsWith(" Modes: ['LSB', 'USB', 'CW', 'CW-U', 'FM']"));
    }

    void speedFallsBackToTheOlderMethod()
    {
        // This peer offers the older speed method but not rig.cwio_set_wpm, and has no method for
        // sending text, stopping or reading the version.
        FlrigStandIn peer({"--methods", "rig.get_vfo,rig.get_mode,rig.get_modes,rig.cwio_wpm"});
        QVERIFY(peer.running());
        flRigConnection rig("127.0.0.1", peer.port());
        QVERIFY(rig.testconnection());
        QVERIFY(!rig.SendCW("TU"));
        QVERIFY(!rig.StopCWtoflRig());
        QVERIFY(!rig.flRigGetVersion());
        QVERIFY(rig.Set_WPM(22));
        // The log was not cleared, so rig.get_modes from testconnection comes first. The three
        // unsupported calls leave no trace, and only the speed call reaches the peer.
        QCOMPARE(peer.calls(), (QStringList{"rig.get_modes", "rig.cwio_wpm 22"}));
    }

    // Every way a peer can fail ends in a failed test, within the deadline, and nothing
    // escapes as an exception.
    void connectionTestFailures_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::newRow("hangs") << "hang";
        QTest::newRow("too slow") << "slow:3";
        QTest::newRow("not XML-RPC") << "garbage";
        QTest::newRow("HTTP error") << "http500";
    }
    void connectionTestFailures()
    {
        QFETCH(QString, behaviour);
        FlrigStandIn peer;
        QVERIFY(peer.running());
        // Set before the client connects, so the very first exchange already meets the failure.
        QVERIFY(peer.set("behaviour", behaviour));
        flRigConnection rig("127.0.0.1", peer.port());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rig.testconnection());
        // The limit lies below the delay of the slow:3 row, so the client has to give up by itself
        // and not wait for the late answer.
        QVERIFY2(clock.elapsed() < 2600, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!rig.IsConnected());
        QVERIFY(!rig.SetMode("CW")); // no methods known: nothing is asked
    }

    void refusedAndUnknownHost()
    {
        flRigConnection refused("127.0.0.1", closedPort());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!refused.testconnection());
        QVERIFY(clock.elapsed() < 1000);
        // A port that is not a number must give a plain false as well, not an exception.
        flRigConnection nonsense("127.0.0.1", "notaport");
        QVERIFY(!nonsense.testconnection());
    }

    void slowButInTime()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        QVERIFY(peer.set("behaviour", "slow:0.3"));
        flRigConnection rig("127.0.0.1", peer.port());
        QVERIFY(rig.testconnection());
    }

    void hostNameIsLookedUp()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        flRigConnection byName("localhost", peer.port());
        QVERIFY(byName.testconnection());
    }

    void callFailuresReachTheCaller()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        flRigConnection rig("127.0.0.1", peer.port());
        // Three calls run into this limit below, about 1500 ms in total, which leaves room under
        // the 2500 ms checked at the end.
        rig.setCallTimeout(500);
        QVERIFY(rig.testconnection());
        // The peer hangs only after a successful test. With no methods known, SendCW and SetMode
        // would return false without asking and there would be no exception to check.
        QVERIFY(peer.set("behaviour", "hang"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY_EXCEPTION_THROWN(rig.SendCW("TEST"), flRigError);
        QVERIFY_EXCEPTION_THROWN(rig.SetMode("CW"), flRigError);
        QVERIFY(!rig.SetFrequency(7000000.0).has_value()); // caught inside
        QVERIFY(clock.elapsed() < 2500);
    }

    // flrig 1.4 sends the frequency as a string; others send an integer or a double.
    void pollerAcceptsEveryNumberForm_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("string") << "string";
        QTest::newRow("int") << "int";
        QTest::newRow("double") << "double";
    }
    void pollerAcceptsEveryNumberForm()
    {
        QFETCH(QString, kind);
        FlrigStandIn peer({"--vfo-type", kind});
        QVERIFY(peer.running());
        QVERIFY(peer.set("vfo", 3505000.0));
        QVERIFY(peer.set("mode", "CW"));
        ReadfromflRig poller(peer.url());
        // The spy is attached before start(), so the first reading cannot slip past it.
        QSignalSpy spy(&poller, &ReadfromflRig::signal);
        poller.start();
        QVERIFY(spy.wait(5000));
        // The same reading is expected for each row: whatever type the peer sends, the poller must
        // arrive at the number 3505000.0.
        QCOMPARE(spy.first().first().value<RigReading>(), RigReading(3505000.0, "CW"));
        poller.stop();
    }

    void pollerRejectsWrongTypes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("array") << "array";
        QTest::newRow("text") << "text";
    }
    void pollerRejectsWrongTypes()
    {
        QFETCH(QString, kind);
        FlrigStandIn peer({"--vfo-type", kind});
        QVERIFY(peer.running());
        ReadfromflRig poller(peer.url());
        QSignalSpy spy(&poller, &ReadfromflRig::signal);
        poller.start();
        QVERIFY(spy.wait(5000));
        // A reply that arrives in time but holds no usable frequency is reported just like an
        // outage.
        QCOMPARE(spy.first().first().value<RigReading>(), RigControl::errorReading());
    }

    // A stable radio is reported once; an outage is reported on every pass; the same
    // reading after the outage is reported again.
    void pollerReportsChangesAndOutages()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        QVERIFY(peer.set("vfo", 7050000.0));
        QVERIFY(peer.set("mode", "LSB"));
        ReadfromflRig poller(peer.url());
        poller.setTiming(400, 50);
        QSignalSpy spy(&poller, &ReadfromflRig::signal);
        poller.start();
        // Waits on the peer's count, not on the spy, because an unchanged reading emits nothing.
        // Four requests for the mode show that polling went on after the first report.
        QTRY_VERIFY_WITH_TIMEOUT(peer.count("rig.get_mode") >= 4, 10000);
        // Delivers signals still queued for this thread, so that the count of one is not merely
        // early.
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).first().value<RigReading>(), RigReading(7050000.0, "LSB"));

        QVERIFY(peer.set("behaviour", "garbage"));
        // Four signals are the one good reading plus at least three errors, so the outage is
        // repeated. The loop starts at 1 to skip the good reading.
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 4, 10000);
        for (int i = 1; i < spy.count(); ++i)
            QCOMPARE(spy.at(i).first().value<RigReading>(), RigControl::errorReading());

        QVERIFY(peer.set("behaviour", "normal"));
        // Error readings may still arrive after the switch, so the last signal is checked again
        // and again until the good one appears. It equals the reading from before the outage, so
        // an outage must make the poller forget what it last reported.
        QTRY_VERIFY_WITH_TIMEOUT(spy.last().first().value<RigReading>() == RigReading(7050000.0, "LSB"), 10000);
        poller.stop();
    }

    // stop() returns within one deadline even while a call hangs, and nothing is emitted
    // after it has returned.
    void stopWhileAPassHangs()
    {
        FlrigStandIn peer;
        QVERIFY(peer.running());
        QVERIFY(peer.set("behaviour", "hang"));
        ReadfromflRig poller(peer.url());
        QSignalSpy spy(&poller, &ReadfromflRig::signal);
        poller.start();
        QVERIFY(spy.wait(5000)); // the first pass times out and reports the outage
        QElapsedTimer clock;
        clock.start();
        poller.stop();
        QVERIFY2(clock.elapsed() <= RigControl::kPollPassTimeoutMs + 200, qPrintable(QString::number(clock.elapsed())));
        // Anything emitted before stop() returned is delivered first and counted in seen; only
        // later signals would break the final comparison.
        QCoreApplication::processEvents();
        const int seen = spy.count();
        // stop() may return before the poller has finished. The count is compared only after it
        // has, when no late emission is possible.
        QTRY_VERIFY_WITH_TIMEOUT(poller.isFinished(), 3000);
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), seen);
    }

    void decodeTable_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("value");
        // XML-RPC treats a value without a type element as a string, so the digits stay text here;
        // turning them into a number is left to the user of the result.
        QTest::newRow("untyped") << QByteArray("<methodResponse><params><param><value>7050000</value></param></params></methodResponse>") << true << QVariant("7050000");
        QTest::newRow("i4") << QByteArray("<methodResponse><params><param><value><i4>5</i4></value></param></params></methodResponse>") << true << QVariant(5LL);
        QTest::newRow("double") << QByteArray("<methodResponse><params><param><value><double>3.5</double></value></param></params></methodResponse>") << true << QVariant(3.5);
        // A fault is well-formed XML and a valid reply, yet it has to count as a failure.
        QTest::newRow("fault") << QByteArray("<methodResponse><fault><value><struct><member><name>faultCode</name><value><int>1</int></value></member></struct></value></fault></methodResponse>") << false << QVariant();
        QTest::newRow("bad int") << QByteArray("<methodResponse><params><param><value><int>x</int></value></param></params></methodResponse>") << false << QVariant();
        QTest::newRow("not XML") << QByteArray("hello") << false << QVariant();
        QTest::newRow("no value") << QByteArray("<methodResponse><params></params></methodResponse>") << false << QVariant();
    }
    void decodeTable()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QVariant, value);
        const XmlRpc::Result r = XmlRpc::decodeResponse(body);
        QCOMPARE(r.ok, ok);
        // The value is compared only on success; a failed decode must instead carry an error text.
        if (ok)
            QCOMPARE(r.value, value);
        else
            QVERIFY(!r.error.isEmpty());
    }
};

// Creates a QCoreApplication without any GUI, which gives the spies and timed waits an event loop
// and lets the tests run without a display.
QTEST_GUILESS_MAIN(TestFlrig)
#include "tst_flrig.moc"
