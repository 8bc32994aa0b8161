#pragma once

// The bridge's standard streams, injectable so that its execution is tested without a terminal.

#include <QByteArray>

#include <functional>

namespace quenmar::bridge {

struct BridgeStreams {
    // Reads standard input to its end.
    std::function<QByteArray()> readStandardInput;
    std::function<void(const QByteArray&)> writeStandardOutput;
    // One call per error line, so that the line is written in one piece.
    std::function<void(const QByteArray&)> writeStandardError;
    std::function<void()> flushStandardOutput;
};

// The process's own standard input, output and error.
BridgeStreams processStreams();

}  // namespace quenmar::bridge
