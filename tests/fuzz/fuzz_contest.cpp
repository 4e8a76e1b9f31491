// The .contest reader: any file switches the definition or fails with a reason.
#include "FuzzSupport.h"
#include "contest/ContestDefinition.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quiet();
    QDir(Fuzz::scratch()).mkpath(QStringLiteral("contestsettings"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QStringLiteral("Fuzz.contest");
    Fuzz::writeFile(ContestFiles::definitionPath(Fuzz::scratch(), name), data, size);
    ContestDefinition def;
    ordered_json config = ordered_json::object();
    ContestSwitchHooks hooks;
    hooks.contestNameSet = [](const QString &) {};
    hooks.reportCaptionsSet = [](const QString &, const QString &) {};
    hooks.exchangeListFileSet = [] {};
    const ContestSwitchResult r = ContestFiles::switchByFileName(def, config, Fuzz::scratch(), name, hooks,
                                                                  ZefaSettings::ServerAddresses::defaults());
    if (!r.ok) {
        FUZZ_CHECK(!r.error.isEmpty(), QStringLiteral("definition refused without a reason"));
        return 0;
    }
    // What the program does with a switched definition: time segments against a contact's time.
    for (const TimeSegment &s : def.contesttimes) {
        (void)segmentMinutes(s.start);
        (void)segmentMinutes(s.stop);
    }
    (void)checkQsoInTimesegment(QStringLiteral("2024-05-01 120000"), def.contesttimes);
    // The map size is divided by the aspect ratio.
    FUZZ_CHECK(def.aspectratio >= 0.01 && def.aspectratio <= 100, QString::number(def.aspectratio));
    return 0;
}
