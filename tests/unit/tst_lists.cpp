/*
 * Checks how semicolon-separated text becomes the list of exchange codes and the list of known
 * calls, and how those lists are shown. Most tests write a small file into a temporary directory,
 * read it into a list and compare the content together with the reported result. The two readers
 * treat bad rows differently: the exchange reader skips them and goes on, while the call reader
 * stops and leaves a mark in its list. The last test reads the data files from the source tree.
 */
#include "contest/ReferenceLists.h"

#include <QtTest>

namespace {
// The bytes are written unchanged, without text mode, so line ends and encodings reach the reader
// as given. The file is closed when f goes out of scope, before the caller reads it.
QString writeFile(QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
} // namespace

class TestLists : public QObject
{
    Q_OBJECT
private slots:
    void csvQuoting()
    {
        // A semicolon inside quotes is text, and a doubled quote stands for one. The last row
        // counts although no line end follows it.
        CsvReader r(QStringLiteral("a;\"b;c\";\"say \"\"hi\"\"\"\r\n\nx;y"));
        QStringList row;
        QVERIFY(r.next(row));
        QCOMPARE(row, QStringList({"a", "b;c", "say \"hi\""}));
        QVERIFY(r.next(row));
        QCOMPARE(row, QStringList()); // an empty line has no fields
        QVERIFY(r.next(row));
        QCOMPARE(row, QStringList({"x", "y"}));
        QVERIFY(!r.next(row));
        // next() returns false both at the end and on broken input. Only error() tells them apart,
        // as the unterminated quote below shows.
        QVERIFY(r.error().isEmpty());
        CsvReader open(QStringLiteral("a;\"unterminated"));
        QVERIFY(!open.next(row));
        QVERIFY(!open.error().isEmpty());
    }

