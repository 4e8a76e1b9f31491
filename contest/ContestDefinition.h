#pragma once
// The contest definition (".contest" files), the contest-type state built from it,
// the contest time segments and the behaviours that depend on the contest's name.
#include "core/AppSettings.h"
#include "core/JsonText.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

struct TimeSegment {
    QString start; // HHMM, UTC
    QString stop;  // HHMM, UTC
    bool operator==(const TimeSegment &o) const { return start == o.start && stop == o.stop; }
};

struct ContestDefinition {
    QString contestfilename;
    QString contestname;
    int minrst = 111;
    int maxrst = 599;
    QStringList contestmodes;
    QStringList powercategories;
    QString mapfilename;
    double aspectratio = 0.52436;
    QString execfilename;
    QString execname;
    std::optional<QString> execregex;
    QStringList bands;
    QStringList modes;
    QVector<TimeSegment> contesttimes;
    QString log_post_url;
    QString showurl;
    ordered_json contestdict = ordered_json::object();

    // The built-in state of the default contest "ZEFA 80/40m".
    static ContestDefinition builtIn(const QString &appdir, const ZefaSettings::ServerAddresses &servers);
};

// What the switch tells its caller while it runs, so that labels and lists follow the
// state step by step.
struct ContestSwitchHooks {
    std::function<void(const QString &contestname)> contestNameSet;
    std::function<void(const QString &rstsLabel, const QString &rstrLabel)> reportCaptionsSet;
    std::function<void()> exchangeListFileSet; // reload the exchange list from execfilename
};

struct ContestSwitchResult {
    bool ok = false;
    QString error;
};

namespace ContestFiles {
inline QString defaultDefinitionFile() { return QStringLiteral("ZEFA_40m_80m.contest"); }

// A definition file name is used only when it is a plain name: no folder, no "..".
bool isPlainFileName(const QString &name);

// appdir + "contestsettings" + separator + name.
QString definitionPath(const QString &appdir, const QString &name);

// Whether a stored definition file name asks for a switch: the current name does not end with it.
bool needsSwitch(const QString &currentFileName, const QString &storedFileName);

// The definition names ("*.contest" without extension) in the data folder, in descending
// order of their paths.
QStringList listDefinitions(const QString &appdir);

// Switches `def` to the definition file `name` in the order of the steps; the steps
// before a failure keep their effect. "Contestdefinitionfile" of `configdict` is set.
// "UploadURL" and "ShowURL" are optional: a definition without them uses the log server
// of the settings (`servers`), so the operator's LogServerURL serves every such contest.
ContestSwitchResult switchByFileName(ContestDefinition &def, ordered_json &configdict, const QString &appdir,
                                     const QString &name, const ContestSwitchHooks &hooks,
                                     const ZefaSettings::ServerAddresses &servers);

// The address a contest log of the definition file `name` is uploaded to: the definition's
// own "UploadURL" when it names one, else the log server of the settings. A definition that
// cannot be read gives the settings' address as well.
QString uploadAddress(const QString &appdir, const QString &name, const ZefaSettings::ServerAddresses &servers);
} // namespace ContestFiles

// Minutes since midnight of a segment bound "HHMM" (four digits, UTC): 0000 to 2359, and
// 2400 for the end of the day (1440). -1 for anything else.
int segmentMinutes(const QString &hhmm);
int segmentMinutes(const QStringRef &hhmm);

// Pairs start and stop times by position, up to the shorter list.
QVector<TimeSegment> pairTimeSegments(const QStringList &timeOn, const QStringList &timeOff);

// The number of the time segment ("1", "2", ...) holding a QSO time stamp of the form
// "YYYY-MM-DD HHMMSS", "0" outside every segment. Seconds are ignored, both ends belong to
// the segment, a later matching segment wins, and a segment that ends before it starts
// holds no time.
QString checkQsoInTimesegment(const QString &qsoTime, const QVector<TimeSegment> &segments);

// Behaviours that hang on the contest's name or definition file.
namespace ContestRules {
bool isZefa8040(const QString &contestname);            // "ZEFA 80/40m"
bool isZefaQo100_2023(const QString &contestname);      // "ZEFA 2023 QO-100"
bool isZefaQo100VhfUhf(const QString &contestname);     // "ZEFA QO-100 VHF UHF"
bool isTivor(const QString &contestname);               // begins with "TIVOR"
bool isZolt(const QString &contestname);                // begins with "ZOLT"

// Score with multipliers and the result overview.
inline bool scoresWithMultipliers(const QString &n) { return isZefa8040(n); }
// Frequency display highlighted inside the band segments.
inline bool highlightsFrequency(const QString &n) { return isZefa8040(n); }
// The sent report returns to the highest value after each contact.
inline bool resetsSentReport(const QString &n) { return isZefa8040(n); }
// Submitted as a Cabrillo-like log (otherwise ADIF).
inline bool submitsCabrillo(const QString &n) { return isZefa8040(n) || isZefaQo100_2023(n); }
// The Cabrillo period field is 1 on every contact line.
inline bool cabrilloPeriodAlwaysOne(const QString &n) { return isZefaQo100_2023(n); }
// The exchange field accepts letters and digits.
inline bool exchangeAcceptsDigits(const QString &n) { return isZefaQo100VhfUhf(n) || isTivor(n) || isZolt(n); }
// The exchange field also accepts "-" and blank.
inline bool exchangeAcceptsDashAndBlank(const QString &n) { return isTivor(n) || isZolt(n); }
// The station's own exchange is typed freely; the statistics tables are hidden.
inline bool ownExchangeFree(const QString &n) { return isTivor(n); }
inline bool statisticsHidden(const QString &n) { return isTivor(n); }
// The ADIF export marks every contact as made through QO-100.
bool adifViaQo100(const QString &contestDefinitionFile);
} // namespace ContestRules
