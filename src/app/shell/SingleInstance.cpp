#include "app/shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

namespace quenmar {
namespace {
const QByteArray kReopen = QByteArrayLiteral("reopen\n");
}

SingleInstance::SingleInstance(const QProcessEnvironment& environment, const QString& identifier,
                               QObject* parent)
    : QObject(parent), identifier_(identifier) {
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    folder_ = (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) ? runtime : QDir::tempPath();
    // Only the user may connect.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() {
    server_.close();
}

bool SingleInstance::claim(int handOverMilliseconds) {
    lock_ = std::make_unique<QLockFile>(lockPath());
    // A lock left by a copy that died is taken over (QLockFile checks whether its process still runs).
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        QLocalServer::removeServer(socketPath());
        server_.listen(socketPath());
        return true;
    }
    lock_.reset();
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(handOverMilliseconds)) {
        socket.write(kReopen);
        socket.waitForBytesWritten(handOverMilliseconds);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(handOverMilliseconds);
    }
    return false;
}

int SingleInstance::openConnections() const {
    const QList<QLocalSocket*> sockets = server_.findChildren<QLocalSocket*>();
    return int(std::count_if(sockets.begin(), sockets.end(), [](const QLocalSocket* socket) {
        return socket->state() == QLocalSocket::ConnectedState;
    }));
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Every connection holds a descriptor: past the limit a new one is closed at once.
        if (openConnections() > kConnectionLimit) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* quiet = new QTimer(socket);
        quiet->setSingleShot(true);
        connect(quiet, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        quiet->start(lineWait_);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, quiet] {
            // Only a whole "reopen" line counts; anything else is dropped.
            while (socket->canReadLine()) {
                if (socket->readLine(64) == kReopen) emit reopenRequested();
                quiet->start(lineWait_);
            }
            if (socket->bytesAvailable() > 64) socket->abort();
        });
    }
}

}  // namespace quenmar
