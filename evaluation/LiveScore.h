#pragma once
// The live score for the public scoreboards and the organiser's board: the <dynamicresults>
// document built from the logger's own evaluation, and the rules of when and from which
// position it goes out.
#include "evaluation/Score.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace LiveScore {

// What the document says besides the counts, taken from the station configuration.
struct Station {
    QString contest;   // the contest name
    QString call;      // Stationcall
    QString category;  // Category ("SSB", "CW", "MIX", ...)
    QString power;     // Power as the station dialog stores it
    QString district;  // Mydistrict
    int operators = 1; // entries of Operatorlist (at least one)
    int positions = 1; // positions of the station on the air (the station network's)
};

// The attributes of <class>.
struct ClassAttributes {
    QString ops, mode, power, bands, transmitter, assisted;
};
ClassAttributes classAttributes(const Station &station);

// One <qso>, <mult> or <point> line of the breakdown.
struct Line {
    QString kind, band, mode;
    int value = 0;
};
// Scoring contacts per band and mode over all time segments (in order of first
// appearance), then the totals: <qso band="total" mode="ALL"> always, and for a contest
// with points the multiplier sum R + D + O + M and the score. None for a contest with
// points whose score cannot be computed.
std::optional<QVector<Line>> breakdown(const Score::Result &r);

// The whole document, UTF-8; empty when there is no call or no score to send.
QByteArray document(const Station &station, const Score::Result &r, const QDateTime &nowUtc);

// Posts at most every `interval` seconds, and only while the log changed since the last
// post taken; at the end of a time segment at once, changed or not.
constexpr int intervalSeconds = 120;
bool due(bool changed, const std::optional<QDateTime> &lastAttemptUtc, const QDateTime &nowUtc, bool segmentEnded);

// With the station network on, one position posts for the station: `chosen` when it is
// online, else the first by name of the positions online. `online` holds the names of the
// positions online, this one (`own`) included or not.
bool postsForStation(const QString &own, const QString &chosen, QStringList online);

// The addresses of the settings: one a line or separated by blanks or commas; empty
// entries dropped, duplicates kept once, order kept (the organiser's board first).
QStringList addresses(const QString &text);
// The status text after a post: "Punktestand gesendet 14:02" or the reason it failed.
QString sentText(const QDateTime &utc);
QString failedText(const QString &address, const QString &reason);

} // namespace LiveScore
