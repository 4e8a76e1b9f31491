/*
 * Drops one copy of the prefill when a complete call was typed after it.
 */
#include "core/CallSign.h"

#include <algorithm>

namespace CallSign {

Typed withoutDoubledPrefill(const QString &text, int cursor)
{
    const QString p = prefill();
    const int n = p.size();
    // The size test guards at(2 * n): "OEOE" has no fifth character.
    if (text.size() > 2 * n && text.startsWith(p + p) && text.at(2 * n) >= QLatin1Char('0')
        && text.at(2 * n) <= QLatin1Char('9'))
        return {text.mid(n), std::max(0, cursor - n)};
    return {text, cursor};
}

} // namespace CallSign
