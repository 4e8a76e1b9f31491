#pragma once
// The connections that are open but have not sent their request yet. They hold no worker while
// they wait; the room is bounded, and when it is full the address that keeps the most
// connections waiting loses its oldest one, so one address that opens connections and sends
// nothing cannot keep the others' requests out.
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

class WaitingConnections
{
public:
    using Clock = std::chrono::steady_clock;
    using Id = unsigned long long;

    explicit WaitingConnections(size_t capacity) : m_capacity(capacity) {}

    // Takes in connection `id` from `address`; returns the connection to close to make room
    // (`id` itself when the room has no room at all).
    std::optional<Id> add(Id id, const std::string &address, Clock::time_point since);
    // Takes a connection out (it sent its request or went away); false when it was not here.
    bool remove(Id id);
    // Takes out and returns every connection that has waited `wait` or longer by `now`.
    std::vector<Id> expired(Clock::time_point now, Clock::duration wait);
    // Takes out and returns every connection.
    std::vector<Id> clear();

    size_t size() const { return m_waiting.size(); }
    size_t waitingFrom(const std::string &address) const;

private:
    struct Entry {
        std::string address;
        Clock::time_point since;
        unsigned long long order;
    };
    const size_t m_capacity;
    unsigned long long m_next = 0;
    std::map<Id, Entry> m_waiting;
    std::map<std::string, std::deque<Id>> m_byAddress; // oldest first
};
