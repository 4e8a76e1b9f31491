// The exchange list reader (UTF-8, ";"-separated): any file gives codes or named problems.
#include "FuzzSupport.h"
#include "contest/ReferenceLists.h"

// Puts the input in a scratch file, parses it with readExchangeList and checks that the views of
// the result agree: codes(), size(), find() and exchangeViewerLines() must describe the same
// entries, after a refusal as well.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Fuzz::scratch() + QStringLiteral("exchange.csv");
    Fuzz::writeFile(path, data, size);
    ExchangeList list;
    const ListReadResult r = readExchangeList(path, list);
    FUZZ_CHECK(r.ok || !r.error.isEmpty(), QStringLiteral("exchange list refused without a reason"));
    FUZZ_CHECK(list.codes().size() == list.size(), QStringLiteral("codes and entries differ"));
    for (const QString &code : list.codes())
        FUZZ_CHECK(list.find(code) != nullptr, QStringLiteral("code without entry: ") + code);
    const QStringList lines = exchangeViewerLines(list);
    FUZZ_CHECK(lines.size() == list.size(), QStringLiteral("viewer lines differ from the codes"));
    // constFirst() needs at least one element, so a list without entries skips the label text.
    if (!list.isEmpty())
        (void)exchangeLabelText(list.codes().constFirst(), list, QStringLiteral("Bezirk"));
    return 0;
}
