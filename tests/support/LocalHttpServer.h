#pragma once

// An HTTP server on the loopback address for tests that send real requests: a reply per path (status and
// body), a redirect, a path whose reply is held until released, or no reply at all; every request recorded
// with its headers, and every connection counted (also one that never sends a request). Runs on the test's
// event loop.
//
//   LocalHttpServer server;
//   server.reply("/api/tags", 200, R"({"models":[{"name":"gemma3"}]})");
//   ... server.url("/api/chat") ...
//   EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer key");

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <optional>

class QTcpSocket;

namespace quenmar::test {

class LocalHttpServer {
public:
    struct Request {
        QByteArray method;
        QString path;
        QMap<QByteArray, QByteArray> headers;  // names lowercased

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    // On 127.0.0.1 at a free port, or at the given loopback address and port (the whole 127/8 block is
    // this computer's, so 127.0.0.2 is another host on the same port).
    explicit LocalHttpServer(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    ~LocalHttpServer();

    // The reply to requests of `path` (without the query).
    void reply(const QString& path, int status, const QByteArray& body);
    // Requests of `path` wait until `release` sends the reply given then.
    void hold(const QString& path);
    void release(const QString& path, int status, const QByteArray& body);
    // Requests of `path` are sent elsewhere: `status` with `location` as the Location header.
    void redirect(const QString& path, const QByteArray& location, int status = 302);
    // Paths without a reply get none: the connection stays open and silent.

    QUrl url(const QString& path) const;
    quint16 port() const { return server_.serverPort(); }
    const QList<Request>& requests() const { return requests_; }
    // Whether a request of `path` has arrived.
    bool received(const QString& path) const;
    int connections() const { return connections_; }

private:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray location;
    };
    void answer(QTcpSocket* socket, const Request& request);
    static void send(QTcpSocket* socket, const Reply& reply);

    QTcpServer server_;
    QMap<QString, Reply> replies_;
    QMap<QString, QList<QPointer<QTcpSocket>>> held_;
    QList<QString> holding_;
    QList<Request> requests_;
    int connections_ = 0;
};

}  // namespace quenmar::test
