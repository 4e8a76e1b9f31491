#include "server/HttpServer.h"

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include <netdb.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Waits until `sock` has `events` (POLLIN or POLLOUT), at most `timeout`.
bool waitFor(socket_t sock, short events, std::chrono::milliseconds timeout)
{
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd p{sock, events, 0};
        const int n = ::poll(&p, 1, int(std::max<long long>(0, left.count())));
        if (n > 0)
            return true; // also on hang-up or error: the read or write that follows says which
        if (n == 0 || errno != EINTR)
            return false;
    }
}

void closeSocket(socket_t sock)
{
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

std::string numericAddress(const sockaddr_storage &addr, socklen_t len, int *port)
{
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr *>(&addr), len, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return std::string();
    if (port)
        *port = std::atoi(service);
    return host;
}

std::string peerAddress(socket_t sock, int *port = nullptr)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(sock, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return std::string();
    return numericAddress(addr, len, port);
}

// One connection as the library reads the request from it and writes the reply, buffered so
// that the library's byte-by-byte reading of the head costs no system call per byte.
class ConnectionStream final : public httplib::Stream
{
public:
    ConnectionStream(socket_t sock, const HttpServer::Limits &limits)
        : m_sock(sock), m_headEnd(Clock::now() + limits.requestHeadTime), m_readTimeout(limits.readTimeout),
          m_writeTimeout(limits.writeTimeout)
    {
    }

    bool is_readable() const override { return m_begin < m_end || waitFor(m_sock, POLLIN, readWait()); }
    bool is_writable() const override { return waitFor(m_sock, POLLOUT, m_writeTimeout); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_begin == m_end) {
            if (!waitFor(m_sock, POLLIN, readWait()))
                return -1;
            ssize_t n;
            do
                n = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0)
                return n;
            m_begin = 0;
            m_end = size_t(n);
        }
        const size_t count = std::min(size, m_end - m_begin);
        std::memcpy(ptr, m_buffer + m_begin, count);
        m_begin += count;
        if (!m_headRead)
            followHead(ptr, count);
        return ssize_t(count);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!waitFor(m_sock, POLLOUT, m_writeTimeout))
            return -1;
        ssize_t n;
        do
            n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { ip = peerAddress(m_sock, &port); }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ip = ::getsockname(m_sock, reinterpret_cast<sockaddr *>(&addr), &len) == 0 ? numericAddress(addr, len, &port)
                                                                                  : std::string();
    }

    socket_t socket() const override { return m_sock; }

private:
    // How long the next read may wait: the head has a deadline of its own.
    std::chrono::milliseconds readWait() const
    {
        if (m_headRead)
            return m_readTimeout;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_headEnd - Clock::now());
        return std::max(std::chrono::milliseconds(0), std::min(left, m_readTimeout));
    }
    // The head ends with its first empty line.
    void followHead(const char *bytes, size_t count)
    {
        for (size_t i = 0; i < count && !m_headRead; ++i) {
            if (bytes[i] == '\n') {
                m_headRead = m_lineLength == 0 && m_lines > 0;
                m_lineLength = 0;
                ++m_lines;
            } else if (bytes[i] != '\r') {
                ++m_lineLength;
            }
        }
    }

    const socket_t m_sock;
    const Clock::time_point m_headEnd;
    bool m_headRead = false;
    int m_lines = 0;
    int m_lineLength = 0;
    const std::chrono::milliseconds m_readTimeout;
    const std::chrono::milliseconds m_writeTimeout;
    char m_buffer[16 * 1024];
    size_t m_begin = 0;
    size_t m_end = 0;
};
} // namespace

// The library's task queue for one run of the server: its worker pool, and the thread that
// watches the connections waiting for their first bytes and hands each to a worker once they
// arrive.
class HttpServer::Workers : public httplib::TaskQueue
{
public:
    Workers(HttpServer &server, const Limits &limits)
        : m_server(server), m_pool(size_t(limits.workers)), m_room(limits.waitingConnections),
          m_firstRequestWait(limits.firstRequestWait), m_epoll(::epoll_create1(EPOLL_CLOEXEC))
    {
        if (m_epoll < 0)
            qCritical().noquote() << "Cannot watch waiting connections:" << std::strerror(errno);
        else
            m_watcher = std::thread([this] { watch(); });
    }

