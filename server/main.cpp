// zefa-logserver: receives the stations' logs over the upload protocol of the logger.
#include "server/CheckCommand.h"
#include "server/RobotReading.h"
#include "server/Store.h"
#include "server/UploadServer.h"
#include "core/Version.h"
#include "server/board/BoardHttp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {
// Splits HOST:PORT into its parts. Both outputs may have been written even when the result is
// false, so they count only after true.
bool parseListen(const QString &text, QString *host, int *port)
{
    // The last colon is the one before the port; an IPv6 address has colons of its own, as in
    // [::1]:8080.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    // Catches both a text without a colon (-1) and one without a host, such as ":8080" (0).
    if (colon <= 0)
        return false;
    bool ok = false;
    *port = text.mid(colon + 1).toInt(&ok);
    *host = text.left(colon);
    // The brackets only set the address apart from the port: [::1] becomes ::1.
    if (host->startsWith(QLatin1Char('[')) && host->endsWith(QLatin1Char(']')))
        *host = host->mid(1, host->size() - 2);
    // Port 0 is allowed and asks the system for a free port. An empty port text fails in toInt().
    return ok && *port >= 0 && *port <= 65535;
}
} // namespace

// Sets up signals, options and contests, then either runs one command (check or release) and ends,
// or serves until stopped. Returns 2 for a command line it rejects itself, 1 for a failure in the
// work and 0 for success.
int main(int argc, char **argv)
{
    // SIGINT and SIGTERM end the server through a thread of its own that waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before any thread starts, as threads inherit the mask. A thread without it could
    // receive the signal and end the process at once, and sigwait() below needs the signals
    // blocked.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    // The names must be set before the default data folder is looked up, because AppDataLocation
    // is made from them.
    QCoreApplication::setOrganizationName(QStringLiteral("BrisolvaneZEFA"));
    QCoreApplication::setApplicationName(QStringLiteral("zefa-logserver"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZEFA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Log-Server für die Übung: nimmt die Logs der Stationen entgegen."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Adresse und Port (Vorgabe 127.0.0.1:8080)"),
                                    QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Datenordner (Vorgabe: Datenordner des Benutzers)"),
                                  QStringLiteral("DIR"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("PostgreSQL statt SQLite: postgresql://user@host:port/name "
                                                     "(auch aus ZEFA_LOGSERVER_DATABASE)"),
                                      QStringLiteral("URL"));
    // The default is given as text and passes through the same parsing and range check as a value
    // from the user.
    const QCommandLineOption perMinute(QStringLiteral("uploads-per-minute"),
                                       QStringLiteral("Einsendungen je Absenderadresse und Minute (Vorgabe 30)"),
                                       QStringLiteral("N"), QStringLiteral("30"));
    const QCommandLineOption scorePerMinute(QStringLiteral("score-posts-per-minute"),
                                            QStringLiteral("Punktestände je Absenderadresse und Minute (Vorgabe 60)"),
                                            QStringLiteral("N"), QStringLiteral("60"));
    const QCommandLineOption proxy(QStringLiteral("trusted-proxy"),
                                   QStringLiteral("Adresse eines Reverse-Proxys, dessen X-Forwarded-For gilt"),
                                   QStringLiteral("ADDRESS"));
    const QCommandLineOption contests(QStringLiteral("contests"),
                                      QStringLiteral("Ordner mit contestsettings und OeCallList.txt (Vorgabe: der mitgelieferte)"),
                                      QStringLiteral("DIR"));
    const QCommandLineOption contest(QStringLiteral("contest"), QStringLiteral("check: der zu prüfende Wettbewerb"),
                                     QStringLiteral("NAME"));
    const QCommandLineOption rulings(QStringLiteral("rulings"), QStringLiteral("check: Datei mit Entscheidungen (JSON)"),
                                     QStringLiteral("FILE"));
    parser.addOptions({listen, data, database, perMinute, scorePerMinute, proxy, contests, contest, rulings});
    // Has to come before process(), which ends the program on an option it does not know.
    Board::addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("check"),
                                 QStringLiteral("Statt zu empfangen: die Logs eines Wettbewerbs prüfen und die Ergebnisse "
                                                "schreiben (mit --contest)"),
                                 QStringLiteral("[check]"));
    parser.addPositionalArgument(QStringLiteral("release"),
                                 QStringLiteral("Statt zu empfangen: ein zurückgehaltenes Log (Nummer der Einsendung) "
                                                "gelten lassen"),
                                 QStringLiteral("[release ID]"));
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    // The word must stand alone, whereas release takes exactly one number after it. Anything else,
    // "release" without a number included, is reported as an unknown command.
    const bool check = positional == QStringList{QStringLiteral("check")};
    const bool release = positional.size() == 2 && positional.first() == QLatin1String("release");
    if (!positional.isEmpty() && !check && !release) {
        std::fprintf(stderr, "zefa-logserver: unbekannter Befehl %s\n", qUtf8Printable(positional.join(QLatin1Char(' '))));
        return 2;
    }
    if (check && parser.value(contest).isEmpty()) {
        std::fprintf(stderr, "zefa-logserver check: --contest NAME fehlt\n");
        return 2;
    }

    UploadServer::Options options;
    // Checked for check and release as well, so a malformed --listen or rate stops those commands
    // too.
    if (!parseListen(parser.value(listen), &options.host, &options.port)) {
        std::fprintf(stderr, "zefa-logserver: --listen erwartet HOST:PORT\n");
        return 2;
    }
    bool ok = false;
    options.uploadsPerMinute = parser.value(perMinute).toInt(&ok);
    // ok catches what is no number, the comparison catches 0 and negative numbers.
    if (!ok || options.uploadsPerMinute < 1) {
        std::fprintf(stderr, "zefa-logserver: --uploads-per-minute erwartet eine Zahl ab 1\n");
        return 2;
    }
    options.scorePostsPerMinute = parser.value(scorePerMinute).toInt(&ok);
    if (!ok || options.scorePostsPerMinute < 1) {
        std::fprintf(stderr, "zefa-logserver: --score-posts-per-minute erwartet eine Zahl ab 1\n");
        return 2;
    }
    options.trustedProxy = parser.value(proxy);

    QString dataDir = parser.value(data);
    if (dataDir.isEmpty())
        dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Made absolute once, so the paths derived from it do not depend on the working directory.
    dataDir = QDir(dataDir).absolutePath();
    // The address may carry a password: the environment keeps it out of the process list.
    QString databaseUrl = parser.value(database);
    // The command line wins; the environment is asked only when the option is absent or empty.
    if (databaseUrl.isEmpty())
        databaseUrl = qEnvironmentVariable("ZEFA_LOGSERVER_DATABASE");

    QString contestFolder = parser.value(contests);
    // A folder from the user gets a "/" at its end, because further down names are appended to it
    // directly.
    contestFolder = contestFolder.isEmpty() ? Robot::defaultContestFolder(QCoreApplication::applicationDirPath())
                                            : QDir(contestFolder).absolutePath() + QLatin1Char('/');
    QStringList problems;
    const LogCheck::ContestCatalog catalog = LogCheck::ContestCatalog::load(contestFolder, &problems);
    // A faulty definition costs just its own contest. The start fails only when none is left.
    for (const QString &problem : problems)
        qWarning().noquote() << "Contest definition left out:" << problem;
    if (catalog.contests().isEmpty()) {
        std::fprintf(stderr, "zefa-logserver: keine Wettbewerbe in %scontestsettings\n", qUtf8Printable(contestFolder));
        return 1;
    }
    qInfo().noquote() << "Contests from" << contestFolder + QStringLiteral("contestsettings:") << catalog.contests().size();

    // Opened further down in the way each task needs: openForReading() for the two commands,
    // open() for the server.
    LogStore store(dataDir, databaseUrl);
    if (check) {
        if (!store.openForReading()) {
            std::fprintf(stderr, "zefa-logserver check: %s\n", qUtf8Printable(store.error()));
            return 1;
        }
        const CheckCommand::Outcome outcome =
            CheckCommand::run(store, catalog, parser.value(contest), parser.value(rulings), dataDir);
        if (!outcome.ok) {
            std::fprintf(stderr, "zefa-logserver check: %s\n", qUtf8Printable(outcome.error));
            return 1;
        }
        std::printf("%d Logs geprüft; Ergebnisse in %s (unter /results/ veröffentlicht):\n", outcome.logs,
                    qUtf8Printable(outcome.folder));
        for (const QString &file : outcome.files)
            std::printf("  %s\n", qUtf8Printable(file));
        // Logs still being examined are missing from the results just written, so the organiser is
        // told to run the check again.
        if (outcome.pending > 0)
            std::printf("%d Logs werden noch geprüft und fehlen in dieser Auswertung; später noch einmal prüfen\n",
                        outcome.pending);
        return 0;
    }
    if (release) {
        QString error;
        // release() runs only on a store that could be opened. If opening failed, error is still
        // empty and the message comes from the store instead.
        if (!store.openForReading() || !store.release(positional.at(1), &error)) {
            std::fprintf(stderr, "zefa-logserver release: %s\n", qUtf8Printable(error.isEmpty() ? store.error() : error));
            return 1;
        }
        std::printf("Einsendung %s gilt jetzt; das bisher gewertete Log ist ein früherer Stand\n",
                    qUtf8Printable(positional.at(1)));
        return 0;
    }
    if (!store.open()) {
        std::fprintf(stderr, "zefa-logserver: %s\n", qUtf8Printable(store.error()));
        return 1;
    }
    QString boardProblem;
    // A live display that cannot be set up is reported but does not end the program: receiving
    // logs goes on without it.
    if (!Board::configure(parser, catalog, &boardProblem))
        std::fprintf(stderr, "zefa-logserver: Live-Anzeige aus: %s\n", qUtf8Printable(boardProblem));
    options.resultsDir = dataDir + QStringLiteral("/results");
    QDir().mkpath(options.resultsDir);
    UploadServer server(store, catalog, options);
    // Done apart from serve(), so that a port in use is reported before the waiting thread exists,
    // and the port is known for the line printed next.
    if (!server.bind()) {
        std::fprintf(stderr, "zefa-logserver: %s:%d kann nicht geöffnet werden\n", qUtf8Printable(options.host), options.port);
        return 1;
    }
    // Prints server.port() and not the option, since the two differ when port 0 was asked for. The
    // database is named by kind alone, as its address may hold a password.
    std::printf("zefa-logserver listening on %s:%d, data in %s, database %s\n", qUtf8Printable(options.host), server.port(),
                qUtf8Printable(dataDir), databaseUrl.isEmpty() ? "SQLite" : "PostgreSQL");
    // Output to a pipe or file is buffered in blocks; without this the line could stay unseen for
    // as long as the server runs.
    std::fflush(stdout);

    // The thread holds a reference to server and must therefore have ended before server goes out
    // of scope; the join below sees to that.
    std::thread waiter([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    // Blocks until the server ends, by stop() from the waiter or by itself.
    const bool served = server.serve();
    // Wake the waiter when the server ended for another reason.
    pthread_kill(waiter.native_handle(), SIGTERM);
    // Without the signal sent before it, this would wait forever after a server that ended by
    // itself. Leaving it out would end the program through std::terminate, as the thread would
    // still be joinable.
    waiter.join();
    return served ? 0 : 1;
}
