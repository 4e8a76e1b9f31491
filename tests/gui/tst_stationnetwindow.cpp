// The main window as one position of a station network, against a real mosquitto broker; a
// second position is a network node of the test's own.
#include "BrisolvaneZEFA.h"
#include "dialogs/Dialog_StationNet.h"
#include "gui/GuiTestSupport.h"
#include "logfile/StationNetLink.h"
#include "peers/MosquittoBroker.h"

#include <QCheckBox>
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

    void start()
    {
        env = std::make_unique<GuiTest::Environment>();
        w = std::make_unique<BrisolvaneZEFA>();
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY_WITH_TIMEOUT(w->autosaveReloaded, 5000);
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

private slots:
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
            d->accept();
        });
        w->actionStationNetSettings->trigger();
        QSettings s("BrisolvaneZEFA", "BrisolvaneZEFA");
        QCOMPARE(ZefaSettings::value(s, SettingsKey::StationNet_URL).toString(), QStringLiteral("mqtt://127.0.0.1:1883"));
        QCOMPARE(ZefaSettings::value(s, SettingsKey::StationNet_User).toString(), QStringLiteral("station"));
        QCOMPARE(ZefaSettings::value(s, SettingsKey::StationNet_Position).toString(), QStringLiteral("PC 80"));
        QCOMPARE(ZefaSettings::value(s, SettingsKey::StationNet_AutoEnable).toInt(), 1);
        s.sync();
        QFile file(s.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("geheim"));
        QVERIFY(!QFileInfo::exists(env->workdir + StationNet::Ledger::fileName()));
        QVERIFY(!w->stationNetOn());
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
        QSOStore other;
        StationNet::Node b(other);
        QVERIFY(b.start(broker.url(), {}, scope(), "B", otherFolder.path() + "/", nullptr, nullptr));

        w->actionStationNetConnect->trigger();
        QVERIFY(w->stationNetOn());
        QTRY_COMPARE(indicator()->text(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));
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
        QTRY_VERIFY(w->rowOfId("1@B"));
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
        QTRY_COMPARE(w->rowOfId("1@B")->text(QsoField::Callsign), QStringLiteral("OE5BBC"));

        // Broker gone: the status says so and what waits.
        broker.kill();
        QTRY_VERIFY(indicator()->text().startsWith("Stationsnetz: Broker nicht erreichbar"));
        typeContact("OE3CCC", "WI");
        QTRY_COMPARE(indicator()->text(), QStringLiteral("Stationsnetz: Broker nicht erreichbar – 1 Kontakt wartet"));
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QTRY_VERIFY_WITH_TIMEOUT(other.contains("3@A"), 40000);
        QTRY_COMPARE(indicator()->text(), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"));

        // Off again: the list and the ids go back to how a single position works.
        w->actionStationNetDisconnect->trigger();
        QVERIFY(!w->stationNetOn());
        QVERIFY(u().treeWidget->isColumnHidden(QsoField::Id));
        QVERIFY(!indicator()->isVisible());
        b.stop(true);
    }
};

QTEST_MAIN(TestStationNetWindow)
#include "tst_stationnetwindow.moc"
