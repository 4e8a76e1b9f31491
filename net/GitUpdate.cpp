#include "net/GitUpdate.h"
#include "core/Version.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace GitUpdate {

Step git(const QString &folder, const QStringList &args, int timeoutMs)
{
    Step s;
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("git"), args);
    if (!p.waitForStarted(timeoutMs)) {
        s.error = p.errorString();
        return s;
    }
    s.started = true;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        s.error = QStringLiteral("git %1: keine Antwort innerhalb von %2 s").arg(args.join(QLatin1Char(' '))).arg(timeoutMs / 1000);
    } else {
        s.finished = true;
        s.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

bool isOwnWorkingCopy(const QString &folder, QString *why, int timeoutMs)
{
    const Step top = git(folder, {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, timeoutMs);
    if (!top.started || !top.finished) {
        *why = top.error;
        return false;
    }
    if (top.exitCode != 0) {
        *why = QStringLiteral("kein git Arbeitsverzeichnis: ") + top.err.trimmed();
        return false;
    }
    const QString topLevel = QFileInfo(top.out.trimmed()).canonicalFilePath();
    const QString self = QFileInfo(folder).canonicalFilePath();
    if (topLevel != self) {
        *why = QStringLiteral("Programmordner ist nicht die oberste Ebene seines git Arbeitsverzeichnisses (") + topLevel
               + QStringLiteral(")");
        return false;
    }
    return true;
}

Result run(const QString &folder, int timeoutMs)
{
    Result r;
    if (!isOwnWorkingCopy(folder, &r.error, timeoutMs))
        return r;
    const Step status = git(folder, {QStringLiteral("status")}, timeoutMs);
    if (!status.finished || status.exitCode != 0) {
        r.error = status.error.isEmpty() ? status.err.trimmed() : status.error;
        return r;
    }
    for (int i = 0; i < 2; ++i) {
        const Step reset = git(folder, {QStringLiteral("reset"), QStringLiteral("--hard")}, timeoutMs);
        if (!reset.finished || reset.exitCode != 0) {
            r.error = reset.error.isEmpty() ? reset.err.trimmed() : reset.error;
            return r;
        }
    }
    const Step pull = git(folder, {QStringLiteral("pull"), QStringLiteral("origin"), QStringLiteral("master")}, timeoutMs);
    if (!pull.finished) {
        r.error = pull.error;
        r.pullErr = pull.err;
        return r;
    }
    r.pulled = true;
    r.pullOut = pull.out;
    r.pullErr = pull.err;
    r.ok = pull.exitCode == 0;
    return r;
}

} // namespace GitUpdate

namespace VersionSource {
namespace {
// The text between the first two double quotes of the first line that begins with `key`.
QString quotedValue(const QByteArray &source, QLatin1String key)
{
    const QStringList lines = QString::fromUtf8(source).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.startsWith(key))
            continue;
        const QStringList parts = line.split(QLatin1Char('"'));
        return parts.size() >= 3 ? parts.at(1) : QString();
    }
    return QString();
}
} // namespace

QString publishedVersion(const QByteArray &source) { return quotedValue(source, QLatin1String("versioninfo")); }
QString downloadURL(const QByteArray &source) { return quotedValue(source, QLatin1String("downloadurl")); }
Published parse(const QByteArray &source) { return {publishedVersion(source), downloadURL(source)}; }
QString ownArchitecture()
{
    return QStringLiteral(ZEFA_DEB_ARCH);
}

QString packageFileName(const QString &version, const QString &architecture)
{
    static const QRegularExpression debianVersion(QStringLiteral("^[0-9][A-Za-z0-9.+~-]{0,63}$"));
    static const QRegularExpression debianArchitecture(QStringLiteral("^[a-z0-9][a-z0-9-]{0,31}$"));
    if (!debianVersion.match(version).hasMatch() || !debianArchitecture.match(architecture).hasMatch())
        return QString();
    return QStringLiteral("brisolvanezefa_") + version + QLatin1Char('_') + architecture + QStringLiteral(".deb");
}
} // namespace VersionSource
