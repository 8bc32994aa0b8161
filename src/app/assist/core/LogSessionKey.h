#pragma once

// The key of a conversation's log session at the engine: two fresh UUIDs in upper-case text form joined
// with nothing between them (72 characters).

#include "app/conversations/core/UuidSource.h"

#include <QString>

namespace quenmar {

QString makeLogSessionKey(const UuidSource& uuids = randomUuidSource());

}  // namespace quenmar
