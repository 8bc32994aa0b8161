/*
 * Carries a work event's target through a notification and back. Posting stores the target as a
 * string in the user information; a click returns that map, which is decoded and passed to
 * onActivate. When no service is available, callers still get their completion calls.
 */
#include "app/ui/SystemWorkNotificationCentre.h"

#include "common/DeliverOn.h"

#include <QCoreApplication>
#include <QUuid>

namespace quenmar {
namespace {

void later(std::function<void()> call) {
    deliverOn(QCoreApplication::instance(), std::move(call))();
}

}  // namespace

SystemWorkNotificationCentre::SystemWorkNotificationCentre(platform::NotificationCenter* service)
    : service_(service) {}

platform::NotificationCenter* SystemWorkNotificationCentre::center() const {
    // Availability is asked on each call, so a service that comes or goes is noticed at the next
    // request or post.
    return service_ && service_->isAvailable() ? service_ : nullptr;
}

void SystemWorkNotificationCentre::becomeResponseHandler() {
    if (platform::NotificationCenter* service = center()) {
        // The service may outlive this poster: a click after that does nothing.
        service->setResponseHandler([this, alive = std::weak_ptr<int>(alive_)](const QVariantMap& userInfo) {
            const std::optional<WorkEvent::Target> found = target(userInfo);
            // The weak pointer is checked when the deferred call runs, since the poster may be
            // destroyed between the click and that moment.
            later([this, alive, found] {
                if (found && alive.lock()) onActivate(*found);
            });
        });
    }
}

void SystemWorkNotificationCentre::requestAuthorization(std::function<void(bool)> done) {
    platform::NotificationCenter* service = center();
    if (!service) {
        later([done = std::move(done)] { done(false); });
        return;
    }
    // Posting does not install the handler, so clicks arrive only once this or a direct call has
    // run with a service available.
    becomeResponseHandler();
    service->requestAuthorization(std::move(done));
}

void SystemWorkNotificationCentre::post(const QString& title, const QString& body, WorkEvent::Target target,
                                        std::function<void()> done) {
    platform::NotificationCenter* service = center();
    if (!service) {
        later(std::move(done));
        return;
    }
    platform::NotificationRequest request;
    // A fresh identifier per post keeps notifications with equal texts distinct.
    request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.title = title;
    request.body = body;
    request.userInfo.insert(targetKey, rawValue(target));
    // A failure to post is ignored.
    service->add(request, [done = std::move(done)](bool) { done(); });
}

std::optional<WorkEvent::Target> SystemWorkNotificationCentre::target(const QVariantMap& userInfo) {
    const QVariant value = userInfo.value(targetKey);
    // A missing key gives an invalid variant and fails here too, so such a click activates
    // nothing.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return fromRawValue<WorkEvent::Target>(value.toString());
}

}  // namespace quenmar
