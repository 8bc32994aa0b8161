// The global shortcut: its registration and the wait for its keys to be released before the panel opens.

#include "app/shell/AppDelegate.h"

#include <QPointer>

namespace quenmar {
namespace {

constexpr double kHotKeyReleaseStep = 0.04;
constexpr int kHotKeyReleaseAttempts = 10;

}  // namespace

MainThreadScheduler& AppDelegate::scheduler() {
    if (services_.scheduler) return *services_.scheduler;
    if (!ownScheduler_) ownScheduler_ = std::make_unique<EventLoopScheduler>();
    return *ownScheduler_;
}

platform::Clock& AppDelegate::clock() const {
    return services_.clock ? *services_.clock : platform::systemClock();
}

std::optional<GlobalHotKeyError> AppDelegate::registerHotKey(HotKeyChoice choice) {
    if (!services_.hotKeys)
        return GlobalHotKeyError::registrationFailed(choice, platform::hotKeyStatus::internalError);
    // The key's handler only schedules the work, so that it returns at once.
    auto hotKey =
        std::make_unique<GlobalHotKey>(*services_.hotKeys, choice, [self = QPointer<AppDelegate>(this)] {
            if (!self) return;
            self->scheduler().after(0, self, [self] { self->showRewritePanelAfterShortcutRelease(0); });
        });
    if (auto registered = hotKey->registerKey(); !registered) return registered.error();
    // The old registration goes with the old object; the callers only register a different choice.
    hotKey_ = std::move(hotKey);
    hotKeyChoice_ = choice;
    if (statusItem_) statusItem_->setToolTip(statusToolTip());
    return std::nullopt;
}

void AppDelegate::showRewritePanelAfterShortcutRelease(int attempt) {
    // While the shortcut's own key is down the keyboard is grabbed for us, and the copy keys the capture
    // sends would reach nobody: it counts as held too.
    const std::optional<std::uint16_t> shortcutKey =
        hotKeyChoice_ ? std::optional<std::uint16_t>(std::uint16_t(keyCode(*hotKeyChoice_))) : std::nullopt;
    const bool held = services_.heldKeys && services_.heldKeys->modifiersHeld(shortcutKey);
    if (!held || attempt >= kHotKeyReleaseAttempts) {
        showRewritePanel();
        return;
    }
    scheduler().after(kHotKeyReleaseStep, this,
                      [this, attempt] { showRewritePanelAfterShortcutRelease(attempt + 1); });
}

}  // namespace quenmar
