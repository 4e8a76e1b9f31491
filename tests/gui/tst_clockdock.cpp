/*
 * Drives the main window's clock tick with chosen UTC times and checks the results: clock and
 * countdown labels, autosave at a segment end, the pause bar and the rate chart. Each test first
 * calls start(), which builds the window, stops its own timer and makes Now read the fixture's
 * time; tickAt() then sets that time and runs one tick by hand. Autosaves and submissions are
 * observed through log texts, which a message handler counts in globals that start() sets to zero.
 */
#include "BrisolvaneZEFA.h"
#include "parts/EvaluationPanel.h"
#include "core/Now.h"
#include "gui/EvaluationForm.h"
#include "gui/GuiTestSupport.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QtTest>
#include <memory>

namespace {
// Counts the log lines that tell of an autosave copy and of the submission at a segment end.
int autosaveCopies = 0;
int submissions = 0;
QtMessageHandler previousHandler = nullptr;

// Counting depends on the exact log wording: the autosave text is matched by its beginning because
// more text follows it, the submission text as a whole. Each message is then passed on, so the
// test framework's own handler still sees it and QTest::ignoreMessage keeps working.
void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("Autosaving to ")))
        ++autosaveCopies;
    if (text == QLatin1String("Today is contest. Let's submit the log 60 sek after end"))
        ++submissions;
    if (previousHandler)
        previousHandler(type, context, text);
}

QDateTime utc(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}
} // namespace

class TestClockDock : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    // Declared after env, so on destruction the window goes before its environment.
    std::unique_ptr<BrisolvaneZEFA> w;
    std::unique_ptr<GuiTest::EvaluationForm> form; // the evaluation's widgets, by object name
    GuiTest::EvaluationForm &f() const { return *form; }
    QDateTime now;

    void start()
    {
        env = std::make_unique<GuiTest::Environment>();
        w = std::make_unique<BrisolvaneZEFA>();
        form = std::make_unique<GuiTest::EvaluationForm>(w.get());
        QCOMPARE(form->missing, QStringList());
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY(w->logFiles().reloaded());
        // The test drives the tick itself.
        w->timer_clock->stop();
        // The lambda reads the member at each call, so assigning now is enough to move the clock.
        // Until the first tickAt() it holds no time chosen by the current test.
        Now::setSource([this] { return now; });
        // Ticks at the real time before this point do not count.
        autosaveCopies = 0;
        submissions = 0;
    }

    void tickAt(const QDateTime &t)
    {
        now = t;
        w->UI_Signal_Update();
    }

    int filesInAutosaveFolder() const
    {
        // The path is joined without a separator, so workdir has to end with one. A folder that
        // does not exist counts as 0 files.
        return QDir(env->workdir + "autosave").entryList(QDir::Files).size();
    }

