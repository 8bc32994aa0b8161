#include "platform/linux/ClipboardKeeper.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

extern char** environ;

namespace quenmar::platform {
namespace {

// The keeper reads what it is handed in one go; a stalled socket for this long means it went away.
constexpr int kSendStallMs = 2000;

bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, kSendStallMs) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

QString clipboardKeeperProgram() {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (self.isEmpty()) return {};
    return QDir::cleanPath(QFileInfo(self).absolutePath() +
                           QStringLiteral("/../libexec/quenmar/quenmar-clipboard-keeper"));
}

ClipboardKeeperLaunch startClipboardKeeper(const x11::KeeperHandOver& handOver, unsigned long exitingOwner,
                                           unsigned long standIn) {
    ClipboardKeeperLaunch launch;
    const QString program = clipboardKeeperProgram();
    const QByteArray path = program.toLocal8Bit();
    if (program.isEmpty() || ::access(path.constData(), X_OK) != 0) {
        launch.failure = QStringLiteral("the clipboard keeper %1 is missing").arg(program);
        return launch;
    }
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        launch.failure = QStringLiteral("no socket for the clipboard keeper: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return launch;
    }

    // The keeper gets the socket as its standard input, nothing else of ours (no descriptor, no working
    // directory that would keep a disk busy, no blocked or ignored signals), but our standard error where it
    // is a terminal or a file (the session's log): the one line it may have to say goes there. Never a pipe,
    // whose reader would wait for the keeper's end.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    struct stat error = {};
    if (::fstat(2, &error) != 0 || !(S_ISREG(error.st_mode) || ::isatty(2)))
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    std::string window = std::to_string(exitingOwner);
    std::string manager = std::to_string(standIn);
    char* argv[] = {const_cast<char*>(path.constData()), window.data(), manager.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(sockets[1]);
    if (spawned != 0) {
        ::close(sockets[0]);
        launch.failure = QStringLiteral("the clipboard keeper did not start: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(spawned)));
        return launch;
    }
    // The keeper's first process only detaches the one that keeps the clipboard, and ends at once.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!sendAll(sockets[0], x11::encodeKeeperHandOver(handOver))) {
        ::close(sockets[0]);
        launch.failure = QStringLiteral("the clipboard keeper did not take the contents");
        return launch;
    }
    ::shutdown(sockets[0], SHUT_WR);
    launch.done = sockets[0];
    return launch;
}

}  // namespace quenmar::platform
