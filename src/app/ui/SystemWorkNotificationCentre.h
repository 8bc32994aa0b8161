#pragma once

// Posts work notifications through the desktop's notification service and hands clicks on them back as
// their target. Without a service nothing is asked or posted and permission is refused.

#include "app/ui/WorkNotificationCentre.h"
#include "platform/NotificationCenter.h"

#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

class SystemWorkNotificationCentre final : public WorkNotificationCentre {
public:
    // The service may be null (none on this desktop); it must outlive this poster.
    explicit SystemWorkNotificationCentre(platform::NotificationCenter* service);

    // The click on a notification; does nothing until set.
    std::function<void(WorkEvent::Target)> onActivate = [](WorkEvent::Target) {};

    // The service when there is one to talk to.
    platform::NotificationCenter* center() const;
    // Routes the service's clicks to this poster.
    void becomeResponseHandler();

    void requestAuthorization(std::function<void(bool granted)> done) override;
    void post(const QString& title, const QString& body, WorkEvent::Target target,
              std::function<void()> done) override;

    static inline const QString targetKey = QStringLiteral("target");
    // The target a notification's user information names, if any.
    static std::optional<WorkEvent::Target> target(const QVariantMap& userInfo);

private:
    platform::NotificationCenter* service_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quenmar
