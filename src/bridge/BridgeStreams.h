#pragma once

// The bridge's standard streams, injectable so that its execution is tested without a terminal.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace quenmar::bridge {

struct BridgeStreams {
    // Reads standard input to its end.
    std::function<QByteArray()> readStandardInput;
    // Kept until flushed: nothing reaches standard output before the bridge has given back what it holds.
    std::function<void(const QByteArray&)> writeStandardOutput;
    // One call per error line, so that the line is written in one piece.
    std::function<void(const QByteArray&)> writeStandardError;
    // Writes what standard output was given; why it could not take it (a pipe whose reader has gone, a
    // closed output), also after an earlier flush failed, else nothing.
    std::function<std::optional<QString>()> flushStandardOutput;
};

// The process's own standard input, output and error.
BridgeStreams processStreams();

}  // namespace quenmar::bridge
