// The rules of the radio link (merging of requests, the pauses between new tries), the
// rigctld protocol, and the rigctld client against the real rigctld with hamlib's dummy
// radio.
#include "peers/RigctldProcess.h"
#include "rig/CwMessages.h"
#include "rig/RadioLink.h"
#include "rig/Rigctld.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {
// A radio whose VFO drifts by one hertz a reading, and whose next reading can be held
// until the test lets it go.
class GatedRadio : public RadioBackend
{
public:
    QSemaphore entered, release;
    std::atomic_bool gate{false};
    std::atomic_bool drift{true};
    QMutex mutex;
    QStringList modesSet;
    double hertz = 3600000.0;
    QString mode = "CW";

    QString name() const override { return "gated"; }
    bool open(QString *, QString *) override { return true; }
    bool read(RigReading *reading, QString *) override
    {
        if (gate.exchange(false)) {
            entered.release();
            release.acquire();
        }
        QMutexLocker lock(&mutex);
        if (drift)
            hertz += 1;
        *reading = {hertz, mode};
        return true;
    }
    RadioCall setFrequency(double hz) override
    {
        QMutexLocker lock(&mutex);
        hertz = hz;
        return RadioCall::done();
    }
    RadioCall setMode(const QString &m) override
    {
        QMutexLocker lock(&mutex);
        modesSet << m;
        if (m == "AM")
            return RadioCall::unsupported("no AM here");
        mode = m;
        return RadioCall::done();
    }
    RadioCall sendCw(const QString &) override { return RadioCall::done(); }
    RadioCall stopCw() override { return RadioCall::done(); }
    RadioCall setWpm(int) override { return RadioCall::done(); }
    void setCancel(const std::atomic_bool *) override {}
};
// The states and notices a link reports, in order.
struct LinkRecord {
    QList<RadioLinkState::Kind> states;
    QStringList details; // why each state came, for a failure's message
    QStringList notices;
    explicit LinkRecord(RadioLink &link)
    {
        QObject::connect(&link, &RadioLink::stateChanged, &link, [this](const RadioLinkState &st) {
            states << st.kind;
            details << QStringLiteral("%1: %2").arg(int(st.kind)).arg(st.detail);
        });
        QObject::connect(&link, &RadioLink::notice, &link, [this](const QString &n) { notices << n; });
    }
};
} // namespace

class TestRadioLink : public QObject
{
    Q_OBJECT

    // Starts the rigctld stand-in with `option`; its port, or 0. `out` keeps what it printed.
    static quint16 startStandIn(QProcess &peer, const QString &option, QByteArray *out)
    {
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start("python3", {ZEFA_TEST_PEERS "rigctld_standin.py", option});
        if (!peer.waitForStarted(10000))
            return 0;
        const bool told = QTest::qWaitFor([&] {
            peer.waitForReadyRead(100);
            *out += peer.readAllStandardOutput();
            return out->contains('\n');
        }, 15000);
        if (!told || !out->startsWith("PORT "))
            return 0;
        return quint16(out->mid(5, out->indexOf('\n') - 5).toInt());
    }

private slots:
    // A stop drops exactly the texts asked for before it, however late the worker hears
    // of the stop or of the texts.
    void stopGoesAheadOfQueuedTexts()
    {
        LinkRequests r;
        r.addText("A", 0);
        r.addText("B", 0);
        QVERIFY(!r.takeStop(0)); // no stop asked for
        r.addText("C", 1);       // asked for after the first stop
        QVERIFY(r.takeStop(1));
        QCOMPARE(r.texts.size(), 1);
        QCOMPARE(r.texts.first().text, QString("C"));
        QVERIFY(!r.takeStop(1)); // one stop goes out once
        r.addText("late", 0);    // asked for before the stop, heard of after it: never sent
        QCOMPARE(r.texts.size(), 1);
        r.texts.clear();
        QVERIFY(r.empty());
        r.wpm = 20;
        r.wpm = 35; // merged: the latest wins
        r.frequency = 7050000.0;
        QVERIFY(!r.empty());
        r.clear();
        QVERIFY(r.empty());
        QCOMPARE(r.stopsDone, 1);
    }

