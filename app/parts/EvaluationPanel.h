#pragma once
// The evaluation panel: the statistics tables (districts, regions, multiplier stations), the
// score line and result overview, the CW share, the pause bar and rate chart, and the district
// map dock. It keeps the evaluation of the log up to date one announced change at a time and
// shows it; the window hands it the widgets of its area and what it needs of the rest of the
// program, and forwards the operations the menus and keys name.
#include "evaluation/LogEvaluation.h"
#include "evaluation/Score.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class BandTable;
class ExchangeList;
class QComboBox;
class QDockWidget;
class QImage;
class QLabel;
class QProgressBar;
class QSettings;
class QStatusBar;
class QTableWidget;
class QTabWidget;
class QThread;
class QWidget;
class QsoLog;
struct CallList;
struct ContestDefinition;
struct Preferences;

class EvaluationPanel : public QObject
{
    Q_OBJECT
public:
    // The widgets of the area, where the window's form puts them (object names in comments).
    struct Widgets {
        QTableWidget *districts = nullptr;   // tableWidget_stats
        QTableWidget *regions = nullptr;     // tableWidget_stats_oe
        QTableWidget *stations = nullptr;    // tableWidget_stats_callmultis
        QLabel *stationsCaption = nullptr;   // label_multicalls
        QComboBox *band = nullptr;           // comboBox_QSOband: one region row per band
        QLabel *score = nullptr;             // label_score
        QLabel *results = nullptr;           // label_zefaresults
        QProgressBar *cwShare = nullptr;     // progressBar_CW_QSO
        QLabel *cwShareCaption = nullptr;    // label_mixed_status
        QProgressBar *pause = nullptr;       // progressBar_Rate_Min_since_lst_QSO
        QLabel *pauseCaption = nullptr;      // label_Rate_Min_since_lst_QSO
        QTabWidget *chartPages = nullptr;    // tabWidget_statisticsdock
        QLabel *chart = nullptr;             // label_QSO_charts
        QDockWidget *mapDock = nullptr;      // dockWidget_map
        QLabel *map = nullptr;               // label_map
        QStatusBar *statusBar = nullptr;     // statusbar
        QWidget *dialogParent = nullptr;     // the menus' and dialogs' parent
    };

    // What the panel uses of the rest of the program.
    struct Context {
        Preferences &prefs;               // the district table's columns, the band colours, the working folder
        QSettings &settings;              // where a change of the colours is stored
        const ContestDefinition &contest; // segments, bands, map template and its aspect ratio
        const ExchangeList &districts;    // the exchange list the tables show
        CallList &calls;                  // the multiplier stations (kept sorted here) and their names
        BandTable &bands;
        QStringList &scoringKeys;         // the scoring keys the evaluation keeps for the window
        QSet<QString> &scoringKeySet;
        const QsoLog &log;                // the log it follows
        std::function<QString()> offgrid;                  // the station's off-grid field
        std::function<std::optional<QString>()> category;  // the station's category, when it has one
        std::function<void()> markListErrors;              // the list's error marks follow each refresh
    };

    // Follows the log's announced changes and connects the context menus of the district
    // table and the map.
    EvaluationPanel(const Widgets &widgets, const Context &context, QObject *parent = nullptr);
    ~EvaluationPanel() override; // waits for a map worker under way

    // --- the evaluation ---
    // The evaluation of the log as it is now (counted anew when it does not follow the log).
    LogEvaluation &currentEvaluation();
    // The evaluation as last counted or followed; null before the first count.
    const LogEvaluation *counted() const { return evaluation.get(); }
    // Counts the whole log anew and shows it.
    void recountAndShow();
    // After one contact was appended: the counts are extended by it and shown, which shows
    // exactly what recountAndShow shows.
    void showAfterAppend();
    // After an edit, a delete, a change from the station network or of the tables' layout or
    // colours: the evaluation is brought up to the log (without counting it anew) and shown.
    void showAgain();
    // The worked exchanges per band group ("80", "40") as last shown.
    const QHash<QString, QStringList> &workedDistricts() const { return worked; }
    // The contacts per time segment and row as last scored.
    const Score::SegmentCounts &segmentCounts() const { return segments; }
    // The claimed score as last scored (0 for a contest without points).
    int claimedScore() const { return claimed; }

    // --- the statistics tables ---
    // Builds the three tables for the contest and lists of now (the cells uncoloured).
    void buildTables();
    // Fits the column counts to the dock's width and builds and shows the tables again.
    void fitColumns();
    // The district table's context menu at `pos` (of its viewport).
    void statsContextMenu(const QPoint &pos);
    // Asks for the district table's column count and builds the tables again.
    void chooseColumns();
    // The statistics dock was resized: the columns are fitted unless a fit is under way or held.
    void statsDockResized();
    // While held, a resize of the dock does not refit the columns.
    void holdColumnFit(bool held) { fitLock = held; }
    bool columnFitHeld() const { return fitLock; }
    int stationColumns() const { return multiplierColumns; }
    // The background of a cell not worked.
    void setBaseColour(const QColor &colour) { baseColour = colour; }
    QColor cellBaseColour() const { return baseColour; }
    void adjustTableHeights();

    // --- score, rates ---
    void showScore();
    // The pause bar: the time since the last logged contact.
    void showPause();
    void setLastContactTime(const QDateTime &utc) { lastContact = utc; }
    QDateTime lastContactTime() const { return lastContact; }
    void drawRateChart();

    // --- the map ---
    // Draws the map on a worker; with `exportFile` also writes it there. While one is drawn,
    // the request is dropped.
    void updateMap(const QString &exportFile);
    bool mapBusy() const { return mapLock; }
    bool mapWorkerAlive() const { return !mapWorker.isNull(); }
    void mapDockResized();
    void saveMapFile();
    void mapContextMenu(const QPoint &pos);
    // Shows a map a worker drew (an empty image leaves the map as it is); the next map may be drawn.
    void mapDrawn(const QImage &image);
    // The colour dialog; new colours are stored and shown.
    void changeColours();

signals:
    // A new score: the counts, and the claimed score now in force.
    void scored(const Score::Result &result, int claimedScore);

private:
    QString evaluationInputs() const;
    void recount();
    bool follows() const;
    void appended(const QString &id, int position);
    void changed(const QString &id, int position);
    void removed(const QString &id, int position);
    void show();

    Widgets w;
    Context ctx;
    std::unique_ptr<LogEvaluation> evaluation;
    QString evaluatedFor; // the contest and lists it counts for
    static constexpr quint64 kNotCounted = ~quint64(0);
    quint64 evaluatedRevision = kNotCounted; // the revision of the log it counts
    QHash<QString, QStringList> worked;
    Score::SegmentCounts segments;
    int claimed = 0;
    int multiplierColumns = 5;
    bool fitLock = false;
    QColor baseColour = Qt::white;
    QDateTime lastContact;
    bool mapLock = false;
    QPointer<QThread> mapWorker; // the last map worker, while it exists
    bool mapWorkerCreated = false;
    QString mapWorkerTemplate;   // the template the last map worker draws
    QString mapDrawnFrom;        // the template of the last map shown; logged when it changes
};
