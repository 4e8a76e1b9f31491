// Logs contacts one after another through the program's own save code and acknowledges each
// on standard output once "autosave.json" and the log file both hold it. A test kills this
// process at random moments and checks what is left on disk.
#include "core/FileSaver.h"
#include "logfile/NativeLog.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: zefa_savekill FOLDER COUNT\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const int count = QByteArray(argv[2]).toInt();
    ordered_json config = ordered_json::object();
    config["Stationcall"] = "OE0TST";
    config["Stationdescription"] = "Funkgerät mit Netzteil";
    QSOStore store;
    for (int i = 0; i < count; ++i) {
        const QString id = store.nextId();
        store.insert(id, QSOrecord{id, QStringLiteral("2024-05-01 0700%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("OE0A%1").arg(i), QStringLiteral("80"), QStringLiteral("SSB"),
                                   QStringLiteral("59"), QStringLiteral("59"), QStringLiteral("AM"),
                                   QStringLiteral("Kommentar ä %1").arg(i), QString(), QString(), QString()});
        // As the program saves a new contact: serialised once, both files written side by side.
        const QByteArray contacts = NativeLog::serializeAutosave(store);
        QVector<FileSaver::Job> jobs;
        jobs.append({folder + NativeLog::autosaveFileName(), contacts});
        jobs.append({folder + "log.ZEFA", NativeLog::logFileFromContacts(config, contacts)});
        const QVector<FileSaver::Result> written = FileSaver::writeAllAtomically(jobs);
        if (!written.at(0).ok || !written.at(1).ok)
            return 1;
        std::printf("ACK %d\n", i);
        std::fflush(stdout);
    }
    return 0;
}
