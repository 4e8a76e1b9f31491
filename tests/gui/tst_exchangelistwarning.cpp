/*
 * Damages the contest's exchange list on disk, starts the main window on it, and checks what the
 * window made of the two added rows. The damage comes before the window is built, so the load at
 * start-up meets it. Two results are then read: the text of the box from MessageBox's record, and
 * the accepted codes from the window's dictionary.
 */
#include "BrisolvaneZEFA.h"
#include "dialogs/MessageBox.h"
#include "gui/GuiTestSupport.h"

#include <QtTest>
#include <memory>

// A damaged exchange list reaches the operator: the rows that could be read are used, the
// header never becomes a code, and a box names the file and the bad line.
class TestExchangeListWarning : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<BrisolvaneZEFA> w;

private slots:
    void cleanup()
    {
        GuiTest::finish(w, env);
        MessageBox::clearRecord();
    }

    void badRowIsReportedAndSkipped()
    {
        env = std::make_unique<GuiTest::Environment>();
        const QString csv = env->appdir + "contestsettings/ZEFA_40_80.csv";
        QFile f(csv);
        QVERIFY(f.open(QIODevice::Append));
        f.write("\n\n999;ZZ\n998;QQ;Quelle;OE 9\n");
        f.close();
        // The expected number is looked up in the file, so the list may grow without breaking the
        // test. indexOf() counts from 0 and the box from 1, hence the + 1.
        const int badLine = [&] {
            QFile r(csv);
            r.open(QIODevice::ReadOnly);
            return r.readAll().split('\n').indexOf("999;ZZ") + 1;
        }();

        MessageBox::clearRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        w = std::make_unique<BrisolvaneZEFA>();
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY(w->logFiles().reloaded());
        QTRY_COMPARE(MessageBox::shown().size(), 1);
        const QString box = MessageBox::shown().first();
        QVERIFY2(box.startsWith("Exchange-Liste fehlerhaft | "), qPrintable(box));
        QVERIFY2(box.contains(csv + QString(": line %1 ").arg(badLine)), qPrintable(box));
        QVERIFY(w->oedistrictsdict.contains("QQ"));
        QVERIFY(w->oedistrictsdict.contains("WI"));
        QVERIFY(!w->oedistrictsdict.contains("CODE"));
        QVERIFY(!w->oedistrictsdict.contains("ZZ"));
    }
};

QTEST_MAIN(TestExchangeListWarning)
#include "tst_exchangelistwarning.moc"
