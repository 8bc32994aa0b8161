/*
 * Keeps one application-wide set of shown windows and derives the activation policy from it and
 * the user's choice. Each change to either must be followed by applyPolicy(), since readers get
 * the stored result.
 */
#include "app/ui/views/MenuWindowPresenter.h"

#include <QWidget>

namespace quenmar {

void MenuWindowPresenter::applyPolicy() {
    policy_ = (!showsDockWhileRunning_ && visible_.isEmpty()) ? ActivationPolicy::accessory
                                                              : ActivationPolicy::regular;
}

void MenuWindowPresenter::loadPreference(const platform::Preferences& defaults) {
    // No stored value means true, but a stored one that yields no boolean means false.
    showsDockWhileRunning_ =
        defaults.contains(preferenceKey) ? defaults.boolValue(preferenceKey).value_or(false) : true;
    applyPolicy();
}

void MenuWindowPresenter::present(QWidget* window) {
    if (!window) return;
    visible_.insert(window);
    applyPolicy();
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void MenuWindowPresenter::shown(QWidget* window) {
    if (!window) return;
    visible_.insert(window);
    applyPolicy();
}

void MenuWindowPresenter::dismissed(QWidget* window) {
    // Removing a window that was not recorded, or null, changes nothing.
    visible_.remove(window);
    applyPolicy();
}

void MenuWindowPresenter::setShowsDockWhileRunning(bool shows, platform::Preferences& defaults) {
    defaults.setValue(preferenceKey, shows);
    showsDockWhileRunning_ = shows;
    applyPolicy();
}

void MenuWindowPresenter::reset() {
    visible_.clear();
    showsDockWhileRunning_ = true;
    applyPolicy();
}

}  // namespace quenmar
