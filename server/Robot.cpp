#include "server/Robot.h"

namespace Robot {

Decision decide(const Inspection &inspection, const QString &sender, const std::optional<Current> &current)
{
    if (!inspection.fatal.isEmpty())
        return {Status::refused, inspection.fatal, false};
    if (!current)
        return {Status::current, QString(), false};
    // A check log never takes the place of an entry; it is kept beside it.
    if (inspection.checkLog && !current->checkLog)
        return {Status::history, QStringLiteral("Kontrolllog; das gewertete Log bleibt"), false};
    // Anyone can post under any call: a change of sender or of station waits for the organiser.
    if (current->sender != sender)
        return {Status::held,
                QStringLiteral("von einer anderen Absenderadresse als das gewertete Log (%1); wartet auf den Veranstalter")
                    .arg(current->sender),
                false};
    if (current->station != inspection.station)
        return {Status::held,
                QStringLiteral("andere Stationsangaben als das gewertete Log; wartet auf den Veranstalter"), false};
    return {Status::current, QString(), true};
}

QString statusText(const QString &status)
{
    if (status == Status::current)
        return QStringLiteral("gewertet");
    if (status == Status::history)
        return QStringLiteral("früherer Stand");
    if (status == Status::held)
        return QStringLiteral("zurückgehalten");
    if (status == Status::refused)
        return QStringLiteral("abgelehnt");
    if (status == Status::received)
        return QStringLiteral("empfangen");
    if (status == Status::pending)
        return QStringLiteral("wird geprüft");
    return status;
}

} // namespace Robot
