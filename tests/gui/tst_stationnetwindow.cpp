// The main window as one position of a station network, against a real mosquitto broker; a
// second position is a network node of the test's own.
#include "BrisolvaneZEFA.h"
#include "parts/LiveScorePanel.h"
#include "parts/StationNetPanel.h"
#include "dialogs/Dialog_StationNet.h"
#include "dialogs/Edit_QSO.h"
#include "dialogs/Start_new_contest_dialog.h"
#include "dialogs/UserDeleteAllDialog.h"
#include "gui/GuiTestSupport.h"
#include "gui/StationNetForm.h"
#include "logfile/NativeLog.h"
#include "net/ScorePoster.h"
#include "net/StationNetLink.h"
#include "peers/LocalHttpServer.h"
#include "peers/MosquittoBroker.h"
#include "peers/StationPosition.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QtTest>
#include <memory>

class TestStationNetWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<BrisolvaneZEFA> w;
    Ui_MainWindow &u() { return *w->ui; }
    // The station network's actions, found anew for each window.
    GuiTest::StationNetForm actions() { return GuiTest::StationNetForm(w.get()); }
    StationNetPanel &panel() { return w->stationNetPanel(); }
    // The network node, once the window made one.
    const StationNet::Node *node() { return panel().node(); }

    void start()
    {
        env = std::make_unique<GuiTest::Environment>();
        w = std::make_unique<BrisolvaneZEFA>();
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY_WITH_TIMEOUT(w->logFiles().reloaded(), 5000);
        QCOMPARE(actions().missing, QStringList());
        w->contest.contesttimes = {{"0000", "2359"}};
    }
    void typeContact(const QString &call, const QString &exchange)
    {
        u().lineEdit_Othercall->setFocus();
        u().lineEdit_Othercall->clear(); // no "OE" typed ahead
        QTest::keyClicks(u().lineEdit_Othercall, call);
        QTest::keyClicks(u().lineEdit_districtdirect, exchange);
        QTest::keyClick(u().lineEdit_districtdirect, Qt::Key_Return);
    }
    QLabel *indicator() { return w->findChild<QLabel *>("label_stationnet"); }
    QStringList tooltipLines()
    {
        QLabel *label = indicator();
        return label ? label->toolTip().split('\n') : QStringList();
    }
    // The station's secret typed into the settings dialog, as the operator does.
    void typeSecret(const QString &secret)
    {
        GuiTest::onNextModal([secret](QWidget *modal) {
            auto *d = qobject_cast<Dialog_StationNet *>(modal);
            QVERIFY(d);
            d->secret->setFocus();
            QTest::keyClicks(d->secret, secret);
            d->accept();
        });
        actions().actionStationNetSettings->trigger();
        QVERIFY(GuiTest::showActive(w.get())); // the operator is back in the main window
    }
    // The field is made the first time it has something to show.
    QString indicatorText()
    {
        QLabel *label = indicator();
        return label ? label->text() : QString();
    }
    QByteArray autosave()
    {
        QFile f(env->workdir + "autosave.json");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    StationNet::Scope scope()
    {
        return {w->configText(ConfigKey::Stationcall), w->configText(ConfigKey::Contestdate),
                w->contest.contestfilename.section('.', 0, 0)};
    }
    void configure(const QString &url)
    {
        QSettings s("BrisolvaneZEFA", "BrisolvaneZEFA");
        ZefaSettings::setValue(s, SettingsKey::StationNet_URL, url);
        ZefaSettings::setValue(s, SettingsKey::StationNet_Position, "A");
        s.sync();
    }
    // A position of the test's own, in a folder of its own, logging at the time of the test's
    // clock with the district "LI".
    struct Peer : StationPosition {
        explicit Peer(const QString &name) : StationPosition(name)
        {
            time.clear();
            exchange = "LI";
            op.clear();
        }
    };
    // A throw-away broker, the window as position "A" connected to it, and peer `b` as "B".
    void connectWithPeer(MosquittoBroker &broker, Peer &b)
    {
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        start();
        configure(broker.url());
        QVERIFY(b.start(broker.url(), scope()));
        actions().actionStationNetConnect->trigger();
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));
    }
    // A new call for a contact, typed into the edit dialog and saved.
    void editCall(const QString &id, const QString &call)
    {
        GuiTest::onNextModal([call](QWidget *modal) {
            auto *d = qobject_cast<Edit_QSO *>(modal);
            QVERIFY(d);
            d->linedit_othercall->setText(call);
            d->saveButton()->click();
        });
        w->QSO_Edit_Item(w->rowOfId(id));
        QCOMPARE(w->QSOdict.value(id).at(QsoField::Callsign), call);
    }
    static QStringList calls(const QSOStore &store)
    {
        QStringList out;
        for (const QSOrecord &r : store.records())
            out << r.at(QsoField::Callsign);
        out.sort();
        return out;
    }
    // The queue the state files of the working folder hold for `scope`.
    int queuedOnDisk(const StationNet::Scope &scope)
    {
        int n = 0;
        for (const QString &name : QDir(env->workdir).entryList({"stationnet*.json"}, QDir::Files)) {
            QFile f(env->workdir + name);
            StationNet::Ledger ledger(scope, "A");
            if (f.open(QIODevice::ReadOnly) && ledger.parse(f.readAll(), nullptr))
                n += ledger.pending().size();
        }
        return n;
    }

