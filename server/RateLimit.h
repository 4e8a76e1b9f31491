#pragma once
// At most `perMinute` requests from one sender address within any minute; safe to call from
// the server's worker threads.
#include <QHash>
#include <QMutex>
#include <QString>
#include <chrono>
#include <deque>

class RateLimit
{
public:
    explicit RateLimit(int perMinute) : m_perMinute(perMinute) {}

    // Whether one more request from `sender` at `now` stays within the limit (and counts it).
    bool admit(const QString &sender, std::chrono::steady_clock::time_point now)
    {
        QMutexLocker locker(&m_lock);
        auto &times = m_recent[sender];
        while (!times.empty() && now - times.front() >= std::chrono::minutes(1))
            times.pop_front();
        if (int(times.size()) >= m_perMinute)
            return false;
        times.push_back(now);
        // Addresses that went quiet are forgotten, so the table stays small.
        if (m_recent.size() > 10000)
            for (auto it = m_recent.begin(); it != m_recent.end();)
                it = it->empty() || now - it->back() >= std::chrono::minutes(1) ? m_recent.erase(it) : std::next(it);
        return true;
    }

private:
    const int m_perMinute;
    QMutex m_lock;
    QHash<QString, std::deque<std::chrono::steady_clock::time_point>> m_recent;
};
