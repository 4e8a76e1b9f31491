// The live score: posting the <dynamicresults> document to the scoreboards.
#include "BrisolvaneZEFA.h"
#include "core/Now.h"
#include "dialogs/Dialog_LiveScore.h"
#include "evaluation/LiveScore.h"
#include "net/ScorePoster.h"
#include "net/StationNetLink.h"
#include "net/Transfers.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <algorithm>

void BrisolvaneZEFA::liveScoreSetup()
{
    liveScorePoster = new ScorePoster(transfers->manager(), this);
    liveScoreIndicator = new QLabel(this);
    liveScoreIndicator->setObjectName(QStringLiteral("liveScoreIndicator"));
    liveScoreIndicator->hide();
    statusBar()->addPermanentWidget(liveScoreIndicator);
    connect(ui->actionLiveScoreSettings, &QAction::triggered, this, &BrisolvaneZEFA::menu_livescore_settings);
    connect(liveScorePoster, &ScorePoster::finished, this, [this](const QString &address, bool ok, const QString &error) {
        if (ok) {
            liveScoreTaken = Now::utc();
            liveScoreFailures.remove(address);
            qInfo().noquote() << "Live score taken by" << address;
        } else {
            liveScoreFailures.insert(address, error);
            // Not queued: the next regular post, two minutes on, carries the newest score.
            liveScoreChanged = true;
            liveScorePostedContent.clear();
            qWarning().noquote() << "Live score not taken by" << address + QLatin1Char(':') << error;
        }
        QStringList parts;
        if (liveScoreTaken)
            parts << LiveScore::sentText(*liveScoreTaken);
        for (auto it = liveScoreFailures.cbegin(); it != liveScoreFailures.cend(); ++it)
            parts << LiveScore::failedText(it.key(), it.value());
        liveScoreIndicator->setText(parts.join(QStringLiteral(" · ")));
        liveScoreIndicator->show();
    });
}

void BrisolvaneZEFA::menu_livescore_settings()
{
    Dialog_LiveScore dialog(this);
    dialog.enabled->setChecked(ZefaSettings::value(settings, SettingsKey::LiveScore_Enabled, 0).toInt() == 1);
    dialog.addresses->setPlainText(ZefaSettings::value(settings, SettingsKey::LiveScore_Addresses).toStringList().join(QLatin1Char('\n')));
    dialog.position->setText(ZefaSettings::value(settings, SettingsKey::LiveScore_Position).toString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    ZefaSettings::setValue(settings, SettingsKey::LiveScore_Enabled, dialog.enabled->isChecked() ? 1 : 0);
    ZefaSettings::setValue(settings, SettingsKey::LiveScore_Addresses, LiveScore::addresses(dialog.addresses->toPlainText()));
    ZefaSettings::setValue(settings, SettingsKey::LiveScore_Position, StationNet::cleanPositionName(dialog.position->text()));
    settings.sync();
    liveScoreFailures.clear();
    liveScorePostedContent.clear();
    // The new settings take effect with the next post; a changed log is posted at once.
    liveScoreLastAttempt.reset();
}

void BrisolvaneZEFA::liveScoreTick(bool segmentEnded)
{
    if (ZefaSettings::value(settings, SettingsKey::LiveScore_Enabled, 0).toInt() != 1)
        return;
    // The post at a segment's end waits for a post still under way, but for no more.
    liveScoreSegmentEnded = liveScoreSegmentEnded || segmentEnded;
    if (!LiveScore::due(liveScoreChanged, liveScoreLastAttempt, Now::utc(), liveScoreSegmentEnded))
        return;
    liveScorePost();
}

bool BrisolvaneZEFA::liveScorePost()
{
    if (!liveScorePoster || !liveScoreResult || ZefaSettings::value(settings, SettingsKey::LiveScore_Enabled, 0).toInt() != 1)
        return false;
    const QStringList addresses = ZefaSettings::value(settings, SettingsKey::LiveScore_Addresses).toStringList();
    if (addresses.isEmpty() || liveScorePoster->busy())
        return false;

    LiveScore::Station station;
    station.contest = contest.contestname;
    station.call = configText(ConfigKey::Stationcall);
    station.category = configText(ConfigKey::Category);
    station.power = configText(ConfigKey::Power);
    station.district = configText(ConfigKey::Mydistrict);
    const std::string opsKey = StationConfig::keyName(ConfigKey::Operatorlist);
    if (configdict.is_object() && configdict.contains(opsKey) && configdict[opsKey].is_array())
        station.operators = std::max(1, int(configdict[opsKey].size()));
    if (stationNetOn()) {
        // One position posts for the station, so the station is one row on every board.
        QStringList online;
        for (const StationNet::Presence &p : stationNet->positions())
            if (p.online)
                online << p.position;
        const QString own = stationNet->ledger().position();
        if (!LiveScore::postsForStation(own, ZefaSettings::value(settings, SettingsKey::LiveScore_Position).toString(), online))
            return false;
        station.positions = std::max(1, stationNet->positionsOnline());
    }
    // The window evaluates the log anew for many reasons (a list loaded, the map redrawn); a
    // score that reads as the last one posted is not sent again, except at a segment's end.
    const QByteArray content = LiveScore::document(station, *liveScoreResult, QDateTime());
    if (!liveScoreSegmentEnded && !content.isEmpty() && content == liveScorePostedContent) {
        liveScoreChanged = false;
        return false;
    }
    const QDateTime now = Now::utc();
    const QByteArray document = LiveScore::document(station, *liveScoreResult, now);
    liveScoreLastAttempt = now;
    if (document.isEmpty())
        return false;
    liveScoreChanged = false;
    liveScoreSegmentEnded = false;
    liveScorePostedContent = content;
    return liveScorePoster->post(document, addresses) > 0;
}
