#pragma once
// A tiny HTTP server on loopback for tests: answers every request with a fixed status and
// body, or never answers at all.
#include <QTcpServer>
#include <QTcpSocket>

class LocalHttpServer : public QTcpServer
{
public:
    int status = 200;
    QByteArray body;
    bool silent = false; // accept the connection, never answer
    int requests = 0;

    LocalHttpServer() { listen(QHostAddress::LocalHost, 0); }
    QString url(const QString &path = QStringLiteral("/OeCallList.txt")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            socket->readAll();
            ++requests;
            if (silent)
                return;
            const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/plain\r\n"
                                    + "Content-Length: " + QByteArray::number(body.size())
                                    + "\r\nConnection: close\r\n\r\n";
            socket->write(head + body);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};
