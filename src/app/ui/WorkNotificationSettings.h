#pragma once

// The user's two notification switches, read from the preferences each time they are needed (the settings
// window writes them).

#include "platform/Preferences.h"

namespace quenmar {

struct WorkNotificationSettings {
    static inline const QString notifiesKey = QStringLiteral("notifyWhenWorkFinishes");
    static inline const QString includesQuestionKey = QStringLiteral("includeQuestionInNotifications");

    // Null reads every switch as unset.
    platform::Preferences* defaults = nullptr;

    // On until the user stores a value.
    bool notifies() const;
    // Off until the user stores a value.
    bool includesQuestion() const;
};

}  // namespace quenmar
