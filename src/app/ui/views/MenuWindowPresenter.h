#pragma once

// Brings the application's windows on screen and keeps the set of windows shown. The activation policy
// (whether the application presents itself beyond its windows) follows that set and the user's choice;
// on this desktop an application shows only through its windows, so the policy is kept as state only.

#include "platform/Preferences.h"

#include <QSet>

class QWidget;

namespace quenmar {

class MenuWindowPresenter {
public:
    enum class ActivationPolicy { accessory, regular };

    static inline const QString preferenceKey = QStringLiteral("showDockIconWhileRunning");

    // The user's choice; true when the preferences hold none.
    static void loadPreference(const platform::Preferences& defaults);
    // Records the window as shown, then raises and activates it. Nothing without a window.
    static void present(QWidget* window);
    // Records the window as shown without raising it.
    static void shown(QWidget* window);
    static void dismissed(QWidget* window);
    static void setShowsDockWhileRunning(bool shows, platform::Preferences& defaults);

    static ActivationPolicy activationPolicy() { return policy_; }
    static bool showsDockWhileRunning() { return showsDockWhileRunning_; }
    static int visibleCount() { return int(visible_.size()); }
    // For tests: back to the state at start.
    static void reset();

private:
    static void applyPolicy();

    static inline QSet<const QWidget*> visible_;
    static inline bool showsDockWhileRunning_ = true;
    static inline ActivationPolicy policy_ = ActivationPolicy::regular;
};

}  // namespace quenmar
