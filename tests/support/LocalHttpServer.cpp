/*
 * Answers HTTP requests inside the test's own process. Each connection gathers bytes until the
 * blank line that ends a request's head; the head is parsed, recorded and passed to `answer`,
 * which picks a login challenge, a tunnel, a hold or the stored reply for the path. `send` writes
 * a reply and closes the connection. Everything happens in handlers on the event loop, so a test
 * must run events before it can see a request or get an answer.
 */
#include "support/LocalHttpServer.h"

#include <QTcpSocket>

namespace quenmar::test {

LocalHttpServer::LocalHttpServer(const QHostAddress& address, quint16 port) {
    server_.listen(address, port);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            // One buffer per connection, kept alive by the handler's copy: a request's head may
            // arrive in several reads.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                // Set by `answer` once it has opened a tunnel; from then on the bytes are no
                // request to this server and are kept as they come.
                if (socket->property("tunnel").toBool()) {
                    tunnelled_ += socket->readAll();
                    socket->disconnectFromHost();
                    return;
                }
                *buffer += socket->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                // Splitting at the line feed leaves a carriage return at each line's end, which
                // the trimming below removes.
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                buffer->clear();
                Request request;
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                request.path = QUrl(QString::fromUtf8(first.value(1))).path();
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines.at(i).indexOf(':');
                    if (colon > 0)
                        request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                               lines.at(i).mid(colon + 1).trimmed());
                }
                // Recorded before it is answered, so refused, held and unanswered requests are
                // listed too.
                requests_.append(request);
                answer(socket, request);
            });
        }
    });
}

LocalHttpServer::~LocalHttpServer() {
    server_.close();
}

void LocalHttpServer::reply(const QString& path, int status, const QByteArray& body) {
    replies_.insert(path, {status, body, {}});
}

void LocalHttpServer::redirect(const QString& path, const QByteArray& location, int status) {
    replies_.insert(path, {status, "You are being redirected.", location});
}

void LocalHttpServer::hold(const QString& path) {
    holding_.append(path);
}

void LocalHttpServer::release(const QString& path, int status, const QByteArray& body) {
    // The hold ends first and the reply is stored for later requests; `take` then empties the
    // waiting list, so no socket is answered twice.
    holding_.removeAll(path);
    replies_.insert(path, {status, body, {}});
    for (const QPointer<QTcpSocket>& socket : held_.take(path)) {
        // Null when the socket was deleted while it waited.
        if (socket) send(socket, {status, body, {}});
    }
}

QUrl LocalHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://%1:%2%3")
                    .arg(server_.serverAddress().toString())
                    .arg(server_.serverPort())
                    .arg(path));
}

bool LocalHttpServer::received(const QString& path) const {
    for (const Request& request : requests_) {
        if (request.path == path) return true;
    }
    return false;
}

void LocalHttpServer::requireLogin(const QByteArray& user, const QByteArray& password, bool asProxy,
                                   const QByteArray& challenge) {
    // Compared with the whole header value: user `a` and password `b` give `Basic YTpi`.
    login_ = "Basic " + (user + ':' + password).toBase64();
    loginAsProxy_ = asProxy;
    challenge_ = challenge;
}

void LocalHttpServer::answer(QTcpSocket* socket, const Request& request) {
    // Checked before everything else: without the login no tunnel opens and no request is held.
    if (!login_.isEmpty() &&
        request.header(loginAsProxy_ ? "Proxy-Authorization" : "Authorization") != login_) {
        send(socket, {loginAsProxy_ ? 407 : 401, "Log in first.", {}},
             (loginAsProxy_ ? "Proxy-Authenticate: " : "WWW-Authenticate: ") + challenge_);
        return;
    }
    if (tunnels_ && request.method == "CONNECT") {
        socket->setProperty("tunnel", true);
        socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
        return;
    }
    if (holding_.contains(request.path)) {
        held_[request.path].append(socket);
        return;
    }
    const auto found = replies_.constFind(request.path);
    if (found != replies_.constEnd()) send(socket, *found);
}

// `extraHeader` is a full header line without its line break, which is added here.
void LocalHttpServer::send(QTcpSocket* socket, const Reply& reply, const QByteArray& extraHeader) {
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status) +
                  " Status\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(reply.body.size()) +
                  (reply.location.isEmpty() ? QByteArray() : "\r\nLocation: " + reply.location) +
                  (extraHeader.isEmpty() ? QByteArray() : "\r\n" + extraHeader) +
                  "\r\nConnection: close\r\n\r\n" + reply.body);
    // Qt closes the connection only after the pending bytes are written.
    socket->disconnectFromHost();
}

}  // namespace quenmar::test
