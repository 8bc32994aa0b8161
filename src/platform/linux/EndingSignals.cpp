#include "platform/linux/EndingSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace quenmar::platform {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// What a later signal arms: when it fires, the end was stuck. It is also an ending signal when anyone else
// sends it (`timeout -s ALRM`, `kill -ALRM`): only the hurry's own timer is told apart, by how it came.
constexpr int kHurrySignal = SIGALRM;

// Everything here is read in signal handlers: plain descriptors and lock-free atomics only.
int signalPipe[2] = {-1, -1};
std::atomic<int> firstSignal{0};
std::atomic<bool> nothingHeld{false};
std::atomic<bool> hurrying{false};
timer_t hurryTimer{};
std::atomic<bool> hurryTimerMade{false};
// An alarm from anyone else ends the program, unless it was ignored when the program started.
std::atomic<bool> alarmsEnd{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Async-signal-safe.
[[noreturn]] void endNow(int signal) {
    // Ended by QUIT as by any other ending signal, once what was held is handed over: not a crash to keep a
    // core file of.
    if (signal == SIGQUIT) {
        const rlimit none = {0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    ::raise(signal);
    // Only a signal held off by something outside this program gets here.
    ::_exit(128 + signal);
}

void onEndingSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    if (firstSignal.compare_exchange_strong(none, signal)) {
        if (nothingHeld) endNow(signal);
        const char byte = char(signal);
        [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    } else if (nothingHeld) {
        endNow(firstSignal);
    } else if (!hurrying.exchange(true) && hurryTimerMade) {
        itimerspec at = {};
        at.it_value.tv_sec = kEndingHurryMilliseconds / 1000;
        at.it_value.tv_nsec = long(kEndingHurryMilliseconds % 1000) * 1000000L;
        ::timer_settime(hurryTimer, 0, &at, nullptr);
    }
    errno = savedErrno;
}

// The hurry's timer, armed only after a first ending signal, comes as a timer's signal; any other alarm
// was sent (kill, sigqueue, a timer of someone else's before the hurry began) and is an ending like TERM.
void onAlarm(int signal, siginfo_t* info, void*) {
    if (info && info->si_code == SI_TIMER && hurrying && firstSignal != 0) endNow(firstSignal);
    if (alarmsEnd) onEndingSignal(signal);
}

bool ignoredAtStart(int signal) {
    struct sigaction current = {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void makeHurryTimer() {
    alarmsEnd = !ignoredAtStart(kHurrySignal);
    struct sigaction action = {};
    action.sa_sigaction = onAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    if (::sigaction(kHurrySignal, &action, nullptr) != 0) return;
    sigevent event = {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = kHurrySignal;
    if (::timer_create(CLOCK_MONOTONIC, &event, &hurryTimer) != 0) return;
    // A mask inherited from whoever started the program must not hold the timer's signal back.
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, kHurrySignal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    hurryTimerMade = true;
}

}  // namespace

void answerEndingSignals(QCoreApplication& application, std::function<void(int signal)> answer) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    // A handler never waits: a full socket only means the first signal is in it already.
    ::fcntl(signalPipe[1], F_SETFL, ::fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application,
                     [notifier, answer = std::move(answer)] {
                         char byte = 0;
                         if (::read(signalPipe[0], &byte, 1) != 1) return;
                         notifier->setEnabled(false);
                         answer(int(byte));
                     });
    makeHurryTimer();
    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kEndingSignals) {
        if (!ignoredAtStart(s)) ::sigaction(s, &action, nullptr);
    }
}

void nothingLeftToGiveBack() {
    nothingHeld = true;
    // One that came while it was given back ends the process now.
    if (const int signal = firstSignal; signal != 0 && hurrying) endNow(signal);
}

void endBySignal(int signal) {
    endNow(signal);
}

int endBySignalIfOneCame(int status) {
    if (const int signal = firstSignal; signal != 0) endNow(signal);
    return status;
}

}  // namespace quenmar::platform
