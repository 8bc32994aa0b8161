#pragma once

// The bridge program from its argument list to its exit status: parse, open the desktop only for commands
// that need it, execute, stay until a pending pasteboard restore has run, give back what the session holds,
// then print: the outcome on standard output, or a failure as one prefixed line on standard error. An
// output that cannot be written is a failure.

#include "bridge/BridgeStreams.h"
#include "common/Result.h"
#include "platform/Clock.h"
#include "selection/QuenmarAccessibilityService.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quenmar::bridge {

// What a desktop command runs over. `keepAlive` (the application object) outlives the service.
struct BridgeSession {
    std::shared_ptr<void> keepAlive;
    std::shared_ptr<QuenmarAccessibilityService> service;
    platform::Clock* clock = nullptr;
    // Puts the person's clipboard back and hands it over, once the command is done.
    std::function<void()> giveBack;
};

// Opens the session, or says why the desktop cannot be reached.
using BridgeSessionOpener = std::function<Result<BridgeSession, QString>()>;

inline const QString kErrorPrefix = QStringLiteral("Quenmar macOS bridge: ");
// The failure of an output that could not be written, `reason` the system's words.
QString outputFailureMessage(const QString& reason);

// `arguments` without the program name.
int runBridgeProgram(const QStringList& arguments, BridgeStreams& streams,
                     const BridgeSessionOpener& openSession);

}  // namespace quenmar::bridge