private slots:
    void initTestCase()
    {
        // The key store answers from nowhere: nothing a test types reaches the desktop's own.
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArrayLiteral("unix:path=/nonexistent/zefa-test-bus"));
    }

    void cleanup()
    {
        if (w)
            GuiTest::quitWindow(w.get());
        w.reset();
        env.reset();
    }

    // The settings dialog stores its keys; the password never reaches the settings file.
    void settingsDialogStoresTheKeys()
    {
        start();
        GuiTest::onNextModal([](QWidget *modal) {
            auto *d = qobject_cast<Dialog_StationNet *>(modal);
            QVERIFY(d);
            QVERIFY(!d->position->text().isEmpty()); // the host name by default
            d->url->setText("mqtt://127.0.0.1:1883");
            d->user->setText("station");
            d->password->setText("geheim");
            d->position->setText("PC 80");
            d->autoConnect->setChecked(true);
            // Without a secret the dialog says what that means, and no longer once one is typed.
            QCOMPARE(d->secretWarning->text(),
                     QStringLiteral("Ohne Stationsgeheimnis kann jeder Client am Broker das Log ändern."));
            d->secret->setFocus();
            QTest::keyClicks(d->secret, "Funkstille 42");
            QCOMPARE(d->secretWarning->text(), QString());
            d->accept();
        });
        actions().actionStationNetSettings->trigger();
        QSettings s("BrisolvaneZEFA", "BrisolvaneZEFA");
        QCOMPARE(ZefaSettings::value(s, SettingsKey::StationNet_URL).toString(), QStringLiteral("mqtt://127.0.0.1:1883"));
        QCOMPARE(ZefaSettings::value(s, SettingsKey::StationNet_User).toString(), QStringLiteral("station"));
        QCOMPARE(ZefaSettings::value(s, SettingsKey::StationNet_Position).toString(), QStringLiteral("PC 80"));
        QCOMPARE(ZefaSettings::value(s, SettingsKey::StationNet_AutoEnable).toInt(), 1);
        s.sync();
        QFile file(s.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray settingsFile = file.readAll();
        QVERIFY(!settingsFile.contains("geheim"));
        QVERIFY(!settingsFile.contains("Funkstille"));
        QVERIFY(QDir(env->workdir).entryList({"stationnet*"}).isEmpty());
        QVERIFY(!panel().isOn());
    }

    void contactsTravelBothWaysThroughTheWindow()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        start();
        // A contact logged before the network is switched on keeps going as this position's.
        typeContact("OE3OLD", "WI");
        QTRY_COMPARE(w->QSOdict.size(), 1);
        QCOMPARE(w->QSOdict.ids(), QStringList{"0"});
        QVERIFY(!indicator() || !indicator()->isVisible());

        QSettings s("BrisolvaneZEFA", "BrisolvaneZEFA");
        ZefaSettings::setValue(s, SettingsKey::StationNet_URL, broker.url());
        ZefaSettings::setValue(s, SettingsKey::StationNet_Position, "A");
        s.sync();

        QTemporaryDir otherFolder;
        QsoLog other;
        StationNet::Node b(other);
        QVERIFY(b.start(broker.url(), {}, scope(), "B", otherFolder.path() + "/", nullptr, nullptr));

        actions().actionStationNetConnect->trigger();
        QVERIFY(panel().isOn());
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));
        // Without the station's secret the tooltip says what that means.
        QVERIFY2(tooltipLines().contains(QStringLiteral("Ohne Stationsgeheimnis kann jeder Client am Broker das Log ändern.")),
                 qPrintable(indicator()->toolTip()));
        QCOMPARE(w->QSOdict.ids(), QStringList{"0@A"});
        QVERIFY(!u().treeWidget->isColumnHidden(QsoField::Id)); // the list shows the position
        QVERIFY(u().treeWidget->columnWidth(QsoField::Id)
                >= u().treeWidget->fontMetrics().horizontalAdvance(QStringLiteral("0@A")));
        QTRY_VERIFY(other.contains("0@A"));

        // Typed here: at the other position at once, and the next contact is typed straight on.
        typeContact("OE3AAA", "WI");
        typeContact("OE3AAB", "AM");
        QTRY_COMPARE(w->QSOdict.size(), 3);
        QTRY_VERIFY(other.contains("1@A") && other.contains("2@A"));
        QCOMPARE(other.value("2@A").at(QsoField::Callsign), QStringLiteral("OE3AAB"));

        // Logged at the other position: in the log, the list, the file and the dupe check here.
        QSOrecord r{b.nextId(), w->QSOdict.last().at(QsoField::Time), "OE5BBB", "80", "SSB", "59", "59", "LI", "",
                    "", "", ""};
        other.insert(r.at(0), r);
        b.added(r);
        QTRY_VERIFY(w->QSOdict.contains("1@B"));
        QTRY_VERIFY(w->rowOfId("1@B").isValid());
        QTRY_VERIFY(autosave().contains("OE5BBB"));
        u().lineEdit_Othercall->setFocus();
        u().lineEdit_Othercall->clear();
        QTest::keyClicks(u().lineEdit_Othercall, "OE5BBB");
        QTRY_VERIFY(w->isdupe);
        QTest::keyClick(u().lineEdit_Othercall, Qt::Key_Escape);
        u().lineEdit_Othercall->clear();

        // Deleted here: gone there.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        w->QSO_Del_Item(w->rowOfId("1@A"));
        QTRY_VERIFY(!other.contains("1@A"));
        // Edited there: changed here, in the list too.
        QSOrecord edited = other.value("1@B");
        edited[QsoField::Callsign] = "OE5BBC";
        other.insert(edited.at(0), edited);
        b.edited(edited);
        QTRY_COMPARE(w->QSOdict.value("1@B").at(QsoField::Callsign), QStringLiteral("OE5BBC"));
        QTRY_COMPARE(GuiTest::cellText(w->rowOfId("1@B"), QsoField::Callsign), QStringLiteral("OE5BBC"));

        // Broker gone: the status says so and what waits; a contact and a delete made
        // meanwhile reach the other position once the broker is back.
        broker.kill();
        QTRY_VERIFY(indicatorText().startsWith("Stationsnetz: Broker nicht erreichbar"));
        typeContact("OE3CCC", "WI");
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: Broker nicht erreichbar – 1 Kontakt wartet"));
        MessageBox::setNextAnswer(QMessageBox::Ok);
        w->QSO_Del_Item(w->rowOfId("2@A"));
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: Broker nicht erreichbar – 2 Kontakte warten"));
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QTRY_VERIFY_WITH_TIMEOUT(other.contains("3@A"), 40000);
        QTRY_VERIFY(!other.contains("2@A"));
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));

        // Off again: the list and the ids go back to how a single position works.
        actions().actionStationNetDisconnect->trigger();
        QVERIFY(!panel().isOn());
        QVERIFY(u().treeWidget->isColumnHidden(QsoField::Id));
        QVERIFY(!indicator()->isVisible());
        b.stop(true);
    }

    // Another exercise opened while connected: the network leaves the old one (its queue
    // stays with it on disk) and joins the new one; nothing crosses between them.
    void connectionFollowsTheOpenExercise()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        start();
        configure(broker.url());
        const StationNet::Scope first = scope();
        Peer b("B");
        QVERIFY(b.start(broker.url(), first));
        actions().actionStationNetConnect->trigger();
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));
        typeContact("OE3OLD", "WI");
        b.log("OE5BBB");
        QTRY_COMPARE(calls(w->QSOdict), QStringList({"OE3OLD", "OE5BBB"}));
        QTRY_COMPARE(b.store.size(), 2);

        // Logged while the broker is away: it waits for its own exercise.
        broker.kill();
        QTRY_VERIFY(indicatorText().startsWith("Stationsnetz: Broker nicht erreichbar"));
        typeContact("OE3WAIT", "WI");
        QTRY_COMPARE(node()->waiting(), 1);

        // The log of another exercise day, with a contact of its own.
        ordered_json config = w->configdict;
        config["Contestdate"] = "2031-03-07";
        QSOStore next;
        next.insert("0", {"0", "2031-03-07 080000", "OE7NEW", "80", "SSB", "59", "59", "TI", "", "", "", ""});
        const QString file = env->workdir + "second.ZEFA";
        QVERIFY(NativeLog::writeLogFile(file, config, next).ok);
        w->menu_openlogfile(file);
        const StationNet::Scope second = scope();
        QCOMPARE(second.date, QStringLiteral("2031-03-07"));
        QVERIFY(panel().isOn());
        QCOMPARE(node()->ledger().scope(), second);
        QCOMPARE(calls(w->QSOdict), QStringList{"OE7NEW"});
        QCOMPARE(queuedOnDisk(first), 1);

        QVERIFY2(broker.start(), qPrintable(broker.error()));
        Peer c("C");
        QVERIFY(c.start(broker.url(), second));
        QTRY_VERIFY2_WITH_TIMEOUT(calls(c.store) == QStringList{"OE7NEW"}, qPrintable(indicator()->text() + " | " + calls(c.store).join(",") + " | " + c.node.statusText()), 40000);
        typeContact("OE3NEW", "WI");
        QTRY_COMPARE(calls(c.store), QStringList({"OE3NEW", "OE7NEW"}));
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));
        // The old exercise's position logs on: none of it reaches the new log, and none of
        // the new exercise reaches the old one.
        QTRY_COMPARE_WITH_TIMEOUT(b.node.linkState(), StationNet::Link::Connected, 40000);
        b.log("OE5LATE");
        QTRY_COMPARE(b.node.waiting(), 0);
        c.log("OE8CCC");
        QTRY_COMPARE(calls(w->QSOdict), QStringList({"OE3NEW", "OE7NEW", "OE8CCC"}));
        QCOMPARE(calls(b.store), QStringList({"OE3OLD", "OE5BBB", "OE5LATE"}));

        // A new exercise from the dialog, on another day: joined as well.
        const QDate day = QDate::fromString(second.date, Qt::ISODate).addDays(1);
        MessageBox::setNextAnswer(QMessageBox::Cancel); // the log need not be saved first
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *d = qobject_cast<Start_new_contest_dialog *>(modal);
            QVERIFY(d);
            d->Contest_date_picker->setDate(day);
            GuiTest::onNextModal([](QWidget *next) { static_cast<QDialog *>(next)->reject(); });
            d->okButton()->click();
        });
        w->ui->actionNewContest->trigger();
        QTRY_COMPARE(w->configText(ConfigKey::Contestdate), day.toString(Qt::ISODate));
        QTRY_COMPARE(node()->ledger().scope(), scope());
        QVERIFY(panel().isOn());
        QTRY_COMPARE(node()->linkState(), StationNet::Link::Connected);
        QVERIFY(w->QSOdict.isEmpty());
        QCOMPARE(queuedOnDisk(first), 1);
        c.node.stop(true);
        b.node.stop(true);
    }

    // The secret typed into the settings signs what this position sends and decides what it
    // takes in: a position with the same secret exchanges contacts with the window; one with
    // another secret is dropped, counted and named as such in the status tooltip.
    void sharedSecretDecidesWhoIsHeard()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        start();
        configure(broker.url());
        typeSecret("Funkstille 42");
        StationNet::LinkSettings same, other;
        same.secret = "Funkstille 42";
        other.secret = "Funkstille 43";
        Peer b("B"), c("C");
        QVERIFY(b.start(broker.url(), scope(), same));
        QVERIFY(c.start(broker.url(), scope(), other));
        actions().actionStationNetConnect->trigger();
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));
        QTRY_VERIFY2(tooltipLines().contains(
                         QStringLiteral("Platz C: anderes Stationsgeheimnis, seine Nachrichten werden verworfen")),
                     qPrintable(indicator()->toolTip()));
        QVERIFY(!tooltipLines().contains(QStringLiteral("Ohne Stationsgeheimnis kann jeder Client am Broker das Log ändern.")));

        typeContact("OE3AAA", "WI");
        QTRY_COMPARE(calls(b.store), QStringList{"OE3AAA"});
        const int before = node()->dropped();
        c.log("OE5CCC");
        QTRY_COMPARE(c.node.waiting(), 0); // at the broker, and so ahead of B's next in the window's queue
        b.log("OE5BBB");
        QTRY_COMPARE(calls(w->QSOdict), QStringList({"OE3AAA", "OE5BBB"}));
        QVERIFY(node()->dropped() > before);
        // The latest message dropped is one of C's, and the count is the window's.
        const QRegularExpression droppedLine(
            QStringLiteral("^(\\d+) Nachrichten verworfen, zuletzt: Nachricht auf \\S+ mit falscher Signatur$"));
        QTRY_COMPARE(droppedLine.match(tooltipLines().constLast()).captured(1).toInt(), node()->dropped());
        QCOMPARE(calls(c.store), QStringList{"OE5CCC"}); // nor did C take the window's
        b.node.stop(true);
        c.node.stop(true);
    }

    // A second program already on the broker under this position's name: the window gives way,
    // says so in its status field and in the settings with a free name to take, and leaves the
    // other connected and seen as that position. Under the name offered it joins, and what
    // both logged before ends at every position.
    void positionNameInUseGivesWay()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        start();
        configure(broker.url()); // position "A"
        typeContact("OE3OLD", "WI");
        typeContact("OE3OLE", "WI");
        QTRY_COMPARE(w->QSOdict.size(), 2);
        QVector<int> twinStates;
        Peer twin("A"), c("C");
        QVERIFY(twin.start(broker.url(), scope()));
        QTRY_VERIFY(twin.node.linkState() == StationNet::Link::Connected && twin.node.synced());
        const QString first = twin.log("OE5AAA");
        QTRY_COMPARE(twin.node.waiting(), 0);
        connect(&twin.node, &StationNet::Node::statusChanged, &twin.node,
                [&] { twinStates << twin.node.linkState(); });

        actions().actionStationNetConnect->trigger();
        QTRY_VERIFY(!node()->nameInUse().isEmpty());
        const QString suggestion = node()->suggestedName();
        QVERIFY2(QRegularExpression("^A-[0-9a-f]{4}$").match(suggestion).hasMatch(), qPrintable(suggestion));
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: der Platzname „A“ ist schon an einem anderen "
                                                     "Platz in Betrieb – bitte einen anderen wählen, etwa „%1“")
                                          .arg(suggestion));
        QCOMPARE(indicator()->styleSheet(), QStringLiteral("QLabel{background : orange;}"));
        QVERIFY(!panel().isOn());
        QVERIFY(actions().actionStationNetConnect->isEnabled());
        QVERIFY(!actions().actionStationNetDisconnect->isEnabled());

        // The other goes on as "A": what it logs reaches a position joining now, which sees it
        // online; it never lost its connection.
        const QString id = twin.log("OE5AAB");
        QTRY_COMPARE(twin.node.waiting(), 0);
        QVERIFY(c.start(broker.url(), scope()));
        QTRY_VERIFY(c.store.contains(first) && c.store.contains(id));
        QTRY_VERIFY(c.node.positions().value("A").online);
        QVERIFY(twin.node.nameInUse().isEmpty());
        QVERIFY(!twinStates.isEmpty());
        for (int state : qAsConst(twinStates))
            QCOMPARE(state, int(StationNet::Link::Connected));

        // The settings say it as well and offer the free name; taken, the window joins.
        GuiTest::onNextModal([suggestion](QWidget *modal) {
            auto *d = qobject_cast<Dialog_StationNet *>(modal);
            QVERIFY(d);
            QVERIFY(d->nameInUse->isVisible());
            QCOMPARE(d->nameInUse->text(), QStringLiteral("Der Platzname „A“ ist schon an einem anderen Platz in "
                                                          "Betrieb; vorgeschlagen: „%1“.")
                                               .arg(suggestion));
            QCOMPARE(d->position->text(), suggestion);
            d->accept();
        });
        actions().actionStationNetSettings->trigger();
        actions().actionStationNetConnect->trigger();
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: 3 Plätze · alles abgeglichen"));
        QCOMPARE(node()->ledger().position(), suggestion);
        const QStringList all{"OE3OLD", "OE3OLE", "OE5AAA", "OE5AAB"};
        QTRY_COMPARE(calls(w->QSOdict), all);
        QTRY_COMPARE(calls(twin.store), all);
        QTRY_COMPARE(calls(c.store), all);
        QCOMPARE(twin.node.dropped() + c.node.dropped() + node()->dropped(), 0);
        twin.node.stop(true);
        c.node.stop(true);
    }

    // An edit and a delete made while the network is off, before and after a restart of the
    // program, go out at the next connect; an edit that a newer revision of another position
    // has beaten meanwhile does not.
    void changesMadeWhileOffGoOutAtTheNextConnect()
    {
        MosquittoBroker broker;
        Peer b("B");
        connectWithPeer(broker, b);
        if (QTest::currentTestFailed())
            return;
        const QString b1 = b.log("OE5AAA"), b2 = b.log("OE5BBB"), b3 = b.log("OE5CCC");
        QTRY_COMPARE(w->QSOdict.size(), 3);

        actions().actionStationNetDisconnect->trigger();
        editCall(b1, "OE5AAZ");
        editCall(b3, "OE5CCA"); // revision 2 of this position ...
        b.edit(b3, "OE5CCB");
        b.edit(b3, "OE5CCD"); // ... against revision 3 of B: B's stands
        QTRY_COMPARE(b.node.waiting(), 0);
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: getrennt – 2 Kontakte warten"));

        // The program ends and starts again; the network stays off, and a contact is deleted.
        GuiTest::quitWindow(w.get());
        w.reset();
        w = std::make_unique<BrisolvaneZEFA>();
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY_WITH_TIMEOUT(w->logFiles().reloaded(), 5000);
        QVERIFY(!panel().isOn());
        QCOMPARE(w->QSOdict.value(b1).at(QsoField::Callsign), QStringLiteral("OE5AAZ"));
        MessageBox::setNextAnswer(QMessageBox::Ok);
        w->QSO_Del_Item(w->rowOfId(b2));
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: getrennt – 3 Kontakte warten"));

        // B is away: only what the broker holds tells this position of B's newer revision.
        b.node.stop(true);
        actions().actionStationNetConnect->trigger();
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: 1 Platz · alles abgeglichen"));
        QCOMPARE(w->QSOdict.value(b3).at(QsoField::Callsign), QStringLiteral("OE5CCD"));
        QCOMPARE(calls(w->QSOdict), QStringList({"OE5AAZ", "OE5CCD"}));
        // A position joining now and B coming back get the same log.
        Peer c("C");
        QVERIFY(c.start(broker.url(), scope()));
        QTRY_COMPARE(calls(c.store), QStringList({"OE5AAZ", "OE5CCD"}));
        QVERIFY(b.start(broker.url(), scope()));
        QTRY_COMPARE(calls(b.store), QStringList({"OE5AAZ", "OE5CCD"}));
        QTRY_COMPARE(b.node.waiting(), 0);
        QCOMPARE(calls(c.store), QStringList({"OE5AAZ", "OE5CCD"}));
        QCOMPARE(b.node.dropped() + c.node.dropped() + node()->dropped(), 0);
        c.node.stop(true);
        b.node.stop(true);
    }

    // "Delete all" and an imported log reach the other position like single changes.
    void deleteAllAndImportAreSent()
    {
        MosquittoBroker broker;
        Peer b("B");
        connectWithPeer(broker, b);
        if (QTest::currentTestFailed())
            return;
        typeContact("OE3AAA", "WI");
        b.log("OE5BBB");
        QTRY_COMPARE(b.store.size(), 2);
        QTRY_COMPARE(w->QSOdict.size(), 2); // B's contact here too

        QSOStore imported;
        imported.insert("0", {"0", "2024-05-01 071530", "OE6III", "80", "SSB", "59", "59", "GU", "", "", "", ""});
        imported.insert("1", {"1", "2024-05-01 071630", "OE6JJJ", "80", "SSB", "59", "59", "GU", "", "", "", ""});
        const QString file = env->workdir + "other.ZEFA";
        QVERIFY(NativeLog::writeLogFile(file, w->configdict, imported).ok);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        w->menu_import_qso_from_logfile(file);
        QTRY_COMPARE(calls(b.store), QStringList({"OE3AAA", "OE5BBB", "OE6III", "OE6JJJ"}));
        // Imported contacts are this position's, under its ids, and the list shows them so.
        for (const QString &id : w->QSOdict.ids())
            QVERIFY2(StationNet::splitNetworkId(id), qPrintable(id));
        QStringList here = w->QSOdict.ids(), there = b.store.ids();
        here.sort();
        there.sort();
        QCOMPARE(here, there);
        QVERIFY(w->rowOfId(w->QSOdict.ids().constLast()).isValid());

        GuiTest::onNextModal([](QWidget *modal) {
            auto *d = qobject_cast<UserDeleteAllDialog *>(modal);
            QVERIFY(d);
            d->safetycode->setText("OK");
            d->accept();
        });
        w->ui->actionClear_all_QSO->trigger();
        QVERIFY(w->QSOdict.isEmpty());
        QTRY_VERIFY(b.store.isEmpty());
        QTRY_COMPARE(node()->waiting(), 0);
        QVERIFY(!autosave().contains("OE6III"));
        b.node.stop(true);
    }

    // The status field follows the network a moment later, so a contact acknowledged at once
    // leaves it as it was. A contact the broker holds back shows as waiting and then as
    // acknowledged, and the field changes its text without laying out the status bar, and with
    // it the window, again.
    void contactInFlightRepaintsOnlyTheStatusField()
    {
        MosquittoBroker broker;
        Peer b("B");
        connectWithPeer(broker, b);
        if (QTest::currentTestFailed())
            return;
        const QString synced = QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen");
        typeContact("OE3AAA", "WI");
        QCOMPARE(node()->waiting(), 1);
        QCOMPARE(indicatorText(), synced);
        QVERIFY(panel().statusPending());
        QTRY_COMPARE(node()->waiting(), 0);
        QTRY_VERIFY(!panel().statusPending());

        broker.pause(); // the field sees both texts once
        typeContact("OE3AAB", "WI");
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: 2 Plätze · 1 Kontakt wartet"));
        broker.resume();
        QTRY_COMPARE(indicatorText(), synced);

        struct LayoutRequests : QObject {
            int count = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                count += e->type() == QEvent::LayoutRequest;
                return false;
            }
        } requests;
        w->statusBar()->installEventFilter(&requests);
        // A broker that does not answer for a while: each contact is seen waiting, then
        // acknowledged.
        const QStringList calls{"OE3AAC", "OE3AAD", "OE3AAE"};
        for (const QString &call : calls) {
            broker.pause();
            typeContact(call, "AM");
            QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: 2 Plätze · 1 Kontakt wartet"));
            broker.resume();
            QTRY_COMPARE(indicatorText(), synced);
        }
        QTRY_COMPARE(b.store.size(), 5);
        QCoreApplication::processEvents();
        QCOMPARE(requests.count, 0);
        // A much longer text still gets its room.
        broker.kill();
        QTRY_VERIFY(indicatorText().startsWith("Stationsnetz: Broker nicht erreichbar"));
        QVERIFY(indicator()->width() >= indicator()->fontMetrics().horizontalAdvance(indicator()->text()));
        b.node.stop(true);
    }
    // One position posts the live score for the station: the one chosen when it is online,
    // else the first by name of those online.
    void onePositionPostsTheLiveScore()
    {
        MosquittoBroker broker;
        Peer b("B");
        connectWithPeer(broker, b);
        LocalHttpServer board;
        auto liveScore = [&board](const QString &position) {
            QSettings s("BrisolvaneZEFA", "BrisolvaneZEFA");
            ZefaSettings::setValue(s, SettingsKey::LiveScore_Enabled, 1);
            ZefaSettings::setValue(s, SettingsKey::LiveScore_Addresses, QStringList{board.url("/score")});
            ZefaSettings::setValue(s, SettingsKey::LiveScore_Position, position);
            s.sync();
        };

        // None chosen: "A" comes before "B".
        liveScore(QString());
        QTRY_VERIFY(board.requests > 0);
        QTRY_VERIFY(!w->findChild<LiveScorePanel *>()->poster()->busy());

        // "B" chosen and online: a changed score is not posted here.
        liveScore("B");
        const int posted = board.requests;
        typeContact("OE1ABC", "WI");
        QVERIFY(!w->findChild<LiveScorePanel *>()->post());
        QCOMPARE(board.requests, posted);

        // "B" gone: this position posts for the station.
        b.node.stop(true);
        QTRY_COMPARE(indicatorText(), QStringLiteral("Stationsnetz: 1 Platz · alles abgeglichen"));
        QVERIFY(w->findChild<LiveScorePanel *>()->post());
        QTRY_VERIFY(board.requests > posted);
    }
};

QTEST_MAIN(TestStationNetWindow)
#include "tst_stationnetwindow.moc"
