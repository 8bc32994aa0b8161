#pragma once

// A program of the helpers' folder run for one answer: a download done apart, so that the application
// never loads what the download needs (the network and TLS libraries). The helpers live in
// ../libexec/quenmar from the running program's own folder, in the build tree as once installed.

#include "common/Result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace quenmar {

struct HelperProgram {
    // Why a run gave no answer.
    enum class Failure {
        notStarted,     // missing, or not a program that can be run
        stopped,        // crashed, was killed, or ended with a status other than 0
        tooMuchOutput,  // printed more than the limit (it is killed there)
        overdue,        // still running at the deadline (it is killed then)
    };
    using Done = std::function<void(Result<QByteArray, Failure>)>;

    // Where the helper file `fileName` is.
    static QString path(const char* fileName);

    // Starts `program` with `arguments`, writes `input` to its standard input and closes it; standard
    // error is dropped. `done` gets, once and on `context`'s thread, what the program printed on standard
    // output when it ended with status 0, or why not. The output is read as it comes, never more than one
    // byte past `outputLimit`. When `context` ends first, the program is killed and reaped with it and
    // `done` is not called. Call on `context`'s thread.
    static void run(const QString& program, const QStringList& arguments, const QByteArray& input,
                    qint64 outputLimit, std::chrono::milliseconds deadline, QObject* context, Done done);
};

}  // namespace quenmar
