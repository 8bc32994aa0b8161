#pragma once

// An HTTP server on the loopback address for tests that send real requests: a reply per path (status and
// body), a path whose reply is held until released, or no reply at all; every request recorded with its
// headers. Runs on the test's event loop.
//
//   LocalHttpServer server;
//   server.reply("/api/tags", 200, R"({"models":[{"name":"gemma3"}]})");
//   ... server.url("/api/chat") ...
//   EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer key");

#include <QByteArray>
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

    LocalHttpServer();
    ~LocalHttpServer();

    // The reply to requests of `path` (without the query).
    void reply(const QString& path, int status, const QByteArray& body);
    // Requests of `path` wait until `release` sends the reply given then.
    void hold(const QString& path);
    void release(const QString& path, int status, const QByteArray& body);
    // Paths without a reply get none: the connection stays open and silent.

    QUrl url(const QString& path) const;
    const QList<Request>& requests() const { return requests_; }
    // Whether a request of `path` has arrived.
    bool received(const QString& path) const;

private:
    struct Reply {
        int status = 200;
        QByteArray body;
    };
    void answer(QTcpSocket* socket, const Request& request);
    static void send(QTcpSocket* socket, const Reply& reply);

    QTcpServer server_;
    QMap<QString, Reply> replies_;
    QMap<QString, QList<QPointer<QTcpSocket>>> held_;
    QList<QString> holding_;
    QList<Request> requests_;
};

}  // namespace quenmar::test
