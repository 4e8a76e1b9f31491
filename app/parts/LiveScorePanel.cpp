/*
 * Posts the station's score to the addresses in the settings and shows in the status bar how that
 * went. setResult() stores the newest score, and tick() asks whether a post is due and calls
 * post(), which builds the document and hands it to the poster; the answers come back per address
 * in taken(). start() has to run first, because post() does nothing without the poster. A changed
 * mark, the last posted content and the time of the last attempt together decide whether a score
 * goes out. Settings are read afresh at each use, so edits need no restart.
 */
#include "LiveScorePanel.h"
#include "core/AppSettings.h"
#include "core/Now.h"
#include "core/StationConfig.h"
#include "dialogs/Dialog_LiveScore.h"
#include "evaluation/LiveScore.h"
#include "net/ScorePoster.h"
#include "net/StationNetLink.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <algorithm>

LiveScorePanel::LiveScorePanel(const Widgets &widgets, const Station &station, QNetworkAccessManager *manager,
                               QObject *parent)
    : QObject(parent), m_ui(widgets), m_station(station), m_manager(manager)
{
    setObjectName(QStringLiteral("liveScorePanel"));
}

LiveScorePanel::~LiveScorePanel() = default;

bool LiveScorePanel::enabled() const
{
    // A missing setting counts as 0, so posting is off until someone turns it on.
    return ZefaSettings::value(m_station.settings, SettingsKey::LiveScore_Enabled, 0).toInt() == 1;
}

void LiveScorePanel::start()
{
    m_poster = new ScorePoster(m_manager, this);
    m_indicator = new QLabel(m_ui.statusBar);
    m_indicator->setObjectName(QStringLiteral("liveScoreIndicator"));
    // Stays hidden until the first answer, when taken() has something to show.
    m_indicator->hide();
    if (m_ui.statusBar)
        m_ui.statusBar->addPermanentWidget(m_indicator);
    if (m_ui.settingsAction)
        connect(m_ui.settingsAction, &QAction::triggered, this, &LiveScorePanel::showSettings);
    connect(m_poster, &ScorePoster::finished, this, &LiveScorePanel::taken);
}

void LiveScorePanel::taken(const QString &address, bool ok, const QString &error)
{
    if (ok) {
        m_taken = Now::utc();
        m_failures.remove(address);
        qInfo().noquote() << "Live score taken by" << address;
    } else {
        // Kept by address, so a repeated failure replaces the earlier text, and a later success at
        // the same address removes it.
        m_failures.insert(address, error);
        // Not queued: the next regular post, two minutes on, carries the newest score.
        m_changed = true;
        // Otherwise an unchanged score would equal the last posted content and post() would hold
        // it back.
        m_postedContent.clear();
        qWarning().noquote() << "Live score not taken by" << address + QLatin1Char(':') << error;
    }
    QStringList parts;
    if (m_taken)
        parts << LiveScore::sentText(*m_taken);
    for (auto it = m_failures.cbegin(); it != m_failures.cend(); ++it)
        parts << LiveScore::failedText(it.key(), it.value());
    m_indicator->setText(parts.join(QStringLiteral(" · ")));
    m_indicator->show();
}

void LiveScorePanel::showSettings()
{
    QSettings &settings = m_station.settings;
    Dialog_LiveScore dialog(m_ui.dialogParent);
    dialog.enabled->setChecked(enabled());
    dialog.addresses->setPlainText(
        ZefaSettings::value(settings, SettingsKey::LiveScore_Addresses).toStringList().join(QLatin1Char('\n')));
    dialog.position->setText(ZefaSettings::value(settings, SettingsKey::LiveScore_Position).toString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    ZefaSettings::setValue(settings, SettingsKey::LiveScore_Enabled, dialog.enabled->isChecked() ? 1 : 0);
    ZefaSettings::setValue(settings, SettingsKey::LiveScore_Addresses, LiveScore::addresses(dialog.addresses->toPlainText()));
    ZefaSettings::setValue(settings, SettingsKey::LiveScore_Position, StationNet::cleanPositionName(dialog.position->text()));
    settings.sync();
    // Old failures may belong to addresses that are no longer listed. The posted content is
    // forgotten as well, so that new addresses also get a score that reads the same.
    m_failures.clear();
    m_postedContent.clear();
    // The new settings take effect with the next post; a changed log is posted at once.
    m_lastAttempt.reset();
}

void LiveScorePanel::setResult(const Score::Result &result)
{
    m_result = result;
    // Set even if the score is the same as before; post() sorts out repeats by comparing content.
    m_changed = true;
}

void LiveScorePanel::tick(bool segmentEnded)
{
    // While posting is off, a segment's end is not remembered either.
    if (!enabled())
        return;
    // The post at a segment's end waits for a post still under way, but for no more.
    m_segmentEnded = m_segmentEnded || segmentEnded;
    if (!LiveScore::due(m_changed, m_lastAttempt, Now::utc(), m_segmentEnded))
        return;
    post();
}

bool LiveScorePanel::post()
{
    QSettings &settings = m_station.settings;
    // The checks up to the position test leave all marks untouched, so a later tick can try again.
    if (!m_poster || !m_result || !enabled())
        return false;
    const QStringList addresses = ZefaSettings::value(settings, SettingsKey::LiveScore_Addresses).toStringList();
    if (addresses.isEmpty() || m_poster->busy())
        return false;

    const ordered_json &config = m_station.config;
    LiveScore::Station station;
    station.contest = m_station.contest.contestname;
    station.call = StationConfig::text(config, ConfigKey::Stationcall);
    station.category = StationConfig::text(config, ConfigKey::Category);
    station.power = StationConfig::text(config, ConfigKey::Power);
    station.district = StationConfig::text(config, ConfigKey::Mydistrict);
    const std::string opsKey = StationConfig::keyName(ConfigKey::Operatorlist);
    if (config.is_object() && config.contains(opsKey) && config.at(opsKey).is_array())
        station.operators = std::max(1, int(config.at(opsKey).size()));
    if (const StationNet::Node *net = m_station.stationNet ? m_station.stationNet() : nullptr) {
        // One position posts for the station, so the station is one row on every board.
        QStringList online;
        for (const StationNet::Presence &p : net->positions())
            if (p.online)
                online << p.position;
        const QString own = net->ledger().position();
        if (!LiveScore::postsForStation(own, ZefaSettings::value(settings, SettingsKey::LiveScore_Position).toString(), online))
            return false;
        station.positions = std::max(1, net->positionsOnline());
    }
    // The window evaluates the log anew for many reasons (a list loaded, the map redrawn); a
    // score that reads as the last one posted is not sent again, except at a segment's end.
    const QByteArray content = LiveScore::document(station, *m_result, QDateTime());
    // The comparison uses a document built without a valid time, since the time of posting would
    // make each one differ. Clearing the mark keeps the next ticks from trying the same score
    // again.
    if (!m_segmentEnded && !content.isEmpty() && content == m_postedContent) {
        m_changed = false;
        return false;
    }
    const QDateTime now = Now::utc();
    const QByteArray document = LiveScore::document(station, *m_result, now);
    // Noted before the document is checked, so an empty one counts as an attempt too.
    m_lastAttempt = now;
    if (document.isEmpty())
        return false;
    // All three are set before the poster is called, so that a failure reported through taken()
    // can mark the score as changed again without being overwritten here.
    m_changed = false;
    m_segmentEnded = false;
    m_postedContent = content;
    return m_poster->post(document, addresses) > 0;
}
