#include "app/shell/GlobalHotKey.h"

namespace quenmar {

QString GlobalHotKeyError::message() const {
    return QStringLiteral("Could not register ") + title(choice_) + QStringLiteral(" (OSStatus ") +
           QString::number(status_) + QStringLiteral("). Choose another shortcut.");
}

GlobalHotKey::GlobalHotKey(platform::HotKeys& hotKeys, HotKeyChoice choice, std::function<void()> action)
    : hotKeys_(hotKeys), action_(std::move(action)), choice_(choice) {}

GlobalHotKey::~GlobalHotKey() {
    if (hotKeyReference_) hotKeys_.unregisterHotKey(*hotKeyReference_);
    if (eventHandler_) hotKeys_.removeHandler(*eventHandler_);
}

Result<void, GlobalHotKeyError> GlobalHotKey::registerKey() {
    platform::HotKeys::Reference handler = 0;
    const std::int32_t installed = hotKeys_.installHandler(
        [this](std::uint32_t id) {
            if (id != identifier) return false;
            if (action_) action_();
            return true;
        },
        &handler);
    if (installed != platform::hotKeyStatus::noError)
        return GlobalHotKeyError::registrationFailed(choice_, installed);
    eventHandler_ = handler;

    platform::HotKeys::Reference reference = 0;
    const std::int32_t registered =
        hotKeys_.registerHotKey(keyCode(choice_), carbonModifiers(choice_), identifier, &reference);
    if (registered != platform::hotKeyStatus::noError)
        return GlobalHotKeyError::registrationFailed(choice_, registered);
    hotKeyReference_ = reference;
    return {};
}

}  // namespace quenmar
