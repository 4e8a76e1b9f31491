/*
 * Compares the logs of one contest with each other, gives each contact a status and computes a
 * claimed and a checked score per station. crossCheck() works in fixed stages: choose logs, index
 * contacts by the station they logged, estimate clock offsets, pair contacts, judge them, apply
 * rulings, score. Later stages overwrite the status set by earlier ones, so their order decides
 * which reason wins. The stages share station numbers, the index and the links between paired
 * contacts, where a negative otherStation means still free.
 */
#include "server/logcheck/CrossCheck.h"

#include "evaluation/Statistics.h"
#include "logfile/QsoKeys.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace LogCheck {

namespace {

// Julian day number of the first day of the Unix epoch; added to a day count since the epoch it
// gives what QDate::fromJulianDay() takes.
constexpr qint64 unixEpochJulianDay = 2440588;

// A missing key or a value of another type, such as 2.5 or "2", yields the fallback instead of an
// error.
int intMember(const ordered_json &obj, const char *key, int fallback)
{
    const auto it = obj.find(key);
    return it != obj.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

bool boolMember(const ordered_json &obj, const char *key, bool fallback)
{
    const auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// One contact as the index holds it: whose, which, and its corrected time.
struct Entry {
    int station;
    int qso;
    int t; // minutes since the epoch
};

// Station and contact number break ties in time, so the order is complete and std::sort gives the
// same sequence on each run. The searches below keep the first of equally near candidates and
// depend on that.
bool entryLess(const Entry &a, const Entry &b)
{
    if (a.t != b.t)
        return a.t < b.t;
    if (a.station != b.station)
        return a.station < b.station;
    return a.qso < b.qso;
}

// The entries of a sorted list whose time lies in [from, to].
std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator> window(const std::vector<Entry> &list,
                                                                                         qint64 from, qint64 to)
{
    // Binary search needs the list sorted by t. Both ends belong to the range: times 10, 12, 12,
    // 15 with [12, 14] give the two entries at 12.
    const auto lo = std::lower_bound(list.begin(), list.end(), from, [](const Entry &e, qint64 t) { return e.t < t; });
    const auto hi = std::upper_bound(lo, list.end(), to, [](qint64 t, const Entry &e) { return t < e.t; });
    return {lo, hi};
}

// Takes its own copy because nth_element reorders it; the list must not be empty. With an even
// count the lower middle value is used, so 1, 2, 5, 9 gives 2 and the result is a difference that
// really occurred.
int lowerMedian(std::vector<int> values)
{
    const auto mid = values.begin() + (values.size() - 1) / 2;
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// Per contact of a station, what the check needs beside the read contact (its minute as
// logged is the read contact's); eight bytes, one for every contact of the exercise.
struct Work {
    // Numbers below the station count are stations with a log, so a single comparison with that
    // count tells whether there is a log to check against.
    int target = -1;       // station index, or stations + id of a call without a log; -1 invalid
    quint16 bandMode = 0;  // interned band + matching mode (bands and modes of the contest only)
    // The three bits share one byte, which keeps the struct at eight bytes. Bit-fields take no
    // default initialiser before C++20, hence the constructor.
    bool invalid : 1;
    bool outOfTime : 1;
    bool dupe : 1;
    Work() : invalid(false), outOfTime(false), dupe(false) {}
};

} // namespace

// Each setting passes its own default as the fallback, so a contest may name just the ones it
// changes; without a "LogCheck" object the defaults stay.
CheckSettings CheckSettings::ofContest(const ContestInfo &contest)
{
    CheckSettings s;
    const auto it = contest.def.contestdict.find("LogCheck");
    if (it == contest.def.contestdict.end() || !it->is_object())
        return s;
    const ordered_json &o = *it;
    s.windowMinutes = intMember(o, "WindowMinutes", s.windowMinutes);
    s.offsetSearchMinutes = intMember(o, "OffsetSearchMinutes", s.offsetSearchMinutes);
    s.minPairsForOffset = intMember(o, "MinPairsForOffset", s.minPairsForOffset);
    s.maxEditDistance = intMember(o, "MaxEditDistance", s.maxEditDistance);
    s.bustedCallExtraQsos = intMember(o, "BustedCallExtraQsos", s.bustedCallExtraQsos);
    s.notInLogExtraQsos = intMember(o, "NotInLogExtraQsos", s.notInLogExtraQsos);
    s.bustedExchangeRemovesQso = boolMember(o, "BustedExchangeRemovesQso", s.bustedExchangeRemovesQso);
    s.uniqueCounts = boolMember(o, "UniqueCounts", s.uniqueCounts);
    return s;
}

QString Ruling::describe() const
{
    QString text = QStringLiteral("Entscheidung der Auswertung für ") + log;
    // A clock offset concerns the whole log and therefore names no line, unlike the other two
    // kinds.
    if (kind == ClockOffset)
        text += QStringLiteral(": Uhrabweichung ") + QString::number(clockOffset) + QStringLiteral(" min");
    else
        text += QStringLiteral(", Zeile ") + QString::number(line)
                + (kind == Confirm ? QStringLiteral(": QSO gilt") : QStringLiteral(": QSO gestrichen"));
    if (!reason.isEmpty())
        text += QStringLiteral(" – ") + reason;
    return text;
}

RulingsReadResult readRulings(const QByteArray &json)
{
    RulingsReadResult r;
    // All or nothing: the first bad entry throws, and the handler clears the rulings read so far,
    // so a half-read list is not applied.
    try {
        const ordered_json doc = JsonText::parse(json);
        const auto list = doc.find("Rulings");
        if (!doc.is_object() || list == doc.end() || !list->is_array())
            throw std::runtime_error("expected an object with the array \"Rulings\"");
        int n = 0;
        for (const ordered_json &item : *list) {
            ++n;
            const QString where = QStringLiteral("Entscheidung ") + QString::number(n) + QStringLiteral(": ");
            if (!item.is_object())
                throw std::runtime_error((where + QStringLiteral("kein Objekt")).toStdString());
            Ruling ruling;
            // Stations are later looked up by exact text, so blanks at the ends and lower case are
            // removed here.
            ruling.log = JsonText::text(item, "Log").trimmed().toUpper();
            ruling.reason = JsonText::optionalText(item, "Reason");
            // The presence of "ClockOffset" selects the kind; "Line" and "Ruling" are then not
            // read.
            if (item.contains("ClockOffset")) {
                ruling.kind = Ruling::ClockOffset;
                ruling.clockOffset = JsonText::wholeNumber(item, "ClockOffset");
            } else {
                ruling.line = JsonText::wholeNumber(item, "Line");
                const QString what = JsonText::text(item, "Ruling");
                if (what == QLatin1String("confirm"))
                    ruling.kind = Ruling::Confirm;
                else if (what == QLatin1String("remove"))
                    ruling.kind = Ruling::Remove;
                else
                    throw std::runtime_error((where + QStringLiteral("\"Ruling\" ist \"confirm\" oder \"remove\"")).toStdString());
            }
            r.rulings.append(ruling);
        }
        r.ok = true;
    } catch (const std::exception &e) {
        r.error = QString::fromStdString(e.what());
        r.rulings.clear();
    }
    return r;
}

// The switch has no default, so a compiler can warn about a status without a text; the empty
// string is for values outside the enumeration.
QString statusText(QsoStatus status)
{
    switch (status) {
    case QsoStatus::Confirmed: return QStringLiteral("bestätigt");
    case QsoStatus::Unverified: return QStringLiteral("nicht überprüfbar (kein Log der Gegenstation)");
    case QsoStatus::Unique: return QStringLiteral("Rufzeichen in keinem anderen Log");
    case QsoStatus::NotInLog: return QStringLiteral("nicht im Log der Gegenstation");
    case QsoStatus::BustedCall: return QStringLiteral("Rufzeichen falsch aufgenommen");
    case QsoStatus::BustedExchange: return QStringLiteral("Austausch falsch aufgenommen");
    case QsoStatus::Dupe: return QStringLiteral("doppelt");
    case QsoStatus::OutOfTime: return QStringLiteral("außerhalb der Wettbewerbszeit");
    case QsoStatus::Invalid: return QStringLiteral("Band, Betriebsart oder Rufzeichen ungültig");
    case QsoStatus::RuledConfirmed: return QStringLiteral("durch Entscheidung anerkannt");
    case QsoStatus::RuledRemoved: return QStringLiteral("durch Entscheidung gestrichen");
    }
    return QString();
}

// Counts insertions, deletions and replacements, but gives limit + 1 for whatever lies above the
// limit. With limit 1, "AB1C" and "AB1D" give 1, while "AB1C" and "AB2D" give 2, meaning too far.
int editDistance(const QString &a, const QString &b, int limit)
{
    // The difference in length is the least number of edits needed, so the table can be skipped.
    if (qAbs(a.size() - b.size()) > limit)
        return limit + 1;
    QVector<int> prev(b.size() + 1), cur(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        prev[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        int rowMin = cur[0];
        for (int j = 1; j <= b.size(); ++j) {
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
            rowMin = std::min(rowMin, cur[j]);
        }
        // The smallest value of a row cannot fall in later rows, so once it is above the limit the
        // result is too.
        if (rowMin > limit)
            return limit + 1;
        // prev now holds the finished row, which is why the result is read from prev; for an empty
        // first text it is still the starting row.
        std::swap(prev, cur);
    }
    return std::min(prev[b.size()], limit + 1);
}

Score::Result scoreOf(const QVector<QSOrecord> &records, const ContestInfo &contest, const QStringList &multicalls,
                      bool offgrid)
{
    BandTable bands;
    Score::Inputs in;
    in.contestname = contest.def.contestname;
    in.contesttimes = contest.def.contesttimes;
    in.offgrid = offgrid ? QStringLiteral("True") : QStringLiteral("False");
    // The worked districts are collected from the same records that are scored, so leaving
    // contacts out also removes multipliers which they alone brought. One band table goes through
    // both calls.
    in.workeddistrictsdict = Statistics::collectWorked(records, contest.exchanges, multicalls, bands).workeddistrictsdict();
    return Score::compute(records, contest.exchanges, multicalls, in, bands);
}

int totalOf(const Score::Result &score, int penaltyQsos)
{
    // Penalties reduce the contacts before the multiplication, and not below zero. With 50
    // scoring, 3 penalties and multipliers 5 + 10 + 1 + 2 the total is 47 * 18 = 846.
    const int n = std::max(0, score.scoring - penaltyQsos);
    if (!score.withPoints)
        return n;
    return n * (score.regions + score.districts.value_or(0) + score.offgrid + score.multiStations);
}

CheckResult crossCheck(const QVector<ReadResult> &logs, const ContestInfo &contest, const QStringList &multicalls,
                       const CheckSettings &settings, const QVector<Ruling> &rulings)
{
    CheckResult res;
    // The result keeps pointers to the contest and, below, to the logs, so the caller must keep
    // both alive and unmoved as long as the result is used.
    res.contest = &contest;
    res.settings = settings;

    // The latest log per call, stations in the order of their calls.
    QMap<QString, int> latest;
    // QMap::insert replaces an earlier entry, so "latest" means the later position in `logs`; the
    // caller's order decides between two logs of one call.
    for (int i = 0; i < logs.size(); ++i) {
        const ReadResult &l = logs.at(i);
        if (l.ok && l.contest && looseName(l.contest->name()) == looseName(contest.name()))
            latest.insert(l.header.call, i);
    }
    const int S = latest.size();
    res.stations.reserve(S);
    QHash<QString, int> byCall;
    QHash<QString, QVector<int>> byBase;
    for (auto it = latest.cbegin(); it != latest.cend(); ++it) {
        StationResult s;
        s.call = it.key();
        s.log = &logs.at(it.value());
        // The flag is just carried along: a check log is indexed, paired and scored here like the
        // others.
        s.checkLog = s.log->header.checkLog();
        // QVector::resize leaves room to grow; reserve first gives the exact size.
        s.qsos.reserve(s.log->qsos.size());
        s.qsos.resize(s.log->qsos.size());
        byCall.insert(s.call, res.stations.size());
        byBase[QsoKeys::baseCall(s.call)].append(res.stations.size());
        res.stations.append(s);
    }

    // The station a logged call means: its own log, else the one log of the same base call.
    QHash<QString, int> targetOf;
    QHash<QString, int> bandModes;
    int unresolved = 0;
    // Results are remembered per call, so an unresolved call keeps one number. With 40 stations
    // the first such call becomes 40 and the next 41. Two or more logs with the same base call
    // leave the choice open, and the call then counts as one without a log.
    auto target = [&](const QString &call) {
        auto it = targetOf.constFind(call);
        if (it != targetOf.constEnd())
            return *it;
        int t = byCall.value(call, -1);
        if (t < 0) {
            const QVector<int> same = byBase.value(QsoKeys::baseCall(call));
            t = same.size() == 1 ? same.first() : S + unresolved++;
        }
        targetOf.insert(call, t);
        return t;
    };

    const ContestDefinition &def = contest.def;
    QVector<QPair<int, int>> segments; // minutes of the day, both ends included
    for (const TimeSegment &seg : def.contesttimes) {
        const int a = segmentMinutes(seg.start), b = segmentMinutes(seg.stop);
        // Segments with an unreadable start or a stop before the start are left out. If none
        // remain, every contact is out of contest time.
        if (a >= 0 && b >= a)
            segments.append({a, b});
    }
    QHash<qint64, bool> contestDay;
    auto inContestTime = [&](qint64 minute) {
        // Rounds down for negative minutes too, where plain division would round towards zero:
        // minute -1 gives day -1 and minute 1439 of that day.
        const qint64 day = minute >= 0 ? minute / 1440 : -((-minute + 1439) / 1440);
        const int ofDay = int(minute - day * 1440);
        auto d = contestDay.constFind(day);
        // Cached per day because the date check builds and compares strings and this runs for each
        // contact.
        if (d == contestDay.constEnd())
            d = contestDay.insert(day, contest.isContestDate(QDate::fromJulianDay(day + unixEpochJulianDay).toString(Qt::ISODate)));
        if (!*d)
            return false;
        for (const auto &seg : segments)
            if (ofDay >= seg.first && ofDay <= seg.second)
                return true;
        return false;
    };

    // What the check needs per contact; dupes by the logger's own scoring keys.
    QVector<QVector<Work>> work(S);
    // Per target the one station that logged it, or manyLoggers.
    constexpr int manyLoggers = -2;
    std::vector<int> loggerOf;
    for (int s = 0; s < S; ++s) {
        const QVector<ReadQso> &qsos = res.stations.at(s).log->qsos;
        QVector<Work> &w = work[s];
        w.reserve(qsos.size());
        w.resize(qsos.size());
        QStringList keys;
        QSet<QString> keySet;
        // Tally, keys and band table start anew for each station, so a dupe is a repeat within one
        // log.
        Score::Tally tally(contest.exchanges, multicalls, def.contesttimes, keys, keySet);
        BandTable bands;
        for (int i = 0; i < qsos.size(); ++i) {
            const ReadQso &q = qsos.at(i);
            // The contacts must be added in log order, as the tally judges each against those
            // before it. Invalid ones are added too, before the check that skips them.
            w[i].dupe = !tally.add(q.record(i + 1), bands);
            w[i].invalid = q.call.isEmpty() || !def.bands.contains(q.band) || !def.modes.contains(q.mode);
            if (w[i].invalid)
                continue;
            w[i].target = target(q.call);
            // Modes go through matchMode() so that two logs can pair although they name the mode
            // differently.
            const QString bm = q.band + QLatin1Char('|') + matchMode(q.mode);
            auto b = bandModes.constFind(bm);
            if (b == bandModes.constEnd())
                b = bandModes.insert(bm, bandModes.size());
            w[i].bandMode = quint16(*b);
            if (size_t(w[i].target) >= loggerOf.size())
                loggerOf.resize(size_t(w[i].target) + 1, -1);
            int &logger = loggerOf[size_t(w[i].target)];
            // Goes from -1 to the first station and, at a second one, to manyLoggers, where it
            // stays. Logged by station 4, again by 4, then by 7: -1, 4, 4, -2.
            logger = logger == -1 || logger == s ? s : manyLoggers;
        }
    }
    // The number of band and mode has 16 bits and fits below the shift of 24, so different pairs
    // cannot share a key. Target 3 with band and mode 5 gives 3 * 16777216 + 5 = 50331653.
    auto key = [](int target, int bandMode) { return (quint64(quint32(target)) << 24) | quint64(bandMode); };

    // The minute a contact was logged at.
    auto rawOf = [&](int s, int i) { return res.stations.at(s).log->qsos.at(i).minute; };

    // The index: contacts by (station logged, band and mode), by time; every list of the
    // size it needs.
    std::unordered_map<quint64, std::vector<Entry>> index;
    {
        // A first pass counts the entries per key so that each list can be reserved in one step.
        std::unordered_map<quint64, size_t> sizes;
        for (int s = 0; s < S; ++s)
            for (const Work &w : work.at(s))
                if (!w.invalid)
                    ++sizes[key(w.target, w.bandMode)];
        for (const auto &size : sizes)
            index[size.first].reserve(size.second);
    }
    for (int s = 0; s < S; ++s)
        for (int i = 0; i < work.at(s).size(); ++i) {
            const Work &w = work.at(s).at(i);
            if (!w.invalid)
                index[key(w.target, w.bandMode)].push_back(Entry{s, i, int(rawOf(s, i))});
        }
    for (auto &list : index)
        std::sort(list.second.begin(), list.second.end(), entryLess);
    // listOf() returns a reference, so the empty list must outlive the call.
    static const std::vector<Entry> none;
    auto listOf = [&](int station, int bandMode) -> const std::vector<Entry> & {
        const auto it = index.find(key(station, bandMode));
        return it == index.end() ? none : it->second;
    };

    // Clock offsets: each log's pairs with the logs it worked, then the median of the time
    // differences, taking the other logs' offsets into account, a few rounds; the typical log
    // keeps offset 0.
    QVector<std::vector<std::pair<int, int>>> pairs(S); // (other station, own minus other minute)
    // Works on the times as logged, with the wider search range, since the offsets are not known
    // yet. Nothing is claimed here: one contact of the other log may serve several pairs.
    for (int s = 0; s < S; ++s) {
        pairs[s].reserve(size_t(work.at(s).size()));
        for (int i = 0; i < work.at(s).size(); ++i) {
            const Work &w = work.at(s).at(i);
            if (w.invalid || w.target >= S || w.target == s)
                continue;
            const qint64 raw = rawOf(s, i);
            // The list holds the contacts that logged s, so filtering it by the target's station
            // leaves those where both logs name each other.
            const auto range = window(listOf(s, w.bandMode), raw - settings.offsetSearchMinutes,
                                      raw + settings.offsetSearchMinutes);
            const Entry *best = nullptr;
            for (auto e = range.first; e != range.second; ++e)
                if (e->station == w.target && (!best || qAbs(raw - e->t) < qAbs(raw - best->t)))
                    best = &*e;
            if (best)
                pairs[s].push_back({w.target, int(raw - best->t)});
        }
    }
    QVector<int> offset(S, 0);
    for (int round = 0; round < 6; ++round)
        for (int s = 0; s < S; ++s) {
            // A log with too few pairs keeps offset 0 and still serves as a reference for the
            // others.
            if (int(pairs.at(s).size()) < settings.minPairsForOffset)
                continue;
            std::vector<int> diffs;
            diffs.reserve(pairs.at(s).size());
            // A positive offset means the clock runs ahead. If a log shows 605 where the other
            // shows 602 and the other's offset is 0, the difference votes for 3; if the other
            // itself is 2 ahead, it votes for 5.
            for (const auto &p : pairs.at(s))
                diffs.push_back(p.second + offset.at(p.first));
            // Written in place, so stations later in the same round already use the new value; the
            // further rounds let corrections travel through chains of logs.
            offset[s] = lowerMedian(diffs);
        }
    {
        std::vector<int> estimated;
        for (int s = 0; s < S; ++s)
            if (int(pairs.at(s).size()) >= settings.minPairsForOffset)
                estimated.push_back(offset.at(s));
        // The differences fix the offsets just relative to each other, so a common shift has to be
        // chosen. Offsets 2, 2, 5 have the median 2 and become 0, 0, 3.
        const int centre = estimated.empty() ? 0 : lowerMedian(estimated);
        for (int s = 0; s < S; ++s)
            if (int(pairs.at(s).size()) >= settings.minPairsForOffset)
                offset[s] -= centre;
    }
    // Runs after the centring so that a ruled offset is used exactly as given and does not pull
    // the estimates of other logs. With two rulings for one log the last one holds.
    for (const Ruling &r : rulings)
        if (r.kind == Ruling::ClockOffset && byCall.contains(r.log)) {
            const int s = byCall.value(r.log);
            offset[s] = r.clockOffset;
            res.stations[s].offsetRuling = r.describe();
        }
    for (int s = 0; s < S; ++s) {
        res.stations[s].clockOffset = offset.at(s);
        res.stations[s].offsetPairs = int(pairs.at(s).size());
    }
    // Releases the memory; the pair counts have been copied into the results just before.
    pairs = {};

    // Corrected times; out of contest time by them.
    for (auto &list : index) {
        // Logs are shifted by different amounts, so the order within a list can change and it must
        // be sorted again before the next window search.
        for (Entry &e : list.second)
            e.t = int(rawOf(e.station, e.qso) - offset.at(e.station));
        std::sort(list.second.begin(), list.second.end(), entryLess);
    }
    for (int s = 0; s < S; ++s)
        for (int i = 0; i < work.at(s).size(); ++i) {
            Work &w = work[s][i];
            const qint64 corrected = rawOf(s, i) - offset.at(s);
            res.stations[s].qsos[i].correctedMinute = corrected;
            w.outOfTime = !inContestTime(corrected);
        }

    // Sets both sides at once. This marks both contacts as taken, so a contact belongs to at most
    // one pair and the partner is skipped when its own turn comes.
    auto link = [&](int s, int i, int m, int j) {
        res.stations[s].qsos[i].otherStation = m;
        res.stations[s].qsos[i].otherQso = j;
        res.stations[m].qsos[j].otherStation = s;
        res.stations[m].qsos[j].otherQso = i;
    };
    const int W = settings.windowMinutes;

    // Exact matches: the nearest free contact of the other log that logged this station.
    for (int s = 0; s < S; ++s)
        for (int i = 0; i < work.at(s).size(); ++i) {
            const Work &w = work.at(s).at(i);
            CheckedQso &c = res.stations[s].qsos[i];
            if (w.invalid || w.target >= S || w.target == s || c.otherStation >= 0)
                continue;
            const qint64 t = c.correctedMinute;
            const auto range = window(listOf(s, w.bandMode), t - W, t + W);
            const Entry *best = nullptr;
            for (auto e = range.first; e != range.second; ++e)
                if (e->station == w.target && res.stations.at(e->station).qsos.at(e->qso).otherStation < 0
                    && (!best || qAbs(e->t - t) < qAbs(best->t - t)))
                    best = &*e;
            if (best)
                link(s, i, best->station, best->qso);
        }

    // Busted calls: a free contact of another log, near in call and time, that logged this
    // station shows who was really worked.
    QMap<int, QMap<QString, QSet<int>>> callCopied, exchangeCopied;
    // Must follow the complete exact pass: before it, a contact that still has its proper partner
    // would look free and could be taken for a busted call.
    for (int s = 0; s < S; ++s)
        for (int i = 0; i < work.at(s).size(); ++i) {
            const Work &w = work.at(s).at(i);
            CheckedQso &c = res.stations[s].qsos[i];
            if (w.invalid || c.otherStation >= 0)
                continue;
            const QString &logged = res.stations.at(s).log->qsos.at(i).call;
            const qint64 t = c.correctedMinute;
            const auto range = window(listOf(s, w.bandMode), t - W, t + W);
            const Entry *best = nullptr;
            int bestDistance = settings.maxEditDistance + 1;
            for (auto e = range.first; e != range.second; ++e) {
                // Leaves out the station's own contacts, those of the station that was logged,
                // whose call would be correct, and those already paired.
                if (e->station == s || e->station == w.target || res.stations.at(e->station).qsos.at(e->qso).otherStation >= 0)
                    continue;
                const int d = editDistance(res.stations.at(e->station).call, logged, settings.maxEditDistance);
                // A call beyond the limit gives exactly the starting value of bestDistance, so the
                // tie branch also asks for `best`; otherwise it would read a null pointer. The
                // nearer call wins, and time decides between equal distances.
                if (d < bestDistance || (d == bestDistance && best && qAbs(e->t - t) < qAbs(best->t - t)))
                    best = &*e, bestDistance = d;
            }
            if (!best)
                continue;
            c.status = QsoStatus::BustedCall;
            c.correctCall = res.stations.at(best->station).call;
            // The link also serves the other station: its contact now has a partner and is judged
            // by the exchange instead of as missing from this log.
            link(s, i, best->station, best->qso);
            // Sets of stations, so a station that makes the same error on several bands counts
            // once.
            callCopied[best->station][logged].insert(s);
        }

    // The rest: not in the other log, unique, or not to be verified; matched contacts by their
    // exchange.
    for (int s = 0; s < S; ++s)
        for (int i = 0; i < work.at(s).size(); ++i) {
            const Work &w = work.at(s).at(i);
            CheckedQso &c = res.stations[s].qsos[i];
            if (c.status == QsoStatus::BustedCall || w.invalid)
                continue;
            // Without a partner the reason depends on the target: its log exists but lacks the
            // contact, or there is no log and the number of stations that logged the call decides.
            // One's own call, logged by mistake, falls under the second case.
            if (c.otherStation < 0) {
                if (w.target < S && w.target != s)
                    c.status = QsoStatus::NotInLog;
                else if (loggerOf.at(size_t(w.target)) != manyLoggers)
                    c.status = QsoStatus::Unique;
                else
                    c.status = QsoStatus::Unverified;
                continue;
            }
            const StationResult &other = res.stations.at(c.otherStation);
            // What the other station noted as sent for this contact comes first, then the location
            // in its header. If both are empty there is nothing to compare and the contact is
            // confirmed.
            QString sent = other.log->qsos.at(c.otherQso).exchangeSent;
            if (sent.isEmpty())
                sent = other.log->header.location;
            const QString &received = res.stations.at(s).log->qsos.at(i).exchangeReceived;
            if (!sent.isEmpty() && received != sent) {
                c.status = QsoStatus::BustedExchange;
                c.correctExchange = sent;
                exchangeCopied[c.otherStation][received].insert(s);
            } else {
                c.status = QsoStatus::Confirmed;
            }
        }

    // What the log itself decides first, then the rulings.
    for (int s = 0; s < S; ++s)
        for (int i = 0; i < work.at(s).size(); ++i) {
            // These override the results of the comparison, in this order. A dupe with a busted
            // call thus ends as a dupe and brings no penalty, while its links stay in place.
            const Work &w = work.at(s).at(i);
            CheckedQso &c = res.stations[s].qsos[i];
            if (w.invalid)
                c.status = QsoStatus::Invalid;
            else if (w.outOfTime)
                c.status = QsoStatus::OutOfTime;
            else if (w.dupe)
                c.status = QsoStatus::Dupe;
        }
    // Rulings come last and so prevail over each automatic status, even Invalid. Clock offsets
    // were applied above; here they are just reported if their log does not take part.
    for (const Ruling &r : rulings) {
        if (r.kind == Ruling::ClockOffset) {
            if (!byCall.contains(r.log))
                res.unusedRulings << r.describe();
            continue;
        }
        const int s = byCall.value(r.log, -1);
        bool used = false;
        if (s >= 0) {
            const QVector<ReadQso> &qsos = res.stations.at(s).log->qsos;
            // Goes on after a hit, so a ruling reaches all contacts read from that line. A second
            // ruling for the same line replaces status and text, but both appear in the station's
            // list.
            for (int i = 0; i < qsos.size(); ++i)
                if (qsos.at(i).line == r.line) {
                    CheckedQso &c = res.stations[s].qsos[i];
                    c.status = r.kind == Ruling::Confirm ? QsoStatus::RuledConfirmed : QsoStatus::RuledRemoved;
                    c.ruling = r.describe();
                    res.stations[s].rulings << c.ruling;
                    used = true;
                }
        }
        if (!used)
            res.unusedRulings << r.describe();
    }
    // Prepended after the line rulings were added, so the offset ruling stands first.
    for (int s = 0; s < S; ++s)
        if (!res.stations.at(s).offsetRuling.isEmpty())
            res.stations[s].rulings.prepend(res.stations.at(s).offsetRuling);

    // Scores: as submitted, and of what counts, less the penalties.
    for (int s = 0; s < S; ++s) {
        StationResult &st = res.stations[s];
        QVector<QSOrecord> all, counting;
        all.reserve(st.qsos.size());
        counting.reserve(st.qsos.size());
        for (int i = 0; i < st.qsos.size(); ++i) {
            CheckedQso &c = st.qsos[i];
            // Turns the final status into counting and penalty. Dupes, invalid contacts, those out
            // of time and those removed by ruling fall to the default: they do not count and set
            // no penalty.
            switch (c.status) {
            case QsoStatus::Confirmed:
            case QsoStatus::Unverified:
            case QsoStatus::RuledConfirmed: c.counts = true; break;
            case QsoStatus::Unique: c.counts = settings.uniqueCounts; break;
            case QsoStatus::BustedExchange: c.counts = !settings.bustedExchangeRemovesQso; break;
            case QsoStatus::BustedCall:
                c.counts = false;
                c.penaltyQsos = settings.bustedCallExtraQsos;
                break;
            case QsoStatus::NotInLog:
                c.counts = false;
                c.penaltyQsos = settings.notInLogExtraQsos;
                break;
            default: c.counts = false; break;
            }
            st.penaltyQsos += c.penaltyQsos;
            // Numbered by position in the log, as for the dupe check, so a record keeps its number
            // when contacts before it do not count.
            all.append(st.log->qsos.at(i).record(i + 1));
            if (c.counts)
                counting.append(all.last());
        }
        const bool offgrid = st.log->header.offgrid();
        // "Claimed" is computed from all contacts of the log by the same rules as "checked", so
        // the two differ just by the contacts left out and the penalties.
        st.claimed = scoreOf(all, contest, multicalls, offgrid);
        st.checked = scoreOf(counting, contest, multicalls, offgrid);
        // The scoring keys are the live dupe check's; the results need only the counts.
        for (Score::Result *score : {&st.claimed, &st.checked}) {
            score->keys = QStringList();
            score->keySet = QSet<QString>();
        }
        st.claimedTotal = totalOf(st.claimed);
        st.checkedTotal = totalOf(st.checked, st.penaltyQsos);
        // The sets shrink to numbers of stations: three stations that noted the same wrong call
        // give that text the value 3.
        const QMap<QString, QSet<int>> calls = callCopied.value(s), exchanges = exchangeCopied.value(s);
        for (auto it = calls.cbegin(); it != calls.cend(); ++it)
            st.callCopiedAs.insert(it.key(), it.value().size());
        for (auto it = exchanges.cbegin(); it != exchanges.cend(); ++it)
            st.exchangeCopiedAs.insert(it.key(), it.value().size());
    }
    return res;
}

} // namespace LogCheck
