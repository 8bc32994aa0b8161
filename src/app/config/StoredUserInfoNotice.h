#pragma once

// Endpoints the person stored with a user name or password in them before such endpoints were refused
// where they are typed. Launch keeps them: they worked, and falling back to the defaults would lose every
// other setting for one rule. The person is told once what to move to the key field instead; Save and the
// index panel refuse the password from then on.

#include "app/config/AppConfigurationStore.h"
#include "platform/Preferences.h"

#include <QString>

#include <optional>

namespace quenmar {

struct StoredUserInfoNotice {
    // Noted once the notice was shown, so that it is shown once (an earlier version kept it in the person's
    // file, where it still counts).
    static inline const QString shownKey = QStringLiteral("userInfoNoticeShown");

    QString title;
    QString text;

    bool operator==(const StoredUserInfoNotice&) const = default;

    // The notice for the endpoints `store` holds as the person's own (neither an administrator's nor the
    // environment's, which are not theirs to move) that carry a user name or password; none when there
    // are none or the notice was shown before.
    static std::optional<StoredUserInfoNotice> pending(const AppConfigurationStore& store);
    static void markShown(platform::Preferences& preferences);
};

}  // namespace quenmar
