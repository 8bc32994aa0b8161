#pragma once

// The bundle of secret stores a test hands to the panes and commands: the given Splunk login store under
// its own name.

#include "app/extensions/core/SecretStores.h"
#include "app/extensions/core/SplunkPasswordStoring.h"

#include <memory>

namespace quenmar::test {

inline SecretStores withLogins(std::shared_ptr<SplunkPasswordStoring> logins) {
    SecretStores stores;
    stores.add(SplunkPasswordStoring::storeName, std::move(logins));
    return stores;
}

}  // namespace quenmar::test
