// The organiser's log check at the size of an exercise: a generator of a synthetic exercise
// with the faults real logs have, and the measurement of reading and cross-checking it.
//
//   zefa_logcheck_bench generate DIR STATIONS QSOS [SEED]
//       writes one log per submitting station into DIR (contest logs through the logger's
//       own writers, one in ten as ADIF): 2 % busted calls, 1 % busted exchanges, 3 % of the
//       contacts missing from one side (not in log), clock offsets up to +-10 minutes on
//       three stations in ten, 3 % check logs, one station in ten without a log.
//   zefa_logcheck_bench check DIR [REPORTS_DIR]
//       reads every file of DIR, cross-checks them twice (the results must agree), writes the
//       reports when asked, and prints times, contacts per second and peak memory.
#include "logfile/ContestLog.h"
#include "logfile/LogExportutils.h"
#include "server/logcheck/Reports.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <cstdio>
#include <random>

using namespace LogCheck;

namespace {

// Peak and current resident memory of this process in MiB (Linux), -1 elsewhere.
double procStatusMiB(const char *key)
{
    // Finds the line that starts with the key, which includes its colon, and converts its kB
    // figure: "VmHWM: 20480 kB" gives 20.0.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Turns a station index into a call: the remainder by 9 picks the digit 1 to 9, the quotient
// becomes three letters in base 26. Index 40 gives digit 5 and quotient 4, so OE5AAE. Calls are
// distinct for the first 9 * 26 * 26 * 26 = 158184 indexes and repeat after that.
QString callOf(int i)
{
    QString letters;
    int n = i / 9;
    for (int k = 0; k < 3; ++k) {
        letters.prepend(QChar('A' + n % 26));
        n /= 26;
    }
    return QStringLiteral("OE") + QString::number(1 + i % 9) + letters;
}

// One contact as both sides made it; each side logs it with its own faults.
struct Event {
    // Indexes into the station list; the two always differ.
    int a, b;
    quint8 band, mode;
    qint16 minute; // minute of the day, true time
};

// Works in three steps: draw the stations, draw the true contacts between them, then write each
// submitting station's view of its contacts with faults added. All draws come from one generator,
// so the same arguments and seed repeat the same exercise, and an added or moved draw changes
// everything after it.
int generate(const QString &dir, int stations, int qsosPerStation, unsigned seed)
{
    const ContestCatalog catalog = ContestCatalog::load(QStringLiteral(ZEFA_SOURCE_DATA_DIR));
    const ContestInfo *contest = catalog.find(QStringLiteral("ZEFA 80/40m"));
    if (!contest || contest->exchanges.isEmpty()) {
        std::fprintf(stderr, "contest definitions not found\n");
        return 1;
    }
    const QStringList codes = contest->exchanges.codes();
    std::mt19937 rng(seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    struct Station {
        QString call, district;
        int offset = 0;
        bool submits = true, checkLog = false, adif = false;
    };
    QVector<Station> st(stations);
    for (int i = 0; i < stations; ++i) {
        st[i].call = callOf(i);
        st[i].district = codes.at(int(rng() % codes.size()));
        // The remainder by 21 runs from 0 to 20, so the offset lies between -10 and +10 minutes.
        // It applies to the whole log of the station.
        st[i].offset = chance(0.3) ? int(rng() % 21) - 10 : 0;
        // A station that sends no log still takes part in contacts, so its partners' logs hold
        // contacts that have no log on the other side.
        st[i].submits = !chance(0.1);
        st[i].checkLog = chance(0.03);
        st[i].adif = chance(0.1);
    }
    // Each contact is entered for two stations, hence the half: 400 stations with 150 contacts
    // each need 30000 events.
    const qint64 events = qint64(stations) * qsosPerStation / 2;
    std::vector<Event> all;
    all.reserve(size_t(events));
    std::vector<std::vector<int>> byStation{size_t(stations)};
    // Two stations meet at most once per band, mode and time segment (as a rule: no dupes
    // are made on purpose; the faults below make some).
    QSet<quint64> met;
    for (qint64 e = 0; e < events; ++e) {
        Event ev;
        quint64 key = 0;
        // Draws a whole new contact, stations included, until its key is new. A pair of stations
        // has eight possible keys: two bands, two modes and two time segments.
        do {
            ev.a = int(rng() % stations);
            do
                ev.b = int(rng() % stations);
            while (ev.b == ev.a);
            ev.band = quint8(rng() % 2);
            // One contact in three gets mode 1, which is logged as CW; the others are SSB.
            ev.mode = quint8(rng() % 3 == 0 ? 1 : 0);
            // Picks the segment first, then a minute in it: 05:00 to 08:00 or 14:00 to 17:00, both
            // ends included.
            ev.minute = qint16((rng() % 2 ? 14 * 60 : 5 * 60) + int(rng() % 181));
            // The smaller index goes first, so A with B and B with A give the same key. The lowest
            // bit is the segment, then come mode, band and the larger index from bit 4. Stations 3
            // and 7 on band 1, mode 0, at minute 850 give 3 in the upper half and 112 + 4 + 0 + 1
            // = 117 in the lower.
            key = (quint64(qMin(ev.a, ev.b)) << 32) | (quint64(qMax(ev.a, ev.b)) << 4)
                  | (quint64(ev.band) << 2) | (quint64(ev.mode) << 1) | quint64(ev.minute >= 14 * 60);
        } while (met.contains(key));
        met.insert(key);
        // The current size is the index the event gets when it is appended below, so both entries
        // must be made before that append.
        byStation[size_t(ev.a)].push_back(int(all.size()));
        byStation[size_t(ev.b)].push_back(int(all.size()));
        all.push_back(ev);
    }
    QDir().mkpath(dir);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    qint64 written = 0, bytes = 0;
    for (int s = 0; s < stations; ++s) {
        if (!st.at(s).submits)
            continue;
        QSOStore store;
        int id = 0;
        // Events come in the order they were drawn, not by time, so the contact numbers do not
        // follow the clock.
        for (int e : byStation[size_t(s)]) {
            const Event &ev = all[size_t(e)];
            // Drawn separately for each side, so a contact can be missing from one log, from both
            // or from neither. The skip comes before the number is raised, which keeps the numbers
            // in a log without gaps.
            if (chance(0.03))
                continue; // not in this log: the other side's contact is not in log
            const Station &other = st.at(ev.a == s ? ev.b : ev.a);
            QString call = other.call;
            // Changes one character after the OE prefix, at position 2 to 5 of a six-character
            // call. The redraw until the character differs makes sure that the call really
            // changes.
            if (chance(0.02)) {
                const int at = 2 + int(rng() % (call.size() - 2));
                QChar c;
                do
                    c = alphabet.at(int(rng() % alphabet.size()));
                while (c == call.at(at));
                call[at] = c;
            }
            QString exchange = other.district;
            if (chance(0.01))
                exchange = codes.at(int(rng() % codes.size()));
            // Adds the station's clock offset and a random 0 or 1 minute to the true time. A
            // contact at minute 300 in a log with offset -10 is written as 290 or 291. The two
            // sides can therefore differ by a minute even when both clocks are right.
            int minute = ev.minute + st.at(s).offset + int(rng() % 2);
            minute = qBound(0, minute, 1439);
            const QString mode = ev.mode ? QStringLiteral("CW") : QStringLiteral("SSB");
            const QString rst = ev.mode ? QStringLiteral("599") : QStringLiteral("59");
            const QString sid = QString::number(++id);
            store.insert(sid, {sid,
                               QStringLiteral("2026-10-26 %1%2%3")
                                   .arg(minute / 60, 2, 10, QLatin1Char('0'))
                                   .arg(minute % 60, 2, 10, QLatin1Char('0'))
                                   .arg(int(rng() % 60), 2, 10, QLatin1Char('0')),
                               call, ev.band ? QStringLiteral("40") : QStringLiteral("80"), mode, rst, rst, exchange, QString(),
                               st.at(s).call, QStringLiteral("False"), QString()});
        }
        // Power, category and off-grid follow from the station index rather than from the
        // generator, so changing these rules leaves the random draws as they were.
        ordered_json config = ordered_json::object();
        config["Stationcall"] = st.at(s).call.toStdString();
        config["Mydistrict"] = st.at(s).district.toStdString();
        config["QTH"] = "JN78AA";
        config["ChecklogTrue"] = st.at(s).checkLog ? "True" : "False";
        config["Gender"] = "OM";
        config["OffgridTrue"] = s % 5 == 0 ? "True" : "False";
        config["Power"] = s % 4 == 0 ? "High-Power über 100 W" : "Low-Power bis 100 W";
        config["Category"] = s % 3 == 0 ? "SSB" : "MIX";
        config["Contestdefinitionfile"] = "ZEFA_40m_80m.contest";
        config["Name"] = "";
        config["Adresse"] = "";
        config["Email"] = "";
        QByteArray content;
        if (st.at(s).adif) {
            content = ExportText::textFile(Loggenerator::exportadif(config, store));
        } else {
            ContestLog::Input in;
            in.config = config;
            in.contestname = contest->name();
            in.version = QStringLiteral("1.20");
            in.platformId = QStringLiteral("linux");
            content = ExportText::textFile(ContestLog::build(in, store).lines);
        }
        // The index is padded to five digits, so sorting by name in the check gives station order:
        // station 12 becomes 00012.log or 00012.adi. Stations without a log leave gaps in the
        // numbering.
        QFile f(QDir(dir).filePath(QStringLiteral("%1.%2").arg(s, 5, 10, QLatin1Char('0')).arg(st.at(s).adif ? "adi" : "log")));
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
        ++written;
        bytes += content.size();
    }
    // The clock offsets put in, for the check to compare with what it finds.
    QStringList truth;
    for (const Station &x : qAsConst(st))
        if (x.submits)
            truth << x.call + QLatin1Char(';') + QString::number(x.offset);
    // The extension keeps this list out of the check's log files, which are picked by *.log and
    // *.adi.
    QFile offsets(QDir(dir).filePath(QStringLiteral("offsets.csv")));
    if (!offsets.open(QIODevice::WriteOnly) || offsets.write(truth.join(QLatin1Char('\n')).toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(offsets.fileName()));
        return 1;
    }
    std::printf("%lld logs, %.1f MiB, in %s\n", written, bytes / 1048576.0, qPrintable(dir));
    return 0;
}

// A digest of every judgement and score, to compare two runs.
QByteArray digest(const CheckResult &r)
{
    // Covers each station's call, clock offset and total, and each contact's status and matched
    // partner. The order of stations and contacts counts too, so equal results in a different
    // order give a different digest. The 16 hex characters kept are 64 bits of the hash.
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const StationResult &s : r.stations) {
        h.addData(s.call.toUtf8());
        h.addData(QByteArray::number(s.clockOffset) + ' ' + QByteArray::number(s.checkedTotal));
        for (const CheckedQso &q : s.qsos)
            h.addData(QByteArray::number(int(q.status)) + ',' + QByteArray::number(q.otherStation) + ','
                      + QByteArray::number(q.otherQso));
    }
    return h.result().toHex().left(16);
}

// Reads all logs first and checks them afterwards, so that the two costs are timed apart. The exit
// code is 0 only when both checking runs give the same digest.
int check(const QString &dir, const QString &reports)
{
    const ContestCatalog catalog = ContestCatalog::load(QStringLiteral(ZEFA_SOURCE_DATA_DIR));
    const ContestInfo *contest = catalog.find(QStringLiteral("ZEFA 80/40m"));
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.log"), QStringLiteral("*.adi")}, QDir::Files, QDir::Name);
    const double rssBefore = procStatusMiB("VmRSS:");

    QElapsedTimer timer;
    timer.start();
    QVector<ReadResult> logs;
    logs.reserve(files.size());
    qint64 bytes = 0, qsos = 0, warnings = 0;
    // One pool is handed to the reader for every file; it is declared outside the loop so that it
    // outlives the single reads.
    TextPool texts;
    for (const QString &name : files) {
        QFile f(QDir(dir).filePath(name));
        // A file that can't be opened is left out of the log count, the bytes and the contacts.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = f.readAll();
        bytes += content.size();
        ReadOptions options;
        options.contest = contest->name();
        options.texts = &texts;
        logs.append(readLog(content, catalog, options));
        qsos += logs.last().qsos.size();
        warnings += logs.last().warnings.size();
    }
    const double readMs = timer.nsecsElapsed() / 1e6;
    // VmHWM is the peak of the process so far and not its current use, so the later figure after
    // checking includes the memory that reading took.
    const double rssRead = procStatusMiB("VmHWM:");

    const CheckSettings settings = CheckSettings::ofContest(*contest);
    timer.restart();
    CheckResult first = crossCheck(logs, *contest, catalog.multicalls(), settings);
    const double checkMs = timer.nsecsElapsed() / 1e6;
    const double rssCheck = procStatusMiB("VmHWM:");
    const QByteArray firstDigest = digest(first);
    // Releases the first result before the second run, so that two complete results need not be
    // held at once. Its digest has to be taken before this.
    first = CheckResult();
    timer.restart();
    const CheckResult second = crossCheck(logs, *contest, catalog.multicalls(), settings);
    const double checkMs2 = timer.nsecsElapsed() / 1e6;

    // The map is sorted by its key, so the statuses are printed in the order of their text.
    QMap<QString, int> counts;
    for (const StationResult &s : second.stations)
        for (const CheckedQso &q : s.qsos)
            ++counts[statusText(q.status)];
    int offsetsEstimated = 0;
    for (const StationResult &s : second.stations)
        offsetsEstimated += s.clockOffset != 0 ? 1 : 0;

    std::printf("logs %d, QSOs %lld, on disk %.1f MiB, reader warnings %lld\n", int(logs.size()), qsos, bytes / 1048576.0, warnings);
    std::printf("read and parse      %9.0f ms  %10.0f QSO/s\n", readMs, qsos / (readMs / 1000));
    std::printf("cross-check         %9.0f ms  %10.0f QSO/s  (second run %.0f ms)\n", checkMs, qsos / (checkMs / 1000), checkMs2);
    std::printf("ratio check / read  %9.2f\n", checkMs / readMs);
    std::printf("same result twice   %s\n", firstDigest == digest(second) ? "yes" : "NO");
    std::printf("memory: start %.0f MiB, peak after reading %.0f MiB, peak after checking %.0f MiB; "
                "peak / size on disk %.2f\n",
                rssBefore, rssRead, rssCheck, rssCheck / (bytes / 1048576.0));
    std::printf("stations with a clock offset found: %d\n", offsetsEstimated);
    QFile truthFile(QDir(dir).filePath(QStringLiteral("offsets.csv")));
    // Without offsets.csv this comparison is skipped, so the check also runs on a directory that
    // the generator did not write.
    if (truthFile.open(QIODevice::ReadOnly)) {
        QHash<QString, int> truth;
        for (const QByteArray &line : truthFile.readAll().split('\n'))
            truth.insert(QString::fromUtf8(line.split(';').value(0)), line.split(';').value(1).toInt());
        int exact = 0, withinOne = 0, known = 0;
        for (const StationResult &s : second.stations) {
            // Stations that are not in the list are left out, so the shares refer only to those
            // with a known offset.
            if (!truth.contains(s.call))
                continue;
            ++known;
            // A found offset of 6 against 7 put in is an error of 1: it counts as within one
            // minute but not as exact. An exact hit counts in both.
            const int error = qAbs(s.clockOffset - truth.value(s.call));
            exact += error == 0 ? 1 : 0;
            withinOne += error <= 1 ? 1 : 0;
        }
        std::printf("clock offsets against those put in: %d of %d exact, %d within one minute\n", exact, known, withinOne);
    }
    // The share is taken of the contacts read, so 30 out of 1500 print as 2.00 %. The lower bound
    // of 1 avoids a division by zero when nothing was read.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        std::printf("  %-50s %8d  %5.2f %%\n", qPrintable(it.key()), it.value(), 100.0 * it.value() / qMax<qint64>(1, qsos));
    // The reports come from the second result, since the first has been emptied. A failure to
    // write them is printed but does not change the exit code.
    if (!reports.isEmpty()) {
        timer.restart();
        const WriteReportsResult w = writeReports(second, reports);
        std::printf("reports             %9.0f ms  %d files%s\n", timer.nsecsElapsed() / 1e6, int(w.files.size()),
                    w.ok ? "" : qPrintable(QStringLiteral(", failed: ") + w.error));
    }
    return firstDigest == digest(second) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // The program name counts as the first argument, so generate with its three required values
    // makes five. The seed is 1 when none is given.
    if (a.size() >= 5 && a.at(1) == QLatin1String("generate"))
        return generate(a.at(2), a.at(3).toInt(), a.at(4).toInt(), a.size() > 5 ? a.at(5).toUInt() : 1u);
    if (a.size() >= 3 && a.at(1) == QLatin1String("check"))
        return check(a.at(2), a.size() > 3 ? a.at(3) : QString());
    // Wrong usage ends with 2, which a script can tell from the 1 of a failed run.
    std::fprintf(stderr, "usage: zefa_logcheck_bench generate DIR STATIONS QSOS [SEED]\n"
                         "       zefa_logcheck_bench check DIR [REPORTS_DIR]\n");
    return 2;
}
