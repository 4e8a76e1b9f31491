// The station network panel on its own: widgets and a log of the test's own, no main window;
// a real mosquitto broker and a second position of the test's own.
#include "contest/ContestDefinition.h"
#include "core/AppSettings.h"
#include "gui/GuiTestSupport.h"
#include "logfile/QsoListModel.h"
#include "logfile/QsoLog.h"
#include "parts/StationNetPanel.h"
#include "peers/MosquittoBroker.h"
#include "peers/StationPosition.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTreeView>
#include <QtTest>
#include <memory>

namespace {
// The panel's widgets, as a window would place them.
struct Form {
    // The parent of each widget below and so their owner: the raw pointers are deleted with it. It
    // has to stay the first member, because the initialisers after it already pass its address.
    QWidget window;
    QMenu *menu = new QMenu(&window);
    QComboBox *band = new QComboBox(&window);
    QComboBox *mode = new QComboBox(&window);
    QComboBox *operatorBox = new QComboBox(&window);
    QTreeView *list = new QTreeView(&window);
    QStatusBar *statusBar = new QStatusBar(&window);

    // The log is taken by reference and shown through a model owned by the list, so the log must
    // outlive the form.
    explicit Form(QsoLog &log)
    {
        band->addItems({"80", "40"});
        mode->addItems({"SSB", "CW"});
        operatorBox->addItem("OE1OP");
        list->setModel(new QsoListModel(log, list));
        // The id column can only be hidden once the model is set, as the header has no sections
        // before that. Hidden is the state a test expects while the network is off.
        list->hideColumn(QsoField::Id);
    }

    // Hands out plain pointers and keeps the ownership, so a panel built from them must be gone
    // before the form.
    StationNetPanel::Widgets widgets()
    {
        StationNetPanel::Widgets w;
        w.menu = menu;
        w.band = band;
        w.mode = mode;
        w.operatorBox = operatorBox;
        w.list = list;
        w.statusBar = statusBar;
        w.dialogParent = &window;
        return w;
    }
    // Looks the action up by its object name. The menu starts empty, so this gives null until a
    // panel has filled it.
    QAction *action(const char *name) { return menu->findChild<QAction *>(name); }
    QLabel *indicator() { return statusBar->findChild<QLabel *>("label_stationnet"); }
    // Gives an empty text while there is no label yet, which lets a QTRY_COMPARE poll from the
    // start without touching a null pointer.
    QString indicatorText()
    {
        QLabel *label = indicator();
        return label ? label->text() : QString();
    }
};
} // namespace

// Each test calls build() itself, after init(), so it can first fill the log, empty the scope or
// choose the broker address.
class TestStationNetPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<QSettings> settings;
    Preferences prefs;
    ContestDefinition contest;
    StationNet::Scope scope;
    QsoLog log;
    QStringList followed; // what the panel had follow a change of the log, in order
    std::unique_ptr<Form> form;
    std::unique_ptr<StationNetPanel> panel;

    // Writes the address and position "A" to the settings before the panel is constructed, then
    // records the panel's callbacks by name in `followed`.
    void build(const QString &url)
    {
        ZefaSettings::setValue(*settings, SettingsKey::StationNet_URL, url);
        ZefaSettings::setValue(*settings, SettingsKey::StationNet_Position, "A");
        settings->sync();
        form = std::make_unique<Form>(log);
        StationNetPanel::Context context{log, *settings, prefs, contest};
        // Returns the member's value at the time of the call, so a test changes the exercise by
        // assigning `scope`.
        context.scope = [this] { return scope; };
        context.dupesFollow = [this] { followed << "dupes"; };
        // Whoever supplies this callback has to run `meanwhile` itself. The entry is added first,
        // so whatever `meanwhile` causes is listed after it.
        context.filesFollow = [this](bool fromNetwork, const std::function<void()> &meanwhile) {
            followed << (fromNetwork ? "files from the network" : "files");
            meanwhile();
        };
        context.listFollows = [this](bool whole) { followed << (whole ? "list rebuilt" : "list"); };
        context.evaluationFollows = [this] { followed << "evaluation"; };
        // A failed write becomes an entry of its own and so breaks the exact comparisons of
        // `followed`.
        context.writeFailed = [this](const QString &path, const QString &) { followed << "write failed " + path; };
        panel = std::make_unique<StationNetPanel>(form->widgets(), context);
    }

