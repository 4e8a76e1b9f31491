// The log server's connections: a connection that sends nothing holds no worker, waits a
// bounded time and leaves room for the others; the room's bookkeeping on its own.
#include "server/HttpServer.h"
#include "server/WaitingConnections.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

namespace {
using Clock = WaitingConnections::Clock;
using std::chrono::seconds;

// A server on a free loopback port, answering "ok" at /.
struct Running {
    explicit Running(HttpServer::Limits limits) : http(limits)
    {
        http.Get("/", [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
        port = http.bind_to_any_port("127.0.0.1");
        if (port > 0)
            thread = std::thread([this] { http.listen_after_bind(); });
    }
    ~Running()
    {
        http.stop();
        if (thread.joinable())
            thread.join();
    }
    HttpServer http;
    int port = 0;
    std::thread thread;
};

std::unique_ptr<QTcpSocket> connected(int port)
{
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QHostAddress::LocalHost, quint16(port));
    return s->waitForConnected(5000) ? std::move(s) : nullptr;
}

// The reply to GET / on a new connection, or what went wrong.
QByteArray ask(int port)
{
    std::unique_ptr<QTcpSocket> s = connected(port);
    if (!s)
        return "no connection";
    s->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (!answer.endsWith("ok") && clock.elapsed() < 10000 && s->state() == QAbstractSocket::ConnectedState) {
        s->waitForReadyRead(100);
        answer += s->readAll();
    }
    return answer + s->readAll();
}

bool closedByServer(QTcpSocket &s)
{
    s.waitForReadyRead(10);
    return s.state() == QAbstractSocket::UnconnectedState;
}
} // namespace

class TestHttpServer : public QObject
{
    Q_OBJECT
private slots:
    // Which waiting connection gives way when the room is full, and which have waited too long.
    void roomBookkeeping()
    {
        const Clock::time_point t0 = Clock::now();
        WaitingConnections room(3);
        QVERIFY(!room.add(1, "a", t0));
        QVERIFY(!room.add(2, "a", t0 + seconds(1)));
        QVERIFY(!room.add(3, "b", t0 + seconds(2)));
        // Full: the address with the most waiting loses its oldest.
        QCOMPARE(room.add(4, "c", t0 + seconds(3)), std::optional<WaitingConnections::Id>(1));
        QCOMPARE(room.waitingFrom("a"), size_t(1));
        // One each: the one waiting longest gives way, also for its own address.
        QCOMPARE(room.add(5, "b", t0 + seconds(4)), std::optional<WaitingConnections::Id>(2));
        QCOMPARE(room.waitingFrom("a"), size_t(0));
        QVERIFY(room.remove(3));
        QVERIFY(!room.remove(3));
        QVERIFY(!room.add(6, "a", t0 + seconds(5)));
        QCOMPARE(room.expired(t0 + seconds(7), seconds(3)), (std::vector<WaitingConnections::Id>{4, 5}));
        QCOMPARE(room.size(), size_t(1));
        QCOMPARE(room.clear(), std::vector<WaitingConnections::Id>{6});
        QCOMPARE(room.size(), size_t(0));
        // No room at all: a new connection is turned away itself.
        WaitingConnections none(0);
        QCOMPARE(none.add(7, "a", t0), std::optional<WaitingConnections::Id>(7));
    }

    // More silent connections than workers: a request is still answered at once, and the
    // silent ones are closed once they have waited the first-request time.
    void silentConnectionsHoldNoWorker()
    {
        HttpServer::Limits limits;
        limits.workers = 2;
        limits.waitingConnections = 64;
        limits.firstRequestWait = std::chrono::milliseconds(1500);
        Running server(limits);
        QVERIFY(server.port > 0);
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < 10; ++i) {
            silent.push_back(connected(server.port));
            QVERIFY(silent.back());
        }
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 5; ++i) {
            const QByteArray answer = ask(server.port);
            QVERIFY2(answer.startsWith("HTTP/1.1 200") && answer.endsWith("ok"), answer.constData());
        }
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms for five requests").arg(clock.elapsed())));
        for (const auto &s : silent)
            QTRY_VERIFY_WITH_TIMEOUT(closedByServer(*s), 5000);
    }

    // A client that sends its request head a few bytes at a time (each well within the read
    // time-out) loses its connection once the head's time is up; the worker serves others.
    void aTrickledHeadIsCutOff()
    {
        HttpServer::Limits limits;
        limits.workers = 1;
        limits.requestHeadTime = std::chrono::milliseconds(1000);
        Running server(limits);
        QVERIFY(server.port > 0);
        std::unique_ptr<QTcpSocket> slow = connected(server.port);
        QVERIFY(slow);
        const QByteArray head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n\r\n";
        QElapsedTimer clock;
        clock.start();
        int sent = 0;
        QByteArray answer;
        while (slow->state() == QAbstractSocket::ConnectedState && sent < head.size() && clock.elapsed() < 10000) {
            slow->write(head.mid(sent++, 1));
            slow->waitForBytesWritten(100);
            slow->waitForReadyRead(50);
            answer += slow->readAll();
        }
        QVERIFY2(sent < head.size(), "the whole head went out");
        QVERIFY2(!answer.contains("200"), answer.constData());
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QStringLiteral("cut off after %1 ms").arg(clock.elapsed())));
        const QByteArray other = ask(server.port);
        QVERIFY2(other.startsWith("HTTP/1.1 200") && other.endsWith("ok"), other.constData());
    }

    // A full room closes the oldest silent connection of the address with the most waiting;
    // requests are answered all along.
    void aFullRoomMakesSpace()
    {
        HttpServer::Limits limits;
        // One worker takes the connections in the order they came.
        limits.workers = 1;
        limits.waitingConnections = 4;
        limits.firstRequestWait = std::chrono::milliseconds(60000);
        Running server(limits);
        QVERIFY(server.port > 0);
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < 6; ++i) {
            silent.push_back(connected(server.port));
            QVERIFY(silent.back());
        }
        QTRY_VERIFY_WITH_TIMEOUT(closedByServer(*silent[0]) && closedByServer(*silent[1]), 5000);
        for (size_t i = 2; i < silent.size(); ++i)
            QVERIFY2(!closedByServer(*silent[i]), qPrintable(QString::number(i)));
        const QByteArray answer = ask(server.port);
        QVERIFY2(answer.startsWith("HTTP/1.1 200") && answer.endsWith("ok"), answer.constData());
    }
};

QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_httpserver.moc"