private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(countingHandler); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    // Runs after each test and each data row, also after a failure, so the fixture's time source
    // does not carry over into the next window.
    void cleanup()
    {
        Now::reset();
        GuiTest::finish(w, env);
    }

    // Expected minutes are the whole minutes left plus one: 04:00:00 to 05:00 is 60, shown as 61,
    // and 07:58:30 to 08:00 is 1, shown as 2. Close to the boundary seconds are shown without that
    // extra one, and a fraction is dropped: 30.25 s gives 30.
    void labels_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<bool>("counts");
        QTest::newRow("before the start") << QTime(4, 59, 30) << "04:59:30" << "Zeit bis Beginn: 30 sek" << false;
        QTest::newRow("an hour before") << QTime(4, 0, 0) << "04:00:00" << "Zeit bis Beginn: 61 min" << false;
        QTest::newRow("running") << QTime(7, 58, 30) << "07:58:30" << "Zeit verbleibend: 2 min" << true;
        QTest::newRow("last half minute") << QTime(7, 59, 29, 750) << "07:59:29" << "Zeit verbleibend: 30 sek" << true;
        QTest::newRow("between segments") << QTime(10, 0, 0) << "10:00:00" << "Zeit bis Beginn: 241 min" << false;
        QTest::newRow("after the last") << QTime(18, 0, 0) << "18:00:00" << "ZEFA 80/40m beendet" << false;
    }
    void labels()
    {
        QFETCH(QTime, time);
        QFETCH(QString, clock);
        QFETCH(QString, countdown);
        QFETCH(bool, counts);
        start();
        // Read after start(), when the timer has stopped, so the difference comes from the single
        // tick below: one more inside a running segment, none outside.
        const int counter = w->logFiles().backupCount();
        tickAt(utc(QDate(2024, 5, 4), time));
        QCOMPARE(w->ui->label_clockdock->text(), clock);
        QCOMPARE(w->ui->label_contesttimer->text(), countdown);
        QCOMPARE(w->ui->timeQSO->time().toString("HH:mm:ss"), clock);
        QCOMPARE(w->todaydate, QDate(2024, 5, 4));
        QCOMPARE(w->logFiles().backupCount(), counter + (counts ? 1 : 0));
    }

    void noSegmentsLeaveTheLabel()
    {
        start();
        // Gives the countdown a known text first. With the segments cleared, the 06:00 tick must
        // move the clock but leave these 241 minutes standing.
        tickAt(utc(QDate(2024, 5, 4), QTime(10, 0)));
        w->contest.contesttimes.clear();
        const int counter = w->logFiles().backupCount();
        tickAt(utc(QDate(2024, 5, 4), QTime(6, 0)));
        QCOMPARE(w->ui->label_clockdock->text(), QString("06:00:00"));
        QCOMPARE(w->ui->label_contesttimer->text(), QString("Zeit bis Beginn: 241 min"));
        QCOMPARE(w->logFiles().backupCount(), counter);
    }

    void badSegmentSkipsTheRestOfTheTick()
    {
        start();
        w->contest.contesttimes = {{"0500", "0800"}, {"14:00", "1700"}};
        // The test fails if this warning does not appear, so it also proves that the malformed
        // "14:00" was reached.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^UI Update thread "));
        tickAt(utc(QDate(2024, 5, 4), QTime(10, 0)));
        QCOMPARE(w->ui->label_clockdock->text(), QString("10:00:00"));
        QCOMPARE(w->ui->label_contesttimer->text(), QString("ZEFA 80/40m beendet"));
    }

    // A late tick still makes the end-of-segment autosave, once; the other day has no submission.
    void segmentEndAutosavesOnce()
    {
        start();
        w->findChild<QAction *>(QStringLiteral("actionSubmitLogbyEndofContest"))->setChecked(true);
        const QDate day(2024, 5, 4);
        // The contest date is set to the day before the ticks, so no submission is due although
        // the action is checked.
        w->setConfigText(ConfigKey::Contestdate, day.addDays(-1).toString("yyyy-MM-dd"));
        const int before = filesInAutosaveFolder();

        tickAt(utc(day, QTime(8, 0, 59, 900)));
        QCOMPARE(autosaveCopies, 0);
        tickAt(utc(day, QTime(8, 1, 1, 200))); // the tick for 08:01:01 came late
        QCOMPARE(autosaveCopies, 1);
        QCOMPARE(filesInAutosaveFolder(), before + 1);
        // From 08:01:01.2 to 14:00 there are 358 whole minutes, plus one.
        QCOMPARE(w->ui->label_contesttimer->text(), QString("Zeit bis Beginn: 359 min"));
        tickAt(utc(day, QTime(8, 1, 2, 200)));
        tickAt(utc(day, QTime(8, 1, 30)));
        QCOMPARE(autosaveCopies, 1);
        QCOMPARE(submissions, 0);
    }

    void missedSegmentEndStaysMissed()
    {
        start();
        // This first driven tick comes 121 s after the 17:00 end, with none in the minute before,
        // so no copy is made up for afterwards.
        tickAt(utc(QDate(2024, 5, 4), QTime(17, 2, 1)));
        QCOMPARE(autosaveCopies, 0);
        QCOMPARE(w->ui->label_contesttimer->text(), QString("ZEFA 80/40m beendet"));
    }

    void pauseBar()
    {
        start();
        QProgressBar *bar = f().progressBar_Rate_Min_since_lst_QSO;
        const QDateTime t = utc(QDate(2024, 5, 4), QTime(9, 0));
        tickAt(t);
        QCOMPARE(bar->value(), 1); // nothing logged since the start
        QCOMPARE(f().label_Rate_Min_since_lst_QSO->text(), QString("0m 0s"));

        w->evaluationPanel().setLastContactTime(t.addSecs(-45));
        tickAt(t);
        QCOMPARE(bar->value(), 45);
        QCOMPARE(f().label_Rate_Min_since_lst_QSO->text(), QString("0m 45 s"));
        QCOMPARE(bar->styleSheet(), QString("QProgressBar::chunk{background : lightgreen;}"));

        w->evaluationPanel().setLastContactTime(t.addSecs(-400));
        tickAt(t);
        // QProgressBar ignores a value outside its range, so the 45 of the previous tick stays
        // while text and colour follow the 400 s, which are 6 min 40 s.
        QCOMPARE(bar->value(), 45); // beyond the bar's range it keeps its value
        QCOMPARE(f().label_Rate_Min_since_lst_QSO->text(), QString("6m 40 s"));
        QCOMPARE(bar->styleSheet(), QString("QProgressBar::chunk{background : red;}"));
    }

    void rateChartShowsTheImage()
    {
        start();
        w->QSOdict.insert("0", {"0", "2024-05-04 101500", "OE1ABC", "80", "SSB", "59", "59", "AM", "", "", "", ""});
        w->QSOdict.insert("1", {"1", "2024-05-04 111500", "OE3XYZ", "40", "SSB", "59", "59", "AU", "", "", "", ""});
        w->UI_Helper_Create_Rate_Chart();
        const QSize size(int(0.9 * f().tabWidget_statisticsdock->width()),
                         int(0.8 * f().tabWidget_statisticsdock->height()));
        // An empty target size would make the comparison below meaningless.
        QVERIFY(size.width() > 0 && size.height() > 0);
        const QPixmap pixmap = f().label_QSO_charts->pixmap(Qt::ReturnByValue);
        QVERIFY(!pixmap.isNull());
        QCOMPARE(pixmap.size(), size);
    }

    // However often the chart is drawn, the statistics dock of a window as high as a field
    // laptop's screen leaves (1366 x 768, less the title and a panel) stays within the window
    // and ends above the status bar, where the station network and the uploads report.
    void rateChartLeavesTheStatusBarFree()
    {
        start();
        w->resize(1366, 700);
        QTRY_COMPARE(w->height(), 700);
        // Repeated because a chart sized from its tab widget could enlarge the dock a little with
        // each drawing. The check retries, as layout changes are applied through the event loop.
        for (int i = 0; i < 4; ++i) {
            w->UI_Helper_Create_Rate_Chart();
            QTRY_VERIFY(!f().dockWidget_stats->geometry().intersects(w->statusBar()->geometry()));
        }
        // A hidden or pushed-out status bar could also pass the overlap check, so its visibility
        // and position are tested separately.
        QVERIFY(w->statusBar()->isVisible());
        QVERIFY(w->rect().contains(w->statusBar()->geometry()));
    }
};

QTEST_MAIN(TestClockDock)
#include "tst_clockdock.moc"
