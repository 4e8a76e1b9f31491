#pragma once
// The robot's full reading of the contest logs, after their upload was confirmed: warnings with
// line numbers, contacts, category, and the decision whether a log counts, is held or is kept
// as history. Uploads wait in the database as pending until then, so a log confirmed just
// before the server ended is read at the next start. One worker reads them in the order they
// arrived, at a lower priority than the replies.
#include "server/Store.h"
#include "server/logcheck/ContestCatalog.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class PendingReader
{
public:
    PendingReader(LogStore &store, const LogCheck::ContestCatalog &catalog);
    ~PendingReader();

    // Starts the worker; it reads what is pending now and whatever arrives later.
    void start();
    // A new upload is pending.
    void wake();
    // Ends the worker after the log it is reading.
    void stop();

private:
    void run();
    // Reads the pending logs once; true when any of them was settled.
    bool round();

    LogStore &m_store;
    const LogCheck::ContestCatalog &m_catalog;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_wake = false;
    bool m_stop = false;
};
