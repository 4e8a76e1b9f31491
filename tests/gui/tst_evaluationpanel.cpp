// The evaluation panel on its own: widgets of the test's own, no main window; the log is a
// QsoLog of the test, changed the way the window changes it.
#include "contest/ContestDefinition.h"
#include "contest/ReferenceLists.h"
#include "contest/UtilParameters.h"
#include "core/AppSettings.h"
#include "dialogs/MessageBox.h"
#include "gui/GuiTestSupport.h"
#include "gui/WidgetLookup.h"
#include "logfile/QsoLog.h"
#include "parts/EvaluationPanel.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {
// The panel's widgets, as a window would place them.
struct Form {
    // Declared first because the initialisers below take its address as parent. As the parent it
    // also deletes the widgets, so the raw pointers are never deleted by hand.
    QWidget window;
    QTableWidget *districts = new QTableWidget(&window);
    QTableWidget *regions = new QTableWidget(&window);
    QTableWidget *stations = new QTableWidget(&window);
    QLabel *stationsCaption = new QLabel(&window);
    QComboBox *band = new QComboBox(&window);
    QLabel *score = new QLabel(&window);
    QLabel *results = new QLabel(&window);
    QProgressBar *cwShare = new QProgressBar(&window);
    QLabel *cwShareCaption = new QLabel(&window);
    QProgressBar *pause = new QProgressBar(&window);
    QLabel *pauseCaption = new QLabel(&window);
    QTabWidget *chartPages = new QTabWidget(&window);
    QLabel *chart = new QLabel(&window);
    QDockWidget *mapDock = new QDockWidget(&window);
    QLabel *map = new QLabel(&window);
    QStatusBar *statusBar = new QStatusBar(&window);

    Form()
    {
        // The two bands that the test records use.
        band->addItems({"80", "40"});
        // The window is never shown and has no layout, so without these calls both widgets would
        // keep Qt's small default size for child widgets.
        mapDock->resize(400, 300);
        chartPages->resize(400, 300);
    }

    // Hands out plain pointers without giving up ownership, so the form has to outlive the panel
    // built from them; cleanup() resets the panel first for that reason.
    EvaluationPanel::Widgets widgets()
    {
        EvaluationPanel::Widgets w;
        w.districts = districts;
        w.regions = regions;
        w.stations = stations;
        w.stationsCaption = stationsCaption;
        w.band = band;
        w.score = score;
        w.results = results;
        w.cwShare = cwShare;
        w.cwShareCaption = cwShareCaption;
        w.pause = pause;
        w.pauseCaption = pauseCaption;
        w.chartPages = chartPages;
        w.chart = chart;
        w.mapDock = mapDock;
        w.map = map;
        w.statusBar = statusBar;
        w.dialogParent = &window;
        return w;
    }
};

// "HHMM call band mode exchange" on the exercise day.
QSOrecord rec(const QString &id, const QString &line)
{
    // Needs at least five words with single blanks between them; a double blank would yield an
    // empty part and shift the rest. "0600 OE1AAA 80 SSB AM" gives the time "2024-10-26 060000",
    // call OE1AAA, band 80, mode SSB and exchange AM.
    const QStringList p = line.split(' ');
    return {id, "2024-10-26 " + p.at(0) + "00", p.at(1), p.at(2), p.at(3), "59", "59", p.at(4), "", "", "", ""};
}

// A text that is in no cell gives an invalid colour, so the comparison in the test fails instead
// of a null item being dereferenced.
QColor background(QTableWidget *table, const QString &text)
{
    QTableWidgetItem *item = GuiTest::cellWithText(table, text);
    return item ? item->background().color() : QColor();
}
} // namespace

class TestEvaluationPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<QSettings> settings;
    // Tests change the preferences and the contest before build(), so that the panel is created
    // with the changed values.
    Preferences prefs;
    ContestDefinition contest;
    ExchangeList districts;
    CallList calls;
    BandTable bands;
    QStringList keys;
    QSet<QString> keySet;
    std::unique_ptr<QsoLog> log;
    std::unique_ptr<Form> form;
    std::unique_ptr<EvaluationPanel> panel;
    int marked = 0; // how often the list's error marks were asked to follow

    // Called by the test itself and not by init(), which leaves form and panel empty so that a
    // test can still adjust its inputs.
    void build()
    {
        form = std::make_unique<Form>();
        // The context is filled by position, so the order of these arguments matters. The last
        // callback only counts its calls in marked.
        panel = std::make_unique<EvaluationPanel>(
            form->widgets(),
            EvaluationPanel::Context{prefs, *settings, contest, districts, calls, bands, keys, keySet, *log,
                                     [] { return QStringLiteral("False"); },
                                     [] { return std::optional<QString>(QStringLiteral("SSB")); },
                                     [this] { ++marked; }});
        // White is the colour the tests later expect for an exchange that is not worked.
        panel->setBaseColour(Qt::white);
        panel->buildTables();
    }

    // As the tests use it, index 0 stands for worked on 80 only, 1 for 40 only and 2 for both
    // bands. The list must be longer than the index.
    QColor colour(int index) const { return QColor(prefs.ColourBandList.at(index)); }

