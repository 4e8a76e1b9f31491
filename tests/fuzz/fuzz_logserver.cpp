// The log server's reply check: a reply confirms an upload only when it carries the
// upload's MD5 digest.
#include "FuzzSupport.h"
#include "net/LogUploader.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray digest("9e107d9d372bb6826bd81d3542a419d6");
    const QByteArray reply = Fuzz::bytes(data, size);
    if (Uploadhandler::digestConfirmed(reply, digest))
        FUZZ_CHECK(QString::fromUtf8(reply).contains(QString::fromLatin1(digest)),
                   QStringLiteral("confirmed without the digest"));
    return 0;
}
