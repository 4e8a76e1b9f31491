// The call list reader (Windows-1252) and the check of a downloaded call list body.
#include "FuzzSupport.h"
#include "contest/ReferenceLists.h"

// Writes the input to a scratch file, reads it through readCallList and aborts when a refusal has
// no reason or when a call in calls or multicalls is missing from knownoecalls.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Fuzz::scratch() + QStringLiteral("OeCallList.txt");
    Fuzz::writeFile(path, data, size);
    CallList list;
    const ListReadResult r = readCallList(path, list);
    FUZZ_CHECK(r.ok || !r.error.isEmpty(), QStringLiteral("call list refused without a reason"));
    // Both loops also run after a refused read, so whatever a failed read leaves in the list must
    // be consistent too.
    for (const QString &call : list.calls)
        FUZZ_CHECK(list.knownoecalls.contains(call), QStringLiteral("listed call without a name: ") + call);
    for (const QString &call : list.multicalls)
        FUZZ_CHECK(list.knownoecalls.contains(call), QStringLiteral("multiplier call not known: ") + call);
    (void)callListBodyProblem(Fuzz::bytes(data, size));
    return 0;
}
