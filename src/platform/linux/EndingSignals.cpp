#include "platform/linux/EndingSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace quenmar::platform {

namespace {

int signalPipe[2] = {-1, -1};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onEndingSignal(int signal) {
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    for (const int s : kEndingSignals) ::signal(s, SIG_DFL);
}

}  // namespace

void answerEndingSignals(QCoreApplication& application, std::function<void(int signal)> answer) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application,
                     [notifier, answer = std::move(answer)] {
                         char byte = 0;
                         if (::read(signalPipe[0], &byte, 1) != 1) return;
                         notifier->setEnabled(false);
                         answer(int(byte));
                     });
    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kEndingSignals) sigaction(s, &action, nullptr);
}

}  // namespace quenmar::platform
