#pragma once
// The contests a log server knows: every definition of the data folder's "contestsettings"
// with its exchange list, and the call list's multiplier stations.
#include "contest/ContestDefinition.h"
#include "contest/ReferenceLists.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace LogCheck {

struct ContestInfo {
    QString fileName;      // "ZEFA_40m_80m.contest"
    ContestDefinition def; // name, bands, modes, time segments, RST range, exchange rules
    ExchangeList exchanges;
    QString validDate;     // "ValidDate": "YYYY-MM-DD", the year may be "XXXX" (every year)

    const QString &name() const { return def.contestname; }
    // Submitted as the Cabrillo-like log (otherwise ADIF).
    bool cabrillo() const { return ContestRules::submitsCabrillo(def.contestname); }
    // Whether a date "YYYY-MM-DD" is the contest's day; true when the definition names none.
    bool isContestDate(const QString &date) const;
    // Whether an exchange is valid: a code of the exchange list or, where the contest has a
    // pattern, a text matching it.
    bool isValidExchange(const QString &exchange) const;
};

class ContestCatalog
{
public:
    // Reads every "*.contest" of appdir + "contestsettings" (appdir ends with a separator)
    // and "OeCallList.txt". A definition that cannot be read is left out and named in
    // `problems`.
    static ContestCatalog load(const QString &appdir, QStringList *problems = nullptr);

    // By contest name (blanks and case do not matter) or by definition file name with or
    // without ".contest"; nullptr when unknown.
    const ContestInfo *find(const QString &nameOrFile) const;

    const QVector<ContestInfo> &contests() const { return m_contests; }
    const QStringList &multicalls() const { return m_multicalls; }

    // For tests and tools that build a catalog by hand.
    void add(const ContestInfo &info) { m_contests.append(info); }
    void setMulticalls(const QStringList &calls) { m_multicalls = calls; }

private:
    QVector<ContestInfo> m_contests;
    QStringList m_multicalls;
};

// A contest name compared loosely: upper case, runs of blanks as one blank, trimmed.
QString looseName(const QString &name);

} // namespace LogCheck