    // Codes, names and regions are upper-cased, and the header may stand anywhere but has to be
    // there. Without it the rows are still taken, but the result is not ok. A repeated code keeps
    // its first place and takes the later values.
    void exchangeList_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("amValue"); // name|region of AM, "" when absent
        QTest::newRow("header anywhere, upper-cased")
            << QByteArray("1;am;Amstetten;oe 3\nNr;Code;Name;Region\n2;wi;Wien;OE 1\n") << true
            << QStringList({"AM", "WI"}) << "AMSTETTEN|OE 3";
        QTest::newRow("repeated code keeps place, later values")
            << QByteArray("Nr;CODE;Name;Region\n1;am;Alt;OE 3\n2;BN;Baden;OE 3\n3;AM;Neu;OE 4\n") << true
            << QStringList({"AM", "BN"}) << "NEU|OE 4";
        QTest::newRow("only the header") << QByteArray("Nr;CODE;Name;Region\n") << true << QStringList() << "";
        // The literal is split after \xb6 because the following "c" is a hex digit and would
        // become part of the escape.
        QTest::newRow("umlauts in UTF-8")
            << QByteArray("Nr;CODE;Name;Region\n1;VB;V\xc3\xb6" "cklabruck;OE 5\n") << true << QStringList({"VB"}) << "";
        QTest::newRow("truncated last row is skipped")
            << QByteArray("Nr;CODE;Name;Region\n1;AM;Amstetten;OE 3\n2;BN;Ba") << false << QStringList({"AM"})
            << "AMSTETTEN|OE 3";
        QTest::newRow("blank lines are skipped")
            << QByteArray("1;AM;Amstetten;OE 3\n\n  \r\nNr;CODE;Name;Region\n\n2;WI;Wien;OE 1\n") << true
            << QStringList({"AM", "WI"}) << "AMSTETTEN|OE 3";
        QTest::newRow("short row in the middle: reading goes on")
            << QByteArray("Nr;CODE;Name;Region\n1;AM;Amstetten;OE 3\n2;BN\n3;WI;Wien;OE 1\n") << false
            << QStringList({"AM", "WI"}) << "AMSTETTEN|OE 3";
        QTest::newRow("no header row") << QByteArray("1;AM;Amstetten;OE 3\n") << false << QStringList({"AM"})
                                        << "AMSTETTEN|OE 3";
        QTest::newRow("header never becomes a code")
            << QByteArray("Nr;CODE;Name;Region\n1;AM;Amstetten\n") << false << QStringList() << "";
    }
    void exchangeList()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(QStringList, codes);
        QFETCH(QString, amValue);
        QTemporaryDir dir;
        ExchangeList list;
        // The entry from before shows that reading replaces the content of the list: OLD must not
        // be among the codes afterwards.
        list.insert("OLD", {"x", "y"});
        const ListReadResult r = readExchangeList(writeFile(dir, "ex.csv", content), list);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.error.isEmpty(), ok);
        QCOMPARE(list.codes(), codes);
        QVERIFY(!list.contains("CODE"));
        if (!amValue.isEmpty())
            QCOMPARE(list.find("AM")->name + "|" + list.find("AM")->region, amValue);
    }

    void exchangeListProblemsNameFileAndLine()
    {
        QTemporaryDir dir;
        ExchangeList list;
        const QString path = writeFile(dir, "ex.csv", "Nr;CODE;Name;Region\n1;AM;Amstetten;OE 3\n2;BN\n\n5;WI\n");
        const ListReadResult r = readExchangeList(path, list);
        QCOMPARE(r.problems.size(), 2);
        QVERIFY2(r.problems.at(0).startsWith(path + ": line 3 "), qPrintable(r.problems.at(0)));
        QVERIFY2(r.problems.at(1).startsWith(path + ": line 5 "), qPrintable(r.problems.at(1)));
    }

    void exchangeListMissingFile()
    {
        ExchangeList list;
        const ListReadResult r = readExchangeList("/nonexistent/zefa/ex.csv", list);
        QVERIFY(!r.ok);
        QVERIFY(list.isEmpty());
    }

    // Calls are upper-cased, but names are kept as they are, even with a blank at the end. A name
    // containing "(multi)" in either case also puts the call into multicalls, where a repeated row
    // gives a repeated entry.
    void callList()
    {
        QTemporaryDir dir;
        // Windows-1252: 0xE4 is a-umlaut, 0xDF sharp s.
        const QByteArray content = "qq1abc;Radio Club (MULTI) \r\nOE0XYZ;J\xe4ger Stra\xdf" "e\r\noe0MU;\"Notfunk; Wien (multi)\"\r\n"
                                   "qq1abc;Radio Club (MULTI) \r\n";
        CallList list;
        const ListReadResult r = readCallList(writeFile(dir, "calls.txt", content), list);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(list.knownoecalls.value("QQ1ABC"), QString("Radio Club (MULTI) "));
        QCOMPARE(list.knownoecalls.value("OE0XYZ"), QString::fromUtf8("Jäger Straße"));
        QCOMPARE(list.multicalls, QStringList({"QQ1ABC", "OE0MU", "QQ1ABC"}));
        QVERIFY(!list.knownoecalls.contains(QString()));
    }

    // Reading stops at the row without a name, so OE0CC is not taken, while OE0AA stays. An entry
    // with an empty key is added as the mark of a failed read; for an absent file it is the only
    // entry.
    void callListFailureKeepsEntriesAndAddsEmpty()
    {
        QTemporaryDir dir;
        CallList list;
        const ListReadResult r =
            readCallList(writeFile(dir, "calls.txt", "OE0AA;Anna\nOE0BB\nOE0CC;Carl\n"), list);
        QVERIFY(!r.ok);
        QCOMPARE(list.knownoecalls.size(), 2);
        QCOMPARE(list.knownoecalls.value("OE0AA"), QString("Anna"));
        QVERIFY(list.knownoecalls.contains(QString()));
        CallList missing;
        QVERIFY(!readCallList(dir.filePath("absent.txt"), missing).ok);
        QCOMPARE(missing.knownoecalls.keys(), QStringList({QString()}));
    }

    void tmpCopyTakesPrecedence()
    {
        QTemporaryDir work, data;
        const QString wf = work.path() + "/", ad = data.path() + "/";
        // Starts as true, so the first check proves that callListPath() sets the flag to false
        // itself.
        bool fromTmp = true;
        QCOMPARE(callListPath(wf, ad, &fromTmp), ad + "OeCallList.txt");
        QVERIFY(!fromTmp);
        writeFile(work, "OeCallList.tmp", "OE0AA;Anna\n");
        QCOMPARE(callListPath(wf, ad, &fromTmp), wf + "OeCallList.tmp");
        QVERIFY(fromTmp);
    }

    // A complete code, in either case, shows its name. Other text lists the codes that contain it,
    // in list order, and an empty field shows the name of the exchange.
    void exchangeLabel_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::newRow("code shows name") << "wl" << "WELS-LAND";
        QTest::newRow("substring lists codes in order") << "W" << "WL,WU";
        QTest::newRow("no match is empty") << "X" << "";
        QTest::newRow("empty shows exchange name") << "" << "Bezirk";
    }
    void exchangeLabel()
    {
        QFETCH(QString, typed);
        QFETCH(QString, label);
        ExchangeList list;
        list.insert("WL", {"WELS-LAND", "OE 5"});
        list.insert("WU", {"WIEN-UMGEBUNG", "OE 3"});
        list.insert("AM", {"AMSTETTEN", "OE 3"});
        QCOMPARE(exchangeLabelText(typed, list, "Bezirk"), label);
    }

    void viewerLinesInFileOrder()
    {
        ExchangeList list;
        list.insert("ZZ", {"ZED", "OE 9"});
        list.insert("AB", {"NAME", "REGION"});
        QCOMPARE(exchangeViewerLines(list), QStringList({"ZZ : ZED (OE 9)", "AB : NAME (REGION)"}));
    }

    // ZEFA_SOURCE_DATA_DIR must be a string ending in a slash, because file names are appended to
    // it directly.
    void shippedLists()
    {
        const QString data = QStringLiteral(ZEFA_SOURCE_DATA_DIR);
        ExchangeList list;
        QVERIFY(readExchangeList(data + "contestsettings/ZEFA_40_80.csv", list).ok);
        QVERIFY(list.contains("AM"));
        QCOMPARE(list.find("AM")->region, QString("OE 3"));
        CallList calls;
        const ListReadResult r = readCallList(data + "OeCallList.txt", calls);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(calls.knownoecalls.size() > 10);
        QVERIFY(!calls.multicalls.isEmpty());
        // The shipped list is what a download must look like to be taken.
        QFile shipped(data + "OeCallList.txt");
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QCOMPARE(callListBodyProblem(shipped.readAll()), QString());
    }
};

QTEST_GUILESS_MAIN(TestLists)
#include "tst_lists.moc"
