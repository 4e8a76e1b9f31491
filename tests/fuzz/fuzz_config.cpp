// config.json: any bytes are read or refused with a reason; a configuration that is read
// writes back to bytes that read to the same configuration.
#include "FuzzSupport.h"
#include "core/StationConfig.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const StationConfig::ReadResult r = StationConfig::parse(Fuzz::bytes(data, size));
    if (!r.ok()) {
        FUZZ_CHECK(!r.error.isEmpty(), QStringLiteral("configuration refused without a reason"));
        return 0;
    }
    // Every accessor the program uses on a read configuration.
    for (ConfigKey key : StationConfig::allKeys())
        (void)StationConfig::text(r.config, key);
    const StationConfig::ReadResult again = StationConfig::parse(StationConfig::serialise(r.config));
    FUZZ_CHECK(again.ok(), QStringLiteral("written configuration not read: ") + again.error);
    FUZZ_CHECK(again.config == r.config, QStringLiteral("configuration changed on the way through the file"));
    return 0;
}