    void retryPausesGrow()
    {
        RadioTiming t;
        QList<int> pauses;
        for (int attempt = 0; attempt < 7; ++attempt)
            pauses << retryPauseMs(t, attempt);
        QCOMPARE(pauses, (QList<int>{1000, 2000, 4000, 8000, 16000, 16000, 16000}));
    }

    // A reading under way while the operator picks another mode shows the old mode; it must
    // not reach the window, whose mode box would turn back and ask the radio for the old mode.
    void readingsOlderThanARequestAreHeldBack()
    {
        auto owned = std::make_unique<GatedRadio>();
        GatedRadio *radio = owned.get();
        RadioTiming timing;
        timing.pollPeriodMs = 20;
        RadioLink link(std::move(owned), timing);
        QStringList modesSeen;
        connect(&link, &RadioLink::reading, this, [&](const RigReading &r) { modesSeen << r.second; });
        link.start();
        QTRY_VERIFY(!modesSeen.isEmpty());
        radio->gate = true;
        QVERIFY(radio->entered.tryAcquire(1, 5000)); // a reading is under way
        const int before = modesSeen.size();
        link.setMode("SSB");
        radio->release.release();
        QTRY_COMPARE(modesSeen.value(modesSeen.size() - 1), QString("SSB"));
        QVERIFY2(!modesSeen.mid(before).contains("CW"), qPrintable(modesSeen.mid(before).join(' ')));
        // A mode the radio refuses: it keeps what it had, and the window is told so even
        // though the reading is the same as before.
        radio->drift = false;
        link.setMode("AM");
        const int again = modesSeen.size();
        QTRY_VERIFY(modesSeen.size() > again);
        QCOMPARE(modesSeen.last(), QString("SSB"));
        QMutexLocker lock(&radio->mutex);
        QCOMPARE(radio->modesSet, (QStringList{"SSB", "AM"}));
    }

    // The frequency the radio reported, to the hertz, not the label's 10 Hz steps.
    void bandFieldOfALoggedContact_data()
    {
        QTest::addColumn<bool>("radioUp");
        QTest::addColumn<double>("hertz");
        QTest::addColumn<QString>("field");
        QTest::newRow("radio up") << true << 3650000.0 << "f3650000.0";
        QTest::newRow("radio up, odd hertz") << true << 3650127.0 << "f3650127.0";
        QTest::newRow("radio up, fractions of a hertz") << true << 7050127.5 << "f7050127.5";
        QTest::newRow("radio down: the band box") << false << 3650127.0 << "80";
        QTest::newRow("zero on a link that seems up") << true << 0.0 << "80";
    }
    void bandFieldOfALoggedContact()
    {
        QFETCH(bool, radioUp);
        QFETCH(double, hertz);
        QFETCH(QString, field);
        QCOMPARE(CatRules::bandFieldForContact(radioUp, hertz, "80"), field);
    }

