/*
 * Works out when an unconfirmed log submission is tried again and keeps that state as JSON in the
 * working folder. The functions that change a state take one and return an altered copy, so
 * nothing lasts until the caller passes the result to save(). A first failure enters through
 * queued(), later ones through afterFailure(), and due() decides whether an attempt may run.
 * Whatever load() cannot use comes back pending but stopped, so that it stays visible without
 * being sent.
 */
#include "net/Outbox.h"

#include "core/JsonText.h"

#include <QFile>

namespace Outbox {

int retryDelayMinutes(int failures)
{
    static const int steps[] = {1, 2, 5, 10};
    // load() takes the count from the file unchecked, so zero or a negative number must not reach
    // the array index.
    if (failures < 1)
        return steps[0];
    return failures <= 4 ? steps[failures - 1] : 10;
}

State queued(const Exercise &exercise, const QDateTime &nowUtc, const QString &status, bool answered)
{
    State s;
    s.exercise = exercise;
    // The fresh state has no failures, so this counts the first one and sets the retry one minute
    // after nowUtc.
    return afterFailure(s, nowUtc, status, answered);
}

State afterFailure(const State &state, const QDateTime &nowUtc, const QString &status, bool answered)
{
    State s = state;
    s.pending = true;
    // Every failure lengthens the interval, but an attempt without an answer resets the
    // unconfirmed run. Answered, answered, unanswered, answered gives failures 4 and unconfirmed
    // 1: the next try is in 10 minutes and nothing stops.
    s.failures = state.failures + 1;
    s.unconfirmed = answered ? state.unconfirmed + 1 : 0;
    s.nextRetryUtc = nowUtc.addSecs(60 * retryDelayMinutes(s.failures));
    s.lastStatus = status;
    if (s.unconfirmed >= unconfirmedLimit) {
        s.stopped = true;
        s.stopReason = QStringLiteral("Server hat %1-mal nicht bestätigt").arg(s.unconfirmed);
    }
    return s;
}

State stoppedFor(const State &state, const QString &reason)
{
    State s = state;
    // The entry stays pending because the log is still owed; the counters and the last status are
    // kept as they were.
    s.pending = true;
    s.stopped = true;
    s.stopReason = reason;
    return s;
}

bool due(const State &state, const QDateTime &nowUtc)
{
    // A missing or unreadable retry time makes the entry due at once instead of blocking it for
    // good. The exact minute counts as due.
    return state.pending && !state.stopped && (!state.nextRetryUtc.isValid() || nowUtc >= state.nextRetryUtc);
}

QString indicatorText(const State &state)
{
    const Exercise &e = state.exercise;
    QString which;
    if (!e.contestName.isEmpty() || !e.contestDate.isEmpty())
        which = QStringLiteral("%1 vom %2: ").arg(e.contestName.isEmpty() ? e.definitionFile : e.contestName, e.contestDate);
    if (state.stopped)
        return which + QStringLiteral("Log nicht übermittelt – ") + state.stopReason
               + QStringLiteral(" – angehalten, erneut senden über „Log einreichen“");
    return which + QStringLiteral("Log nicht übermittelt – neuer Versuch um ")
           + state.nextRetryUtc.toUTC().toString(QStringLiteral("HH:mm"));
}

namespace {
// A missing key gives an empty string, while a value of another type throws and is caught in
// load().
QString text(const ordered_json &j, const char *key) { return QString::fromStdString(j.value(key, std::string())); }
} // namespace

State load(const QString &folder, QString *error)
{
    State s;
    QFile f(folder + fileName());
    if (!f.exists())
        return s;
    s.pending = true; // whatever else fails, the log is still owed
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return stoppedFor(s, QStringLiteral("Datei %1 nicht lesbar (%2)").arg(fileName(), f.errorString()));
    }
    try {
        const ordered_json j = JsonText::parse(f.readAll());
        // Without the key the entry counts as pending; only an explicit false marks it as settled.
        s.pending = j.value("pending", true);
        s.failures = j.value("failures", 0);
        s.unconfirmed = j.value("unconfirmed", 0);
        s.nextRetryUtc = QDateTime::fromString(text(j, "nextRetryUtc"), Qt::ISODate);
        s.lastStatus = text(j, "lastStatus");
        s.stopped = j.value("stopped", false);
        s.stopReason = text(j, "stopReason");
        if (j.contains("exercise") && j["exercise"].is_object()) {
            const ordered_json &e = j["exercise"];
            s.exercise.stationCall = text(e, "stationCall");
            s.exercise.definitionFile = text(e, "definitionFile");
            s.exercise.contestName = text(e, "contestName");
            s.exercise.contestDate = text(e, "contestDate");
            s.exercise.logFile = text(e, "logFile");
            s.exercise.claimedScore = e.value("claimedScore", 0);
        }
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        // Fields read before the exception stay in the state, and stoppedFor() sets pending again
        // even if the file had said false.
        return stoppedFor(s, QStringLiteral("Datei %1 nicht lesbar").arg(fileName()));
    }
    // Only a pending entry needs a complete exercise, since a settled one is never sent. This
    // replaces any stop reason read from the file.
    if (s.pending && !s.exercise.complete()) {
        if (error)
            *error = QStringLiteral("the entry names no exercise");
        return stoppedFor(s, QStringLiteral("der Eintrag nennt keine Übung; welches Log gemeint war, ist unbekannt"));
    }
    return s;
}

FileSaver::Result save(const QString &folder, const State &state)
{
    ordered_json j = ordered_json::object();
    j["pending"] = state.pending;
    j["failures"] = state.failures;
    j["unconfirmed"] = state.unconfirmed;
    // ISODate drops the milliseconds, so a reloaded time can be up to a second earlier. An invalid
    // time is written as an empty string and reads back as invalid.
    j["nextRetryUtc"] = state.nextRetryUtc.toUTC().toString(Qt::ISODate).toStdString();
    j["lastStatus"] = state.lastStatus.toStdString();
    j["stopped"] = state.stopped;
    j["stopReason"] = state.stopReason.toStdString();
    ordered_json e = ordered_json::object();
    e["stationCall"] = state.exercise.stationCall.toStdString();
    e["definitionFile"] = state.exercise.definitionFile.toStdString();
    e["contestName"] = state.exercise.contestName.toStdString();
    e["contestDate"] = state.exercise.contestDate.toStdString();
    e["logFile"] = state.exercise.logFile.toStdString();
    e["claimedScore"] = state.exercise.claimedScore;
    j["exercise"] = e;
    return FileSaver::writeAtomically(folder + fileName(), JsonText::dump(j));
}

bool clear(const QString &folder)
{
    QFile f(folder + fileName());
    return !f.exists() || f.remove();
}

} // namespace Outbox
