#pragma once

// Database steps written briefly, for the tests of activity lines and of what is made from them.

#include "app/engine/AssistDatabaseQuery.h"

#include <optional>

namespace quenmar::test {

inline AssistDatabaseQuery query(const char* status, std::optional<QString> sql = std::nullopt,
                                 std::optional<QString> reason = std::nullopt) {
    AssistDatabaseQuery result;
    result.status = status;
    result.sql = std::move(sql);
    result.reason = std::move(reason);
    return result;
}

}  // namespace quenmar::test
