/*
 * Runs git in a given folder, one step at a time and without blocking, and reads a version and a
 * download address out of a source text. A step's end, its failure to start and its timeout all
 * lead through stepEnded to the step's callback, which may start the next git. An update chains
 * the working copy check, status, two hard resets and a pull, stops at the first failure and
 * reports through done.
 */
#include "net/GitUpdate.h"
#include "core/Version.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

namespace GitUpdate {

Runner::Runner(const QString &folder, int timeoutMs, QObject *parent)
    : QObject(parent), m_folder(folder), m_timeoutMs(timeoutMs), m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        // The text travels on the process itself: the finished handler reads it and takes a
        // non-empty one to mean the step timed out. The seconds are whole, so 2500 ms is shown as
        // 2 s.
        m_process->setProperty("zefaError", QStringLiteral("git %1: keine Antwort innerhalb von %2 s")
                                                .arg(m_process->arguments().join(QLatin1Char(' ')))
                                                .arg(m_timeoutMs / 1000));
        m_process->kill(); // finished follows
    });
}

Runner::~Runner()
{
    if (m_process) {
        // Disconnected first, so that the kill does not run a callback on a runner being
        // destroyed.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

void Runner::git(const QStringList &args, std::function<void(const Step &)> next)
{
    m_next = std::move(next);
    m_process = new QProcess(this);
    m_process->setWorkingDirectory(m_folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes git fail instead of asking for a password on a terminal, where it would wait until the
    // deadline.
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    m_process->setProcessEnvironment(env);
    QProcess *p = m_process;
    connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, [this, p](int exitCode, QProcess::ExitStatus status) {
        Step s;
        s.started = true;
        s.error = p->property("zefaError").toString();
        s.finished = s.error.isEmpty();
        if (s.finished)
            s.exitCode = status == QProcess::NormalExit ? exitCode : -1;
        s.out = QString::fromUtf8(p->readAllStandardOutput());
        s.err = QString::fromUtf8(p->readAllStandardError());
        stepEnded(s);
    });
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError error) {
        // A git that ran reports through finished; one that never started only here.
        if (error != QProcess::FailedToStart)
            return;
        Step s;
        s.error = p->errorString();
        stepEnded(s);
    });
    // Started before the process: a start that fails at once can call stepEnded from within start,
    // which must find the deadline running to stop it.
    m_deadline->start(m_timeoutMs);
    p->start(QStringLiteral("git"), args);
}

void Runner::stepEnded(const Step &step)
{
    m_deadline->stop();
    // Deleted later because this runs inside a signal of that very process.
    m_process->deleteLater();
    m_process = nullptr;
    // The next step may start another git.
    const std::function<void(const Step &)> next = std::move(m_next);
    m_next = nullptr;
    next(step);
}

void Runner::checkThen(std::function<void(bool, const QString &)> next)
{
    git({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, [this, next](const Step &top) {
        if (!top.started || !top.finished)
            return next(false, top.error);
        if (top.exitCode != 0)
            return next(false, QStringLiteral("kein git Arbeitsverzeichnis: ") + top.err.trimmed());
        // Canonical paths make a folder reached through a symbolic link compare equal. A folder
        // inside another working copy, such as /a/b under /a, is refused, because a hard reset
        // would act on the whole of /a.
        const QString topLevel = QFileInfo(top.out.trimmed()).canonicalFilePath();
        if (topLevel != QFileInfo(m_folder).canonicalFilePath())
            return next(false, QStringLiteral("Programmordner ist nicht die oberste Ebene seines git Arbeitsverzeichnisses (")
                                   + topLevel + QStringLiteral(")"));
        next(true, QString());
    });
}

bool Runner::checkWorkingCopy()
{
    if (busy())
        return false;
    checkThen([this](bool own, const QString &why) { emit checked(own, why); });
    return true;
}

namespace {
QString stepError(const Step &s) { return s.error.isEmpty() ? s.err.trimmed() : s.error; }
} // namespace

bool Runner::update()
{
    if (busy())
        return false;
    checkThen([this](bool own, const QString &why) {
        if (!own) {
            Result r;
            r.error = why;
            emit done(r);
            return;
        }
        git({QStringLiteral("status")}, [this](const Step &status) {
            if (!status.finished || status.exitCode != 0) {
                Result r;
                r.error = stepError(status);
                emit done(r);
                return;
            }
            resetThenPull(2);
        });
    });
    return true;
}

// Goes round through the callbacks: 2 and 1 each run a reset, 0 goes on to the pull. The resets
// throw away uncommitted changes to tracked files.
void Runner::resetThenPull(int resetsLeft)
{
    if (resetsLeft > 0) {
        git({QStringLiteral("reset"), QStringLiteral("--hard")}, [this, resetsLeft](const Step &reset) {
            if (!reset.finished || reset.exitCode != 0) {
                Result r;
                r.error = stepError(reset);
                emit done(r);
                return;
            }
            resetThenPull(resetsLeft - 1);
        });
        return;
    }
    git({QStringLiteral("pull"), QStringLiteral("origin"), QStringLiteral("master")}, [this](const Step &pull) {
        Result r;
        r.pullErr = pull.err;
        if (!pull.finished) {
            r.error = pull.error;
        } else {
            // Says that git ended before the deadline, while ok also needs exit code 0: a pull
            // ending with 1 is pulled but not ok, and its messages are in pullOut and pullErr.
            r.pulled = true;
            r.pullOut = pull.out;
            r.ok = pull.exitCode == 0;
        }
        emit done(r);
    });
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
        // A line key="1.2" splits into three parts with 1.2 in the middle. With fewer than two
        // quotes the result is a null string, and later lines are not tried.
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
    // Version 1.4.2 and architecture amd64 give brisolvanezefa_1.4.2_amd64.deb. A slash, or an
    // epoch as in 1:2.0, fails the pattern and gives a null string, so the name holds no folder
    // part.
    if (!debianVersion.match(version).hasMatch() || !debianArchitecture.match(architecture).hasMatch())
        return QString();
    return QStringLiteral("brisolvanezefa_") + version + QLatin1Char('_') + architecture + QStringLiteral(".deb");
}
} // namespace VersionSource
