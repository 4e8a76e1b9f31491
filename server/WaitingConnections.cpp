#include "server/WaitingConnections.h"

#include <algorithm>

std::optional<WaitingConnections::Id> WaitingConnections::add(Id id, const std::string &address, Clock::time_point since)
{
    if (m_capacity == 0)
        return id;
    std::optional<Id> dropped;
    if (m_waiting.size() >= m_capacity) {
        // The address with the most connections waiting; among equals the one waiting longest.
        const std::deque<Id> *most = nullptr;
        for (const auto &[from, ids] : m_byAddress) {
            if (!most || ids.size() > most->size()
                || (ids.size() == most->size() && m_waiting.at(ids.front()).order < m_waiting.at(most->front()).order))
                most = &ids;
        }
        dropped = most->front();
        remove(*dropped);
    }
    m_waiting[id] = Entry{address, since, m_next++};
    m_byAddress[address].push_back(id);
    return dropped;
}

bool WaitingConnections::remove(Id id)
{
    const auto it = m_waiting.find(id);
    if (it == m_waiting.end())
        return false;
    const auto from = m_byAddress.find(it->second.address);
    from->second.erase(std::find(from->second.begin(), from->second.end(), id));
    if (from->second.empty())
        m_byAddress.erase(from);
    m_waiting.erase(it);
    return true;
}

std::vector<WaitingConnections::Id> WaitingConnections::expired(Clock::time_point now, Clock::duration wait)
{
    std::vector<Id> out;
    for (const auto &[id, entry] : m_waiting)
        if (now - entry.since >= wait)
            out.push_back(id);
    for (Id id : out)
        remove(id);
    return out;
}

std::vector<WaitingConnections::Id> WaitingConnections::clear()
{
    std::vector<Id> out;
    out.reserve(m_waiting.size());
    for (const auto &entry : m_waiting)
        out.push_back(entry.first);
    m_waiting.clear();
    m_byAddress.clear();
    return out;
}

size_t WaitingConnections::waitingFrom(const std::string &address) const
{
    const auto it = m_byAddress.find(address);
    return it == m_byAddress.end() ? 0 : it->second.size();
}
