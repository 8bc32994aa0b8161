#pragma once

// Web search of the Assist chat: allowed or not ("plainAgentWebEnabled", off when unset), asked before each
// search ("plainAgentWebApproval", on when unset), and the address of the self-hosted search service
// ("plainAgentWebURL", the local default when absent). Keys an administrator forces are left alone.
//
// Every successful save is announced by `changed()` of `center()`, on the saving thread.

#include "app/config/ProfileManaged.h"
#include "platform/Preferences.h"

#include <QObject>

#include <optional>

namespace quenmar {

class PlainAgentWebSettings final : public QObject {
    Q_OBJECT

public:
    static inline const QString changedNotification = QStringLiteral("PlainAgentWebSettingsChanged");
    static inline const QString enabledKey = QStringLiteral("plainAgentWebEnabled");
    static inline const QString approvalKey = QStringLiteral("plainAgentWebApproval");
    static inline const QString urlKey = QStringLiteral("plainAgentWebURL");
    // The local search service used when no address is stored.
    static inline const QString defaultURL = QStringLiteral("http://127.0.0.1:8888");
    // The help under the address field.
    static QString urlHelp();

    // The object whose `changed()` announces saves; made on first use.
    static PlainAgentWebSettings& center();

    static bool isEnabled(const platform::Preferences& defaults);
    static bool isApprovalOn(const platform::Preferences& defaults);

    // False, with nothing written and nothing announced, when the address is not blank and not an HTTP or
    // HTTPS URL with a host. No approval value leaves that setting alone.
    static bool save(bool enabled, std::optional<bool> approval, const QString& url,
                     platform::Preferences& to, const ManagedTest& managed = profileManaged);

signals:
    void changed();

private:
    PlainAgentWebSettings();
};

}  // namespace quenmar
