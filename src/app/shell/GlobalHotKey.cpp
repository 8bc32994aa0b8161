/*
 * Registers one global shortcut with the desktop and words the failure when that does not work. A
 * press reaches the installed handler, which runs the action only for this program's identifier.
 * The two references are filled in only after their step succeeded, and the destructor undoes just
 * those steps.
 */
#include "app/shell/GlobalHotKey.h"

namespace quenmar {

QString GlobalHotKeyError::reason() const {
    // The desktop's own words for what went wrong; a status it has no words for says nothing.
    switch (status_) {
        case platform::hotKeyStatus::alreadyTaken:
            return QStringLiteral("the key is taken by another program");
        case platform::hotKeyStatus::invalidKey:
            return QStringLiteral("this keyboard cannot type that combination");
        case platform::hotKeyStatus::internalError:
            return QStringLiteral("global shortcuts need an X11 session");
        default:
            return {};
    }
}

QString GlobalHotKeyError::message() const {
    // With no reason the colon goes too: the sentence runs straight from the shortcut's title to
    // the full stop.
    const QString why = reason();
    return QStringLiteral("Could not register ") + title(choice_) +
           (why.isEmpty() ? QString() : QStringLiteral(": ") + why) +
           QStringLiteral(". Choose another shortcut.");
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
            // Calling an empty std::function would throw; the press still counts as handled.
            if (action_) action_();
            return true;
        },
        &handler);
    if (installed != platform::hotKeyStatus::noError)
        return GlobalHotKeyError::registrationFailed(choice_, installed);
    // Stored before the key is tried, so that the destructor removes the handler even when the
    // registration below fails.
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