private slots:
    void initTestCase()
    {
        // The key store answers from nowhere: nothing a test types reaches the desktop's own.
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArrayLiteral("unix:path=/nonexistent/zefa-test-bus"));
    }
    void init()
    {
        env = std::make_unique<GuiTest::Environment>();
        settings = std::make_unique<QSettings>(ZefaSettings::organisation(), ZefaSettings::application());
        prefs = Preferences();
        prefs.defaultSavefolder = env->workdir;
        contest = ContestDefinition();
        contest.contestname = "ZEFA 80/40m";
        contest.modes = QStringList{"SSB", "CW"};
        scope = {"OE0TST", "2024-05-01", "ZEFA_40m_80m"};
        // The log and the list of callbacks are plain members that live through all the tests, so
        // they are emptied here.
        log.clear();
        followed.clear();
    }
    void cleanup()
    {
        // The panel goes first, since it was given pointers to the form's widgets; the environment
        // goes last.
        panel.reset();
        form.reset();
        settings.reset();
        env.reset();
    }

    // Switched on through its action, the panel renames what was logged before to this
    // position's ids (the files and the whole list follow), shows the ids in the list, sends
    // a contact logged here, has one from the other position followed by the files, the list
    // and the evaluation, and goes back to plain numbers when switched off.
    void sharesTheLogWithAnotherPosition()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        // The first field repeats the key in the log. A plain "0" without "@" is the id of a
        // contact logged with the network off.
        const QSOrecord before{"0", "2024-05-01 071530", "OE3OLD", "80", "SSB", "59", "59", "WI", "", "", "", ""};
        log.insert("0", before);
        build(broker.url());
        StationPosition b("B");
        QVERIFY(b.start(broker.url(), scope));
        QVERIFY(form->action("actionStationNetDisconnect") && !form->action("actionStationNetDisconnect")->isEnabled());

        form->action("actionStationNetConnect")->trigger();
        QVERIFY(panel->isOn());
        // Checked without waiting: the renaming from "0" to "0@A" is done when trigger() returns.
        // What depends on the broker is polled further down.
        QCOMPARE(log.ids(), QStringList{"0@A"});
        QCOMPARE(followed, QStringList({"dupes", "files", "list rebuilt"}));
        QVERIFY(!form->list->isColumnHidden(QsoField::Id));
        QVERIFY(!form->action("actionStationNetConnect")->isEnabled());
        QVERIFY(form->action("actionStationNetDisconnect")->isEnabled());
        QTRY_COMPARE(form->indicatorText(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));
        QTRY_VERIFY(b.store.contains("0@A"));

        // Logged here.
        QCOMPARE(panel->nextId(), QStringLiteral("1@A"));
        const QSOrecord mine{"1@A", "2024-05-01 071630", "OE3AAA", "80", "SSB", "59", "59", "WI", "", "", "", ""};
        // The test puts the contact into the log itself and only then tells the panel, under the
        // id nextId() gave: "0@A" is taken, so "1@A".
        log.insert("1@A", mine);
        panel->logged(mine);
        QTRY_VERIFY(b.store.contains("1@A"));
        QCOMPARE(b.store.value("1@A").at(QsoField::Callsign), QStringLiteral("OE3AAA"));

        // Logged there.
        followed.clear();
        const QString id = b.log("OE5BBB");
        QTRY_VERIFY(log.contains(id));
        // Polled, because the callbacks need not all have run when the contact is in the log. A
        // single contact gives "list", not the "list rebuilt" of the renaming.
        QTRY_COMPARE(followed, QStringList({"dupes", "files from the network", "list", "evaluation"}));

        form->action("actionStationNetDisconnect")->trigger();
        QVERIFY(!panel->isOn());
        QVERIFY(!panel->runningNode());
        QVERIFY(form->list->isColumnHidden(QsoField::Id));
        QVERIFY(form->action("actionStationNetConnect")->isEnabled());
        // Ids such as "1@A" are still in the log here, yet the next one is the log's own plain
        // number again.
        QCOMPARE(panel->nextId(), log.nextId());
        QVERIFY(!panel->nextId().contains('@'));
        b.node.stop(true);
    }

    // A network that cannot start says why in the status bar and stays off.
    void refusesToStart_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("exercise");
        QTest::addColumn<QString>("message");
        QTest::newRow("no broker") << QString() << true
                                   << "Stationsnetz: zuerst unter Einstellungen → Stationsnetz ... einen Broker eintragen.";
        QTest::newRow("not a broker address")
            << "http://127.0.0.1:1883" << true
            << "Stationsnetz: Die Broker-Adresse \"http://127.0.0.1:1883\" ist keine Adresse der Form mqtt://host:1883 "
               "oder mqtts://host:8883.";
        // The address is well formed here, so the empty scope is the one reason left to refuse.
        QTest::newRow("no exercise")
            << "mqtt://127.0.0.1:1883" << false
            << "Stationsnetz: Für das Stationsnetz müssen Stationsrufzeichen, Übungsdatum und Contest gesetzt sein.";
    }
    void refusesToStart()
    {
        QFETCH(QString, url);
        QFETCH(bool, exercise);
        QFETCH(QString, message);
        if (!exercise)
            scope = {};
        build(url);
        form->action("actionStationNetConnect")->trigger();
        // Compared directly after trigger(), with no event loop in between: the refusal is decided
        // at once, and no broker runs for these rows.
        QCOMPARE(form->statusBar->currentMessage(), message);
        QVERIFY(!panel->isOn());
        // The log is empty, so the plain count starts at "0"; a started network would have given
        // an id ending in "@A".
        QCOMPARE(panel->nextId(), QStringLiteral("0"));
        QVERIFY(form->list->isColumnHidden(QsoField::Id));
        QVERIFY(form->action("actionStationNetConnect")->isEnabled());
        QVERIFY(!form->action("actionStationNetDisconnect")->isEnabled());
        // No callback ran, so a refused start leaves the log, files and list alone.
        QVERIFY(followed.isEmpty());
    }
};

QTEST_MAIN(TestStationNetPanel)
#include "tst_stationnetpanel.moc"
