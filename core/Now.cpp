/*
 * Answers every time query through utc(), which calls the replaceable source or, when none is set,
 * reads the system clock.
 */
#include "core/Now.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex &sourceMutex()
{
    static QMutex mutex;
    return mutex;
}
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

namespace Now {
QDateTime utc()
{
    QMutexLocker lock(&sourceMutex());
    if (!source())
        return QDateTime::currentDateTimeUtc();
    // The source runs while the mutex is held, so it must not call back into Now.
    return source()().toUTC();
}

QDateTime local()
{
    return utc().toLocalTime();
}

QDate localDate()
{
    return local().date();
}

void setSource(std::function<QDateTime()> s)
{
    QMutexLocker lock(&sourceMutex());
    source() = std::move(s);
}

void setFixed(const QDateTime &moment)
{
    setSource([moment] { return moment; });
}

void reset()
{
    setSource({});
}
} // namespace Now
