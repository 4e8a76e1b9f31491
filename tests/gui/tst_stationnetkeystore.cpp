// The station network's password in the desktop's key store: gnome-keyring on a private
// session bus of the test's own, a mosquitto broker that wants a user and a password.
#include "BrisolvaneZEFA.h"
#include "dialogs/Dialog_StationNet.h"
#include "parts/StationNetPanel.h"
#include "gui/GuiTestSupport.h"
#include "gui/StationNetForm.h"
#include "peers/KeyStore.h"
#include "peers/MosquittoBroker.h"
#include "peers/StationPosition.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QtTest>
#include <memory>
#include <qt5keychain/keychain.h>

class TestStationNetKeyStore : public QObject
{
    Q_OBJECT

    KeyStore keyStore;

    // What the key store holds for `key`, or why it holds nothing.
    static QString stored(const QString &key, QKeychain::Error *error)
    {
        QKeychain::ReadPasswordJob job(QStringLiteral("BrisolvaneZEFA"));
        job.setAutoDelete(false);
        job.setKey(key);
        QSignalSpy done(&job, &QKeychain::Job::finished);
        job.start();
        if (!done.wait(10000)) {
            *error = QKeychain::OtherError;
            return QStringLiteral("no answer");
        }
        *error = job.error();
        return job.error() == QKeychain::NoError ? job.textData() : job.errorString();
    }

