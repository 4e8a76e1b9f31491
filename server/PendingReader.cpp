#include "server/PendingReader.h"

#include "server/RobotReading.h"

#include <QDebug>
#include <QFile>

#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

PendingReader::PendingReader(LogStore &store, const LogCheck::ContestCatalog &catalog) : m_store(store), m_catalog(catalog) {}

PendingReader::~PendingReader() { stop(); }

void PendingReader::start()
{
    if (m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
    }
    m_thread = std::thread([this] { run(); });
}

void PendingReader::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wake = true;
    }
    m_woken.notify_one();
}

void PendingReader::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_woken.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void PendingReader::run()
{
    // The replies to the stations come first: on Linux a thread has a nice value of its own.
    if (::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 10) != 0)
        qWarning() << "Log inspection runs at the priority of the replies";
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            m_wake = false;
        }
        if (round())
            continue;
        // Nothing left, or only logs that wait for another server: look again when an upload
        // arrives, and now and then for those of other servers on the same database.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_woken.wait_for(lock, std::chrono::seconds(2), [this] { return m_stop || m_wake; });
    }
}

bool PendingReader::round()
{
    bool settled = false;
    for (const UploadRow &row : m_store.pending()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                break;
        }
        QFile file(m_store.filePath(row.id));
        // Not yet in place: another server on the same database is still storing it.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const Robot::Inspection inspection = Robot::inspect(file.readAll(), row.call, m_catalog);
        QString error;
        const LogStore::Settled done = m_store.settle(row, inspection, &error);
        if (done == LogStore::Settled::Failed)
            qCritical().noquote() << "Inspection of upload" << row.id << "for" << row.call << "not stored:" << error;
        else if (done == LogStore::Settled::Done)
            qInfo().noquote() << "Inspected upload" << row.id << "for" << row.call << ":" << inspection.qsos << "QSO,"
                              << inspection.warnings.size() << "warnings";
        settled = settled || done == LogStore::Settled::Done;
    }
    return settled;
}
