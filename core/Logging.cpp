/*
 * Routes Qt's log messages through one handler that drops debug output, writes critical and fatal
 * messages to standard error and appends everything from info on to a daily file. install() opens
 * the file and puts the handler in place, and uninstall() undoes both. One mutex guards the file
 * pointer, the saved handler and the writes, since messages can arrive on any thread. The
 * formatting functions keep no state and work without an installed handler.
 */
#include "core/Logging.h"
#include "core/Now.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>
#include <cstring>

Q_LOGGING_CATEGORY(zefaCritical, "critical")

namespace ZefaLog {
namespace {
QMutex g_mutex;
QFile *g_file = nullptr;
QtMessageHandler g_previous = nullptr;

QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg)
        return;
    const QString level = levelName(type, context.category);
    // Taken before the lock, so a message that has to wait for another thread still carries the
    // moment it was logged.
    const QDateTime now = Now::local();
    QMutexLocker lock(&g_mutex);
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        const QByteArray l = stderrLine(now, level, message).toUtf8() + '\n';
        std::fwrite(l.constData(), 1, size_t(l.size()), stderr);
        std::fflush(stderr);
    }
    if (g_file) {
        const QByteArray l = fileLine(now, level, context.line, message).toUtf8() + '\n';
        g_file->write(l);
        // Qt ends the program once the handler returns from a fatal message, so a line still
        // buffered here would be lost.
        g_file->flush();
    }
}

// Needs g_mutex held by the caller. g_file is set only after a successful open, so a failed
// attempt leaves it null and install() can try the next folder.
bool tryOpen(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    auto *f = new QFile(QDir(folder).filePath(name));
    if (!f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        delete f;
        return false;
    }
    g_file = f;
    return true;
}
} // namespace

QString dailyFileName(const QDate &utcDate)
{
    return utcDate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" BrisolvaneZEFA.error");
}

QString levelName(QtMsgType type, const char *category)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("DEBUG");
    case QtInfoMsg: return QStringLiteral("INFO");
    case QtWarningMsg: return QStringLiteral("WARNING");
    case QtCriticalMsg:
        // ZEFA_CRITICAL() and plain qCritical() arrive with the same message type, so only the
        // category text separates them. It must match the name given to Q_LOGGING_CATEGORY above;
        // a null category counts as ERROR.
        return (category && std::strcmp(category, "critical") == 0) ? QStringLiteral("CRITICAL")
                                                                    : QStringLiteral("ERROR");
    case QtFatalMsg: return QStringLiteral("CRITICAL");
    }
    return QStringLiteral("INFO");
}

QString stderrLine(const QDateTime &local, const QString &level, const QString &message)
{
    return stamp(local) + QStringLiteral(" | ") + level + QStringLiteral(": ") + message;
}

QString fileLine(const QDateTime &local, const QString &level, int line, const QString &message)
{
    return stamp(local) + QStringLiteral(" | ") + level + QStringLiteral(" | ") + QString::number(line)
           + QStringLiteral(": ") + message;
}

QString install(const QString &folder)
{
    QMutexLocker lock(&g_mutex);
    // The name uses the UTC date while the lines carry local time: at UTC+2, a start at 00:30 on 2
    // May opens the file of 1 May. The name is fixed when the file is opened and does not change
    // at midnight.
    const QString name = dailyFileName(Now::utc().date());
    QString used;
    if (!g_file) {
        // A folder that does not exist yet is not writable either, so it leads to the fallback
        // instead of being created.
        if (QFileInfo(folder).isWritable() && tryOpen(folder, name)) {
            used = g_file->fileName();
        } else {
            const QString fallback = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            if (tryOpen(fallback, name))
                used = g_file->fileName();
        }
    } else {
        used = g_file->fileName();
    }
    // Without this check a second install() would save our own handler as the previous one, and
    // uninstall() would put it back. The handler is installed even when no file opened, so
    // standard error still gets its lines.
    if (!g_previous)
        g_previous = qInstallMessageHandler(handler);
    return used;
}

void uninstall()
{
    QMutexLocker lock(&g_mutex);
    if (g_previous) {
        qInstallMessageHandler(g_previous);
        g_previous = nullptr;
    } else {
        qInstallMessageHandler(nullptr);
    }
    delete g_file;
    g_file = nullptr;
}

} // namespace ZefaLog
