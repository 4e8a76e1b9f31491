#pragma once
// What the cross-check publishes: the ranking per category (HTML and CSV), a check report
// for every station, and a reverse log for every station that was worked but sent no log.
// Every text from a log is escaped in HTML; no file name comes from a log unchanged.
#include "server/logcheck/CrossCheck.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace LogCheck {

struct RankingRow {
    int place = 0;          // 0 for check logs (not ranked)
    int station = -1;       // index in CheckResult::stations
    QString category;       // as the log names it; "ohne Kategorie" when it names none
};

// The ranked stations per category (categories in text order; within one, highest checked
// score first, then by call), then the check logs under "Kontroll-Logs".
QVector<RankingRow> ranking(const CheckResult &result);

QString resultsHtml(const CheckResult &result);
// ";"-separated, UTF-8, one header row.
QByteArray resultsCsv(const CheckResult &result);

// The check report of one station, as German text.
QString stationReport(const CheckResult &result, int station);

// The calls worked by the logs but with no log of their own, in text order.
QStringList reverseLogCalls(const CheckResult &result);
// What the logs hold about one such call: every contact, by time.
QString reverseLog(const CheckResult &result, const QString &call);
// Every reverse log in one ";"-separated table.
QByteArray reverseLogsCsv(const CheckResult &result);

// A file name for a call: letters and digits kept, everything else "_".
QString fileNameOf(const QString &call);

struct WriteReportsResult {
    bool ok = false;
    QString error;
    QStringList files; // written, relative to the folder
};

// Writes into `folder` (made when missing): "ergebnisse.html", "ergebnisse.csv",
// "pruefberichte/<call>.txt" per station, "gegenlogs/<call>.txt" per station without a
// log and "gegenlogs.csv". Every file is replaced whole.
WriteReportsResult writeReports(const CheckResult &result, const QString &folder);

// The whole check of one contest, as the server's check command runs it: the contest's
// settings, the rulings file (none for an empty path; one that cannot be read stops the
// check), the cross-check of `logs` (as readLog gave them) and the reports into `folder`.
WriteReportsResult checkAndPublish(const QVector<ReadResult> &logs, const ContestCatalog &catalog,
                                   const ContestInfo &contest, const QString &rulingsPath, const QString &folder);

} // namespace LogCheck
