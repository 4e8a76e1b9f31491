#pragma once
// The live board on the log server: the page /board for exercise control, its data as JSON
// (with ETag, answered 304 while nothing changed), the score posts at /score, and the
// native-log backups the server already takes, read as they arrive.
#include <QString>

class LogStore;
class QCommandLineParser;
namespace httplib {
class Server;
}

namespace Board {

// The board's command-line options: --exercise, --exercise-date, --program-data.
void addOptions(QCommandLineParser &parser);
// Sets the board up from the parsed options; false with `error` when the exercise cannot be
// read (the server then runs without the board).
bool configure(const QCommandLineParser &parser, QString *error);
// The same from values: `programData` is the folder with "contestsettings" and "map" (empty:
// the installed one), `definition` the contest definition file, `date` empty or YYYY-MM-DD.
bool configure(const QString &programData, const QString &definition, const QString &date, QString *error);

// Adds the board's routes to the server and reads the latest stored backup of every call
// once. Without a successful configure() it tries the defaults; when that fails too, /board
// says why.
void attach(httplib::Server &http, LogStore &store);

} // namespace Board
