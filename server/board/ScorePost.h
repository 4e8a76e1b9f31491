#pragma once
// A live score as the public scoreboards take it: the XML document <dynamicresults> that a
// contest logger posts every few minutes.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

namespace Board {

// One line of the breakdown: what <qso>, <mult> or <point> says for a band and mode.
struct BreakdownLine {
    QString kind; // "qso", "mult" or "point"
    QString band;
    QString mode;
    int value = 0;
};

struct ScorePost {
    QString contest;
    QString call;        // upper case
    // The attributes of <class>.
    QString ops, mode, power, bands, transmitter, assisted;
    QString district;    // <qth><stprvoth>, when given
    int score = 0;
    QDateTime timestamp; // UTC
    QVector<BreakdownLine> breakdown;

    // The totals of the breakdown of one kind: the "total" line where there is one, else the
    // sum of the lines; none without lines of that kind.
    std::optional<int> total(const QString &kind) const;
};

// The largest post taken; the documents are a few hundred bytes.
constexpr qint64 maxScorePostBytes = 64 * 1024;

struct ParsedScorePost {
    std::optional<ScorePost> post;
    QString error; // German, for the reply, when there is no post
};

// Reads a posted document. Refused (with the reason): more than maxScorePostBytes, not
// well-formed XML, a document type declaration (no entities of the sender are expanded),
// another root than <dynamicresults>, no call, no score, a time stamp that is missing, not
// "yyyy-mm-dd hh:mm:ss" or more than five minutes after `nowUtc`.
ParsedScorePost parseScorePost(const QByteArray &body, const QDateTime &nowUtc);

} // namespace Board