    static std::unique_ptr<BrisolvaneZEFA> startWindow()
    {
        auto w = std::make_unique<BrisolvaneZEFA>();
        if (!GuiTest::showActive(w.get()))
            return nullptr;
        QElapsedTimer t;
        t.start();
        while (!w->logFiles().reloaded() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // A window without the station network's actions is no window to test it in.
        if (!w->logFiles().reloaded() || !GuiTest::StationNetForm(w.get()).missing.isEmpty())
            return nullptr;
        return w;
    }
    static MosquittoBroker::Options withPassword(const QString &password)
    {
        MosquittoBroker::Options options;
        options.user = "station";
        options.password = password;
        return options;
    }
    // The broker, user "station", `password` and position "A" typed into the settings.
    static void saveSettings(BrisolvaneZEFA *w, const QString &url, const QString &password)
    {
        GuiTest::onNextModal([url, password](QWidget *modal) {
            auto *d = qobject_cast<Dialog_StationNet *>(modal);
            QVERIFY(d);
            d->url->setText(url);
            d->user->setText("station");
            d->password->setText(password);
            d->position->setText("A");
            d->accept();
        });
        GuiTest::StationNetForm(w).actionStationNetSettings->trigger();
    }
    // The status field comes once the network is started (after the key store has answered).
    static QString networkStatus(BrisolvaneZEFA *w)
    {
        auto *label = w->findChild<QLabel *>("label_stationnet");
        return label ? label->text() : QString();
    }
    static bool settingsFileHas(const QByteArray &text)
    {
        QSettings s("BrisolvaneZEFA", "BrisolvaneZEFA");
        s.sync();
        QFile file(s.fileName());
        return !file.open(QIODevice::ReadOnly) || file.readAll().contains(text);
    }

    // The files under `root` that hold `text`.
    static QStringList filesHolding(const QString &root, const QByteArray &text)
    {
        QStringList out;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
                out << f.fileName();
        }
        return out;
    }
    // The settings dialog opened from the menu, handed to `act`, which closes it.
    static void withSettingsDialog(BrisolvaneZEFA *w, std::function<void(Dialog_StationNet *)> act)
    {
        GuiTest::onNextModal([act](QWidget *modal) {
            auto *d = qobject_cast<Dialog_StationNet *>(modal);
            QVERIFY(d);
            act(d);
        });
        GuiTest::StationNetForm(w).actionStationNetSettings->trigger();
    }
    static QString noSecretWarning()
    {
        return QStringLiteral("Ohne Stationsgeheimnis kann jeder Client am Broker das Log ändern.");
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(keyStore.start(), qPrintable(keyStore.error()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", keyStore.address().toUtf8());
        // The program's key store calls go to this bus and nowhere else.
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        QCOMPARE(qint64(bus.interface()->servicePid(KeyStore::service).value()), keyStore.daemonPid());
    }

    // Typed once into the settings, the password is kept in the key store, never in the
    // settings file; after a restart the position connects with it without asking.
    void passwordIsKeptInTheKeyStore()
    {
        MosquittoBroker broker(withPassword("Pass wort 7"));
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        GuiTest::Environment env;
        std::unique_ptr<BrisolvaneZEFA> w = startWindow();
        QVERIFY(w);
        saveSettings(w.get(), broker.url(), "Pass wort 7");
        // The program ends at once, while the key store is still at work.
        GuiTest::quitWindow(w.get());
        w.reset();
        const QString key = QStringLiteral("StationNet/station@%1").arg(broker.url());
        QKeychain::Error error = QKeychain::OtherError;
        QTRY_COMPARE(stored(key, &error), QStringLiteral("Pass wort 7"));
        QCOMPARE(error, QKeychain::NoError);
        QVERIFY(!settingsFileHas("Pass wort"));

        // A new start: the password is in no memory of the program, only in the key store. A
        // box asking for it would fail the test (the environment answers none).
        w = startWindow();
        QVERIFY(w);
        GuiTest::StationNetForm(w.get()).actionStationNetConnect->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(networkStatus(w.get()), QStringLiteral("Stationsnetz: 1 Platz · alles abgeglichen"),
                                  15000);
        GuiTest::quitWindow(w.get());
    }

    // The station's secret typed into the settings is kept in the key store and in no file,
    // shown again when the dialog opens, read and used at the next start, and taken out of the
    // key store when the operator empties the field.
    void sharedSecretIsKeptInTheKeyStore()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        GuiTest::Environment env;
        std::unique_ptr<BrisolvaneZEFA> w = startWindow();
        QVERIFY(w);
        const QString secret = QStringLiteral("Funk stille 42");
        withSettingsDialog(w.get(), [&](Dialog_StationNet *d) {
            d->url->setText(broker.url());
            d->position->setText("A");
            QCOMPARE(d->secretWarning->text(), noSecretWarning());
            d->secret->setFocus();
            QTest::keyClicks(d->secret, secret);
            QCOMPARE(d->secretWarning->text(), QString());
            d->accept();
        });
        const QString key = QStringLiteral("StationNet/secret@%1").arg(broker.url());
        QKeychain::Error error = QKeychain::OtherError;
        QTRY_COMPARE(stored(key, &error), secret);
        QCOMPARE(error, QKeychain::NoError);
        QCOMPARE(filesHolding(env.root.path(), secret.toUtf8()), QStringList());
        withSettingsDialog(w.get(), [&](Dialog_StationNet *d) {
            QCOMPARE(d->secret->text(), secret);
            QCOMPARE(d->secret->echoMode(), QLineEdit::Password);
            QCOMPARE(d->secretWarning->text(), QString());
            d->reject();
        });
        GuiTest::quitWindow(w.get());
        w.reset();

        // A new start: the dialog knows a secret is stored without reading it; the network reads
        // it and signs with it, so a position with the same secret is heard.
        w = startWindow();
        QVERIFY(w);
        withSettingsDialog(w.get(), [](Dialog_StationNet *d) {
            QCOMPARE(d->secret->text(), QString());
            QCOMPARE(d->secret->placeholderText(), QStringLiteral("im Schlüsselspeicher"));
            QCOMPARE(d->secretWarning->text(), QString());
            d->reject();
        });
        StationNet::LinkSettings same;
        same.secret = secret.toUtf8();
        StationPosition b("B");
        b.time.clear();
        b.exchange = "LI";
        const StationNet::Scope scope{w->configText(ConfigKey::Stationcall), w->configText(ConfigKey::Contestdate),
                                      w->contest.contestfilename.section('.', 0, 0)};
        QVERIFY(b.start(broker.url(), scope, same));
        GuiTest::StationNetForm(w.get()).actionStationNetConnect->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(networkStatus(w.get()), QStringLiteral("Stationsnetz: 2 Plätze · alles abgeglichen"),
                                  15000);
        const QString id = b.log("OE5BBB");
        QTRY_VERIFY(w->QSOdict.contains(id));
        QCOMPARE(w->stationNetPanel().node()->dropped() + b.node.dropped(), 0);
        withSettingsDialog(w.get(), [&](Dialog_StationNet *d) {
            QCOMPARE(d->secret->text(), secret);
            d->reject();
        });
        b.node.stop(true);
        GuiTest::quitWindow(w.get());
        w.reset();

        // Another broker address after a start, the secret untouched and not read yet: the
        // secret goes with the address.
        MosquittoBroker second;
        QVERIFY2(second.start(), qPrintable(second.error()));
        w = startWindow();
        QVERIFY(w);
        withSettingsDialog(w.get(), [&](Dialog_StationNet *d) {
            d->url->setText(second.url());
            d->accept();
        });
        const QString movedKey = QStringLiteral("StationNet/secret@%1").arg(second.url());
        QTRY_COMPARE(stored(movedKey, &error), secret);
        GuiTest::quitWindow(w.get());
        w.reset();

        // Emptied by the operator after a start, before it was read: gone from the key store,
        // and the network runs without one and says what that means.
        w = startWindow();
        QVERIFY(w);
        withSettingsDialog(w.get(), [](Dialog_StationNet *d) {
            d->secret->setFocus();
            QTest::keyClick(d->secret, Qt::Key_X);
            QTest::keyClick(d->secret, Qt::Key_Backspace);
            QCOMPARE(d->secretWarning->text(), noSecretWarning());
            d->accept();
        });
        auto forgotten = [&] {
            QKeychain::Error e = QKeychain::NoError;
            stored(movedKey, &e);
            return e == QKeychain::EntryNotFound;
        };
        QTRY_VERIFY(forgotten());
        GuiTest::StationNetForm(w.get()).actionStationNetConnect->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(networkStatus(w.get()), QStringLiteral("Stationsnetz: 1 Platz · alles abgeglichen"),
                                  15000);
        auto *label = w->findChild<QLabel *>("label_stationnet");
        QVERIFY(label->toolTip().split('\n').contains(noSecretWarning()));
        GuiTest::quitWindow(w.get());
    }

    // With no key store on the desktop the operator is told so, and the password is asked for
    // at connect, kept for the session and never written anywhere.
    void withoutAKeyStoreThePasswordIsAskedFor()
    {
        keyStore.stopKeyring(); // the session bus stays, nothing offers the key store on it
        MosquittoBroker broker(withPassword("anderes Wort"));
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        GuiTest::Environment env;
        std::unique_ptr<BrisolvaneZEFA> w = startWindow();
        QVERIFY(w);
        saveSettings(w.get(), broker.url(), "anderes Wort");
        QTRY_COMPARE_WITH_TIMEOUT(w->statusBar()->currentMessage(),
                                  QStringLiteral("Kein Schlüsselspeicher: das Passwort gilt nur bis zum Programmende."),
                                  15000);
        // Within the session the password typed into the settings is used as it is.
        GuiTest::StationNetForm(w.get()).actionStationNetConnect->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(networkStatus(w.get()), QStringLiteral("Stationsnetz: 1 Platz · alles abgeglichen"),
                                  15000);
        GuiTest::quitWindow(w.get());

        // After a restart it is asked for.
        w = startWindow();
        QVERIFY(w);
        GuiTest::onNextModal(
            [](QWidget *modal) {
                auto *ask = qobject_cast<QInputDialog *>(modal);
                QVERIFY(ask);
                QVERIFY(ask->labelText().contains("station"));
                QCOMPARE(ask->textEchoMode(), QLineEdit::Password);
                ask->setTextValue("anderes Wort");
                ask->accept();
            },
            15000, "the question for the password");
        GuiTest::StationNetForm(w.get()).actionStationNetConnect->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(networkStatus(w.get()), QStringLiteral("Stationsnetz: 1 Platz · alles abgeglichen"),
                                  15000);
        GuiTest::quitWindow(w.get());
        QVERIFY(!settingsFileHas("anderes"));
    }
};

QTEST_MAIN(TestStationNetKeyStore)
#include "tst_stationnetkeystore.moc"
