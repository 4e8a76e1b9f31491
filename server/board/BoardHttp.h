#pragma once
// The live board on the log server: the page /board for exercise control, its data as JSON
// (with ETag, answered 304 while nothing changed), the score posts at /score, and the
// native-log backups the server already takes, read as they arrive.
#include <QString>
#include <functional>

class LogStore;
namespace LogCheck {
class ContestCatalog;
}
class QCommandLineParser;
namespace httplib {
class Server;
struct Request;
}

namespace Board {

// The board's command-line options: --exercise and --exercise-date.
void addOptions(QCommandLineParser &parser);
// Sets the board up for the exercise the parsed options name, among the contests the server
// knows; false with `error` when it cannot (the server then runs without the board).
bool configure(const QCommandLineParser &parser, const LogCheck::ContestCatalog &catalog, QString *error);
// The same from values: `definition` is a contest definition file or contest name, `date`
// empty or YYYY-MM-DD.
bool configure(const LogCheck::ContestCatalog &catalog, const QString &definition, const QString &date, QString *error);

// Adds the board's routes to the server and reads the latest stored backup and score post of
// every call once. Without a successful configure() /board says why there is no board. A
// score post from a sender (`senderOf`) that `admitScorePost` turns away (too many from its
// address) is answered 429; one the board takes is stored before it is confirmed.
void attach(httplib::Server &http, LogStore &store, std::function<QString(const httplib::Request &)> senderOf,
            std::function<bool(const QString &sender)> admitScorePost);

} // namespace Board
