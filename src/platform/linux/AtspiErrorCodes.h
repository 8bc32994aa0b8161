#pragma once

// Maps a failed call into another application's accessibility objects onto the result codes callers reason
// about. The accessibility client library reports some failures only as a message and a timeout not at
// all (the call just returns an empty answer), so the time the call took is part of the evidence.

#include "platform/Accessibility.h"

#include <QStringView>

namespace quenmar::platform {

// `message`: the error text the call reported (empty when none); `elapsed` and `timeout` in seconds.
AXError axErrorForFailedCall(QStringView message, double elapsed, double timeout);

}  // namespace quenmar::platform
