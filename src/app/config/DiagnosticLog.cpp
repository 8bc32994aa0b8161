#include "app/config/DiagnosticLog.h"

#include "platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QProcessEnvironment>
#include <QThreadPool>

#include <future>
#include <memory>

namespace quenmar {
namespace {

struct Shared {
    QMutex mutex;
    std::optional<DiagnosticLog::Context> context;  // made on first use
};

Shared& shared() {
    static Shared instance;
    return instance;
}

DiagnosticLog::Context currentContext() {
    Shared& state = shared();
    QMutexLocker lock(&state.mutex);
    if (!state.context) state.context = DiagnosticLog::systemContext();
    return *state.context;
}

// One thread at a time, in the order the lines arrive. Destroyed at exit, after waiting for its work.
QThreadPool& serialQueue() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        pool.setObjectName(DiagnosticLog::queueLabel);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

void rotateIfLarge(const QString& folder) {
    const QString current = folder + QLatin1Char('/') + DiagnosticLog::logName;
    const QFileInfo info(current);
    if (!info.exists() || info.size() < DiagnosticLog::kRotationBytes) return;
    const QString previous = folder + QLatin1Char('/') + DiagnosticLog::previousLogName;
    QFile::remove(previous);
    QFile::rename(current, previous);
}

void writeLine(const QString& folder, const QByteArray& bytes) {
    QDir().mkpath(folder);
    rotateIfLarge(folder);
    QFile file(folder + QLatin1Char('/') + DiagnosticLog::logName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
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
    QMutexLocker lock(&state.mutex);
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
    QDir().mkpath(folder);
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
    for (const QString& name : {logName, previousLogName}) {
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (!info.exists()) continue;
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
    const QByteArray bytes = line.toUtf8();
    const QString folder = currentContext().folder;
    // The promise lives with the task, so the queue may still touch it after this caller has moved on.
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    serialQueue().start([written, folder, bytes] {
        writeLine(folder, bytes);
        written->set_value();
    });
    done.wait();
}

}  // namespace quenmar
