#pragma once

// An engine that crashed rather than failed. An engine that fails says why on its standard error, and that
// text, trimmed, is what the person reads. An engine that crashed leaves there what its interpreter prints
// about an error nobody caught (a Python traceback, JavaScript stack frames with file paths), or is ended
// by a signal that means it faulted (one whose default action dumps core: a segmentation fault, an abort,
// ...). Such a report tells the person nothing and shows the engine's files: they read one sentence, and
// the report goes to the diagnostic log. A stop, ours or the system's (SIGTERM, SIGKILL), is no crash.
//
//   if (const std::optional<EngineCrash> crash = EngineCrash::of(status, bySignal, standardError)) {
//       crash->log();
//       return RewriteRunnerError::failed(EngineCrash::message());
//   }

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quenmar {

class EngineCrash {
public:
    // The crash an ended engine's failure is, or none for an ordinary failure (or no failure). `status` is
    // the exit status, or the signal's number when `endedBySignal`.
    static std::optional<EngineCrash> of(int status, bool endedBySignal, QByteArrayView standardError);
    // Whether a standard error holds an interpreter's report of an uncaught error.
    static bool isCrashReport(const QString& standardError);
    // The sentence the person reads.
    static QString message();

    // What the log keeps: how the engine ended, and of its standard error only what cannot carry free text
    // (the interpreters' fixed words, a frame's source file and line, an exception's type name), never the
    // messages, source lines, function names or the engine's own words, which may quote the request or
    // the answer; a few lines at most, each bounded.
    const QString& detail() const { return detail_; }
    // Writes the detail to the diagnostic log, when the log is on.
    void log() const;

private:
    explicit EngineCrash(QString detail) : detail_(std::move(detail)) {}

    QString detail_;
};

}  // namespace quenmar
