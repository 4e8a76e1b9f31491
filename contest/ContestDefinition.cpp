/*
 * Fills a ContestDefinition from fixed values or from a JSON file in the contestsettings folder,
 * finds the time segment of a contact and tells which behaviours a contest name turns on. A switch
 * checks the name, reads and parses the file, then copies key after key into the caller's
 * definition and calls the hooks in between. It is no transaction: an exception stops it and the
 * fields already copied stay. Segment bounds are kept as text and become minutes only when a
 * contact is checked.
 */
#include "contest/ContestDefinition.h"
#include "core/StationConfig.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <stdexcept>

// appdir must end with a separator, because the folder names are appended to it directly. The name
// set here is the exact text that ContestRules::isZefa8040 compares with, so changing one alone
// would switch off multiplier scoring and the Cabrillo log.
ContestDefinition ContestDefinition::builtIn(const QString &appdir, const ZefaSettings::ServerAddresses &servers)
{
    ContestDefinition d;
    d.contestfilename = ContestFiles::defaultDefinitionFile();
    d.contestname = QStringLiteral("ZEFA 80/40m");
    d.minrst = 111;
    d.maxrst = 599;
    d.contestmodes = QStringList{QStringLiteral("SSB"), QStringLiteral("CW"), QStringLiteral("MIX"),
                                 QStringLiteral("Newcomer"), QStringLiteral("Station Org. öffentl. Interesse")};
    d.powercategories = QStringList{QStringLiteral("Low-Power bis 100 W"), QStringLiteral("High-Power über 100 W")};
    d.mapfilename = appdir + QStringLiteral("map") + QDir::separator() + QStringLiteral("ZEFAmap_template_alldist.svg");
    d.aspectratio = 0.52436;
    d.execfilename = appdir + QStringLiteral("contestsettings") + QDir::separator() + QStringLiteral("ZEFA_40_80.csv");
    d.execname = QStringLiteral("Bezirk");
    d.execregex.reset();
    d.bands = QStringList{QStringLiteral("80"), QStringLiteral("40")};
    d.modes = QStringList{QStringLiteral("SSB"), QStringLiteral("CW")};
    d.contesttimes = {{QStringLiteral("0500"), QStringLiteral("0800")}, {QStringLiteral("1400"), QStringLiteral("1700")}};
    d.log_post_url = servers.uploadEndpoint();
    d.showurl = servers.showEndpoint();
    d.contestdict = ordered_json::object();
    return d;
}

namespace ContestFiles {

// To be called before a name is joined to a path, as definitionPath checks nothing itself. The
// colon rules out drive letters, and two dots are refused anywhere, so "a..b.contest" fails too.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QStringLiteral("..")) && !name.contains(QLatin1Char(':'));
}

QString definitionPath(const QString &appdir, const QString &name)
{
    return appdir + QStringLiteral("contestsettings") + QDir::separator() + name;
}

bool needsSwitch(const QString &currentFileName, const QString &storedFileName)
{
    return !currentFileName.endsWith(storedFileName);
}

QStringList listDefinitions(const QString &appdir)
{
    QDir dir(appdir + QStringLiteral("contestsettings"));
    QStringList paths;
    for (const QString &f : dir.entryList({QStringLiteral("*.contest")}, QDir::Files))
        paths.append(dir.filePath(f));
    // The extension takes part in the order: "A.contest" comes before "A-1.contest" because a dot
    // ranks above a hyphen, although the bare "A" would come after "A-1".
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) { return b < a; });
    QStringList names;
    for (QString p : paths) {
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (p.contains(QStringLiteral("//")))
            p.replace(QStringLiteral("//"), QStringLiteral("/"));
        QString last = p.section(QLatin1Char('/'), -1);
        last.remove(QStringLiteral(".contest"));
        names.append(last);
    }
    return names;
}

