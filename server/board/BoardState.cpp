/*
 * Turns station backups and score posts into the JSON of the live board. readBackup and takePost
 * reduce what came in to small states per station, which setBackup and takePost store under the
 * call; a backup also adjusts the counters per code and band and per region and band. snapshot
 * hands out a cached text and has build make a new one when the revision or the minute has
 * changed. The mutex guards the maps, counters, revision and cache. count and build rely on their
 * caller holding it, while readBackup and postCategory touch no shared state.
 */
#include "server/board/BoardState.h"

#include "core/JsonText.h"
#include "evaluation/Score.h"
#include "evaluation/Statistics.h"
#include "logfile/NativeLog.h"
#include "logfile/QsoKeys.h"

#include <QFileInfo>
#include <algorithm>

namespace Board {

namespace {
QString tab() { return QStringLiteral("\t"); }

std::string s(const QString &text) { return text.toStdString(); }

// Reads a log time such as "2024-05-04 130000" into seconds since the epoch; text of another form
// gives -1, which readBackup leaves out.
qint64 qsoSeconds(const QString &stamp)
{
    QDateTime t = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HHmmss"));
    if (!t.isValid())
        return -1;
    // fromString yields local time. Setting the spec keeps the clock digits and only declares them
    // UTC, so 13:00:00 stays 13:00:00, where toUTC() would shift it by the server's offset.
    t.setTimeSpec(Qt::UTC);
    return t.toSecsSinceEpoch();
}
} // namespace

// Checks that the bytes parse and that contest and date fit before anything is scored; a failed
// check returns its reason and no state. The score is computed from the log's records with the
// exercise's own definition and exchange list.
BackupReading readBackup(const Exercise &exercise, const QByteArray &bytes, const QDateTime &receivedUtc)
{
    NativeLog::LogFileContent content;
    QString error;
    if (!NativeLog::parseLogFile(bytes, content, &error))
        return {std::nullopt, QStringLiteral("Sicherung nicht lesbar: ") + error};
    // Only the file name counts, without directory or case, so the definition matches wherever the
    // station keeps it.
    const QString definition = QFileInfo(JsonText::optionalText(content.config, "Contestdefinitionfile")).fileName();
    if (definition.compare(exercise.contest.fileName, Qt::CaseInsensitive) != 0)
        return {std::nullopt, definition.isEmpty()
                                  ? QStringLiteral("Sicherung ohne Angabe der Übung")
                                  : QStringLiteral("Sicherung einer anderen Übung (%1)").arg(definition)};
    const QString date = JsonText::optionalText(content.config, "Contestdate");
    if (!exercise.date.isEmpty() && date != exercise.date)
        return {std::nullopt, QStringLiteral("Sicherung einer anderen Übung (Datum %1)").arg(date)};

    const ContestDefinition &def = exercise.contest.def;
    const ExchangeList &exchanges = exercise.contest.exchanges;
    const QVector<QSOrecord> &records = content.qsos.records();
    BandTable bands;
    Score::Inputs in;
    in.contestname = def.contestname;
    in.contesttimes = def.contesttimes;
    in.offgrid = JsonText::optionalText(content.config, "OffgridTrue");
    // compute takes the worked districts as an input, so they are collected first, from the same
    // records.
    in.workeddistrictsdict = Statistics::collectWorked(records, exchanges, exercise.multicalls, bands).workeddistrictsdict();
    const Score::Result result = Score::compute(records, exchanges, exercise.multicalls, in, bands);

    BackupState state;
    state.received = receivedUtc;
    state.category = JsonText::optionalText(content.config, "Category");
    state.district = JsonText::optionalText(content.config, "Mydistrict");
    state.qsos = result.scoring;
    // Without points or a district count both values stay unset; build then writes null and the
    // station ranks by its contacts. With 5 regions, 20 districts, 1 for offgrid and 2
    // multi-stations, mults is 28.
    if (result.withPoints && result.districts) {
        state.score = result.total();
        state.mults = result.regions + *result.districts + result.offgrid + result.multiStations;
    }
    state.qsoTimes.reserve(records.size());
    for (const QSOrecord &r : records) {
        // A record with an unreadable time is missing from the hourly rate only; its code can
        // still count as reached below.
        const qint64 t = qsoSeconds(r.value(QsoField::Time));
        if (t >= 0)
            state.qsoTimes.append(t);
        const QString code = r.value(QsoField::Exchange);
        const ExchangeEntry *entry = exchanges.find(code);
        if (!entry)
            continue;
        const QString band = QsoKeys::recordBand(r.value(QsoField::Band), bands);
        // These are sets, so ten contacts with one code on one band leave one key, and the station
        // counts once for it. build relies on the same key form of code, tab, band.
        state.districtBands.insert(code + tab() + band);
        state.regionBands.insert(Statistics::regionKey(entry->region) + tab() + band);
    }
    // build finds the last hour by binary search, which needs ascending times.
    std::sort(state.qsoTimes.begin(), state.qsoTimes.end());
    return {state, QString()};
}

// A matching mode returns the exercise's own spelling, so posts that differ only in case fall into
// one ranking group. A post without a mode skips the match and gets the joined text.
QString postCategory(const Exercise &exercise, const ScorePost &post)
{
    QString mode = post.mode.trimmed();
    if (mode.compare(QLatin1String("MIXED"), Qt::CaseInsensitive) == 0)
        mode = QStringLiteral("MIX");
    for (const QString &category : exercise.contest.def.contestmodes)
        if (!mode.isEmpty() && category.compare(mode, Qt::CaseInsensitive) == 0)
            return category;
    QStringList parts;
    for (const QString &p : {post.ops, post.mode, post.power})
        if (!p.trimmed().isEmpty())
            parts << p.trimmed();
    // When no category matches, ops "SINGLE-OP", mode "RTTY" and power "LOW" give "SINGLE-OP RTTY
    // LOW". Blank parts leave no extra spaces, and the cut at 60 bounds text the sender chose.
    return parts.join(QLatin1Char(' ')).left(60);
}

BoardState::BoardState(Exercise exercise) : m_exercise(std::move(exercise)) {}

int BoardState::stations() const
{
    QMutexLocker locker(&m_lock);
    return int(m_stations.size());
}

// Adds or removes one station's share of the counters; the caller holds m_lock. A missing key
// starts at 0, and a key that falls to 0 is removed because build takes the presence of a district
// key to mean reached.
void BoardState::count(const BackupState &state, int delta)
{
    for (const QString &key : state.districtBands)
        if ((m_districtBands[key] += delta) <= 0)
            m_districtBands.remove(key);
    for (const QString &key : state.regionBands)
        if ((m_regionBands[key] += delta) <= 0)
            m_regionBands.remove(key);
}

void BoardState::setBackup(const QString &call, BackupState state)
{
    QMutexLocker locker(&m_lock);
    Station &station = m_stations[call];
    // The old state is the only record of what this station added, so it must be subtracted before
    // it is overwritten; otherwise each further backup would count the station again. If two
    // stations share a key, it goes from 2 to 1 and back to 2 when the new backup has it too. The
    // new state is counted before the move gives its contents away.
    if (station.backup)
        count(*station.backup, -1);
    count(state, +1);
    station.backup = std::move(state);
    m_notShown.erase(call);
    ++m_revision;
}

// An earlier backup of the call stays on the board; only the notice is added or replaced. With 500
// calls listed, a new call is dropped without a new revision, while a listed one still gets its
// latest reason.
void BoardState::setNotShown(const QString &call, const QDateTime &receivedUtc, const QString &reason)
{
    QMutexLocker locker(&m_lock);
    // Anyone can post under any call; the list stays bounded.
    if (m_notShown.size() >= 500 && !m_notShown.count(call))
        return;
    m_notShown[call] = {receivedUtc, reason};
    ++m_revision;
}

bool BoardState::takePost(const ScorePost &post, const QDateTime &receivedUtc, QString *reason)
{
    // A post may name the contest either by its name or by its definition file without the
    // extension.
    const QString contest = LogCheck::looseName(post.contest);
    if (contest != LogCheck::looseName(m_exercise.contest.name())
        && contest != LogCheck::looseName(QFileInfo(m_exercise.contest.fileName).completeBaseName())) {
        *reason = QStringLiteral("Punktestand eines anderen Bewerbs (%1); diese Anzeige zeigt %2")
                      .arg(post.contest.left(60), m_exercise.contest.name());
        return false;
    }
    PostState state;
    state.received = receivedUtc;
    state.stamp = post.timestamp;
    state.category = postCategory(m_exercise, post);
    state.district = post.district;
    state.score = post.score;
    // When total finds no usable line, the contacts become 0, while mults stays unset and appears
    // as null.
    state.qsos = post.total(QStringLiteral("qso")).value_or(0);
    state.mults = post.total(QStringLiteral("mult"));

    QMutexLocker locker(&m_lock);
    // This may create the entry, but the refusal below needs a stored post and so leaves no empty
    // station behind. build depends on that: each station has a backup, a post or both.
    Station &station = m_stations[post.call];
    // The sender's own stamps are compared, so a post that arrives late cannot undo a newer one.
    // An equal stamp is accepted and replaces the stored post.
    if (station.post && station.post->stamp > post.timestamp) {
        *reason = QStringLiteral("Älter als der zuletzt gemeldete Punktestand (%1); nicht übernommen")
                      .arg(station.post->stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return false;
    }
    station.post = state;
    ++m_revision;
    return true;
}

BoardState::Snapshot BoardState::snapshot(const QDateTime &nowUtc)
{
    const qint64 minute = nowUtc.toSecsSinceEpoch() / 60;
    QMutexLocker locker(&m_lock);
    // The cached revision starts at 0 and the current one at 1, so the first call builds. Building
    // under the lock keeps the JSON and the revision in its tag together: revision 7 in minute
    // 29000000 gives "7-29000000", quotes included.
    if (m_cachedRevision != m_revision || m_cachedMinute != minute) {
        m_cached.json = build(nowUtc);
        m_cached.etag = "\"" + QByteArray::number(m_revision) + "-" + QByteArray::number(minute) + "\"";
        m_cachedRevision = m_revision;
        m_cachedMinute = minute;
    }
    return m_cached;
}

// Must run with m_lock held and must not take it itself: snapshot already has it, and the mutex is
// not recursive.
QByteArray BoardState::build(const QDateTime &nowUtc) const
{
    const LogCheck::ContestInfo &contest = m_exercise.contest;
    const bool points = ContestRules::scoresWithMultipliers(contest.def.contestname);
    const qint64 now = nowUtc.toSecsSinceEpoch();

    // The bands: the contest's own, then any other band a station reached a district on.
    QStringList bands = contest.def.bands;
    QStringList extra;
    for (auto it = m_districtBands.cbegin(); it != m_districtBands.cend(); ++it) {
        const QString band = it.key().section(tab(), 1);
        if (!bands.contains(band) && !extra.contains(band))
            extra << band;
    }
    // QHash has no fixed order; without the sort the extra bands could change places from one
    // build to the next.
    std::sort(extra.begin(), extra.end());
    bands += extra;

    ordered_json out = ordered_json::object();
    out["exercise"] = s(contest.name());
    out["definition"] = s(contest.fileName);
    out["date"] = s(m_exercise.date);
    out["now"] = s(nowUtc.toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")));
    out["points"] = points;
    out["exchange"] = s(contest.def.execname);
    ordered_json bandList = ordered_json::array();
    for (const QString &b : bands)
        bandList.push_back(s(b));
    out["bands"] = bandList;

    struct Ranked {
        QString call;
        QString category;
        std::optional<int> score;
        int qsos;
    };
    QVector<Ranked> ranked;
    ordered_json stations = ordered_json::array();
    for (const auto &[call, station] : m_stations) {
        // Receipt times decide here, not the stamp inside the post; when both are equal the backup
        // is shown.
        const bool postShown = station.post && (!station.backup || station.post->received > station.backup->received);
        ordered_json row = ordered_json::object();
        row["call"] = s(call);
        std::optional<int> score, mults;
        QString category, district;
        int qsos = 0;
        QDateTime heard;
        if (postShown) {
            const PostState &p = *station.post;
            category = p.category;
            district = p.district.isEmpty() && station.backup ? station.backup->district : p.district;
            qsos = p.qsos;
            score = p.score;
            mults = p.mults;
            heard = p.received;
        } else {
            // A backup exists here, because a station without one has a post, and that would have
            // been shown.
            const BackupState &b = *station.backup;
            category = b.category;
            district = b.district;
            qsos = b.qsos;
            score = b.score;
            mults = b.mults;
            heard = b.received;
        }
        row["category"] = s(category);
        row["qsos"] = qsos;
        row["score"] = score ? ordered_json(*score) : ordered_json(nullptr);
        row["mults"] = mults ? ordered_json(*mults) : ordered_json(nullptr);
        // The rate comes from the backup's contact times even while the post is shown, since a
        // post carries only totals. Null means unknown, as opposed to 0 contacts.
        if (station.backup) {
            const QVector<qint64> &t = station.backup->qsoTimes;
            // Counts times after now - 3600 up to and including now. With now at 10000, a contact
            // at 6400 is out, 6401 and 10000 count, and 10001 is out.
            const auto from = std::upper_bound(t.begin(), t.end(), now - 3600);
            const auto to = std::upper_bound(t.begin(), t.end(), now);
            row["rate"] = int(to - from);
        } else {
            row["rate"] = nullptr;
        }
        row["minutes"] = std::max<qint64>(0, (now - heard.toSecsSinceEpoch()) / 60);
        row["district"] = s(district);
        row["source"] = postShown ? "Punktestand" : "Sicherung";
        stations.push_back(row);
        ranked.append({call, category, score, qsos});
    }
    out["stations"] = stations;

    ordered_json districts = ordered_json::array();
    ordered_json unreached = ordered_json::array();
    for (const QString &code : contest.exchanges.codes()) {
        const ExchangeEntry *entry = contest.exchanges.find(code);
        ordered_json d = ordered_json::object();
        d["code"] = s(code);
        d["name"] = s(entry ? entry->name : QString());
        d["region"] = s(entry ? Statistics::regionKey(entry->region) : QString());
        ordered_json reached = ordered_json::array();
        for (const QString &band : bands)
            if (m_districtBands.contains(code + tab() + band))
                reached.push_back(s(band));
        // Reached means by a stored backup on at least one band; score posts do not touch these
        // counters.
        if (reached.empty())
            unreached.push_back(s(code));
        d["bands"] = reached;
        districts.push_back(d);
    }
    out["districts"] = districts;
    out["unreached"] = unreached;

    QStringList regions;
    for (const QString &code : contest.exchanges.codes()) {
        const QString region = Statistics::regionKey(contest.exchanges.find(code)->region);
        if (!region.isEmpty() && !regions.contains(region))
            regions << region;
    }
    std::sort(regions.begin(), regions.end());
    ordered_json regionTable = ordered_json::object();
    ordered_json columns = ordered_json::array();
    for (const QString &r : regions)
        columns.push_back(s(r));
    regionTable["columns"] = columns;
    ordered_json rows = ordered_json::array();
    for (const QString &band : bands) {
        ordered_json row = ordered_json::object();
        row["band"] = s(band);
        ordered_json cells = ordered_json::array();
        // value() gives 0 for an absent key, so each row has one cell per column.
        for (const QString &r : regions)
            cells.push_back(m_regionBands.value(r + tab() + band));
        row["stations"] = cells;
        rows.push_back(row);
    }
    regionTable["rows"] = rows;
    out["regions"] = regionTable;

    // Ranking per category: the score where there is one, else the contacts.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.category != b.category)
            return a.category < b.category;
        // A missing score counts as -1 and stands below a score of 0. Scores 500 and 300, then no
        // score with 40 and with 25 contacts, come out in that order; full ties keep the call
        // order of m_stations because the sort is stable.
        const int sa = a.score.value_or(-1), sb = b.score.value_or(-1);
        if (sa != sb)
            return sa > sb;
        return a.qsos > b.qsos;
    });
    ordered_json ranking = ordered_json::array();
    for (int i = 0; i < ranked.size();) {
        ordered_json group = ordered_json::object();
        group["category"] = s(ranked.at(i).category);
        ordered_json entries = ordered_json::array();
        const QString category = ranked.at(i).category;
        // The outer loop has no step of its own; this one moves i past the group. It takes at
        // least one entry, since the category was read from entry i, and the sort has put equal
        // categories side by side.
        for (; i < ranked.size() && ranked.at(i).category == category; ++i) {
            ordered_json e = ordered_json::object();
            e["call"] = s(ranked.at(i).call);
            e["score"] = ranked.at(i).score ? ordered_json(*ranked.at(i).score) : ordered_json(nullptr);
            e["qsos"] = ranked.at(i).qsos;
            entries.push_back(e);
        }
        group["stations"] = entries;
        ranking.push_back(group);
    }
    out["ranking"] = ranking;

    ordered_json notShown = ordered_json::array();
    for (const auto &[call, entry] : m_notShown) {
        ordered_json e = ordered_json::object();
        e["call"] = s(call);
        e["received"] = s(entry.received.toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")));
        e["reason"] = s(entry.reason);
        notShown.push_back(e);
    }
    out["notShown"] = notShown;
    // The replace handler puts a substitute character for invalid UTF-8, where the default handler
    // would throw.
    const std::string text = out.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    return QByteArray(text.data(), int(text.size()));
}

} // namespace Board
