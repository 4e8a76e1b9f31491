// The XML-RPC answer decoder (flrig's answers): any body decodes to a value or fails with
// a reason; a frequency taken from it is finite.
#include "FuzzSupport.h"
#include "contest/UtilParameters.h"
#include "rig/RigControlCAT.h"
#include "rig/XmlRpc.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const XmlRpc::Result r = XmlRpc::decodeResponse(Fuzz::bytes(data, size));
    if (!r.ok) {
        FUZZ_CHECK(!r.error.isEmpty(), QStringLiteral("answer refused without a reason"));
        return 0;
    }
    double hertz = 0;
    if (XmlRpc::toHertz(r.value, &hertz)) {
        FUZZ_CHECK(std::isfinite(hertz), QStringLiteral("frequency not finite"));
        (void)Frequency_to_Band(hertz);
        (void)RigControl::modeToSet(QStringLiteral("SSB"), hertz, {QStringLiteral("LSB"), QStringLiteral("USB")});
    }
    QString text;
    (void)XmlRpc::toText(r.value, &text);
    return 0;
}
