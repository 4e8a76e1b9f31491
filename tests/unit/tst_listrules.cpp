// Rules of the QSO list, the partial-call dock, the edit dialog, manual entry and the view.
#include "core/ViewTexts.h"
#include "logfile/ListRules.h"

#include <QtTest>

// The "frame" column of firstWindowSize needs a type that Qt's meta-type system knows.
Q_DECLARE_METATYPE(QMargins)

namespace {
// Builds a record of twelve fields set by position. Rows that give no exchange or mode get AM and
// SSB, which explains those words in the expected lines.
QSOrecord rec(const QString &id, const QString &time, const QString &call, const QString &band,
              const QString &exchange = "AM", const QString &mode = "SSB")
{
    return {id, time, call, band, mode, "59", "59", exchange, "", "", "", ""};
}
} // namespace

class TestListRules : public QObject
{
    Q_OBJECT
private slots:
    // The question mark outranks the length of the call: "OE3" is ignored, but "OE?" sends the
    // operator back to the call. Four characters are enough for a call and two for an exchange, so
    // "OE3A" with "AM" is logged while "OE3ABC" with "A" asks for the exchange.
    void logDecision_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<int>("decision");
        using D = LogEntry::Decision;
        QTest::newRow("complete") << "OE3ABC" << "AM" << int(D::Log);
        QTest::newRow("four characters") << "OE3A" << "AM" << int(D::Log);
        QTest::newRow("no exchange") << "OE3ABC" << "" << int(D::FocusExchange);
        QTest::newRow("one-letter exchange") << "OE3ABC" << "A" << int(D::FocusExchange);
        QTest::newRow("question mark") << "OE3?BC" << "AM" << int(D::FocusCall);
        QTest::newRow("short call") << "OE3" << "AM" << int(D::Ignore);
        QTest::newRow("short call with ?") << "OE?" << "AM" << int(D::FocusCall);
    }
    void logDecision()
    {
        QFETCH(QString, call);
        QFETCH(QString, exchange);
        QFETCH(int, decision);
        QCOMPARE(int(LogEntry::decide(call, exchange)), decision);
        QCOMPARE(LogEntry::accepts(call, exchange), decision == int(LogEntry::Decision::Log));
    }

    // manualStamp() gives the stamp for the contact being entered and the date and time for the
    // next one, moved on by the given seconds. From 23:59:30, 60 seconds lead to 00:00:30, and the
    // date has to move on with the time.
    void manualStampRunsOnPastMidnight()
    {
        const LogEntry::ManualStamp a = LogEntry::manualStamp(QDate(2024, 5, 1), QTime(23, 59, 30), 60);
        QCOMPARE(a.timeStamp, QString("2024-05-01 235930"));
        QCOMPARE(a.nextDate, QDate(2024, 5, 2));
        QCOMPARE(a.nextTime, QTime(0, 0, 30));
        const LogEntry::ManualStamp b = LogEntry::manualStamp(a.nextDate, a.nextTime, 60);
        QCOMPARE(b.timeStamp, QString("2024-05-02 000030"));
        // Stamps are compared as text, which works because they have a fixed width with the larger
        // units first. With the old date, the second contact would sort before the first.
        QVERIFY(a.timeStamp < b.timeStamp);
        const LogEntry::ManualStamp c = LogEntry::manualStamp(QDate(2024, 5, 1), QTime(7, 15, 0), 30);
        QCOMPARE(c.nextDate, QDate(2024, 5, 1));
        QCOMPARE(c.nextTime, QTime(7, 15, 30));
    }

    // The text is split at blanks, and a row must contain each of the terms, whatever the case:
    // "OE3 WL" fails because WL is missing. An empty term, as between two blanks, is contained in
    // any string and changes nothing.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        // Row texts as shown: id, time, call, band, mode, reports, exchange, comment...
        QTest::newRow("empty") << "" << true;
        QTest::newRow("two words") << "OE3 AM" << true;
        QTest::newRow("lower case") << "oe3abc am" << true;
        QTest::newRow("one word missing") << "OE3 WL" << false;
        QTest::newRow("two blanks give an empty term") << "OE3  AM" << true;
        QTest::newRow("time") << "07:1" << true;
        QTest::newRow("frequency unit") << "khz" << true;
        QTest::newRow("across fields") << "ABC3" << true; // call and band joined without separator
        QTest::newRow("nothing") << "OE9" << false;
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(bool, matches);
        // The search sees the texts as displayed, not the stored record. Joined without
        // separators, they contain "OE3ABC3650.00 kHz", which is why "ABC3" is a hit.
        const QStringList row = {"4", "07:15", "OE3ABC", "3650.00 kHz", "SSB", "59", "59", "AM", "", "", "", ""};
        QCOMPARE(ListRules::matchesSearch(row, ListRules::searchTerms(text)), matches);
    }

    // A plain band number gets an "m" appended, so 80 becomes 80m, while 2m stays as it is. A
    // field starting with "f" is a frequency in Hz and is shown as the band it lies in: 7060000.0
    // gives 40m.
    void workedLine_data()
    {
        QTest::addColumn<QSOrecord>("record");
        QTest::addColumn<QString>("line");
        QTest::newRow("band") << rec("1", "2024-05-01 071500", "OE3ABC", "80") << "WORKED: OE3ABC [AM 07:15 auf 80m SSB]";
        QTest::newRow("2m keeps its m") << rec("1", "2024-05-01 071500", "OE3ABC", "2m")
                                        << "WORKED: OE3ABC [AM 07:15 auf 2m SSB]";
        QTest::newRow("frequency") << rec("1", "2024-05-01 180000", "OE1XYZ", "f7060000.0", "WU", "CW")
                                   << "WORKED: OE1XYZ [WU 18:00 auf 40m CW]";
        // Hours and minutes are cut from fixed places in the stamp, characters 11 to 14 counted
        // from 0. A stamp that ends earlier leaves just the colon.
        QTest::newRow("short time stamp") << rec("1", "2024", "OE1XYZ", "40") << "WORKED: OE1XYZ [AM : auf 40m SSB]";
        // Missing fields count as empty text instead of being read past the end of the record, so
        // the fixed parts of the line remain, even the "m" after the empty band.
        QTest::newRow("short record") << QSOrecord({"1", "2024-05-01 0715"}) << "WORKED:  [ 07:15 auf m ]";
    }
    void workedLine()
    {
        QFETCH(QSOrecord, record);
        QFETCH(QString, line);
        BandTable bands;
        QCOMPARE(ListRules::workedLine(record, bands), line);
    }

    // A "?" stands for exactly one character, and the pattern may start anywhere in the call:
    // "OE1?B" is found in "XOE1XBZ" from the second character. Other characters are literal. Taken
    // as a regular expression, "OE3.B" and "OE*" would both match OE3ABC, and "OE[3" would not
    // even be valid.
    void partialCallPattern_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("matches");
        QTest::newRow("? in the middle") << "OE1?B" << "OE1ABC" << true;
        QTest::newRow("found anywhere") << "OE1?B" << "XOE1XBZ" << true;
        QTest::newRow("? needs a character") << "OE1?B" << "OE1B" << false;
        QTest::newRow("case ignored") << "oe3?b" << "OE3ABC" << true;
        QTest::newRow("plain substring") << "3AB" << "OE3ABC" << true;
        QTest::newRow("plain, no hit") << "3AC" << "OE3ABC" << false;
        QTest::newRow("dot is a dot") << "OE3.B" << "OE3ABC" << false;
        QTest::newRow("dot matches dot") << "E3." << "OE3.B" << true;
        QTest::newRow("star is a star") << "OE*" << "OE3ABC" << false;
        QTest::newRow("bracket") << "OE[3" << "OE3ABC" << false;
        QTest::newRow("slash") << "3AB/?" << "OE3AB/P" << true;
        QTest::newRow("? at the end, past the call") << "ABC?" << "OE3ABC" << false;
        QTest::newRow("only ?") << "???" << "OE3" << true;
    }
    void partialCallPattern()
    {
        QFETCH(QString, typed);
        QFETCH(QString, call);
        QFETCH(bool, matches);
        QCOMPARE(ListRules::PartialCallPattern(typed).matches(call), matches);
    }

    void partialCallLines()
    {
        BandTable bands;
        QSOStore log;
        for (const QSOrecord &r : {rec("0", "2024-05-01 071500", "OE3ABC", "80"), rec("1", "2024-05-01 072000", "OE1XYZ", "40"),
                                   rec("2", "2024-05-01 072500", "OE3ABD", "40", "WL")})
            log.insert(r.at(QsoField::Id), r);
        // These calls are not in alphabetical order, so the results show that hits keep the order
        // of the list: "OE3?BC" gives OE3XBC before OE3ABC.
        const QStringList known = {"OE3XBC", "OE3ABC", "OE1ABC", "OE3ABD"};
        ListRules::WorkedCalls worked;
        const auto lines = [&](const QString &typed) { return ListRules::partialCallLines(typed, log, worked, known, bands); };

        // Two characters are too few for a lookup, although the logged and the known calls here
        // all contain "OE".
        QVERIFY(lines("OE").worked.isEmpty());
        QVERIFY(lines("OE").known.isEmpty());
        QCOMPARE(lines("OE1").known, QStringList({"OE1ABC"}));

        const ListRules::PartialCallLines ab = lines("OE3AB");
        QCOMPARE(ab.worked, QStringList({"WORKED: OE3ABC [AM 07:15 auf 80m SSB]", "WORKED: OE3ABD [WL 07:25 auf 40m SSB]"}));
        QCOMPARE(ab.known, QStringList({"OE3ABC", "OE3ABD"}));

        // A logged call never holds "?": the wildcard only reaches the call list.
        const ListRules::PartialCallLines wild = lines("OE3?BC");
        QVERIFY(wild.worked.isEmpty());
        QCOMPARE(wild.known, QStringList({"OE3XBC", "OE3ABC"}));
    }

    // The logged calls found for a typed text follow every change of the log.
    void workedCallsFollowTheLog()
    {
        QSOStore log;
        // One object serves the whole test while the log changes under it. A new one for each
        // lookup would not show whether it keeps up.
        ListRules::WorkedCalls worked;
        // containing() returns positions in log.records(), not ids. A position left over from
        // before a change would show up here as a wrong call or read past the end.
        const auto calls = [&](const QString &typed) {
            QStringList out;
            for (int position : worked.containing(log, typed))
                out << log.records().at(position).at(QsoField::Callsign);
            return out;
        };
        log.insert("0", rec("0", "2024-05-01 071500", "OE3ABC", "80"));
        log.insert("1", rec("1", "2024-05-01 072000", "9A3ABCD", "80"));
        QCOMPARE(calls("3AB"), QStringList({"OE3ABC", "9A3ABCD"}));
        QCOMPARE(calls("ABCD"), QStringList({"9A3ABCD"}));
        QCOMPARE(calls("E3ABC"), QStringList({"OE3ABC"}));
        QVERIFY(calls("BCA").isEmpty()); // every piece known, the text itself not
        QVERIFY(calls("XYZ").isEmpty());
        QVERIFY(calls("AB").isEmpty());

        log.insert("2", rec("2", "2024-05-01 072500", "OE5XYZ", "80")); // appended
        QCOMPARE(calls("XYZ"), QStringList({"OE5XYZ"}));
        // The edit goes through the reference from find() and leaves the number of records
        // unchanged, so the count cannot reveal it. OE3XYZ comes before OE5XYZ although it was
        // changed later, since hits follow the order of the log.
        log.find("0")[0][QsoField::Callsign] = "OE3XYZ"; // edited in its place
        QCOMPARE(calls("XYZ"), QStringList({"OE3XYZ", "OE5XYZ"}));
        QCOMPARE(calls("3AB"), QStringList({"9A3ABCD"}));
        // Taking out the middle record can move the one behind it, and OE5XYZ has to be found at
        // its present position.
        log.remove("1");
        QVERIFY(calls("3AB").isEmpty());
        QCOMPARE(calls("XYZ"), QStringList({"OE3XYZ", "OE5XYZ"}));
        log.clear();
        QVERIFY(calls("XYZ").isEmpty());
    }

    // Cleaning turns a dash into a slash, raises the case and drops characters foreign to a call,
    // but keeps "?" as the mark of an unfinished one. The state is judged from the cleaned text:
    // without a digit, as in "OEABC" or "/", the call is doubtful.
    void editCall_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("state");
        using S = EditRules::CallState;
        QTest::newRow("portable") << "qq1abc-p" << "QQ1ABC/P" << int(S::Plain);
        QTest::newRow("only dash") << "-" << "/" << int(S::Doubtful);
        QTest::newRow("empty") << "" << "" << int(S::Empty);
        QTest::newRow("question mark") << "oe3?bc" << "OE3?BC" << int(S::Unfinished);
        QTest::newRow("foreign characters dropped") << "oe3äb c!" << "OE3BC" << int(S::Plain);
        QTest::newRow("no digit") << "OEABC" << "OEABC" << int(S::Doubtful);
    }
    void editCall()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, state);
        const EditRules::CleanText clean = EditRules::cleanCall(typed, typed.size());
        QCOMPARE(clean.text, shown);
        // The cursor starts behind the last typed character and must end behind the last kept one.
        // For "oe3äb c!" it goes from 8 to 5.
        QCOMPARE(clean.cursor, shown.size());
        QCOMPARE(int(EditRules::callState(clean.text)), state);
    }

    // The cursor moves back by the number of characters dropped to its left. One of four is
    // dropped here, which gives 3; left at 4, it would stand behind the "A" and the next key would
    // land there.
    void editCallKeepsTheCursor()
    {
        // Cursor after "oe3", before the dropped blank and the rest.
        const EditRules::CleanText clean = EditRules::cleanCall("oe 3abc", 4);
        QCOMPARE(clean.text, QString("OE3ABC"));
        QCOMPARE(clean.cursor, 3);
    }

    // The number is read as kHz, so "145.500" and "7.1" are out of band although both would be in
    // one as MHz. Cleaning turns a comma into a point and drops letters and blanks, but leaves a
    // second point in place: "3.650.0" is no number.
    void editFrequency_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("state");
        using F = EditRules::FrequencyState;
        QTest::newRow("40 m") << "7100" << "7100" << int(F::InBand);
        QTest::newRow("comma") << "3650,5" << "3650.5" << int(F::InBand);
        QTest::newRow("lower edge inclusive") << "3500" << "3500" << int(F::InBand);
        QTest::newRow("upper edge inclusive") << "3800" << "3800" << int(F::InBand);
        QTest::newRow("just above") << "3800.001" << "3800.001" << int(F::OutOfBand);
        QTest::newRow("kHz of 2 m typed as MHz") << "145.500" << "145.500" << int(F::OutOfBand);
        QTest::newRow("letters dropped") << "7,1 MHz" << "7.1" << int(F::OutOfBand);
        QTest::newRow("empty") << "" << "" << int(F::NoNumber);
        QTest::newRow("two points") << "3.650.0" << "3.650.0" << int(F::NoNumber);
    }
    void editFrequency()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, state);
        const EditRules::CleanText clean = EditRules::cleanFrequency(typed, typed.size());
        QCOMPARE(clean.text, shown);
        QCOMPARE(int(EditRules::frequencyState(clean.text, BandTable::shared())), state);
    }

    // The record holds a frequency as "f" followed by Hz, while the text is in kHz, so the
    // conversions use a factor of 1000. "80" is a band, not a frequency, and gives an empty text.
    void frequencyTexts()
    {
        QCOMPARE(EditRules::khzTextOfField("f7060000.0"), QString("7060.0"));
        QCOMPARE(EditRules::khzTextOfField("f3650500.0"), QString("3650.5"));
        QCOMPARE(EditRules::khzTextOfField("80"), QString());
        QCOMPARE(EditRules::fieldOfKhzText("7060.0"), QString("f7060000.0"));
        QCOMPARE(EditRules::fieldOfKhzText("3650"), QString("f3650000.0"));
        // Not rounded: the product's own double, written shortest.
        QCOMPARE(EditRules::fieldOfKhzText("4124.065"), QString("f4124064.9999999995"));
    }

    // A single letter counts as an entry still being typed: the label lists the matching codes,
    // and the colour stays as it was even if there are none. Empty text is handled like the
    // unknown code "WX", not like an unfinished one.
    void editExchange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("colour");
        using E = EditRules::ExchangeState;
        QTest::newRow("code") << "WL" << "WELS LAND" << int(E::Plain);
        QTest::newRow("one letter lists codes") << "W" << "WL,WU" << int(E::Unchanged);
        QTest::newRow("one letter, none") << "Q" << "" << int(E::Unchanged);
        QTest::newRow("unknown") << "WX" << "Unbekannt" << int(E::Orange);
        QTest::newRow("empty") << "" << "Unbekannt" << int(E::Orange);
    }
    void editExchange()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(int, colour);
        ExchangeList list;
        list.insert("AM", {"AMSTETTEN", "OE 3"});
        list.insert("WL", {"WELS LAND", "OE 5"});
        list.insert("WU", {"WIEN UMGEBUNG", "OE 3"});
        const EditRules::ExchangeState s = EditRules::exchangeState(text, list);
        QCOMPARE(s.nameLabel, label);
        QCOMPARE(int(s.colour), colour);
    }

    // A value the choices lack is added at the end, even an empty one, and one they have is not
    // added twice. Without this the choices could not offer what the record contains.
    void choicesKeepTheRecordsValue()
    {
        QCOMPARE(EditRules::choicesWith({"80", "40"}, "40"), QStringList({"80", "40"}));
        QCOMPARE(EditRules::choicesWith({"80", "40"}, "20"), QStringList({"80", "40", "20"}));
        QCOMPARE(EditRules::choicesWith({"OP1"}, ""), QStringList({"OP1", ""}));
    }

    // The sheets are compared character by character, including the rules that end without a
    // semicolon, which style sheets allow. Profile "5" sets no font sizes and keeps just the
    // border, and "8" gives an empty sheet.
    void fontProfiles()
    {
        QCOMPARE(ViewTexts::profileSheet("5"), QString(".QDockWidget > QWidget { border: 1px solid lightgrey;}"));
        QCOMPARE(ViewTexts::profileSheet("4"),
                 QString(".QLabel { font-size: 8pt;} .QTreeWidget{ font-size: 8pt;} .QLineEdit{ font-size: 10pt;} "
                         ".QGroupBox{ font-size: 10pt;} .QDateTimeEdit{ font-size: 10pt;} .QCheckBox{ font-size: 10pt;} "
                         ".QPushButton{ font-size: 10pt;} .QListWidget{ font-size: 8pt;} .QMenuBar{ font-size: 8pt;} "
                         ".QMenu{ font-size: 8pt;} .QTableWidget{ font-size: 8pt} .QListView{ font-size: 9pt} "
                         ".QSpinBox{ font-size: 10pt} .QDateEdit{ font-size: 10pt} "
                         ".QDockWidget > QWidget { border: 1px solid lightgrey;} .QComboBox{ font-size: 10pt;}"));
        QCOMPARE(ViewTexts::profileSheet("7"),
                 QString(".QLabel { font-size: 16pt;} .QTreeWidget{ font-size: 24pt;} .QLineEdit{ font-size: 28pt;} "
                         ".QGroupBox{ font-size: 28pt;} .QDateTimeEdit{ font-size: 28pt;} .QCheckBox{ font-size: 26pt;} "
                         ".QPushButton{ font-size: 26pt;} .QListWidget{ font-size: 26pt;} .QMenuBar{ font-size: 16pt;} "
                         ".QMenu{ font-size: 16pt;} .QTableWidget{ font-size: 12pt} .QListView{ font-size: 18pt} "
                         ".QSpinBox{ font-size: 28pt} .QDateEdit{ font-size: 26pt} "
                         ".QDockWidget > QWidget { border: 1px solid lightgrey;} .QComboBox{ font-size: 28pt;}"));
        QVERIFY(ViewTexts::profileSheet("6").startsWith(".QLabel { font-size: 14pt;} .QTreeWidget{ font-size: 18pt;}"));
        QVERIFY(ViewTexts::profileSheet("6").endsWith(".QComboBox{ font-size: 18pt;}"));
        QCOMPARE(ViewTexts::profileSheet("8"), QString());
        QCOMPARE(ViewTexts::bigLabelSheet("7"), QString("QLabel { font-size: 60pt;}"));
        QCOMPARE(ViewTexts::multicallsLabelSheet("4"), QString("QLabel { font-size: 8pt;}"));
    }

    void shortcutList()
    {
        const QStringList all = ViewTexts::shortcutListText().split('\n');
        // More than 16 lines means that index 15 exists and that something follows it, so the
        // checks on the second block cannot pass on an empty list.
        QVERIFY(all.size() > 16);
        const QStringList lines = all.mid(0, 15);
        QCOMPARE(lines.first(), QString("Folgende Kürzel können genutzt werden: "));
        const QString blanks(17, ' ');
        for (int i = 1; i < lines.size(); ++i) {
            QVERIFY2(lines.at(i).startsWith(blanks) && lines.at(i).at(17) != ' ', qPrintable(lines.at(i)));
            // Key lines end in a blank except the last of their block, which is index 14 here and
            // size() - 1 in the second block.
            QCOMPARE(lines.at(i).endsWith(' '), i < 14);
        }
        QCOMPARE(lines.at(11), blanks + QString::fromUtf8("F1 \u2013 F7:  CW Makro geben "));
        QCOMPARE(lines.at(13), blanks + "Bild-Runter:  WPM langsamer ");
        QCOMPARE(lines.at(14), blanks + "Einfügen:  Wie Enter jedoch wird eine definiertes CW Makro geschickt");

        // Below an empty line, the keys the fifteen lines leave out, in the same form.
        QCOMPARE(all.at(15), QString());
        const QStringList more = all.mid(16);
        for (int i = 0; i < more.size(); ++i) {
            QVERIFY2(more.at(i).startsWith(blanks) && more.at(i).at(17) != ' ', qPrintable(more.at(i)));
            QCOMPARE(more.at(i).endsWith(' '), i < more.size() - 1);
        }
        const QString block = more.join('\n');
        for (const char *key : {"Ziffernblock", "Strg + F:", "F8 / F9 / F10 / F12:", "Esc:", "Entf (in der QSO Liste)",
                                "Strg + Enter (in der QSO Liste)"})
            QVERIFY2(block.contains(QString::fromUtf8(key)), key);
    }

    void windowSystemText()
    {
        const QString text = ViewTexts::windowSystemText("WAYLAND");
        QVERIFY(text.startsWith("Es wurde \n WAYLAND \n als Window compositor detektiert." + QString(89, ' ') +
                                "Abdocken von Fenstern"));
        QVERIFY(text.endsWith("zu wechsel." + QString(88, ' ') + "Siehe Handbuch!"));
        // The checks above fix the runs of 89 and 88 blanks near both ends. This one rules out a
        // longer run in between.
        QVERIFY(!text.contains(QString(90, ' ')));
    }

    // The index wraps round at the end. With one entry or none there is nothing to move to, and
    // the result is -1.
    void nextIndex()
    {
        QCOMPARE(ViewTexts::nextIndex(0, 2), 1);
        QCOMPARE(ViewTexts::nextIndex(1, 2), 0);
        QCOMPARE(ViewTexts::nextIndex(0, 1), -1);
        QCOMPARE(ViewTexts::nextIndex(-1, 0), -1);
    }

    // The margins take 8 from the width and 34 from the height. A screen of 1366x768 therefore
    // leaves 1358x734, and the wanted 1117x787 is cut to 1117x734. The minimum has the last word:
    // 320x240 leaves 312x206, yet the result is 350x400, larger than the screen.
    void firstWindowSize_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("size");
        const QMargins frame(4, 30, 4, 4);
        QTest::newRow("1920x1080 takes it whole") << QSize(1920, 1040) << frame << QSize(1117, 787);
        QTest::newRow("1366x768 laptop") << QSize(1366, 768) << frame << QSize(1117, 734);
        QTest::newRow("1366x768 with a panel") << QSize(1366, 740) << frame << QSize(1117, 706);
        QTest::newRow("exactly fits") << QSize(1125, 821) << frame << QSize(1117, 787);
        QTest::newRow("narrow and low") << QSize(800, 600) << frame << QSize(792, 566);
        QTest::newRow("no frame known") << QSize(1366, 768) << QMargins() << QSize(1117, 768);
        QTest::newRow("never below the minimum") << QSize(320, 240) << frame << QSize(350, 400);
    }
    void firstWindowSize()
    {
        QFETCH(QSize, available);
        QFETCH(QMargins, frame);
        QTEST(ViewTexts::firstWindowSize(QSize(1117, 787), QSize(350, 400), available, frame), "size");
    }

    // A column grows when its contents need more room. It shrinks only if its width is still the
    // one fitted last, since any other width was set by hand: 95 with lastFitted 95 goes down to
    // 60, but 120 with lastFitted 0 stays.
    void columnWidthForProfile_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("contents");
        QTest::addColumn<int>("lastFitted");
        QTest::addColumn<int>("width");
        QTest::newRow("bigger font: grows") << 60 << 95 << 60 << 95;
        QTest::newRow("grows, never fitted") << 60 << 95 << 0 << 95;
        QTest::newRow("widened by the operator: kept") << 300 << 95 << 60 << 300;
        QTest::newRow("set by the operator, smaller font: kept") << 120 << 60 << 0 << 120;
        QTest::newRow("fitted, smaller font: follows down") << 95 << 60 << 95 << 60;
        QTest::newRow("fits already") << 95 << 95 << 0 << 95;
    }
    void columnWidthForProfile()
    {
        QFETCH(int, current);
        QFETCH(int, contents);
        QFETCH(int, lastFitted);
        QTEST(ViewTexts::columnWidthForProfile(current, contents, lastFitted), "width");
    }
};

// Runs with a QCoreApplication and no GUI, so the rules tested here must not create widgets. The
// moc file is included because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestListRules)
#include "tst_listrules.moc"
