#pragma once

// Reads the engine's JSON-lines output as it arrives: every non-empty line goes to the line handler, and
// the last line that is not a progress line is the result. Lines are cut at line feeds on the bytes, so a
// character split between two reads is never cut; carriage returns are kept; an unterminated last line
// counts.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace quenmar {

class AssistOutputReader {
public:
    using LineHandler = std::function<void(QByteArrayView line)>;

    explicit AssistOutputReader(LineHandler onLine = {}) : onLine_(std::move(onLine)) {}

    // Takes the next bytes of the output.
    void feed(QByteArrayView chunk);
    // At the end of the output: takes what is left as the last line and returns the result line (empty
    // when no line other than progress came).
    QByteArray finish();

    // True for a line that decodes as a progress marker whose type is "progress".
    static bool isProgressLine(QByteArrayView line);

private:
    void consume(QByteArrayView line);

    LineHandler onLine_;
    QByteArray buffer_;
    QByteArray result_;
};

}  // namespace quenmar
