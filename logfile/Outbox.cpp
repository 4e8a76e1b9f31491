/*
 * Keeps the retry state of an unconfirmed submission as a small JSON file. A failed attempt passes
 * through afterFailure, whose result save must write to outlast a restart; load brings it back and
 * due decides on the next attempt. The functions share no state beyond that file.
 */
#include "logfile/Outbox.h"

#include "core/JsonText.h"

#include <QFile>

namespace Outbox {

int retryDelayMinutes(int failures)
{
    static const int steps[] = {1, 2, 5, 10};
    if (failures < 1)
        return steps[0];
    // The bound must match the table's length: 3 failures give steps[2], 5 minutes.
    return failures <= 4 ? steps[failures - 1] : 10;
}

State afterFailure(const State &state, const QDateTime &nowUtc, const QString &status)
{
    State s = state;
    s.pending = true;
    s.failures = state.failures + 1;
    // Uses the count already raised, so a first failure waits 1 minute.
    s.nextRetryUtc = nowUtc.addSecs(60 * retryDelayMinutes(s.failures));
    s.lastStatus = status;
    return s;
}

bool due(const State &state, const QDateTime &nowUtc)
{
    // Without a valid retry time, as after an unreadable file, the submission is due at once.
    return state.pending && (!state.nextRetryUtc.isValid() || nowUtc >= state.nextRetryUtc);
}

QString indicatorText(const State &state)
{
    return QStringLiteral("Log nicht übermittelt – neuer Versuch um ") + state.nextRetryUtc.toUTC().toString(QStringLiteral("HH:mm"));
}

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
        return s;
    }
    try {
        const ordered_json j = JsonText::parse(f.readAll());
        // Missing keys take defaults; a wrong type throws, leaving later fields unset.
        s.pending = j.value("pending", true);
        s.failures = j.value("failures", 0);
        s.nextRetryUtc = QDateTime::fromString(QString::fromStdString(j.value("nextRetryUtc", std::string())), Qt::ISODate);
        s.lastStatus = QString::fromStdString(j.value("lastStatus", std::string()));
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return s;
}

FileSaver::Result save(const QString &folder, const State &state)
{
    ordered_json j = ordered_json::object();
    j["pending"] = state.pending;
    j["failures"] = state.failures;
    // UTC is written with a "Z", so load gets the same instant back.
    j["nextRetryUtc"] = state.nextRetryUtc.toUTC().toString(Qt::ISODate).toStdString();
    j["lastStatus"] = state.lastStatus.toStdString();
    return FileSaver::writeAtomically(folder + fileName(), JsonText::dump(j));
}

bool clear(const QString &folder)
{
    QFile f(folder + fileName());
    // A file already absent counts as success.
    return !f.exists() || f.remove();
}

} // namespace Outbox
