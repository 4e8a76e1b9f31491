// The live board's cost: building the board's data for many stations after one of them
// changed, against reading one station's backup. Run: build/bench/zefa_board_bench [STATIONS [QSOS]]
#include "server/board/BoardState.h"
#include "server/logcheck/ContestCatalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

// Takes its values as a copy, so the sort leaves the caller's list in measuring order. With an
// even count it returns the upper of the two middle values (four values give index 2), and an
// empty list gives 0.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Takes the second semicolon-separated field of each row after the header row. Rows with fewer
// than three semicolons, such as the empty piece after a final newline, are dropped. A file that
// can't be opened gives an empty list, which main turns into exit code 1.
QStringList exchangeCodes()
{
    QFile f(QStringLiteral(ZEFA_SOURCE_DATA_DIR "contestsettings/ZEFA_40_80.csv"));
    QStringList codes;
    if (!f.open(QIODevice::ReadOnly))
        return codes;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i)
        if (lines.at(i).count(QLatin1Char(';')) >= 3)
            codes << lines.at(i).section(QLatin1Char(';'), 1, 1);
    return codes;
}

// A native-log backup as the logger sends it: its configuration and its contacts.
QByteArray backup(const QString &call, const QString &date, int qsos, const QStringList &codes, QRandomGenerator &rnd)
{
    // The first code serves as the station's own district, so the list must not be empty; main
    // checks that before it calls this.
    nlohmann::ordered_json config = {{"Stationcall", call.toStdString()},      {"Contestdate", date.toStdString()},
                                     {"Category", "SSB"},                       {"Mydistrict", codes.at(0).toStdString()},
                                     {"OffgridTrue", "False"},                  {"Contestdefinitionfile", "ZEFA_40m_80m.contest"}};
    nlohmann::ordered_json log = nlohmann::ordered_json::object();
    for (int i = 0; i < qsos; ++i) {
        // Spreads the contacts evenly from 07:10 over less than 100 minutes. With 150 contacts the
        // last one has i = 149, so 149 * 100 / 150 = 99 and the minute is 529, or 08:49, still
        // before the 09:00 that main uses as the current time.
        const int minute = 7 * 60 + 10 + i * 100 / qsos;
        const QString time = QStringLiteral("%1 %2%3%4").arg(date).arg(minute / 60, 2, 10, QLatin1Char('0'))
                                 .arg(minute % 60, 2, 10, QLatin1Char('0')).arg(rnd.bounded(60), 2, 10, QLatin1Char('0'));
        const QString other = QStringLiteral("OE%1%2%3%4").arg(rnd.bounded(1, 10)).arg(QChar('A' + rnd.bounded(26)))
                                  .arg(QChar('A' + rnd.bounded(26))).arg(QChar('A' + rnd.bounded(26)));
        // The contact number is both the key and the first field. A draw of 0 out of three gives
        // 40, so about two contacts in three are on 80.
        log[std::to_string(i)] = {std::to_string(i), time.toStdString(), other.toStdString(), rnd.bounded(3) ? "80" : "40",
                                  "SSB", "59", "59", codes.at(rnd.bounded(codes.size())).toStdString(), "", "", "", ""};
    }
    return QByteArray::fromStdString(nlohmann::ordered_json::array({config, log}).dump(2));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // Text that is not a number becomes 0 here and is then turned away by the range check below.
    const int stations = a.size() > 1 ? a.at(1).toInt() : 400;
    const int qsos = a.size() > 2 ? a.at(2).toInt() : 150;
    const LogCheck::ContestCatalog catalog = LogCheck::ContestCatalog::load(QStringLiteral(ZEFA_SOURCE_DATA_DIR));
    const LogCheck::ContestInfo *contest = catalog.find(QStringLiteral("ZEFA_40m_80m.contest"));
    const QStringList codes = exchangeCodes();
    if (!contest || codes.isEmpty() || stations < 1 || qsos < 1) {
        std::fprintf(stderr, "no contest or exchange list under %s, or a bad count\n", ZEFA_SOURCE_DATA_DIR);
        return 1;
    }
    const QString date = QStringLiteral("2026-10-26");
    const QDateTime now(QDate(2026, 10, 26), QTime(9, 0), Qt::UTC);
    const Board::Exercise exercise{*contest, catalog.multicalls(), date};
    Board::BoardState board(exercise);

    // The fixed seed gives the same backups on every run with the same counts, so timings can be
    // compared.
    QRandomGenerator rnd(7);
    QVector<QByteArray> backups;
    QStringList calls;
    for (int i = 0; i < stations; ++i) {
        // The index in base 26 uses the digits 0-9 and then letters, so 30 becomes OE4X14 and 5
        // becomes OE6XA5. Index 265 also ends in A5, but its district digit is 5, which keeps the
        // two calls apart.
        calls << QStringLiteral("OE%1X%2").arg(i % 9 + 1).arg(QString::number(i, 26).toUpper().rightJustified(2, QLatin1Char('A')));
        backups << backup(calls.last(), date, qsos, codes, rnd);
    }
    // Every station's backup read once, as a server start does.
    QVector<double> reading;
    for (int i = 0; i < stations; ++i) {
        QElapsedTimer t;
        t.start();
        const Board::BackupReading r = Board::readBackup(exercise, backups.at(i), now);
        // The time is taken before the result is looked at, so storing the state on the board is
        // not part of the figure.
        reading << t.nsecsElapsed() / 1e6;
        if (!r.state) {
            std::fprintf(stderr, "backup of %s not read: %s\n", qPrintable(calls.at(i)), qPrintable(r.reason));
            return 1;
        }
        board.setBackup(calls.at(i), *r.state);
    }
    // One station changes, the board's data is built anew: as often as there are stations.
    QVector<double> building;
    qint64 bytes = 0;
    for (int i = 0; i < stations; ++i) {
        // Reading and storing happen before the timer starts; only the snapshot is measured. The
        // time moves on by a second per station.
        Board::BackupReading r = Board::readBackup(exercise, backups.at(i), now.addSecs(i));
        board.setBackup(calls.at(i), *r.state);
        QElapsedTimer t;
        t.start();
        bytes = board.snapshot(now).json.size();
        building << t.nsecsElapsed() / 1e6;
    }
    const double read = median(reading), build = median(building);
    std::printf("| stations | QSOs each | read one backup (median) | build the board's data (median) | ratio | goal |\n");
    std::printf("|---|---|---|---|---|---|\n");
    std::printf("| %d | %d | %.3f ms | %.3f ms (%lld bytes) | %.2f | at most 10 |\n", board.stations(), qsos, read, build,
                static_cast<long long>(bytes), read > 0 ? build / read : 0.0);
    return 0;
}
