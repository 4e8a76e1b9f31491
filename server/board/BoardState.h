#pragma once
// What the live board shows for one exercise, kept up to date one station at a time: each
// native-log backup replaces that station's earlier state, each score post its posted score,
// and the newer of the two is shown. The tables over all stations (districts and regions
// reached per band) are kept as counts that a station's change adjusts, so a request never
// walks the logs again.
#include "server/board/ScorePost.h"
#include "server/logcheck/ContestCatalog.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <map>
#include <optional>

namespace Board {

// The exercise the board is set to.
struct Exercise {
    LogCheck::ContestInfo contest;
    QStringList multicalls;
    QString date; // "YYYY-MM-DD"; empty: backups of any date of this contest are shown
};

// What one station's latest native-log backup says.
struct BackupState {
    QDateTime received;
    QString category;
    QString district;
    int qsos = 0;
    std::optional<int> score;  // contests with points only
    std::optional<int> mults;
    QVector<qint64> qsoTimes;  // UTC seconds since the epoch, sorted
    QSet<QString> districtBands; // "code\tband" of every valid code reached
    QSet<QString> regionBands;   // "OE3\tband"
};

// What one station's latest score post says.
struct PostState {
    QDateTime received;
    QDateTime stamp;
    QString category;
    QString district;
    int qsos = 0;
    int score = 0;
    std::optional<int> mults;
};

// Reading a backup: a state for the board, or the reason it is not shown.
struct BackupReading {
    std::optional<BackupState> state;
    QString reason;
};
BackupReading readBackup(const Exercise &exercise, const QByteArray &bytes, const QDateTime &receivedUtc);

// The category a post's <class> stands for among the exercise's categories: the one its
// mode names (MIXED stands for MIX), else "ops mode power" as posted.
QString postCategory(const Exercise &exercise, const ScorePost &post);

class BoardState
{
public:
    explicit BoardState(Exercise exercise);

    const Exercise &exercise() const { return m_exercise; }

    // Replaces the station's backup state.
    void setBackup(const QString &call, BackupState state);
    // Names a backup that is not shown (another exercise, unreadable): the call's latest such
    // backup, listed with its reason until a backup of the call is shown.
    void setNotShown(const QString &call, const QDateTime &receivedUtc, const QString &reason);
    // Takes a post unless the station's stored post has a later time stamp; false then.
    // A post of another contest than the exercise's is refused with `reason`.
    bool takePost(const ScorePost &post, const QDateTime &receivedUtc, QString *reason);

    struct Snapshot {
        QByteArray json;
        QByteArray etag; // quoted, for the ETag header
    };
    // The board as JSON at `nowUtc`. The same bytes (and tag) are handed out until a station
    // changes or the minute turns (minutes since last heard and the hour's rate follow the
    // clock).
    Snapshot snapshot(const QDateTime &nowUtc);

    int stations() const;

private:
    struct Station {
        std::optional<BackupState> backup;
        std::optional<PostState> post;
    };
    void count(const BackupState &state, int delta);
    QByteArray build(const QDateTime &nowUtc) const;

    const Exercise m_exercise;
    mutable QMutex m_lock;
    std::map<QString, Station> m_stations; // by call, in call order
    struct NotShown {
        QDateTime received;
        QString reason;
    };
    std::map<QString, NotShown> m_notShown; // by call
    QHash<QString, int> m_districtBands;   // "code\tband" -> stations that reached it
    QHash<QString, int> m_regionBands;     // "OE3\tband" -> stations
    quint64 m_revision = 1;
    quint64 m_cachedRevision = 0;
    qint64 m_cachedMinute = -1;
    Snapshot m_cached;
};

} // namespace Board
