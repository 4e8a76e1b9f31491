#pragma once
// Updating a program folder that is a git working copy of its own: git status, reset --hard
// (twice) and pull origin master, each bounded by a deadline, with no terminal prompts. Git
// runs as a child process followed through its signals; the caller's thread never waits for it.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;
class QTimer;

namespace GitUpdate {

struct Step {
    bool started = false;
    bool finished = false; // within the deadline
    int exitCode = -1;
    QString out;
    QString err;
    QString error; // why it did not start or finish
};

struct Result {
    bool ok = false;       // the pull ran and ended with exit code 0
    bool pulled = false;   // the pull ran (ok or not)
    QString pullOut;       // the pull's standard output
    QString pullErr;       // the pull's standard error
    QString error;         // why it failed before or at the pull
};

// Runs the steps of one folder, one git process at a time. A runner does one job at a time:
// a call while it is busy is refused (false).
class Runner : public QObject
{
    Q_OBJECT
public:
    Runner(const QString &folder, int timeoutMs, QObject *parent = nullptr);
    // A git still running is killed.
    ~Runner() override;

    // Whether the folder is the top level of its own git working copy (not a folder inside a
    // larger one, whose uncommitted work a reset would wipe): reported by `checked`.
    bool checkWorkingCopy();
    // The whole update, refusing a folder that is not its own working copy: reported by `done`.
    bool update();
    bool busy() const { return m_process != nullptr; }

signals:
    void checked(bool own, const QString &why);
    void done(const GitUpdate::Result &result);

private:
    // Runs git with `args` in the folder, then `next` with what it came to; kills it at the deadline.
    void git(const QStringList &args, std::function<void(const Step &)> next);
    void stepEnded(const Step &step);
    // The working-copy check, then `next` with its outcome.
    void checkThen(std::function<void(bool own, const QString &why)> next);
    void resetThenPull(int resetsLeft);

    const QString m_folder;
    const int m_timeoutMs;
    QProcess *m_process = nullptr;
    QTimer *m_deadline = nullptr;
    std::function<void(const Step &)> m_next;
};

} // namespace GitUpdate

namespace VersionSource {
// The version between the first two double quotes of the first line that begins with
// "versioninfo"; empty when there is no such line.
QString publishedVersion(const QByteArray &source);
// The address where the published version can be downloaded: between the first two double
// quotes of the first line that begins with "downloadurl"; empty when there is no such line.
QString downloadURL(const QByteArray &source);

// What a version check found; an empty version when the source could not be read.
struct Published {
    QString version;
    QString downloadURL;
};
Published parse(const QByteArray &source);

// The Debian architecture this program was built for ("amd64"), the one its package names.
QString ownArchitecture();
// The file name of this program's Debian package of `version` for `architecture`, as the
// package build names it: "brisolvanezefa_1.21_amd64.deb". Empty when the version is not
// made of the characters of a Debian version alone: it comes from outside and is shown
// inside a command the operator may copy.
QString packageFileName(const QString &version, const QString &architecture);
} // namespace VersionSource