private slots:
    void initTestCase() { MessageBox::setTestGuard(true); }
    // Runs before each test function and starts it from fresh values. The environment is created
    // first and released last, so the settings, log and panel live inside it.
    void init()
    {
        env = std::make_unique<GuiTest::Environment>();
        settings = std::make_unique<QSettings>(ZefaSettings::organisation(), ZefaSettings::application());
        prefs = Preferences();
        prefs.ColourBandList = ZefaSettings::defaultColourBandList();
        prefs.statstableexchcolumns = 3;
        contest = ContestDefinition::builtIn(QStringLiteral(ZEFA_SOURCE_DATA_DIR), ZefaSettings::ServerAddresses());
        districts = ExchangeList();
        // The key is the exchange as it appears in a record and in the table cell that the tests
        // look up.
        districts.insert("AM", {"AMSTETTEN", "OE 3"});
        districts.insert("W1", {"Westbezirk 1", "OE 9"});
        districts.insert("WI", {"Wien(Stadt)", "OE 1"});
        calls = CallList();
        log = std::make_unique<QsoLog>();
        marked = 0;
        MessageBox::clearRecord();
    }
    // Runs after a failed test too. The panel goes before the form, log and settings it was built
    // on. The check comes last because a failing QCOMPARE returns at once and would skip the
    // resets.
    void cleanup()
    {
        panel.reset();
        form.reset();
        log.reset();
        settings.reset();
        env.reset();
        QCOMPARE(MessageBox::unexpected(), QStringList());
    }

    // Counted once, the panel then follows each change of the log: tables, worked exchanges,
    // score, the list's marks and the map.
    void followsTheLog()
    {
        build();
        QCOMPARE(form->districts->columnCount(), 3);
        QCOMPARE(form->regions->rowCount(), 2);
        QVERIFY(form->stations->isHidden()); // no multiplier stations in the call list

        // One exchange per band, so each of the two single-band colours appears exactly once.
        log->insert("1", rec("1", "0600 OE1AAA 80 SSB AM"));
        log->insert("2", rec("2", "1500 OE3BBB 40 SSB WI"));
        // Filled by the slot connected before the first count, so that the first announcement is
        // recorded as well.
        QList<int> scored; // the claimed score of each announced score
        connect(panel.get(), &EvaluationPanel::scored, this,
                [&](const Score::Result &, int claimed) { scored << claimed; });
        panel->recountAndShow();
        QCOMPARE(panel->workedDistricts().value("80"), QStringList{"AM"});
        QCOMPARE(panel->workedDistricts().value("40"), QStringList{"WI"});
        QCOMPARE(background(form->districts, "AM"), colour(0));
        QCOMPARE(background(form->districts, "WI"), colour(1));
        QCOMPARE(background(form->districts, "W1"), QColor(Qt::white));
        QVERIFY(panel->claimedScore() > 0);
        QCOMPARE(scored, QList<int>{panel->claimedScore()});
        QCOMPARE(form->score->text(), QStringLiteral("2 QSO | %1 Punkte").arg(panel->claimedScore()));
        QCOMPARE(marked, 1);
        // The map is finished in the background, so its pixmap is only checked once the panel is
        // no longer busy.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->mapBusy(), 10000);
        QVERIFY(form->map->pixmap() && !form->map->pixmap()->isNull());
        QTRY_VERIFY_WITH_TIMEOUT(form->chart->pixmap() && !form->chart->pixmap()->isNull(), 5000);

        // Appended, then deleted: the evaluation takes each change alone.
        const LogEvaluation *counted = panel->counted();
        const int before = panel->claimedScore();
        log->insert("3", rec("3", "0610 OE1CCC 40 SSB AM"));
        panel->showAfterAppend();
        // The same address means the evaluation object was kept and updated, not replaced by a new
        // count.
        QCOMPARE(panel->counted(), counted);
        QCOMPARE(background(form->districts, "AM"), colour(2)); // worked on both bands
        QVERIFY(panel->claimedScore() > before);
        QVERIFY(log->remove("2"));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->mapBusy(), 10000);
        panel->showAgain();
        QCOMPARE(panel->counted(), counted);
        // Record 2 was the only one with WI, so its cell falls back to the base colour. Band 40
        // keeps AM from record 3, and records 1 and 3 make the two QSOs of the score text.
        QCOMPARE(background(form->districts, "WI"), QColor(Qt::white));
        QCOMPARE(panel->workedDistricts().value("40"), QStringList{"AM"});
        QCOMPARE(form->score->text(), QStringLiteral("2 QSO | %1 Punkte").arg(panel->claimedScore()));
        // One announcement each from recountAndShow(), showAfterAppend() and showAgain().
        QCOMPARE(scored.size(), 3);
        QCOMPARE(scored.last(), panel->claimedScore());
    }

    // Too few band colours leave the tables unpainted and nothing worked, so there is no
    // score to claim; a missing map template draws no map and holds no later map back.
    void missingColoursAndMap()
    {
        // Two entries leave index 2, the colour for both bands, without a value.
        prefs.ColourBandList = QStringList{"#80FFFF", "#AAFF80"};
        contest.mapfilename = env->appdir + "map/none.svg";
        build();
        log->insert("1", rec("1", "0600 OE1AAA 80 SSB AM"));
        // Expected messages are registered before the call that logs them, and the test fails if
        // one does not arrive. The map message is matched by its beginning only.
        QTest::ignoreMessage(QtInfoMsg, "Statstable update failed");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Mapthread creation exception"));
        QTest::ignoreMessage(QtWarningMsg, "Score not calculated: the worked exchanges per band group are missing");
        panel->recountAndShow();
        // Checked first because the next line dereferences the cell.
        QVERIFY(GuiTest::cellWithText(form->districts, "AM"));
        // The style is compared, not the colour, since an unset brush still reports black.
        QCOMPARE(GuiTest::cellWithText(form->districts, "AM")->background().style(), Qt::NoBrush);
        QVERIFY(panel->workedDistricts().isEmpty());
        QVERIFY(!panel->mapBusy());
        QVERIFY(!panel->mapWorkerAlive());
        QVERIFY(!form->map->pixmap() || form->map->pixmap()->isNull());
        QCOMPARE(panel->claimedScore(), 0);
        QCOMPARE(form->score->text(), QString());
    }
};

// Creates the application object that widgets need. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestEvaluationPanel)
#include "tst_evaluationpanel.moc"
