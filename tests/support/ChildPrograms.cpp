/*
 * Handles processes for the tests through fork, signals and /proc, so it works on Linux only. The
 * program splits in two: the child returns to run the tests, while the parent loops on waitpid,
 * then lists, kills and reaps what is left, and finally ends with the tests' own status. The
 * parent's loop and its signal handler share one variable, the process number of the tests.
 */
#include "support/ChildPrograms.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quenmar::test {

// The path comes back even if the file couldn't be opened. The script is closed before it can be
// run, since starting a file that is still open for writing can fail.
QString writeScript(const QString& path, const QByteArray& body) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return path;
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The system keeps a list of children per thread, so every thread's list is read; a child started
// by a helper thread would otherwise be missed.
QStringList childProcessNames() {
    QStringList names;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!list.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& pid : list.readAll().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
            // The list ends with a space, so "12 34 " splits into "12", "34" and an empty piece,
            // which is skipped. A process that has gone since the listing can't be opened and is
            // left out.
            if (!pid.trimmed().isEmpty() && comm.open(QIODevice::ReadOnly))
                names << QString::fromUtf8(comm.readAll().trimmed());
        }
    }
    return names;
}

namespace {

// Written by the main flow and read in the signal handler, hence the type. 0 means there is nobody
// to signal; passed to kill, it would reach the whole process group.
volatile sig_atomic_t testsProcess = 0;

void passOn(int signal) {
    if (testsProcess > 0) ::kill(pid_t(testsProcess), signal);
}

std::string contentsOf(const std::string& path) {
    std::string contents;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return contents;
    char buffer[4096];
    // Reads until nothing more comes, as files under /proc don't tell their size beforehand.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) contents.append(buffer, std::size_t(n));
    ::close(fd);
    return contents;
}

struct Child {
    pid_t pid;
    std::string name;
    bool ended;  // a zombie, not reaped yet
};

// This process's children (it has one thread).
std::vector<Child> children() {
    std::vector<Child> found;
    const std::string self = std::to_string(::getpid());
    const std::string list = contentsOf("/proc/" + self + "/task/" + self + "/children");
    pid_t pid = 0;
    // A number is complete only at the character after it, so the added space makes sure the last
    // one is handled.
    for (const char c : list + ' ') {
        if (c >= '0' && c <= '9') {
            pid = pid * 10 + (c - '0');
            continue;
        }
        if (pid <= 0) continue;
        // "pid (name) state ...": the name may hold spaces and parentheses, the last ')' ends it.
        const std::string stat = contentsOf("/proc/" + std::to_string(pid) + "/stat");
        // For "12 (sh) Z 1" the parentheses are at 3 and 6, giving the name "sh", and the state is
        // at 8. If the file can't be read, the child is still returned, without a name, so that it
        // gets killed all the same.
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open != std::string::npos && close != std::string::npos && close > open)
            found.push_back({pid, stat.substr(open + 1, close - open - 1),
                             close + 2 < stat.size() && stat[close + 2] == 'Z'});
        else
            found.push_back({pid, std::string(), false});
        pid = 0;
    }
    return found;
}

[[noreturn]] void endAs(int status) {
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    // The tests' own core, if any, was written already.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // The handler that passes signals on may be installed for this signal, and a blocked signal
    // would only stay pending. Both are undone so that raise really ends the process and its
    // waiter sees the same signal.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace

void endChildProgramsWithTheTests() {
    // From here on, orphaned descendants are handed to this process. The setting isn't inherited
    // through fork, so orphans of the tests' programs come to the parent and not to the tests.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return;
    const pid_t keeper = ::getpid();
    const pid_t tests = ::fork();
    if (tests < 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        return;
    }
    if (tests == 0) {
        // Killed (nothing else ends it first), the keeper takes the tests with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before the line above took effect, its death signal would never
        // arrive; a changed parent shows that.
        if (::getppid() != keeper) ::_exit(1);
        return;
    }

    // Set before the handlers are installed, so that the first signal they catch already has a
    // target.
    testsProcess = tests;
    struct sigaction passing {};
    passing.sa_handler = passOn;
    sigemptyset(&passing.sa_mask);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(s, &passing, nullptr);
    int status = 0;
    for (;;) {
        // Orphans adopted meanwhile are reaped as they end.
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended == tests) break;
        // The handlers are installed without SA_RESTART, so a signal passed on interrupts waitpid
        // with EINTR and the loop just waits again.
        if (ended < 0 && errno != EINTR) ::_exit(1);
    }
    // The tests are reaped, so their number may be given to another process and must not be
    // signalled any more.
    testsProcess = 0;

    // Each program killed hands its own children to this process in turn, until none is left.
    std::string left;
    for (;;) {
        for (const Child& child : children()) {
            // A zombie accepts the signal too but had already ended, so it isn't reported. The
            // space and comma around a name keep it to one mention and stop "sh" from matching
            // inside "bash".
            if (::kill(child.pid, SIGKILL) == 0 && !child.ended &&
                left.find(" " + child.name + ",") == std::string::npos)
                left += " " + child.name + ",";
        }
        // Reaps one child, then the list is read again, because that child's own children may have
        // arrived. The status isn't stored, as the tests' status is still needed below.
        if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD) break;
    }
    if (!left.empty()) {
        left.pop_back();
        std::fprintf(stderr, "Left running by the tests, now ended:%s\n", left.c_str());
    }
    endAs(status);
}

}  // namespace quenmar::test
