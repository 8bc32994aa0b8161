#include "app/shell/SingleInstance.h"

#include "platform/PrivateFiles.h"
#include "platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QtDebug>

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
// The first copy's answer to a whole "reopen" line: its event loop read it, so it is alive and comes forward.
const QByteArray kHeard = QByteArrayLiteral("ok\n");
// Longer than any line a copy sends: more than this without a line break ends the connection.
constexpr qsizetype kLineLimit = 64;
// Connections the kernel holds until the event loop accepts them: a burst of later copies waits there.
constexpr int kBacklog = 64;
// How often a later copy looks again for a first copy that has its lock but not yet its socket.
constexpr int kHandOverRetryMilliseconds = 20;

// Says in the log why this copy cannot work with the others as it should.
void report(const QString& problem) {
    qWarning().noquote() << problem;
}

// The last system error in words.
QString lastError() {
    if (errno == ELOOP) return QStringLiteral("a link is in its place");
    if (errno == EISDIR) return QStringLiteral("a folder is in its place");
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether `path` is a folder this user owns and no one else may enter (links followed where `followLink`,
// else a link there is not one); `why` says why not.
bool isOwnPrivateFolder(const QString& path, QString& why, bool followLink = true) {
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if ((followLink ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0) {
        why = lastError();
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        why = QStringLiteral("a link");
    } else if (!S_ISDIR(info.st_mode)) {
        why = QStringLiteral("not a folder");
    } else if (info.st_uid != ::geteuid()) {
        why = QStringLiteral("another user's");
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        why = QStringLiteral("open to other users");
    } else {
        return true;
    }
    return false;
}

// Why a copy that cannot be found by later ones runs on its own, for the person.
QString secondStartOpensAnother(const QString& because) {
    return QStringLiteral(
               "Starting Quenmar again will open a second copy rather than bring this one forward, "
               "because ") +
           because + QLatin1Char('.');
}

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

enum class Delivery { answered, stranger, unanswered };

// Tells the copy listening at `path` to reopen, when its listener is this user, and waits for it to say that
// it heard: a copy that holds its lock but no longer runs its event loop (one stuck as it ends) still has
// the kernel take connections and lines for it, and would be handed over to in vain.
Delivery sendReopen(const QString& path, int milliseconds) {
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address) return Delivery::unanswered;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) return Delivery::unanswered;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    const auto remaining = [&] {
        return int(std::max<qint64>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    int connected = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    // A busy listener lets the connection wait in its backlog.
    if (connected != 0 && (errno == EAGAIN || errno == EINPROGRESS) &&
        waitFor(descriptor, POLLOUT, remaining())) {
        int error = 0;
        socklen_t length = sizeof(error);
        connected =
            ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? 0 : -1;
    }
    Delivery delivery = Delivery::unanswered;
    ucred peer = {};
    socklen_t length = sizeof(peer);
    if (connected != 0) {
        delivery = Delivery::unanswered;
    } else if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
               peer.uid != ::geteuid()) {
        // Whoever listens there is not this user: the line is not theirs.
        delivery = Delivery::stranger;
    } else if (waitFor(descriptor, POLLOUT, remaining()) &&
               ::send(descriptor, kReopen.constData(), size_t(kReopen.size()), MSG_NOSIGNAL) ==
                   ssize_t(kReopen.size())) {
        QByteArray answer;
        while (answer.size() < kHeard.size() && waitFor(descriptor, POLLIN, remaining())) {
            char buffer[16];
            const ssize_t count = ::recv(descriptor, buffer, sizeof(buffer), 0);
            if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (count <= 0) break;
            answer.append(buffer, count);
        }
        if (answer.startsWith(kHeard)) delivery = Delivery::answered;
    }
    ::close(descriptor);
    return delivery;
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
        // Only a whole "reopen" line counts; anything else is dropped. Each is answered: the copy that sent
        // it ends once this one has heard it.
        qsizetype end = 0;
        int reopens = 0;
        while ((end = pending_.indexOf('\n')) >= 0) {
            if (pending_.first(end + 1) == kReopen) {
                ++reopens;
                ::send(descriptor_, kHeard.constData(), size_t(kHeard.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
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
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        QString why;
        folderIsRuntime_ = isOwnPrivateFolder(runtime, why);
        if (!folderIsRuntime_) {
            report(
                QStringLiteral("The runtime folder %1 is not this user's alone (%2): the single copy's lock "
                               "and socket are kept in the cache folder instead.")
                    .arg(runtime, why));
        }
    }
    folder_ = folderIsRuntime_ ? runtime : platform::xdgCacheHome(environment) + QStringLiteral("/Quenmar");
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

void SingleInstance::runAlone(const QString& sentence) {
    report(sentence);
    if (!alone_) alone_ = sentence;
}

bool SingleInstance::claim(int handOverMilliseconds) {
    if (lock_ >= 0) return true;
    if (!folderIsRuntime_) {
        // Made here, 0700, when it is missing. One found in place is used only when it is private already,
        // as this program makes it, and never narrowed: it may be another's, or a link to one.
        const QByteArray name = QFile::encodeName(folder_);
        struct stat found {};
        const bool missing = ::lstat(name.constData(), &found) != 0 && (errno == ENOENT || errno == ENOTDIR);
        if (missing && !platform::makePrivateFolder(folder_)) {
            runAlone(
                secondStartOpensAnother(QStringLiteral("the folder %1 for its lock could not be made (%2)")
                                            .arg(folder_, lastError())));
            return true;
        }
        QString why;
        if (!isOwnPrivateFolder(folder_, why, false)) {
            runAlone(secondStartOpensAnother(
                QStringLiteral("the folder %1 for its lock is not yours alone (%2)").arg(folder_, why)));
            return true;
        }
    }
    // Never through a link, and never a file another user made: either would have this copy lock, or
    // create, a file that is not its own.
    const int descriptor = ::open(QFile::encodeName(lockPath()).constData(),
                                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        runAlone(secondStartOpensAnother(
            QStringLiteral("its lock %1 could not be opened (%2)").arg(lockPath(), lastError())));
        return true;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(descriptor);
        runAlone(
            secondStartOpensAnother(QStringLiteral("its lock %1 is not a file of yours").arg(lockPath())));
        return true;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(handOverMilliseconds);
    const auto remaining = [&] {
        return int(std::max<qint64>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    const QByteArray socket = QFile::encodeName(socketPath());
    QString why = QStringLiteral("no copy answered");
    for (;;) {
        // Looked at again each round: a copy that was ending when this one started lets go of it as it ends,
        // and this one takes its place.
        int locked = 0;
        do {
            locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked == 0) {
            lock_ = descriptor;
            listen();
            return true;
        }
        if (errno != EWOULDBLOCK) {
            const QString error = lastError();
            ::close(descriptor);
            runAlone(secondStartOpensAnother(
                QStringLiteral("its lock %1 could not be taken (%2)").arg(lockPath(), error)));
            return true;
        }
        if (remaining() == 0) break;
        // The first copy takes the lock a moment before its socket: missing or not yet answering, it is
        // waited for; anything else there is not going to answer.
        struct stat info {};
        if (::lstat(socket.constData(), &info) == 0) {
            if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
                why = QStringLiteral("what is there is no socket of this user's");
                break;
            }
            const Delivery delivery = sendReopen(socketPath(), remaining());
            if (delivery == Delivery::answered) {
                ::close(descriptor);
                return false;
            }
            if (delivery == Delivery::stranger) {
                why = QStringLiteral("another user listens there");
                break;
            }
        } else if (errno != ENOENT) {
            why = lastError();
            break;
        }
        ::poll(nullptr, 0, std::min(remaining(), kHandOverRetryMilliseconds));
    }
    ::close(descriptor);
    // This is the second copy.
    runAlone(
        QStringLiteral("Quenmar is running already, but could not be told to come forward at %1 (%2), so "
                       "this is a second copy of it.")
            .arg(socketPath(), why));
    return true;
}

bool SingleInstance::listen() {
    // A socket there is an earlier copy's, gone: it is replaced. Anything else is left alone.
    struct stat found {};
    if (::lstat(QFile::encodeName(socketPath()).constData(), &found) == 0 && !S_ISSOCK(found.st_mode)) {
        runAlone(secondStartOpensAnother(
            QStringLiteral("something else is in the place of its socket %1").arg(socketPath())));
        return false;
    }
    // Made in a folder only the user can enter and moved into place, so that the socket is never reachable
    // before it is the user's alone.
    QByteArray privateFolder = QFile::encodeName(folder_ + QStringLiteral("/.quenmar-XXXXXX"));
    if (!::mkdtemp(privateFolder.data())) {
        runAlone(secondStartOpensAnother(
            QStringLiteral("its socket %1 could not be made (%2)").arg(socketPath(), lastError())));
        return false;
    }
    const QString made = QFile::decodeName(privateFolder) + QStringLiteral("/socket");
    const std::optional<sockaddr_un> address = addressOf(made);
    const int descriptor = address ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    const bool listening =
        descriptor >= 0 &&
        ::bind(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0 &&
        ::chmod(address->sun_path, S_IRUSR | S_IWUSR) == 0 && ::listen(descriptor, kBacklog) == 0 &&
        ::rename(address->sun_path, QFile::encodeName(socketPath()).constData()) == 0;
    const QString why = address ? lastError() : QStringLiteral("its path is too long");
    if (address) ::unlink(address->sun_path);
    ::rmdir(privateFolder.constData());
    if (!listening) {
        if (descriptor >= 0) ::close(descriptor);
        runAlone(secondStartOpensAnother(
            QStringLiteral("its socket %1 could not be made (%2)").arg(socketPath(), why)));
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
