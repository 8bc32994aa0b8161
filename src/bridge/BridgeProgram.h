#pragma once

// The bridge program from its argument list to its exit status: parse, open the desktop only for commands
// that need it, execute, report a failure as one prefixed line on standard error, and stay until a pending
// pasteboard restore has run.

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
};

// Opens the session, or says why the desktop cannot be reached.
using BridgeSessionOpener = std::function<Result<BridgeSession, QString>()>;

inline const QString kErrorPrefix = QStringLiteral("Quenmar macOS bridge: ");

// `arguments` without the program name.
int runBridgeProgram(const QStringList& arguments, BridgeStreams& streams,
                     const BridgeSessionOpener& openSession);

}  // namespace quenmar::bridge