ContestSwitchResult switchByFileName(ContestDefinition &def, ordered_json &configdict, const QString &appdir,
                                     const QString &name, const ContestSwitchHooks &hooks,
                                     const ZefaSettings::ServerAddresses &servers)
{
    ContestSwitchResult result;
    try {
        if (!isPlainFileName(name))
            throw std::runtime_error("not a plain file name: " + name.toStdString());
        QFile file(definitionPath(appdir, name));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        const QByteArray content = file.readAll();

        // From here on a failure leaves traces: the name is stored in both places before parsing,
        // so broken JSON leaves the new name beside the old values. A refused name or an unopened
        // file changes nothing.
        def.contestfilename = name;
        StationConfig::setText(configdict, ConfigKey::Contestdefinitionfile, name);

        const ordered_json obj = JsonText::parse(content);
        if (!obj.is_object())
            throw std::runtime_error("a contest definition must be a JSON object");
        def.contestdict = obj;
        def.minrst = JsonText::wholeNumber(obj, "RSTRangemin");
        def.maxrst = JsonText::wholeNumber(obj, "RSTRangemax");

        def.contestmodes = JsonText::textList(obj, "ContestCategory");

        def.contestname = JsonText::text(obj, "Contestname");
        if (hooks.contestNameSet)
            hooks.contestNameSet(def.contestname);

        def.mapfilename = appdir + JsonText::text(obj, "MAPFilename");
        // The map's height over its width: the map's size is divided by it.
        const double aspectratio = JsonText::number(obj, "MAPFilenameAspectratio");
        // The negated form also refuses NaN, for which both comparisons are false. The value waits
        // in a local until it passes, but mapfilename has already changed by then.
        if (!(aspectratio >= 0.01 && aspectratio <= 100))
            throw std::runtime_error("key 'MAPFilenameAspectratio' is out of range");
        def.aspectratio = aspectratio;

        const QString exexFile = JsonText::text(obj, "EXEXFilename");
        def.execname = JsonText::text(obj, "EXEXName");
        if (obj.contains("EXEXRegex"))
            def.execregex = JsonText::text(obj, "EXEXRegex");
        else
            def.execregex.reset();

        const QString rsts = JsonText::text(obj, "RSTsLabel");
        const QString rstr = JsonText::text(obj, "RSTrLabel");
        if (hooks.reportCaptionsSet)
            hooks.reportCaptionsSet(rsts, rstr);

        // The hook gets no arguments, so the path has to be in the definition before it runs. At
        // that moment execname and execregex are new as well, while addresses, bands, modes and
        // times are still the previous ones.
        def.execfilename = appdir + exexFile;
        if (hooks.exchangeListFileSet)
            hooks.exchangeListFileSet();

        // An organiser's definition may name its own server; otherwise the settings' one.
        def.log_post_url = obj.contains("UploadURL") ? JsonText::text(obj, "UploadURL") : servers.uploadEndpoint();
        def.showurl = obj.contains("ShowURL") ? JsonText::text(obj, "ShowURL") : servers.showEndpoint();

        def.bands = JsonText::textList(obj, "Bands");
        def.modes = JsonText::textList(obj, "Modes");
        def.contesttimes = pairTimeSegments(JsonText::textList(obj, "TimeON"), JsonText::textList(obj, "TimeOFF"));
        result.ok = true;
    } catch (const std::exception &e) {
        result.error = QString::fromStdString(e.what());
    }
    return result;
}

QString uploadAddress(const QString &appdir, const QString &name, const ZefaSettings::ServerAddresses &servers)
{
    // Reads the file afresh and leaves the active definition alone, so the contest asked about
    // need not be the current one.
    if (isPlainFileName(name)) {
        QFile file(definitionPath(appdir, name));
        if (file.open(QIODevice::ReadOnly)) {
            try {
                const ordered_json obj = JsonText::parse(file.readAll());
                if (obj.is_object() && obj.contains("UploadURL"))
                    return JsonText::text(obj, "UploadURL");
            } catch (const std::exception &) {
                // an unreadable definition names no address of its own
            }
        }
    }
    return servers.uploadEndpoint();
}

} // namespace ContestFiles

QVector<TimeSegment> pairTimeSegments(const QStringList &timeOn, const QStringList &timeOff)
{
    QVector<TimeSegment> out;
    const int n = std::min(timeOn.size(), timeOff.size());
    for (int i = 0; i < n; ++i)
        out.append({timeOn.at(i), timeOff.at(i)});
    return out;
}

int segmentMinutes(const QStringRef &hhmm)
{
    if (hhmm.size() != 4)
        return -1;
    // Only ASCII digits pass, since the digit values below come from subtracting '0'. "0830" then
    // gives 8 * 60 + 30 = 510.
    for (const QChar c : hhmm)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    const auto digit = [&](int i) { return hhmm.at(i).unicode() - '0'; };
    const int h = digit(0) * 10 + digit(1);
    const int m = digit(2) * 10 + digit(3);
    // Tested before the hour limit, which would refuse 24; "2401" falls through and gives -1.
    if (h == 24 && m == 0)
        return 24 * 60;
    if (h > 23 || m > 59)
        return -1;
    return h * 60 + m;
}

int segmentMinutes(const QString &hhmm)
{
    return segmentMinutes(QStringRef(&hhmm));
}

QString checkQsoInTimesegment(const QString &qsoTime, const QVector<TimeSegment> &segments)
{
    // Characters 11 to 14 are the HHMM part: "YYYY-MM-DD 053012" gives "0530", so 330, which lies
    // in 0500 to 0800 (300 to 480). A stamp too short for four digits gives -1 and ends as "0".
    const int t = segmentMinutes(qsoTime.midRef(11, 4));
    int found = 0;
    if (t >= 0) {
        for (int i = 0; i < segments.size(); ++i) {
            const int start = segmentMinutes(segments.at(i).start);
            const int stop = segmentMinutes(segments.at(i).stop);
            // A segment with an unreadable bound is passed over but keeps its number, so those
            // after it do not move up.
            if (start < 0 || stop < 0)
                continue;
            if (start <= t && t <= stop)
                found = i + 1;
        }
    }
    return QString::number(found);
}

namespace ContestRules {
bool isZefa8040(const QString &n) { return n == QLatin1String("ZEFA 80/40m"); }
bool isZefaQo100_2023(const QString &n) { return n == QLatin1String("ZEFA 2023 QO-100"); }
bool isZefaQo100VhfUhf(const QString &n) { return n == QLatin1String("ZEFA QO-100 VHF UHF"); }
bool isTivor(const QString &n) { return n.startsWith(QLatin1String("TIVOR")); }
bool isZolt(const QString &n) { return n.startsWith(QLatin1String("ZOLT")); }
// Looks at the definition's file name, not the contest name, and the spelling has no hyphen: "ZEFA
// 2023 QO-100" would not match.
bool adifViaQo100(const QString &file) { return file.contains(QLatin1String("QO100")); }
} // namespace ContestRules
