#include "app/shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace quenmar {
namespace {

const QByteArray kReopen = QByteArrayLiteral("reopen\n");
// Longer than any line a copy sends: more than this without a line break ends the connection.
constexpr qsizetype kLineLimit = 64;
// Connections the kernel holds until the event loop accepts them: a burst of later copies waits there.
constexpr int kBacklog = 64;

std::optional<sockaddr_un> addressOf(const QString& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return address;
}

// Waits up to `milliseconds` for `events` on the descriptor; false on time-out or error.
bool waitFor(int descriptor, short events, int milliseconds) {
    pollfd entry{descriptor, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (entry.revents & events);
}

// Tells the copy listening at `path` to reopen.
void sendReopen(const QString& path, int milliseconds) {
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address) return;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) return;
    int connected = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    // A busy listener lets the connection wait in its backlog.
    if (connected != 0 && (errno == EAGAIN || errno == EINPROGRESS) &&
        waitFor(descriptor, POLLOUT, milliseconds)) {
        int error = 0;
        socklen_t length = sizeof(error);
        connected =
            ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? 0 : -1;
    }
    if (connected == 0 && waitFor(descriptor, POLLOUT, milliseconds)) {
        [[maybe_unused]] const ssize_t sent =
            ::send(descriptor, kReopen.constData(), size_t(kReopen.size()), MSG_NOSIGNAL);
    }
    ::close(descriptor);
}

}  // namespace

// One connection to the first copy: what it has sent of its line, and the time it has left to finish it.
class SingleInstance::Connection final : public QObject {
public:
    Connection(int descriptor, SingleInstance& owner)
        : QObject(&owner), descriptor_(descriptor), readable_(descriptor, QSocketNotifier::Read) {
        quiet_.setSingleShot(true);
        connect(&quiet_, &QTimer::timeout, this, [this, &owner] { owner.close(this); });
        quiet_.start(owner.lineWait_);
        connect(&readable_, &QSocketNotifier::activated, this, [this, &owner] { read(owner); });
    }
    ~Connection() override { shut(); }

    bool open() const { return descriptor_ >= 0; }
    void shut() {
        if (descriptor_ < 0) return;
        readable_.setEnabled(false);
        quiet_.stop();
        ::close(descriptor_);
        descriptor_ = -1;
    }

private:
    void read(SingleInstance& owner) {
        char buffer[256];
        const ssize_t count = ::recv(descriptor_, buffer, sizeof(buffer), 0);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (count <= 0) {
            owner.close(this);
            return;
        }
        pending_.append(buffer, count);
        // Only a whole "reopen" line counts; anything else is dropped.
        qsizetype end = 0;
        int reopens = 0;
        while ((end = pending_.indexOf('\n')) >= 0) {
            if (pending_.first(end + 1) == kReopen) ++reopens;
            pending_.remove(0, end + 1);
            quiet_.start(owner.lineWait_);
        }
        if (pending_.size() > kLineLimit) owner.close(this);
        // Last: whoever answers may start anything, even close this copy's socket.
        QPointer<SingleInstance> alive(&owner);
        for (int i = 0; i < reopens && alive; ++i) emit owner.reopenRequested();
    }

    int descriptor_;
    QSocketNotifier readable_;
    QTimer quiet_;
    QByteArray pending_;
};

SingleInstance::SingleInstance(const QProcessEnvironment& environment, const QString& identifier,
                               QObject* parent)
    : QObject(parent), identifier_(identifier) {
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    folder_ = (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) ? runtime : QDir::tempPath();
}

SingleInstance::~SingleInstance() {
    acceptor_.reset();
    if (listening_ >= 0) {
        ::close(listening_);
        QFile::remove(socketPath());
    }
    // The file stays: removing it could let a later copy lock a new file while another waits on this one.
    if (lock_ >= 0) ::close(lock_);
}

bool SingleInstance::claim(int handOverMilliseconds) {
    if (lock_ >= 0) return true;
    const int descriptor =
        ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    // Without a lock file (no runtime folder to write in) this copy runs alone, unseen by later ones.
    if (descriptor < 0) return true;
    int locked = 0;
    do {
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        lock_ = descriptor;
        listen();
        return true;
    }
    ::close(descriptor);
    sendReopen(socketPath(), handOverMilliseconds);
    return false;
}

bool SingleInstance::listen() {
    // Made in a folder only the user can enter and moved into place, so that no other user can reach the
    // socket even for a moment where the folder is shared (the temporary folder).
    QByteArray privateFolder = QFile::encodeName(folder_ + QStringLiteral("/.quenmar-XXXXXX"));
    if (!::mkdtemp(privateFolder.data())) return false;
    const QString made = QFile::decodeName(privateFolder) + QStringLiteral("/socket");
    const std::optional<sockaddr_un> address = addressOf(made);
    const int descriptor = address ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    const bool listening =
        descriptor >= 0 &&
        ::bind(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0 &&
        ::chmod(address->sun_path, S_IRUSR | S_IWUSR) == 0 && ::listen(descriptor, kBacklog) == 0 &&
        ::rename(address->sun_path, QFile::encodeName(socketPath()).constData()) == 0;
    if (address) ::unlink(address->sun_path);
    ::rmdir(privateFolder.constData());
    if (!listening) {
        if (descriptor >= 0) ::close(descriptor);
        return false;
    }
    listening_ = descriptor;
    acceptor_ = std::make_unique<QSocketNotifier>(listening_, QSocketNotifier::Read);
    connect(acceptor_.get(), &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

int SingleInstance::openConnections() const {
    return int(std::count_if(connections_.begin(), connections_.end(),
                             [](const Connection* connection) { return connection->open(); }));
}

void SingleInstance::accept() {
    while (true) {
        const int descriptor = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Every connection holds a descriptor: past the limit a new one is closed at once.
        if (openConnections() >= kConnectionLimit) {
            ::close(descriptor);
            continue;
        }
        connections_.push_back(new Connection(descriptor, *this));
    }
}

void SingleInstance::close(Connection* connection) {
    const auto found = std::find(connections_.begin(), connections_.end(), connection);
    if (found == connections_.end()) return;
    connections_.erase(found);
    connection->shut();
    // It may be the sender of the signal being handled.
    connection->deleteLater();
}

}  // namespace quenmar
