#pragma once

// One registration of the system-wide shortcut. Made with a choice and an action, it registers nothing
// until `registerKey()`; destroying it unregisters the key and then removes its handler. Every
// registration of the program uses the same identifier, whose id is 1; a press carrying another id is
// left to other handlers. Main thread only.

#include "app/config/HotKeyChoice.h"
#include "common/Result.h"
#include "platform/HotKeys.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace quenmar {

class GlobalHotKeyError {
public:
    static GlobalHotKeyError registrationFailed(HotKeyChoice choice, std::int32_t status) {
        return GlobalHotKeyError(choice, status);
    }

    HotKeyChoice choice() const { return choice_; }
    std::int32_t status() const { return status_; }
    // "Could not register Super+Shift+R: the key is taken by another program. Choose another shortcut."
    QString message() const;
    // Why, in the desktop's terms ("the key is taken by another program"); empty when the status says
    // nothing a person could act on.
    QString reason() const;

    bool operator==(const GlobalHotKeyError&) const = default;

private:
    GlobalHotKeyError(HotKeyChoice choice, std::int32_t status) : choice_(choice), status_(status) {}
    HotKeyChoice choice_;
    std::int32_t status_;
};

class GlobalHotKey {
public:
    // "QMHK" and 1.
    static constexpr std::uint32_t signature = 0x514D484B;
    static constexpr std::uint32_t identifier = 1;

    GlobalHotKey(platform::HotKeys& hotKeys, HotKeyChoice choice, std::function<void()> action);
    ~GlobalHotKey();
    GlobalHotKey(const GlobalHotKey&) = delete;
    GlobalHotKey& operator=(const GlobalHotKey&) = delete;

    // Installs the handler and registers the key. A handler installed before a failed registration stays
    // until the object goes.
    Result<void, GlobalHotKeyError> registerKey();

    HotKeyChoice choice() const { return choice_; }

private:
    platform::HotKeys& hotKeys_;
    std::optional<platform::HotKeys::Reference> eventHandler_;
    std::optional<platform::HotKeys::Reference> hotKeyReference_;
    std::function<void()> action_;
    HotKeyChoice choice_;
};

}  // namespace quenmar
