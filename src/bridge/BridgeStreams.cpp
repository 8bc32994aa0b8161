#include "bridge/BridgeStreams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace quenmar::bridge {

namespace {

QByteArray readAllStandardInput() {
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return bytes;
}

}  // namespace

BridgeStreams processStreams() {
    BridgeStreams streams;
    streams.readStandardInput = readAllStandardInput;
    streams.writeStandardOutput = [](const QByteArray& bytes) {
        std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
    };
    streams.writeStandardError = [](const QByteArray& bytes) {
        std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
        std::fflush(stderr);
    };
    streams.flushStandardOutput = [] { std::fflush(stdout); };
    return streams;
}

}  // namespace quenmar::bridge
