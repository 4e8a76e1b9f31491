// The live score posted by the main window: to the real log server, whose board then shows
// the station, every two minutes while the log changed; and to an address that never
// answers, while the window goes on taking keys.
#include "BrisolvaneZEFA.h"
#include "core/Now.h"
#include "dialogs/Dialog_LiveScore.h"
#include "gui/GuiTestSupport.h"
#include "net/ScorePoster.h"
#include "parts/LiveScorePanel.h"
#include "peers/ZefaLogServer.h"

#include <QElapsedTimer>
#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <atomic>
#include <memory>

class TestLiveScorePost : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<BrisolvaneZEFA> w;
    std::shared_ptr<std::atomic<qint64>> clockSecs = std::make_shared<std::atomic<qint64>>(0);

    void configure(const QStringList &addresses)
    {
        QSettings s(QStringLiteral("BrisolvaneZEFA"), QStringLiteral("BrisolvaneZEFA"));
        ZefaSettings::setValue(s, SettingsKey::LiveScore_Enabled, 1);
        ZefaSettings::setValue(s, SettingsKey::LiveScore_Addresses, addresses);
        s.sync();
    }
    void open()
    {
        // A clock the test moves on by hand.
        const QDateTime start = GuiTest::testClockStart();
        auto secs = clockSecs;
        Now::setSource([start, secs] { return start.addSecs(secs->load()); });
        w = std::make_unique<BrisolvaneZEFA>();
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY(w->logFiles().reloaded());
    }
    void logContact(const QString &call, const QString &exchange)
    {
        w->ui->lineEdit_Othercall->setText(call);
        w->ui->lineEdit_districtdirect->setText(exchange);
        w->QSO_Add_new_contact();
    }
    // The window's live-score part, found by type.
    LiveScorePanel *panel() const { return w->findChild<LiveScorePanel *>(); }
    QString indicator() const
    {
        auto *label = w->findChild<QLabel *>(QStringLiteral("liveScoreIndicator"));
        return label && label->isVisible() ? label->text() : QString();
    }

    // The board's row of `call` (empty when the board has none).
    static QJsonObject boardRow(const ZefaLogServer &server, const QString &call)
    {
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(server.url(QStringLiteral("/board/data.json")))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!done.wait(10000))
            return {};
        reply->deleteLater();
        const QJsonArray stations = QJsonDocument::fromJson(reply->readAll()).object().value("stations").toArray();
        for (const QJsonValue &v : stations)
            if (v.toObject().value("call").toString() == call)
                return v.toObject();
        return {};
    }

private slots:
    void init()
    {
        clockSecs->store(0);
        env = std::make_unique<GuiTest::Environment>();
    }
    void cleanup() { GuiTest::finish(w, env); }

    void postsToTheRealServerEveryTwoMinutesWhileTheLogChanged()
    {
        ZefaLogServer server;
        QVERIFY2(server.start(), server.output.constData());
        configure({server.url(QStringLiteral("/score"))});
        open();

        // The first tick sends the score of the log as it was loaded.
        QTRY_COMPARE_WITH_TIMEOUT(indicator(), QStringLiteral("Punktestand gesendet 10:30 UTC"), 10000);
        QJsonObject row = boardRow(server, QStringLiteral("OE0TST"));
        QCOMPARE(row.value("qsos").toInt(-1), 0);

        // A contact logged goes out with the next post, two minutes after the last one.
        logContact(QStringLiteral("OE1ABC"), QStringLiteral("AM"));
        clockSecs->store(121);
        QTRY_COMPARE_WITH_TIMEOUT(indicator(), QStringLiteral("Punktestand gesendet 10:32 UTC"), 10000);
        QTRY_COMPARE(boardRow(server, QStringLiteral("OE0TST")).value("qsos").toInt(-1), 1);

        // An unchanged log is not posted again, though the window evaluated it anew (as it does
        // when a list is loaded or the map redrawn): a tick at 10:35 starts nothing.
        QTRY_VERIFY(!panel()->poster()->busy());
        w->UI_Update_Statstable();
        clockSecs->store(300);
        QTRY_COMPARE(w->ui->label_clockdock->text(), QStringLiteral("10:35:00"));
        QVERIFY(!panel()->poster()->busy());
        QCOMPARE(indicator(), QStringLiteral("Punktestand gesendet 10:32 UTC"));
    }

    // The settings dialog, reached from the menu, stores what the operator typed.
    void settingsDialogStoresTheAddresses()
    {
        open();
        GuiTest::onNextModal([](QWidget *modal) {
            auto *dialog = qobject_cast<Dialog_LiveScore *>(modal);
            QVERIFY(dialog);
            QVERIFY(!dialog->enabled->isChecked());
            dialog->enabled->setChecked(true);
            dialog->addresses->setPlainText("http://127.0.0.1:9/score\n\n http://127.0.0.1:9/other\n");
            dialog->position->setText(" Platz 2 ");
            dialog->accept();
        });
        w->findChild<QAction *>(QStringLiteral("actionLiveScoreSettings"))->trigger();
        QSettings s(QStringLiteral("BrisolvaneZEFA"), QStringLiteral("BrisolvaneZEFA"));
        QCOMPARE(ZefaSettings::value(s, SettingsKey::LiveScore_Enabled).toInt(), 1);
        QCOMPARE(ZefaSettings::value(s, SettingsKey::LiveScore_Addresses).toStringList(),
                 QStringList({"http://127.0.0.1:9/score", "http://127.0.0.1:9/other"}));
        QCOMPARE(ZefaSettings::value(s, SettingsKey::LiveScore_Position).toString(), QStringLiteral("Platz 2"));
    }

    void anAddressThatNeverAnswersLeavesTheWindowResponsive()
    {
        // Takes the connection and never answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = silent.nextPendingConnection())
                held << s;
        });
        const QString address = QStringLiteral("http://127.0.0.1:%1/score").arg(silent.serverPort());
        configure({});
        open();
        // The address comes once the short time-out is set.
        panel()->poster()->setTimeoutMs(1500);
        ZefaSettings::setValue(w->settings, SettingsKey::LiveScore_Addresses, QStringList{address});

        QTRY_VERIFY(panel()->poster()->busy());
        QTRY_VERIFY(!held.isEmpty());
        // The window takes keys while the post waits for its answer.
        w->ui->lineEdit_Othercall->setFocus();
        QTest::keyClicks(w->ui->lineEdit_Othercall, QStringLiteral("OE3XYZ"));
        QCOMPARE(w->ui->lineEdit_Othercall->text(), QStringLiteral("OE3XYZ"));
        QVERIFY(panel()->poster()->busy());
        // Nothing queues behind the running post.
        QVERIFY(!panel()->post());

        QTRY_VERIFY_WITH_TIMEOUT(indicator().startsWith(QStringLiteral("Punktestand nicht gesendet (%1): ").arg(address)), 10000);
        QVERIFY2(!indicator().contains(QStringLiteral("gesendet 10:")), qPrintable(indicator()));
        qDeleteAll(held);
    }
};

QTEST_MAIN(TestLiveScorePost)
#include "tst_livescorepost.moc"
