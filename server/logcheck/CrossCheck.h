#pragma once
// The cross-check of every submitted log of one contest against the others: each contact is
// matched with the other station's log on band, mode and time (after each log's clock offset
// is estimated from its matched pairs), judged, and the logs are scored with the logger's own
// score rules. The same logs, settings and rulings always give the same result.
#include "evaluation/Score.h"
#include "server/logcheck/LogReader.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace LogCheck {

// The contest's check rules: the key "LogCheck" of its definition file, each member optional:
// {"WindowMinutes": 5, "OffsetSearchMinutes": 25, "MinPairsForOffset": 3, "MaxEditDistance": 2,
//  "BustedCallExtraQsos": 0, "NotInLogExtraQsos": 0, "BustedExchangeRemovesQso": true,
//  "UniqueCounts": true}
struct CheckSettings {
    int windowMinutes = 5;        // two contacts match when their corrected times differ by at most this
    int offsetSearchMinutes = 25; // pairs for the clock offset are sought this far apart (before correction)
    int minPairsForOffset = 3;    // a log with fewer pairs keeps offset 0
    int maxEditDistance = 2;      // a busted call is at most this many edits from the call really worked
    int bustedCallExtraQsos = 0;  // a busted call costs the contact and this many contacts more
    int notInLogExtraQsos = 0;    // a contact not in the other log costs the contact and this many more
    bool bustedExchangeRemovesQso = true;
    bool uniqueCounts = true;     // a call that is in no other log still counts

    static CheckSettings defaults() { return {}; }
    // The settings of a contest definition; members it does not name keep their defaults.
    static CheckSettings ofContest(const ContestInfo &contest);
};

// Manual rulings of the organiser, from a JSON file:
// {"Rulings": [{"Log": "OE1ABC", "Line": 17, "Ruling": "confirm" | "remove", "Reason": "..."},
//              {"Log": "OE5XYZ", "ClockOffset": 3, "Reason": "..."}]}
// "Line" is the line of the contact in the submitted file; "ClockOffset" (minutes the log's
// clock ran fast) replaces the estimate.
struct Ruling {
    QString log;
    int line = 0;
    enum Kind { Confirm, Remove, ClockOffset } kind = Confirm;
    int clockOffset = 0;
    QString reason;
    // The text the reports show, in German.
    QString describe() const;
};

struct RulingsReadResult {
    bool ok = false;
    QString error;
    QVector<Ruling> rulings;
};
RulingsReadResult readRulings(const QByteArray &json);

enum class QsoStatus : quint8 {
    Confirmed,      // in the other log on band, mode and time, exchange right
    Unverified,     // the other station sent no log; others worked it too
    Unique,         // the call is in no other log
    NotInLog,       // the other station's log has no such contact
    BustedCall,     // the other logs show another call was worked
    BustedExchange, // the exchange differs from what the other station sent
    Dupe,           // the same call on the same band, mode and time segment before
    OutOfTime,      // outside the contest's time (after the clock offset)
    Invalid,        // a band or mode of no contest, or no call
    RuledConfirmed, // confirmed by a ruling
    RuledRemoved    // removed by a ruling
};

// The German text of a status ("bestätigt", ...).
QString statusText(QsoStatus status);

// One per contact of the exercise: members ordered so that little room goes to padding.
struct CheckedQso {
    QString correctCall;     // BustedCall: the call the other logs show
    QString correctExchange; // BustedExchange: what the other station sent
    QString ruling;          // the ruling that decided it, described
    qint64 correctedMinute = 0;
    int otherStation = -1;   // the matched contact's station (index in CheckResult::stations)
    int otherQso = -1;       // and its index there
    int penaltyQsos = 0;     // contacts more it costs
    QsoStatus status = QsoStatus::Confirmed;
    bool counts = true;      // the contact takes part in the checked score
};

struct StationResult {
    QString call;
    const ReadResult *log = nullptr;
    bool checkLog = false;
    int clockOffset = 0;        // minutes the log's clock ran fast; times are corrected by it
    int offsetPairs = 0;        // pairs the offset was estimated from
    QString offsetRuling;       // the ruling that set the offset
    QVector<CheckedQso> qsos;   // one per contact of the log, in its order
    Score::Result claimed;      // the score of the log as submitted (counts only, no keys)
    Score::Result checked;      // the score of the contacts that count (counts only, no keys)
    int claimedTotal = 0;       // points (or contacts, for a contest without points)
    int checkedTotal = 0;       // after penalties
    int penaltyQsos = 0;
    // What others copied wrong from this station: the text copied -> number of stations.
    QMap<QString, int> exchangeCopiedAs;
    QMap<QString, int> callCopiedAs;
    QStringList rulings;        // every ruling about this log, described
};

struct CheckResult {
    const ContestInfo *contest = nullptr;
    CheckSettings settings;
    QVector<StationResult> stations; // sorted by call
    QStringList unusedRulings;       // rulings that name no log or no contact
};

// Cross-checks the logs of one contest. `logs` must outlive the result. Logs that are not ok
// or of another contest are left out; of two logs with the same call the later in `logs` is
// checked.
CheckResult crossCheck(const QVector<ReadResult> &logs, const ContestInfo &contest, const QStringList &multicalls,
                       const CheckSettings &settings, const QVector<Ruling> &rulings = {});

// The logger's score of a log's records (the statistics pass, then the score), as the
// logger's live score computes it.
Score::Result scoreOf(const QVector<QSOrecord> &records, const ContestInfo &contest, const QStringList &multicalls,
                      bool offgrid);

// Points of a score (contacts for a contest without points), `penaltyQsos` contacts fewer.
int totalOf(const Score::Result &score, int penaltyQsos = 0);

// Levenshtein distance, or limit + 1 when it is larger than `limit`.
int editDistance(const QString &a, const QString &b, int limit);

} // namespace LogCheck
