#include "app/config/DiagnosticLog.h"

#include "platform/PrivateFiles.h"
#include "platform/XdgPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcessEnvironment>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace quenmar {
namespace {

struct Shared {
    std::mutex mutex;
    std::optional<DiagnosticLog::Context> context;  // made on first use
};

Shared& shared() {
    // Never destroyed: lines may still be logged while the program's statics go.
    static Shared* const instance = new Shared();
    return *instance;
}

DiagnosticLog::Context currentContext() {
    Shared& state = shared();
    std::lock_guard lock(state.mutex);
    if (!state.context) state.context = DiagnosticLog::systemContext();
    return *state.context;
}

void writeLine(const QString& folder, const QByteArray& bytes);

// The serial queue "com.quenmar.app.diagnostics": one thread of its own writes the lines one at a time, in
// the order they arrive, while each caller waits for its own. The lines are handed over under a
// std::mutex, so the race detector sees every handoff. The thread is joined at exit; a line logged after
// that is written on its caller's thread, still one at a time.
class SerialQueue {
public:
    static SerialQueue& shared() {
        // Never destroyed (see above); only its thread ends at exit.
        static SerialQueue* const queue = new SerialQueue();
        static const struct JoinAtExit {
            ~JoinAtExit() { queue->stop(); }
        } joinAtExit;
        return *queue;
    }

    void write(const QString& folder, const QByteArray& bytes) {
        std::unique_lock lock(mutex_);
        if (stopped_) {
            writeLine(folder, bytes);
            return;
        }
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        const std::uint64_t ticket = ++queued_;
        lines_.push_back({folder, bytes});
        wake_.notify_one();
        written_.wait(lock, [&] { return done_ >= ticket; });
    }

    void stop() {
        std::thread thread;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            thread = std::move(thread_);
            wake_.notify_one();
        }
        if (thread.joinable()) thread.join();
    }

private:
    struct Line {
        QString folder;
        QByteArray bytes;
    };

    void loop() {
        // Thread names hold 15 characters: the label's end names it in a debugger.
        ::pthread_setname_np(::pthread_self(), DiagnosticLog::queueLabel.right(15).toLatin1().constData());
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !lines_.empty() || stopped_; });
            if (lines_.empty()) return;
            const Line line = std::move(lines_.front());
            lines_.pop_front();
            lock.unlock();
            writeLine(line.folder, line.bytes);
            lock.lock();
            ++done_;
            written_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;     // a line arrived, or the queue stops
    std::condition_variable written_;  // a line was written
    std::deque<Line> lines_;
    std::uint64_t queued_ = 0;
    std::uint64_t done_ = 0;
    bool stopped_ = false;
    std::thread thread_;
};

void rotateIfLarge(const QString& folder) {
    const QString current = folder + QLatin1Char('/') + DiagnosticLog::logName;
    const QFileInfo info(current);
    if (!info.exists() || info.size() < DiagnosticLog::kRotationBytes) return;
    const QString previous = folder + QLatin1Char('/') + DiagnosticLog::previousLogName;
    QFile::remove(previous);
    QFile::rename(current, previous);
}

void writeLine(const QString& folder, const QByteArray& bytes) {
    platform::makePrivateFolder(folder);
    rotateIfLarge(folder);
    QFile file(folder + QLatin1Char('/') + DiagnosticLog::logName);
    // Failure texts of the engine end up here: the owner's alone, from its creation on. The rotated file
    // keeps the mode through the rename.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    file.write(bytes);
}

QString removingLineFeedsAtEnds(QString text) {
    while (text.startsWith(QLatin1Char('\n'))) text.remove(0, 1);
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
}

}  // namespace

DiagnosticLog::Context DiagnosticLog::systemContext() {
    Context context;
    context.folder =
        platform::xdgDataHome(QProcessEnvironment::systemEnvironment()) + QStringLiteral("/Quenmar");
    context.environmentVariable = [](const QString& name) -> std::optional<QString> {
        const QByteArray bytes = name.toLocal8Bit();
        if (!qEnvironmentVariableIsSet(bytes.constData())) return std::nullopt;
        return qEnvironmentVariable(bytes.constData());
    };
    context.clock = &platform::systemClock();
    return context;
}

void DiagnosticLog::setContext(Context context) {
    Shared& state = shared();
    std::lock_guard lock(state.mutex);
    state.context = std::move(context);
}

QString DiagnosticLog::folder() {
    return currentContext().folder;
}

bool DiagnosticLog::isEnabled() {
    const Context context = currentContext();
    const auto value = context.environmentVariable(variable);
    if (value && !value->isEmpty()) return true;
    return QFileInfo::exists(context.folder + QLatin1Char('/') + markerName);
}

bool DiagnosticLog::setEnabled(bool enabled, const QString& folder) {
    platform::makePrivateFolder(folder);
    const QString marker = folder + QLatin1Char('/') + markerName;
    if (enabled) {
        QFile file(marker);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.close();
        QFile::remove(folder + QLatin1Char('/') + logName);
        QFile::remove(folder + QLatin1Char('/') + previousLogName);
    } else {
        QFile::remove(marker);
    }
    return QFileInfo::exists(marker) == enabled;
}

void DiagnosticLog::discardStale(const QDateTime& now, const QString& folder) {
    // Logs an older version left readable to everyone are narrowed here, at every launch. Nothing is made,
    // and the folder is left as it is: found in place, it may not be one this program made (PrivateFiles.h).
    for (const QString& name : {logName, previousLogName}) {
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (!info.exists()) continue;
        platform::narrowToOwner(path);
        const QDateTime modified = info.lastModified();
        if (!modified.isValid()) continue;
        if (modified.msecsTo(now) > kMaximumAgeSeconds * 1000) QFile::remove(path);
    }
}

QString DiagnosticLog::format(const QString& event, const Fields& fields) {
    const Context context = currentContext();
    const QDateTime now = context.clock->currentDateTime().toUTC();
    QString line = QLocale::c().toString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    line += QLatin1Char(' ');
    line += event;
    for (const auto& [name, value] : fields) {
        line += QLatin1Char(' ');
        line += name;
        line += QLatin1Char('=');
        line += QString::number(value);
    }
    line += QLatin1Char('\n');
    return line;
}

void DiagnosticLog::record(const QString& event, const Fields& fields) {
    append(format(event, fields));
}

void DiagnosticLog::failure(const QString& event, const QString& errorType, const QString& message) {
    QString flatMessage = message;
    flatMessage.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flatMessage.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString head = removingLineFeedsAtEnds(format(event + QStringLiteral(".failed"), {}));
    append(head + QStringLiteral(" type=") + errorType + QStringLiteral(" message=") + flatMessage +
           QLatin1Char('\n'));
}

void DiagnosticLog::append(const QString& line) {
    if (!isEnabled()) return;
    SerialQueue::shared().write(currentContext().folder, line.toUtf8());
}

}  // namespace quenmar
