/*
 * Marks empty content as fatal; other content gets a default Inspection.
 */
#include "server/Inspect.h"

namespace Robot {

Inspection inspect(const QByteArray &content)
{
    Inspection result;
    if (content.isEmpty())
        result.fatal = QStringLiteral("Die Datei ist leer");
    return result;
}

} // namespace Robot
