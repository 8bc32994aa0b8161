#include "common/HelperProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

namespace quenmar {

QString HelperProgram::path(const char* fileName) {
    // The running program's own file, also for a program reached through a link.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QDir::cleanPath(QFileInfo(self).absolutePath() + QStringLiteral("/../libexec/quenmar/") +
                           QLatin1String(fileName));
}

void HelperProgram::run(const QString& program, const QStringList& arguments, const QByteArray& input,
                        qint64 outputLimit, std::chrono::milliseconds deadline, QObject* context, Done done) {
    auto* process = new QProcess(context);
    process->setStandardErrorFile(QProcess::nullDevice());
    if (input.isEmpty()) process->setStandardInputFile(QProcess::nullDevice());
    auto pending = std::make_shared<Done>(std::move(done));
    // Called last in every handler: `done` may end `context`, and the process with it.
    const auto answer = [pending](Result<QByteArray, Failure> output) {
        if (!*pending) return;
        const Done told = std::exchange(*pending, nullptr);
        told(std::move(output));
    };
    // The output is taken as it comes, never more than one byte past the limit: a program that prints
    // without end is stopped there instead of being held in memory until it ends.
    auto output = std::make_shared<QByteArray>();
    const auto take = [process, output, outputLimit] {
        const qint64 room = outputLimit + 1 - output->size();
        if (room > 0) output->append(process->read(room));
        return output->size() <= outputLimit;
    };
    const auto stop = [process, answer](Failure failure) {
        process->closeReadChannel(QProcess::StandardOutput);
        process->kill();
        answer(failure);
    };
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [take, stop] {
        if (!take()) stop(Failure::tooMuchOutput);
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, take, answer, output](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (!take()) {
                             answer(Failure::tooMuchOutput);
                         } else if (status != QProcess::NormalExit || code != 0) {
                             answer(Failure::stopped);
                         } else {
                             answer(std::move(*output));
                         }
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         process->deleteLater();
                         answer(Failure::notStarted);
                     });
    auto* overdue = new QTimer(process);
    overdue->setSingleShot(true);
    QObject::connect(overdue, &QTimer::timeout, process, [stop] { stop(Failure::overdue); });
    // A timer counts in int milliseconds: a longer deadline is as good as none.
    overdue->start(int(std::min<std::chrono::milliseconds::rep>(deadline.count(), INT_MAX)));
    // Reaped here rather than left to the destructor, which would also report it.
    QObject::connect(context, &QObject::destroyed, process, [process] {
        process->disconnect();
        process->kill();
        process->waitForFinished();
    });
    // Started from the event loop, so that `done` never runs inside this call, not even for a program that
    // fails to start at once.
    QTimer::singleShot(0, process, [process, program, arguments, input] {
        process->start(program, arguments);
        if (input.isEmpty() || process->state() == QProcess::NotRunning) return;
        // Kept until the program has started and taken it; the end of the input tells it that is all.
        process->write(input);
        process->closeWriteChannel();
    });
}

}  // namespace quenmar
