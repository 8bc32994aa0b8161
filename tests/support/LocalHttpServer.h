#pragma once

// An HTTP server on the loopback address for tests that send real requests: a reply per path (status and
// body), a redirect, a path whose reply is held until released, or no reply at all; every request recorded
// with its headers, and every connection counted (also one that never sends a request). It may ask for a
// login (Basic authentication, as a server or as a proxy), and stand in for an HTTP proxy: a request for
// an absolute address is answered by its path like any other, and a tunnel (CONNECT) is opened and what
// comes through it recorded. Runs on the test's event loop.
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
        QByteArray target;  // as the request line gives it: a path, an absolute address, or host:port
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

    // Every request must carry this login in Basic authentication: one without it gets 401 with a Basic
    // challenge (`asProxy`: 407, Proxy-Authorization and Proxy-Authenticate, as a proxy asks), or with
    // `challenge` in its place (a server that offers only another way to log in).
    void requireLogin(const QByteArray& user, const QByteArray& password, bool asProxy = false,
                      const QByteArray& challenge = "Basic realm=\"models\", charset=\"UTF-8\"");
    // Tunnels (CONNECT) are opened ("200 Connection established"); the first bytes that come through are
    // recorded and the connection closed, since there is no server at their end.
    void openTunnels() { tunnels_ = true; }
    const QByteArray& tunnelled() const { return tunnelled_; }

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
    static void send(QTcpSocket* socket, const Reply& reply, const QByteArray& extraHeader = {});

    QTcpServer server_;
    QMap<QString, Reply> replies_;
    QMap<QString, QList<QPointer<QTcpSocket>>> held_;
    QList<QString> holding_;
    QList<Request> requests_;
    int connections_ = 0;
    QByteArray login_;  // the Basic credentials asked for; empty: none
    QByteArray challenge_;
    bool loginAsProxy_ = false;
    bool tunnels_ = false;
    QByteArray tunnelled_;
};

}  // namespace quenmar::test
