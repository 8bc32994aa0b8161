#pragma once

// An engine that crashed, or was stopped by someone else, rather than failed. An engine that fails says why
// on its standard error, and that text, trimmed, is what the person reads. An engine that crashed leaves
// there what its interpreter prints about an error nobody caught (a Python traceback, also of an exception
// group; Python's report of a script that does not parse; JavaScript stack frames with file paths; Node's
// report of a thrown value that is no Error), or is
// ended by a signal that means it faulted (one whose default action dumps core: a segmentation fault, an
// abort, ...). An engine ended by any other signal we did not send (Ctrl+C in the terminal that started us
// reaches its process group, SIGHUP when that terminal closes, SIGTERM or SIGKILL from the system) was
// stopped, and may leave the same kind of report on its way out (Python's KeyboardInterrupt). Such a report
// tells the person nothing and shows the engine's files: they read one sentence, and the report goes to the
// diagnostic log. A stop we asked for is neither: its caller says what became of the request.
//
//   if (const std::optional<EngineCrash> crash = EngineCrash::of(status, bySignal, standardError, ours)) {
//       crash->log();
//       return RewriteRunnerError::failed(crash->message());
//   }

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quenmar {

class EngineCrash {
public:
    // The crash or outside stop an ended engine's failure is, or none for an ordinary failure (or no
    // failure) and for a stop we asked for (`stopAsked`). `status` is the exit status, or the signal's
    // number when `endedBySignal`.
    static std::optional<EngineCrash> of(int status, bool endedBySignal, QByteArrayView standardError,
                                         bool stopAsked);
    // Whether a standard error holds an interpreter's report of an uncaught error.
    static bool isCrashReport(const QString& standardError);
    // The sentences the person reads.
    static QString crashedMessage();
    static QString stoppedMessage();

    // The sentence the person reads for this one.
    QString message() const { return stopped_ ? stoppedMessage() : crashedMessage(); }

    // What the log keeps: how the engine ended, and of its standard error only what cannot carry free text
    // (the interpreters' fixed words, a frame's source file and line, an exception's type name), never the
    // messages, source lines, function names or the engine's own words, which may quote the request or
    // the answer; a few lines at most, each bounded.
    const QString& detail() const { return detail_; }
    // Writes the detail to the diagnostic log, when the log is on.
    void log() const;

private:
    EngineCrash(QString detail, bool stopped) : detail_(std::move(detail)), stopped_(stopped) {}

    QString detail_;
    bool stopped_ = false;
};

}  // namespace quenmar