    ~Workers() override
    {
        if (m_epoll >= 0)
            ::close(m_epoll);
    }

    void enqueue(std::function<void()> fn) override { m_pool.enqueue(std::move(fn)); }

    void shutdown() override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
        }
        if (m_watcher.joinable())
            m_watcher.join();
        std::vector<WaitingConnections::Id> waiting;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            waiting = m_room.clear();
        }
        for (WaitingConnections::Id id : waiting)
            closeSocket(socketOf(id));
        m_pool.shutdown();
    }

    // A connection whose request has not begun: it waits in the room (which may close an
    // earlier one to make space), or is closed when the server is stopping. False when the room
    // cannot watch connections at all; then the caller serves it at once.
    bool wait(socket_t sock)
    {
        const std::string address = peerAddress(sock);
        std::vector<socket_t> closing;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_epoll < 0)
                return false;
            if (m_stopping) {
                closing.push_back(sock);
            } else {
                const WaitingConnections::Id id = idOf(sock);
                const std::optional<WaitingConnections::Id> dropped = m_room.add(id, address, Clock::now());
                if (dropped && *dropped != id) {
                    forget(*dropped);
                    closing.push_back(socketOf(*dropped));
                }
                epoll_event event{};
                event.events = EPOLLIN | EPOLLRDHUP;
                event.data.u64 = id;
                if (dropped == id || ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, sock, &event) != 0) {
                    m_room.remove(id);
                    closing.push_back(sock);
                }
            }
        }
        for (socket_t s : closing)
            closeSocket(s);
        return true;
    }

private:
    // Each stay in the room gets an id of its own, so an event for a socket number that was
    // closed and given out again is not taken for the new connection's.
    WaitingConnections::Id idOf(socket_t sock) { return (++m_stays << 32) | WaitingConnections::Id(unsigned(sock)); }
    static socket_t socketOf(WaitingConnections::Id id) { return socket_t(unsigned(id & 0xffffffffu)); }
    // Called with the lock held, for a connection taken out of the room.
    void forget(WaitingConnections::Id id) { ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, socketOf(id), nullptr); }

    void watch()
    {
        epoll_event events[64];
        for (;;) {
            const int n = ::epoll_wait(m_epoll, events, 64, 100);
            std::vector<WaitingConnections::Id> ready;
            std::vector<WaitingConnections::Id> expired;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_stopping)
                    return;
                for (int i = 0; i < n; ++i) {
                    if (m_room.remove(events[i].data.u64)) {
                        forget(events[i].data.u64);
                        ready.push_back(events[i].data.u64);
                    }
                }
                expired = m_room.expired(Clock::now(), m_firstRequestWait);
                for (WaitingConnections::Id id : expired)
                    forget(id);
            }
            for (WaitingConnections::Id id : ready) {
                const socket_t sock = socketOf(id);
                m_pool.enqueue([this, sock] { m_server.serve(sock); });
            }
            for (WaitingConnections::Id id : expired)
                closeSocket(socketOf(id));
        }
    }

    HttpServer &m_server;
    httplib::ThreadPool m_pool;
    std::mutex m_lock;
    WaitingConnections m_room;
    const std::chrono::milliseconds m_firstRequestWait;
    const int m_epoll;
    bool m_stopping = false;
    WaitingConnections::Id m_stays = 0;
    std::thread m_watcher;
};

HttpServer::HttpServer(Limits limits) : m_limits(limits)
{
    new_task_queue = [this] {
        m_workers = new Workers(*this, m_limits);
        return m_workers;
    };
}

HttpServer::~HttpServer() = default;

bool HttpServer::process_and_close_socket(socket_t sock)
{
    pollfd p{sock, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 || !m_workers->wait(sock))
        serve(sock);
    return true;
}

void HttpServer::serve(socket_t sock)
{
    ConnectionStream stream(sock, m_limits);
    bool closed = false;
    process_request(stream, /*close_connection=*/true, closed, nullptr);
    closeSocket(sock);
}
