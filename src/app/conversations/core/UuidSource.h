#pragma once

// Where new request and session identifiers come from. Production code uses random UUIDs; tests put a
// predictable sequence in their place.

#include <QString>
#include <QUuid>

#include <functional>

namespace quenmar {

using UuidSource = std::function<QUuid()>;

// Random (version 4) UUIDs.
UuidSource randomUuidSource();

// The standard 36-character form in upper case ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
QString uuidText(const QUuid& uuid);

}  // namespace quenmar
