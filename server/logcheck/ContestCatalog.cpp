/*
 * Builds the in-memory list of contests from the definition files and answers lookups on it by
 * name, date and exchange. Loading goes on past a bad file and gathers its message, so one broken
 * definition does not take the rest away. Lookups compare names in the loose form of looseName(),
 * and the date and exchange checks then work on the entry found.
 */
#include "server/logcheck/ContestCatalog.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace LogCheck {

QString looseName(const QString &name)
{
    return name.simplified().toUpper();
}

bool ContestInfo::isContestDate(const QString &date) const
{
    // A validDate of another form, the empty one included, sets no limit, so the check answers
    // true for whatever date it is given.
    static const QRegularExpression form(QStringLiteral("^(\\d{4}|XXXX)-(\\d{2})-(\\d{2})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(validDate);
    if (!m.hasMatch())
        return true;
    // The length is checked first because the pieces are cut by position: four characters of year,
    // then month and day from index 5. With "XXXX" the month and day alone decide.
    if (date.size() != 10)
        return false;
    const QString year = m.captured(1).toUpper();
    return (year == QLatin1String("XXXX") || date.left(4) == year) && date.mid(5) == validDate.mid(5);
}

bool ContestInfo::isValidExchange(const QString &exchange) const
{
    if (exchanges.contains(exchange))
        return true;
    if (def.execregex && !def.execregex->isEmpty()) {
        // Compiled once per pattern and thread: this runs for every contact of every log.
        thread_local QHash<QString, QRegularExpression> compiled;
        auto re = compiled.constFind(*def.execregex);
        if (re == compiled.constEnd())
            re = compiled.insert(*def.execregex, QRegularExpression(*def.execregex));
        // match() searches within the text, so a pattern that must cover the whole exchange needs
        // its own anchors. A pattern that does not compile accepts nothing.
        return re->isValid() && re->match(exchange).hasMatch();
    }
    return false;
}

ContestCatalog ContestCatalog::load(const QString &appdir, QStringList *problems)
{
    ContestCatalog catalog;
    QDir dir(appdir + QStringLiteral("contestsettings"));
    QStringList files = dir.entryList({QStringLiteral("*.contest")}, QDir::Files, QDir::Name);
    for (const QString &file : qAsConst(files)) {
        ContestInfo info;
        info.fileName = file;
        ordered_json config = ordered_json::object();
        const ContestSwitchResult r =
            ContestFiles::switchByFileName(info.def, config, appdir, file, ContestSwitchHooks{}, ZefaSettings::ServerAddresses{});
        // An unreadable definition is skipped, while a failed exchange list below is just reported
        // and the contest stays in the catalog.
        if (!r.ok) {
            if (problems)
                *problems << file + QStringLiteral(": ") + r.error;
            continue;
        }
        info.validDate = JsonText::optionalText(info.def.contestdict, "ValidDate");
        const ListReadResult list = readExchangeList(info.def.execfilename, info.exchanges);
        if (!list.ok && problems)
            *problems << file + QStringLiteral(": ") + list.error;
        catalog.m_contests.append(info);
    }
    CallList calls;
    const QString callPath = appdir + QStringLiteral("OeCallList.txt");
    if (QFile::exists(callPath)) {
        const ListReadResult r = readCallList(callPath, calls);
        if (!r.ok && problems)
            *problems << r.error;
    }
    catalog.m_multicalls = calls.multicalls;
    return catalog;
}

const ContestInfo *ContestCatalog::find(const QString &nameOrFile) const
{
    const QString loose = looseName(nameOrFile);
    if (loose.isEmpty())
        return nullptr;
    // Contest names go first, so a name wins over an equal file name of an earlier entry. The
    // pointer leads into m_contests and becomes invalid when that vector grows.
    for (const ContestInfo &c : m_contests)
        if (looseName(c.name()) == loose)
            return &c;
    for (const ContestInfo &c : m_contests) {
        const QString file = looseName(c.fileName);
        if (file == loose || file == loose + QStringLiteral(".CONTEST"))
            return &c;
    }
    return nullptr;
}

} // namespace LogCheck
