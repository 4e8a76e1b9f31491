/*
 * Writes files through QSaveFile, so the target changes only when commit succeeds.
 * writeAllAtomically runs writeAtomically on one thread per job, does the caller's own work in the
 * meantime, then waits for the threads and gathers their results.
 */
#include "core/FileSaver.h"

#include <QDebug>
#include <QSaveFile>
#include <QThread>
#include <memory>
#include <vector>

namespace FileSaver {

Result writeAtomically(const QString &path, const QByteArray &content)
{
    Result r;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        r.error = file.errorString();
    } else if (file.write(content) != content.size()) {
        r.error = file.errorString();
        // After a short write the temporary is discarded, and the old file stays.
        file.cancelWriting();
    } else if (!file.commit()) {
        r.error = file.errorString();
    } else {
        r.ok = true;
    }
    if (!r.ok)
        qCritical().noquote() << "Writing" << path << "failed:" << r.error;
    return r;
}

namespace {
// One file written off the calling thread. The caller waits for it; nothing else is shared.
class WriteThread : public QThread
{
public:
    explicit WriteThread(const Job &job) : m_job(job) {}
    Result result;

protected:
    void run() override { result = writeAtomically(m_job.path, m_job.content); }

private:
    // A copy of its own, so the running thread does not depend on the caller's job list.
    const Job m_job;
};
} // namespace

QVector<Result> writeAllAtomically(const QVector<Job> &jobs, const std::function<void()> &meanwhile)
{
    std::vector<std::unique_ptr<WriteThread>> threads;
    threads.reserve(size_t(jobs.size()));
    for (const Job &job : jobs) {
        threads.push_back(std::make_unique<WriteThread>(job));
        threads.back()->start();
    }
    if (meanwhile)
        meanwhile();
    QVector<Result> results;
    results.reserve(jobs.size());
    for (const auto &t : threads) {
        // The result may be read only after wait() returns. Waiting in job order also puts the
        // results in job order, whichever thread ends first.
        t->wait();
        results.append(t->result);
    }
    return results;
}

} // namespace FileSaver
