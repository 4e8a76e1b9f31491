// CW macro expansion, the keyer byte rules, and the WinKeyer driver over a pty pair with
// a keyer emulator on the far end.
#include "peers/KeyerPeer.h"
#include "logfile/EntryRules.h"
#include "rig/CwMessages.h"
#include "rig/RigWinkeyer.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTest>

// Slots ending in _data fill the table for the slot of the same name without that ending. Qt Test
// pairs them by name alone, so the two must be renamed together. Tests that need a line build
// their own KeyerPeer and connection, so no keyer state carries over from one test to the next.
class TestCwKeying : public QObject
{
    Q_OBJECT

    static std::unique_ptr<WinkeyerConnection> openKeyer(KeyerPeer &peer, const QString &flow = "None")
    {
        // The list is read by position: port, speed, byte size, stop bits, parity, flow control.
        // Two stop bits and no parity are the values bytesOnTheLine() later reads back from the
        // port. A caller must keep the peer alive longer than the returned connection; the tests
        // do so by declaring the peer first, since locals are destroyed in reverse order.
        WinKeyer::PortSettings s =
            WinKeyer::PortSettings::fromStored({peer.hostPort(), "1200", "EIGHTBITS", "STOPBITS_TWO", "PARITY_NONE", flow});
        std::unique_ptr<WinkeyerConnection> wk(WinkeyerConnection::fromSettings(s));
        // Set before the connection is handed out, so it is in force when a test calls WK_Open().
        wk->setHostOpenPause(100);
        return wk;
    }

private slots:
    void expansion_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("rst");
        QTest::addColumn<QString>("sent");
        QTest::newRow("Run F1") << "CQ OE; CQ OE $MYCALL" << "599" << "CQ OE OE1ABC";
        // In the cut form each 9 is sent as N and other digits stay: 599 gives 5NN, 59 gives 5N
        // and 579 gives 57N.
        QTest::newRow("Run F2, cut number") << "RST; $RSTCUT $MYEXCH $MYEXCH" << "599" << "5NN AM AM";
        QTest::newRow("59 cut") << "RST; $RSTCUT / $RST" << "59" << "5N / 59";
        // $RST is also the beginning of $RSTCUT. Replacing the short name first would turn $RSTCUT
        // into "579CUT", so this row fails if the order of replacement is swapped.
        QTest::newRow("RST before RSTCUT in the text") << "x;$RST $RSTCUT" << "579" << "579 57N";
        // With no semicolon there is no caption part, and the whole entry is sent.
        QTest::newRow("Insert without ;") << "TU CQ OE $MYCALL" << "599" << "TU CQ OE OE1ABC";
        QTest::newRow("question mark") << "?;?" << "599" << "?";
        QTest::newRow("lower-case variables") << "x; tu $mycall $othercall $urexch" << "599" << "TU OE1ABC OE3XYZ WU";
        // Only the text between the first and the second semicolon is sent, with the blanks at
        // both ends trimmed; "tail" is dropped.
        QTest::newRow("two semicolons keep the middle") << "cap; middle $MYCALL ;tail" << "599" << "MIDDLE OE1ABC";
        // The row name is also a switch: expansion() compares it and then supplies a lower-case
        // call. Fixed text is upper-cased but an inserted value is not, so upper-casing must
        // happen before the variables are filled in. A renamed row would get OE3XYZ and fail.
        QTest::newRow("values are inserted as they are") << "x;$OTHERCALL" << "599" << "oe3xyz/p";
        QTest::newRow("empty") << "" << "599" << "";
    }
    void expansion()
    {
        QFETCH(QString, entry);
        QFETCH(QString, rst);
        QFETCH(QString, sent);
        CwMessages::Variables v;
        v.mycall = "OE1ABC";
        v.othercall = QString(QTest::currentDataTag()) == QLatin1String("values are inserted as they are") ? "oe3xyz/p" : "OE3XYZ";
        v.myexch = "AM";
        v.urexch = "WU";
        v.rst = rst;
        QCOMPARE(CwMessages::prepareMessage(entry, v), sent);
    }

    void captionsAndKeys()
    {
        QCOMPARE(CwMessages::caption("CQ OE; CQ OE $MYCALL"), QString("CQ OE"));
        QCOMPARE(CwMessages::caption("?;?"), QString("?"));
        // The stored form keeps the blank after the semicolon, while prepareMessage() trims it.
        // value() throws if there is no message, so a missing one cannot pass as an empty text.
        QCOMPARE(CwMessages::storedMessage("TU; TU $MYCALL").value(), QString(" TU $MYCALL"));
        QVERIFY(!CwMessages::storedMessage("TU CQ OE $MYCALL"));
        // Keys count from 1 and entries from 0. The RUN keys take entries 0 to 6 and the SnP keys
        // 7 to 13, so SnP key 7 is 7 + 7 - 1 = 13.
        QCOMPARE(CwMessages::entryForKey("RUN", 1), 0);
        QCOMPARE(CwMessages::entryForKey("RUN", 7), 6);
        QCOMPARE(CwMessages::entryForKey("SnP", 1), 7);
        QCOMPARE(CwMessages::entryForKey("SnP", 7), 13);
    }

    void bytesFromTheKeyer_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("speed"); // -1: not a speed-knob byte, ignored
        // Speed-knob bytes run from 0x80 to 0xBF, and the speed is the offset from 0x80 plus 15.
        // So 0x80 gives 15, 140 gives 12 + 15 = 27, and 0xBF gives 63 + 15 = 78.
        QTest::newRow("knob low end") << 0x80 << 15;
        QTest::newRow("0x85") << 0x85 << 20;
        QTest::newRow("140") << 140 << 27;
        QTest::newRow("153") << 153 << 40;
        QTest::newRow("knob high end") << 0xBF << 78;
        // 0xC0 is the first value above the knob range, so this row and the 0xBF row pin the
        // boundary from both sides.
        QTest::newRow("status") << 0xC0 << -1;
        QTest::newRow("status busy") << 0xC4 << -1;
        QTest::newRow("echo A") << 0x41 << -1;
        QTest::newRow("version byte") << 0x17 << -1;
    }
    void bytesFromTheKeyer()
    {
        QFETCH(int, byte);
        QFETCH(int, speed);
        const bool knob = WinKeyer::classify(quint8(byte)) == WinKeyer::ByteKind::SpeedKnob;
        // The -1 rows end with this comparison: speedFromKnob() is called only for bytes that
        // classify() has accepted, because its result has no meaning for others.
        QCOMPARE(knob, speed >= 0);
        if (knob)
            QCOMPARE(WinKeyer::speedFromKnob(byte), speed);
    }

    // One mapping of text to Morse for every keyer; what it cannot send is named.
    void morseText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keyed");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("plain") << "cq test" << "CQ TEST" << QStringList();
        // Umlauts and sharp s become two letters each, so the keyed text can be longer than the
        // typed one. Other accented letters just lose their accent, as in the row for base
        // letters.
        QTest::newRow("umlauts") << QString::fromUtf8("grüße aus Österreich, Ärger") << "GRUESSE AUS OESTERREICH, AERGER"
                                 << QStringList();
        QTest::newRow("capital sharp s") << QString::fromUtf8("gröẞe") << "GROESSE" << QStringList();
        QTest::newRow("accented letters to their base")
            << QString::fromUtf8("café Ça señor à Škoda") << "CAFE CA SENOR A SKODA" << QStringList();
        // A refused character leaves no blank behind: "5€ " becomes "5 ". The refused list keeps
        // the order of first appearance.
        QTest::newRow("no sign for them") << QString::fromUtf8("café 5€ gröẞe °C") << "CAFE 5 GROESSE C"
                                          << QStringList{QString::fromUtf8("€"), QString::fromUtf8("°")};
        QTest::newRow("each named once") << QString::fromUtf8("5€ 7€") << "5 7" << QStringList{QString::fromUtf8("€")};
        QTest::newRow("Morse punctuation kept") << "a.b,c?d'e/f(g)h:i=j+k-l\"m@n" << "A.B,C?D'E/F(G)H:I=J+K-L\"M@N"
                                                << QStringList();
        // The blanks around refused characters stay, which is why two stand between TU and 1 and
        // one stands at the end. The bar is refused here although keyerText() lets it through, so
        // typed text and the driver's own guard follow different rules.
        QTest::newRow("keyer characters and others refused")
            << "tu | #1 *" << "TU  1 " << QStringList{"|", "#", "*"};
        // Upper-casing comes before the check, so a typed "ł" is named as "Ł". These letters have
        // no accent that could be split off, and are refused instead of being replaced by a
        // similar letter.
        QTest::newRow("letters without a base letter")
            << QString::fromUtf8("Øse Æ ł") << "SE  " << QStringList{QString::fromUtf8("Ø"), QString::fromUtf8("Æ"), QString::fromUtf8("Ł")};
        // This character takes two QChars. It must be handled as one code point, or the list would
        // name two unreadable halves.
        QTest::newRow("outside the basic plane") << QString::fromUtf8("73 \U0001F600") << "73 "
                                                 << QStringList{QString::fromUtf8("\U0001F600")};
        // A tab separates words here and turns into a blank, whereas keyerText() removes it.
        QTest::newRow("white space becomes a blank") << "cq\ttest" << "CQ TEST" << QStringList();
    }
    void morseText()
    {
        QFETCH(QString, text);
        QFETCH(QString, keyed);
        QFETCH(QStringList, refused);
        const CwMessages::MorseText m = CwMessages::morseText(text);
        QCOMPARE(m.text, keyed);
        QCOMPARE(m.refused, refused);
    }

    void refusedNote()
    {
        QCOMPARE(CwMessages::refusedNote({QString::fromUtf8("€"), QString::fromUtf8("°")}),
                 QString::fromUtf8("nicht sendbar: €, °"));
    }

    // The driver's last guard: keyer commands never go out as text.
    void keyerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("upper case, bar kept") << "cq de oe1abc |" << QByteArray("CQ DE OE1ABC |");
        // The explicit length is needed because the text contains a NUL, where a plain conversion
        // would stop. It also counts the literal's closing NUL, which has to be dropped as well.
        // The literal is split because a hex escape takes in every hex digit that follows, and B
        // and C are hex digits.
        QTest::newRow("host close and clear removed") << QString::fromLatin1("A\x00\x03" "B\x0A" "C", 7) << QByteArray("ABC");
        QTest::newRow("tab and DEL removed") << QString("A\tB\x7F") << QByteArray("AB");
        // The accented letter vanishes instead of becoming E. Mapping to base letters belongs to
        // morseText(), and this function only filters and upper-cases.
        QTest::newRow("letters outside ASCII removed") << QString::fromUtf8("é€x") << QByteArray("X");
    }
    void keyerText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(WinKeyer::keyerText(text), bytes);
    }

    // Host open is answered by a WinKeyer with its version byte (once for each of the two
    // host opens), perhaps with status or knob bytes; anything else is no WinKeyer.
    void versionFromAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("version"); // -1: no WinKeyer
        QTest::newRow("WinKeyer 2") << QByteArray("\x17", 1) << 23;
        // Two equal version bytes count as one answer, because each of the two host opens may be
        // answered.
        QTest::newRow("answered twice") << QByteArray("\x17\x17", 2) << 23;
        QTest::newRow("WinKeyer 3 with a status byte") << QByteArray("\x1E\xC0", 2) << 30;
        // 0x0A is also the line feed, yet as the sole byte of an answer it counts as version 10.
        QTest::newRow("WinKeyer 1") << QByteArray("\x0A", 1) << 10;
        QTest::newRow("nothing") << QByteArray() << -1;
        QTest::newRow("status byte only") << QByteArray("\xC0", 1) << -1;
        QTest::newRow("NMEA text") << QByteArray("$GPGGA,123519") << -1;
        // A device that merely returns what it was sent gives back the four host-open bytes, and
        // these must not be read as a version.
        QTest::newRow("echoed host open") << QByteArray("\x00\x02\x00\x02", 4) << -1;
        QTest::newRow("two different bytes") << QByteArray("\x17\x1E", 2) << -1;
        QTest::newRow("a letter") << QByteArray("A") << -1;
        // Host open is sent twice, so a third version byte cannot come from a keyer that answers
        // each of them once.
        QTest::newRow("three version bytes") << QByteArray("\x17\x17\x17", 3) << -1;
    }
    void versionFromAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, version);
        const std::optional<quint8> found = WinKeyer::versionFromAnswer(answer);
        // A version is an unsigned byte, so -1 cannot collide with a real one.
        QCOMPARE(found ? int(*found) : -1, version);
    }

    void contactWillBeLogged_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("logged");
        // The other rows each change one thing in this complete contact, so a failing row points
        // to a single rule: the length of the call, the question mark or the length of the
        // exchange.
        QTest::newRow("complete") << "OE3XYZ" << "AM" << true;
        QTest::newRow("call too short") << "OE3" << "AM" << false;
        QTest::newRow("question mark") << "OE3?YZ" << "AM" << false;
        QTest::newRow("one-character exchange") << "OE3XYZ" << "A" << false;
    }
    void contactWillBeLogged()
    {
        QFETCH(QString, call);
        QFETCH(QString, exchange);
        QFETCH(bool, logged);
        QCOMPARE(EntryRules::contactWillBeLogged(call, exchange), logged);
    }

    // The stored list has stop bits before parity; the constructor takes parity first.
    void settingsAreMappedByMeaning()
    {
        const auto s = WinKeyer::PortSettings::fromStored(
            {"COM3", "9600", "SEVENBITS", "STOPBITS_ONE", "PARITY_EVEN", "RTSCTS"});
        std::unique_ptr<WinkeyerConnection> wk(WinkeyerConnection::fromSettings(s));
        // Swapped stop bits and parity would still be two plain strings and would compile, so only
        // reading both members back shows that each reached its place.
        QCOMPARE(wk->StopBit, QString("STOPBITS_ONE"));
        QCOMPARE(wk->Parity, QString("PARITY_EVEN"));
        QVERIFY(wk->rtscts);
        QVERIFY(!wk->dsrdtr);
        // The way back must restore the stored order exactly, otherwise saving and loading the
        // settings would exchange the two values.
        QCOMPARE(s.toStored(), QStringList({"COM3", "9600", "SEVENBITS", "STOPBITS_ONE", "PARITY_EVEN", "RTSCTS"}));
    }

    void openFailures()
    {
        WinkeyerConnection missing("/nonexistent/ttyWK", "1200", "EIGHTBITS", "PARITY_NONE", "STOPBITS_TWO", "None");
        // The text names the parameters in constructor order, with parity before stop bits.
        QCOMPARE(missing.OpenSerial(),
                 QString("Unable to open serial port: /nonexistent/ttyWK at 1200 EIGHTBITS PARITY_NONE STOPBITS_TWO"));
        QVERIFY(!missing.portOpen());
        // Host open on a closed port has to return an error text and leave the connection state
        // false.
        QVERIFY(missing.WK_Open().startsWith("Host open on WinKeyer device error: "));
        QVERIFY(!missing.WK_isconnected());

        KeyerPeer peer;
        QVERIFY(peer.ready());
        // The port itself exists here, so the unknown parity name is the only reason for the
        // failure. The port must stay closed and not be opened with some default parity.
        WinkeyerConnection badName(peer.hostPort(), "1200", "EIGHTBITS", "PARITY_WHATEVER", "STOPBITS_TWO", "None");
        QVERIFY(badName.OpenSerial().startsWith("Unable to open serial port: "));
        QVERIFY(!badName.portOpen());
    }

    // Only a WinKeyer's answer to host open opens the link: not silence, not a device that
    // streams text of its own (a GPS receiver).
    void hostOpenNeedsAWinKeyer_data()
    {
        // This is the argument for the emulator. The empty text stands for the normal keyer, and
        // the test also derives the expected connection state and version from it.
        QTest::addColumn<QString>("far");
        QTest::addColumn<QString>("result");
        QTest::newRow("WinKeyer") << "" << "Host open on WinKeyer device - successfull";
        QTest::newRow("silent") << "--silent" << "Host open on WinKeyer device error: no answer within 1000 ms";
        // Only the beginning of the text is fixed, since what follows depends on the bytes that
        // happened to arrive.
        QTest::newRow("GPS receiver") << "--nmea" << "Host open on WinKeyer device error: the answer is no WinKeyer version: ";
    }
    void hostOpenNeedsAWinKeyer()
    {
        QFETCH(QString, far);
        QFETCH(QString, result);
        KeyerPeer peer(far);
        QVERIFY(peer.ready());
        auto wk = openKeyer(peer);
        // Opening the port succeeds in all three rows. What sits at the far end is judged only by
        // WK_Open().
        wk->OpenSerial();
        QVERIFY(wk->portOpen());
        const QString text = wk->WK_Open();
        QVERIFY2(text.startsWith(result), qPrintable(text));
        QCOMPARE(wk->WK_isconnected(), far.isEmpty());
        // After a failed host open the version must remain empty, so bytes from a foreign device
        // are not kept as one.
        QCOMPARE(wk->version, far.isEmpty() ? QByteArray("\x17", 1) : QByteArray());
    }

    // What goes over the line for each call, byte for byte, with the parameters read
    // back from the real port.
    void bytesOnTheLine()
    {
        KeyerPeer peer;
        QVERIFY(peer.ready());
        auto wk = openKeyer(peer);
        QCOMPARE(wk->OpenSerial(), "WinKeyer connected to port " + peer.hostPort());
        QCOMPARE(wk->port->parity(), QSerialPort::NoParity);
        QCOMPARE(wk->port->stopBits(), QSerialPort::TwoStop);
        QCOMPARE(wk->port->flowControl(), QSerialPort::NoFlowControl);
        QCOMPARE(wk->WK_Open(), QString("Host open on WinKeyer device - successfull"));
        QVERIFY(wk->WK_isconnected());
        // Bytes cross the pty with a delay, so the test waits for the expected number before it
        // compares. The explicit lengths are needed because the commands begin with a NUL.
        QVERIFY(peer.waitReceived(4));
        QCOMPARE(peer.received(), QByteArray("\x00\x02\x00\x02", 4));
        QVERIFY(wk->version.startsWith('\x17'));

        // An empty optional from the call means success, and a text would be the error.
        struct Step {
            std::function<std::optional<QString>()> call;
            QByteArray bytes;
        };
        // Speed goes out as the byte 0x02 followed by the number itself, so 99 becomes 0x63. The
        // fourth step has host-close and clear bytes inside the text and checks that WK_SendCW()
        // really applies the filter of keyerText().
        const QVector<Step> steps = {
            {[&] { return wk->WK_SetWPM(99); }, QByteArray("\x02\x63", 2)},
            {[&] { return wk->WK_SetWPM(5); }, QByteArray("\x02\x05", 2)},
            {[&] { return wk->WK_SendCW("cq de oe1abc |"); }, QByteArray("CQ DE OE1ABC |")},
            {[&] { return wk->WK_SendCW(QString::fromLatin1("TU\x03" "73\x0A", 6)); }, QByteArray("TU73")},
            {[&] { return wk->WK_StopCW(); }, QByteArray("\x0A")},
        };
        for (const Step &s : steps) {
            // Cleared before the call, since otherwise the bytes of the previous step would be
            // part of the comparison.
            peer.clearReceived();
            QCOMPARE(s.call(), std::optional<QString>());
            QVERIFY(peer.waitReceived(s.bytes.size()));
            QCOMPARE(peer.received(), s.bytes);
        }
        peer.clearReceived();
        QCOMPARE(wk->WK_Close(), std::optional<QString>());
        QVERIFY(peer.waitReceived(2));
        QCOMPARE(peer.received(), QByteArray("\x00\x03", 2));
        QVERIFY(!wk->WK_isconnected());
    }

    // RTS/CTS is the port's own handshake; DSR/DTR is not one the port has, so the driver
    // keeps DTR on and checks DSR before writing (a pty reports no lines: no waiting).
    void flowControl_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<int>("portFlow");
        QTest::addColumn<bool>("dsrdtr");
        QTest::newRow("None") << "None" << int(QSerialPort::NoFlowControl) << false;
        QTest::newRow("RTSCTS") << "RTSCTS" << int(QSerialPort::HardwareControl) << false;
        QTest::newRow("DSRDTR") << "DSRDTR" << int(QSerialPort::NoFlowControl) << true;
    }
    void flowControl()
    {
        QFETCH(QString, flow);
        QFETCH(int, portFlow);
        QFETCH(bool, dsrdtr);
        KeyerPeer peer;
        QVERIFY(peer.ready());
        auto wk = openKeyer(peer, flow);
        wk->OpenSerial();
        QVERIFY(wk->portOpen());
        QCOMPARE(int(wk->port->flowControl()), portFlow);
        QCOMPARE(wk->dsrdtr, dsrdtr);
        QCOMPARE(wk->rtscts, flow == "RTSCTS");
        // No WK_Open() comes first, so the four letters are all that should arrive. Sending text
        // needs an open port, not an answered host open.
        QCOMPARE(wk->WK_SendCW("TEST"), std::optional<QString>());
        QVERIFY(peer.waitReceived(4));
        QCOMPARE(peer.received(), QByteArray("TEST"));
    }

    // Everything waiting is read at once: status and echo bytes give nothing, the last
    // speed-knob byte among them comes back as it is.
    void readingAllThatWaits()
    {
        KeyerPeer peer;
        QVERIFY(peer.ready());
        auto wk = openKeyer(peer);
        wk->OpenSerial();
        wk->WK_Open();
        // The answer to host open must be used up by WK_Open() itself and not show up as a status
        // later.
        QCOMPARE(wk->WK_ReadStatus().kind, WinkeyerConnection::Status::Nothing);
        // Two knob bytes lie between status and echo bytes. The later one, 0x86, is expected as
        // 134; it is not converted to a speed, which speedFromKnob() would give as 6 + 15 = 21.
        peer.send(QByteArray("\xC0\x41\x85\x41\x86\xC0\x42", 7));
        // All seven bytes must be in the buffer before the read. With only some of them there, the
        // first read could return 0x85 and the next one would not be Nothing. waitForReadyRead(0)
        // lets the port take in data without blocking.
        QVERIFY(QTest::qWaitFor([&] { wk->port->waitForReadyRead(0); return wk->port->bytesAvailable() >= 7; }, 5000));
        const WinkeyerConnection::Status knob = wk->WK_ReadStatus();
        QCOMPARE(knob.kind, WinkeyerConnection::Status::Knob);
        QCOMPARE(knob.value, 134);
        QCOMPARE(wk->WK_ReadStatus().kind, WinkeyerConnection::Status::Nothing);
        peer.send(QByteArray("\xC0\x41", 2));
        QVERIFY(QTest::qWaitFor([&] { wk->port->waitForReadyRead(0); return wk->port->bytesAvailable() >= 2; }, 5000));
        QCOMPARE(wk->WK_ReadStatus().kind, WinkeyerConnection::Status::Nothing);
        QCOMPARE(wk->port->bytesAvailable(), 0);
    }

    // A keyer that takes no more data: the write gives up after about a second.
    void stuckKeyerBoundsTheWrite()
    {
        KeyerPeer peer;
        QVERIFY(peer.ready());
        auto wk = openKeyer(peer);
        wk->OpenSerial();
        peer.stall();
        QVERIFY(peer.waitReceived(0));
        QElapsedTimer clock;
        clock.start();
        std::optional<QString> failure;
        // Buffers along the way accept some data before a write blocks, so up to 8 blocks of 64
        // KiB are sent and the loop ends at the first failure. The time limit below covers the
        // accepted blocks too.
        for (int i = 0; i < 8 && !failure; ++i)
            failure = wk->WK_SendCW(QString(64 * 1024, QLatin1Char('E')));
        QVERIFY(failure.has_value());
        QVERIFY(failure->startsWith("Send morse on WinKeyer device error: "));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    // A pulled adapter: the next read fails with a text, and so do writes, quickly.
    void pulledAdapter()
    {
        KeyerPeer peer;
        QVERIFY(peer.ready());
        auto wk = openKeyer(peer);
        wk->OpenSerial();
        QCOMPARE(wk->WK_Open(), QString("Host open on WinKeyer device - successfull"));
        peer.killSocat();
        // The loss may not show at the first read, so the read is repeated until it fails. The
        // next line then reads again, because a lost port must keep failing with a text and not
        // fall back to Nothing.
        QVERIFY(QTest::qWaitFor([&] { return wk->WK_ReadStatus().kind == WinkeyerConnection::Status::Failure; }, 5000));
        QVERIFY(wk->WK_ReadStatus().error.startsWith("Read status on WinKeyer device error: "));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(wk->WK_SetWPM(20).has_value());
        QVERIFY(wk->WK_Close().has_value());
        // The limit covers both writes together, so neither may wait long for a port that has
        // gone.
        QVERIFY(clock.elapsed() < 2500);
    }
};

// Creates a QCoreApplication, which is enough for the serial port and the timed waits; no display
// is needed.
QTEST_GUILESS_MAIN(TestCwKeying)
#include "tst_cwkeying.moc"