    void rigctldAnswers_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("frequency");
        QTest::newRow("frequency") << QByteArray("get_freq:\nFrequency: 7050000\nRPRT 0\n") << true << 0 << "7050000";
        QTest::newRow("not yet complete") << QByteArray("get_freq:\nFrequency: 70") << false << 0 << "";
        QTest::newRow("not available") << QByteArray("stop_morse:\nRPRT -11\n") << true << -11 << "";
        QTest::newRow("RPRT line not finished") << QByteArray("set_freq: 1\nRPRT 0") << false << 0 << "";
    }
    void rigctldAnswers()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, complete);
        QFETCH(int, code);
        QFETCH(QString, frequency);
        Rigctld::Answer a;
        int used = 0;
        QCOMPARE(Rigctld::parseAnswer(data, &a, &used), complete);
        if (complete) {
            QVERIFY(a.ok);
            QCOMPARE(a.code, code);
            QCOMPARE(used, data.size());
            QCOMPARE(a.value("Frequency"), frequency);
        }
    }

    void rigctldModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("hertz");
        QTest::addColumn<QString>("sent");
        QTest::newRow("SSB on 80 m") << "SSB" << 3600000.0 << "LSB";
        QTest::newRow("SSB on 20 m") << "SSB" << 14200000.0 << "USB";
        QTest::newRow("CW") << "CW" << 7020000.0 << "CW";
        QTest::newRow("FM") << "FM" << 145500000.0 << "FM";
        QTest::newRow("a mode the radio does not know") << "PSK" << 7040000.0 << "";
    }
    void rigctldModes()
    {
        QFETCH(QString, mode);
        QFETCH(double, hertz);
        QFETCH(QString, sent);
        const QStringList dummyModes{"AM", "CW", "USB", "LSB", "RTTY", "FM", "WFM", "CWR", "RTTYR"};
        QCOMPARE(Rigctld::modeToSet(mode, hertz, dummyModes).value_or(QString()), sent);
    }

    // The client against the real rigctld: reading, tuning, modes, CW, speed; a stop the
    // dummy radio cannot do is "unsupported", not a failure of the link.
    void againstRealRigctld()
    {
        RigctldProcess rigctld(true);
        QVERIFY(rigctld.running());
        RigctldBackend backend("127.0.0.1", rigctld.port());
        QString summary, error;
        QVERIFY2(backend.open(&summary, &error), qPrintable(error));
        QVERIFY(summary.contains("USB"));
        QCOMPARE(backend.setFrequency(3650000.0).kind, RadioCall::Done);
        QCOMPARE(backend.setMode("SSB").kind, RadioCall::Done);
        RigReading r;
        QVERIFY(backend.read(&r, &error));
        QCOMPARE(r, RigReading(3650000.0, "LSB"));
        QCOMPARE(rigctld.ask("f"), QStringList{"3650000"});
        QCOMPARE(rigctld.ask("m").value(0), QString("LSB"));
        // Two texts one after the other are keyed with a word space between them (rigctld
        // takes the blank after "b" into the text as well).
        QCOMPARE(backend.sendCw("CQ TEST").kind, RadioCall::Done);
        QCOMPARE(backend.sendCw("DE").kind, RadioCall::Done);
        QCOMPARE(rigctld.keyed(), (QStringList{" CQ TEST ", " DE "}));
        QCOMPARE(backend.setWpm(28).kind, RadioCall::Done);
        QCOMPARE(rigctld.ask("l KEYSPD"), QStringList{"28"});
        QCOMPARE(backend.stopCw().kind, RadioCall::Unsupported);

        rigctld.kill();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!backend.read(&r, &error));
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(rigctld.start());
        QVERIFY(backend.open(&summary, &error));
        QVERIFY(backend.read(&r, &error));
    }

    // rigctld now and then resets a new connection before it reads the command: a reading or
    // a setting is sent once more on a new connection, a CW text is not (it might have gone).
    void aDroppedNewConnectionIsTriedOnceMore()
    {
        QProcess peer;
        QByteArray out;
        const quint16 port = startStandIn(peer, "--drop-every-other", &out);
        QVERIFY(port);
        RigctldClient client("127.0.0.1", port);
        client.setTimeout(3000);
        const Rigctld::Answer f = client.command("f");
        QVERIFY2(f.ok, qPrintable(f.error));
        QCOMPARE(f.value("Frequency"), QString("7050000"));
        client.disconnectFromHost();
        const Rigctld::Answer cw = client.command("b CQ");
        QVERIFY(!cw.ok);
        QCOMPARE(cw.error, QString("rigctld closed the connection"));
        peer.closeWriteChannel();
        QVERIFY(peer.waitForFinished(5000));
        out += peer.readAllStandardOutput();
        QCOMPARE(QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts).mid(1), QStringList{"GOT +f"});
    }

    // How rigctld behaves when it hangs: what it has received it keys once it goes on, also
    // when the connection that brought the text was dropped meanwhile.
    void aHungRigctldKeysWhatItHolds()
    {
        RigctldProcess rigctld(true);
        QVERIFY(rigctld.running());
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(rigctld.port().toInt()));
        QVERIFY(s.waitForConnected(3000));
        QVERIFY(rigctld.pause());
        s.write("+b LATE\n");
        QVERIFY(s.waitForBytesWritten(3000));
        s.abort(); // dropped: the text is not taken back by that
        rigctld.resume();
        QTRY_COMPARE_WITH_TIMEOUT(rigctld.keyed(), QStringList{" LATE"}, 10000);
    }

    // So a text goes only to a rigctld that has just answered: one that hangs never holds a
    // text, and when it goes on, only what was asked after it came back is keyed.
    void aTextForAHungRigctldNeverGoesOut()
    {
        RigctldProcess rigctld(true);
        QVERIFY(rigctld.running());
        RadioTiming timing;
        timing.firstRetryMs = 200;
        timing.maxRetryMs = 400;
        RadioLink link(std::make_unique<RigctldBackend>("127.0.0.1", rigctld.port()), timing);
        LinkRecord record(link);
        QList<RadioLinkState::Kind> &states = record.states;
        const QStringList &notices = record.notices;
        link.start();
        QTRY_VERIFY2_WITH_TIMEOUT(states.contains(RadioLinkState::Up), qPrintable(record.details.join(" | ")), 5000);
        QVERIFY(rigctld.pause());
        link.sendCw("GONE");
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(RadioLinkState::Down), 10000);
        // The text waiting when the link went down is reported right after.
        QTRY_VERIFY2_WITH_TIMEOUT(!notices.filter("CW nicht gesendet").isEmpty(), qPrintable(notices.join(" | ")),
                                  5000);
        states.clear();
        rigctld.resume();
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(RadioLinkState::Up), 10000);
        link.sendCw("AFTER");
        QTRY_VERIFY_WITH_TIMEOUT(rigctld.keyed().contains(" AFTER "), 5000);
        QCOMPARE(rigctld.keyed(), QStringList{" AFTER "});
    }

    // A text the radio refuses while the link stays up: the operator is told, as for a link
    // that is down; the link stays up.
    void aRefusedTextIsReported()
    {
        QProcess peer;
        QByteArray out;
        const quint16 port = startStandIn(peer, "--refuse-morse", &out);
        QVERIFY(port);
        RadioLink link(std::make_unique<RigctldBackend>("127.0.0.1", QString::number(port)));
        LinkRecord record(link);
        QList<RadioLinkState::Kind> &states = record.states;
        const QStringList &notices = record.notices;
        link.start();
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(RadioLinkState::Up), 5000);
        link.sendCw("CQ");
        QTRY_COMPARE_WITH_TIMEOUT(notices, QStringList{"CW nicht gesendet: rigctld meldet einen Fehler (b: RPRT -9)"},
                                  5000);
        QCOMPARE(states, QList<RadioLinkState::Kind>{RadioLinkState::Up});
        peer.closeWriteChannel();
        QVERIFY(peer.waitForFinished(5000));
    }

    // A peer that takes the connection and never answers (rigctld's way with an unknown
    // command): every command ends at its deadline.
    void silentPeerHitsTheDeadline()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        RigctldClient client("127.0.0.1", silent.serverPort());
        client.setTimeout(300);
        QElapsedTimer clock;
        clock.start();
        const Rigctld::Answer a = client.command("f");
        QVERIFY(!a.ok);
        QVERIFY(a.error.contains("no answer"));
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestRadioLink)
#include "tst_radiolink.moc"
