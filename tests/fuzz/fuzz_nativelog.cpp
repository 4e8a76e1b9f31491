// The native log file and autosave.json: any bytes are either refused with a reason or read;
// what is read writes back to bytes that read again to the same contacts.
#include "FuzzSupport.h"
#include "logfile/NativeLog.h"

namespace {
// Feeds the same bytes to parseLogFile and parseAutosave in turn; what either accepts is
// serialised, parsed a second time and compared with the first result. sameStore makes that
// comparison for both formats, record by record and in order, and aborts at the first difference,
// with the label in what telling which format it was.
void sameStore(const QSOStore &a, const QSOStore &b, const char *what)
{
    // The sizes must match before the loop, which uses positions from a to index b.
    FUZZ_CHECK(a.size() == b.size(), QStringLiteral("%1: %2 contacts became %3").arg(what).arg(a.size()).arg(b.size()));
    for (int i = 0; i < a.size(); ++i)
        FUZZ_CHECK(a.records().at(i) == b.records().at(i),
                   QStringLiteral("%1: contact %2 changed: %3 / %4")
                       .arg(what).arg(i).arg(a.records().at(i).join(QLatin1Char('|')), b.records().at(i).join(QLatin1Char('|'))));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray in = Fuzz::bytes(data, size);

    NativeLog::LogFileContent log;
    QString error;
    if (NativeLog::parseLogFile(in, log, &error)) {
        FUZZ_CHECK(error.isEmpty(), error);
        NativeLog::LogFileContent again;
        const QByteArray written = NativeLog::serializeLogFile(log.config, log.qsos);
        FUZZ_CHECK(NativeLog::parseLogFile(written, again, &error), QStringLiteral("written log file not read: ") + error);
        // The first read may skip entries without failing the run, but the second may not, because
        // its input came from the serialiser.
        FUZZ_CHECK(again.skipped.isEmpty(), again.skipped.join(QLatin1Char('\n')));
        FUZZ_CHECK(again.config == log.config, QStringLiteral("configuration changed"));
        sameStore(log.qsos, again.qsos, "log file");
    } else {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("log file refused without a reason"));
    }

    QSOStore store;
    QStringList skipped;
    // A refused log file leaves its reason in error. Without this clear, the check in the else
    // branch below could pass on that old text.
    error.clear();
    if (NativeLog::parseAutosave(in, store, &error, &skipped)) {
        QSOStore again;
        QStringList skippedAgain;
        const QByteArray written = NativeLog::serializeAutosave(store);
        FUZZ_CHECK(NativeLog::parseAutosave(written, again, &error, &skippedAgain),
                   QStringLiteral("written autosave not read: ") + error);
        FUZZ_CHECK(skippedAgain.isEmpty(), skippedAgain.join(QLatin1Char('\n')));
        sameStore(store, again, "autosave");
    } else {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("autosave refused without a reason"));
    }
    return 0;
}
