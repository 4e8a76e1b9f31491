// The live-score part on its own, without the main window: settings, exercise and status bar
// of the test's own, a local scoreboard that takes the post or answers with an error.
#include "core/AppSettings.h"
#include "core/Now.h"
#include "core/StationConfig.h"
#include "net/ScorePoster.h"
#include "parts/LiveScorePanel.h"
#include "peers/LocalHttpServer.h"

#include <QLabel>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

class TestLiveScorePanel : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Now::reset(); }

    // Nothing goes out before there is a score; then one post, and the field says whether
    // the board took it. The same score is not posted again.
    void postsTheScore_data()
    {
        QTest::addColumn<int>("status"); // the board's answer
        QTest::addColumn<QString>("shown");
        QTest::newRow("taken") << 200 << "Punktestand gesendet 10:30 UTC";
        QTest::newRow("server error") << 500 << "Punktestand nicht gesendet (ADDRESS): Server antwortet 500: voll";
    }
    void postsTheScore()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        Now::setFixed(QDateTime(QDate(2026, 10, 26), QTime(10, 30), Qt::UTC));
        LocalHttpServer board;
        board.status = status;
        board.body = status == 200 ? QByteArray() : QByteArray("voll");
        const QString address = board.url(QStringLiteral("/score"));

        QTemporaryDir folder;
        QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        ZefaSettings::setValue(settings, SettingsKey::LiveScore_Enabled, 1);
        ZefaSettings::setValue(settings, SettingsKey::LiveScore_Addresses, QStringList{address});
        ContestDefinition contest;
        contest.contestname = QStringLiteral("TIVOR");
        ordered_json config = ordered_json::object();
        StationConfig::setText(config, ConfigKey::Stationcall, QStringLiteral("OE0TST"));
        QMainWindow host;
        QAction settingsAction(QStringLiteral("Live-Punktestand senden"));
        QNetworkAccessManager manager;
        LiveScorePanel panel({&host, host.statusBar(), &settingsAction}, {contest, config, settings, {}}, &manager);
        QVERIFY(!panel.post()); // not started
        panel.start();
        auto *indicator = host.findChild<QLabel *>(QStringLiteral("liveScoreIndicator"));
        QVERIFY(indicator);
        QVERIFY(!panel.post()); // no score yet
        QCOMPARE(board.requests, 0);

        Score::Result score;
        score.records = score.scoring = 1;
        panel.setResult(score);
        QVERIFY(panel.post());
        QTRY_VERIFY(!panel.poster()->busy());
        QCOMPARE(board.requests, 1);
        QCOMPARE(indicator->text(), QString(shown).replace(QStringLiteral("ADDRESS"), address));
        QVERIFY(!indicator->isHidden());

        // A score the board took is not posted again; one it refused goes out with the next post.
        panel.setResult(score);
        QCOMPARE(panel.post(), status != 200);
    }
};

QTEST_MAIN(TestLiveScorePanel)
#include "tst_livescorepanel.moc"
