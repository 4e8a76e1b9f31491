#pragma once
// cpp-httplib's server with its connections handled so that waiting costs no worker: a
// connection is given a worker only once its request has begun to arrive. Until then it waits
// in a bounded room watched by one thread (see WaitingConnections), for at most
// `firstRequestWait`. Then the request line and headers must be in within `requestHeadTime`, so
// a client that sends them a byte at a time cannot keep a worker either. Each connection serves
// one request and is closed after the reply.
#include "server/WaitingConnections.h"

#include <httplib.h>

#include <chrono>

class HttpServer : public httplib::Server
{
public:
    struct Limits {
        int workers = 32;                  // requests served at once
        size_t waitingConnections = 512;   // connections waiting for their first bytes
        std::chrono::milliseconds firstRequestWait{5000};
        std::chrono::milliseconds requestHeadTime{10000}; // for the request line and headers, all told
        std::chrono::milliseconds readTimeout{30000};     // for each read of the body
        std::chrono::milliseconds writeTimeout{30000}; // for each write of the reply
    };

    explicit HttpServer(Limits limits);
    ~HttpServer() override;

private:
    class Workers;

    bool process_and_close_socket(socket_t sock) override;
    void serve(socket_t sock);

    const Limits m_limits;
    Workers *m_workers = nullptr; // while listening; owned by the library
};
