#pragma once

// The engine's extension catalogue as one read gives it: the reply record and the state handed to callers.

#include "app/extensions/core/ExtensionDescription.h"

#include <QList>

#include <optional>

namespace quenmar {

// The reply to the engine command "extensions".
struct ExtensionCatalogResponse {
    QList<ExtensionDescription> extensions;
    std::optional<bool> managed;    // an administrator's policy governs the extensions
    std::optional<QString> reason;  // the policy's explanation

    static std::optional<ExtensionCatalogResponse> fromJson(const QJsonValue& value,
                                                            JsonDecodeError* error = nullptr);
};

struct ExtensionCatalogState {
    QList<ExtensionDescription> list;  // in the engine's order
    std::optional<bool> managed;       // as received; absent when the engine left it out
    std::optional<QString> reason;

    bool operator==(const ExtensionCatalogState&) const = default;

    // What callers use in place of a failed read: nothing listed, not managed, no reason.
    static ExtensionCatalogState none() { return ExtensionCatalogState{{}, false, std::nullopt}; }
    // True together with an empty list: the administrator turned extensions off.
    bool isManaged() const { return managed.value_or(false); }
};

}  // namespace quenmar
