#pragma once

// An opt-in, local, plain-text log of what the application did and how long it took. Entries carry an
// event name and integer measurements only (a failure adds the error's type and message), so that no
// selected text, question or answer can reach the file. Off unless QUENMAR_DIAGNOSTICS is set to a
// non-empty value or the marker file "diagnostics.on" exists in the folder.
//
// The folder is created 0700 and the logs 0600: failure texts may say more than their owner wants shown.
// Lines are written one at a time on a private serial queue; `record` and `failure` return once their line
// is written, so lines never interleave and a caller's lines keep its order. Logging never fails its caller.

#include "platform/Clock.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quenmar {

class DiagnosticLog {
public:
    using Field = std::pair<QString, qint64>;
    using Fields = QList<Field>;

    static constexpr qint64 kRotationBytes = 1048576;
    static constexpr qint64 kMaximumAgeSeconds = 604800;
    static inline const QString variable = QStringLiteral("QUENMAR_DIAGNOSTICS");
    static inline const QString queueLabel = QStringLiteral("com.quenmar.app.diagnostics");
    static inline const QString logName = QStringLiteral("diagnostics.log");
    static inline const QString previousLogName = QStringLiteral("diagnostics.log.1");
    static inline const QString markerName = QStringLiteral("diagnostics.on");

    // What the log depends on. The application uses `systemContext()`; tests install their own folder,
    // environment and clock.
    struct Context {
        QString folder;
        std::function<std::optional<QString>(const QString&)> environmentVariable;
        platform::Clock* clock = nullptr;
    };
    // "$XDG_DATA_HOME/Quenmar" of the process environment, the process environment and the system clock.
    static Context systemContext();
    static void setContext(Context context);

    // The folder of the log files.
    static QString folder();
    // Evaluated afresh on every use.
    static bool isEnabled();
    // Creates or deletes the marker in the folder; switching on also deletes both logs so that the log
    // starts empty. True when the marker's presence afterwards matches `enabled`.
    static bool setEnabled(bool enabled, const QString& folder);
    // Deletes "diagnostics.log" and "diagnostics.log.1" when last modified more than 7 days before `now`,
    // and narrows the logs that stay to their owner (0600); the folder is left as it is.
    static void discardStale(const QDateTime& now, const QString& folder);

    // The complete line: UTC time stamp, event, " name=value" per field, line feed.
    static QString format(const QString& event, const Fields& fields);
    static void record(const QString& event, const Fields& fields = {});
    // "<time> <event>.failed type=<errorType> message=<message>" with line breaks in the message turned
    // into spaces. `errorType` is the unqualified name of the error's type.
    static void failure(const QString& event, const QString& errorType, const QString& message);

private:
    static void append(const QString& line);
};

}  // namespace quenmar
