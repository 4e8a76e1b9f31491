// The station network's password in the desktop's key store: gnome-keyring on a private
// session bus of the test's own, a mosquitto broker that wants a user and a password.
#include "BrisolvaneZEFA.h"
#include "dialogs/Dialog_StationNet.h"
#include "gui/GuiTestSupport.h"
#include "peers/KeyStore.h"
#include "peers/MosquittoBroker.h"

#include <QCheckBox>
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
        while (!w->autosaveReloaded && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return w->autosaveReloaded ? std::move(w) : nullptr;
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
        w->actionStationNetSettings->trigger();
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
        w->actionStationNetConnect->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(networkStatus(w.get()), QStringLiteral("Stationsnetz: 1 Platz · alles abgeglichen"),
                                  15000);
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
        w->actionStationNetConnect->trigger();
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
        w->actionStationNetConnect->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(networkStatus(w.get()), QStringLiteral("Stationsnetz: 1 Platz · alles abgeglichen"),
                                  15000);
        GuiTest::quitWindow(w.get());
        QVERIFY(!settingsFileHas("anderes"));
    }
};

QTEST_MAIN(TestStationNetKeyStore)
#include "tst_stationnetkeystore.moc"
