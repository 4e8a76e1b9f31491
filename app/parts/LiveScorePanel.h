#pragma once
// The live score: the <dynamicresults> document of the latest evaluation, posted to the
// scoreboards every two minutes while the log changes and at the end of each time segment,
// its settings and the status-bar field that says when the last post was taken and what failed.
#include "contest/ContestDefinition.h"
#include "core/JsonText.h"
#include "evaluation/Score.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QNetworkAccessManager;
class QSettings;
class QStatusBar;
class QWidget;
class ScorePoster;
namespace StationNet {
class Node;
}

class LiveScorePanel : public QObject
{
    Q_OBJECT
public:
    // The widgets of the window this part works with; they stay where the form puts them.
    struct Widgets {
        QWidget *dialogParent = nullptr; // the parent of the settings dialog
        QStatusBar *statusBar = nullptr;
        QAction *settingsAction = nullptr; // "Live-Punktestand senden"
    };
    // What the part reads of the window, whenever it posts.
    struct Station {
        const ContestDefinition &contest;
        const ordered_json &config;
        QSettings &settings;
        // The station network while it runs; null when it is off.
        std::function<const StationNet::Node *()> stationNet;
    };

    LiveScorePanel(const Widgets &widgets, const Station &station, QNetworkAccessManager *manager,
                   QObject *parent = nullptr);
    ~LiveScorePanel() override;

    // The poster, the status-bar field and the menu entry; nothing is posted before.
    void start();
    void showSettings();
    // A new evaluation of the log: its counts are the next post's.
    void setResult(const Score::Result &result);
    // Called by the tick: posts when due (every two minutes while the log changed; at the
    // end of a time segment at once). With the station network on, only the position that
    // posts for the station does.
    void tick(bool segmentEnded);
    // Builds the document from the latest evaluation and starts the posts; false when nothing
    // was started (off, no address, no call or score, another position posts, still busy).
    bool post();
    // Null before start.
    ScorePoster *poster() const { return m_poster; }

private:
    bool enabled() const;
    void taken(const QString &address, bool ok, const QString &error);

    Widgets m_ui;
    Station m_station;
    QNetworkAccessManager *m_manager;
    ScorePoster *m_poster = nullptr;
    std::optional<Score::Result> m_result; // the latest evaluation's counts
    bool m_changed = false;                // the score was evaluated anew since the last post
    QByteArray m_postedContent;            // the last post's document without its time
    bool m_segmentEnded = false;           // a segment ended since the last post
    std::optional<QDateTime> m_lastAttempt;
    QLabel *m_indicator = nullptr; // when the last post was taken, and what failed
    std::optional<QDateTime> m_taken;
    QMap<QString, QString> m_failures; // address -> why its last post failed
};
