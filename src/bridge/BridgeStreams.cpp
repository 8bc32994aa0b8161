#include "bridge/BridgeStreams.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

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

// Writes all of `bytes`; errno when the descriptor did not take them.
int writeAll(int descriptor, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

struct Output {
    QByteArray pending;
    int failure = 0;  // the first write's errno that failed
};

}  // namespace

BridgeStreams processStreams() {
    auto output = std::make_shared<Output>();
    BridgeStreams streams;
    streams.readStandardInput = readAllStandardInput;
    streams.writeStandardOutput = [output](const QByteArray& bytes) { output->pending += bytes; };
    streams.writeStandardError = [](const QByteArray& bytes) {
        [[maybe_unused]] const int failure = writeAll(STDERR_FILENO, bytes);
    };
    streams.flushStandardOutput = [output]() -> std::optional<QString> {
        if (!output->failure && !output->pending.isEmpty())
            output->failure = writeAll(STDOUT_FILENO, output->pending);
        output->pending.clear();
        if (!output->failure) return std::nullopt;
        return QString::fromLocal8Bit(std::strerror(output->failure));
    };
    return streams;
}

}  // namespace quenmar::bridge
