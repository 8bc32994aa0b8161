/*
 * Decides whether a work event is announced and hands it to the notification centre. notify checks
 * the switch and the presence during the call and builds the body there, so later changes to
 * either do not affect a queued notification. postWhenPermitted then runs from the queue, asks for
 * permission while no answer is stored, and posts only after a yes.
 */
#include "app/ui/WorkNotifier.h"

#include "app/ui/WorkNotificationText.h"
#include "common/DeliverOn.h"

#include <QCoreApplication>
#include <QJsonValue>

namespace quenmar {

void SilentWorkNotificationCentre::requestAuthorization(std::function<void(bool)> done) {
    // The refusal goes through deliverOn because the interface promises an answer after the call,
    // never inside it.
    deliverOn(QCoreApplication::instance(), std::move(done))(false);
}

void SilentWorkNotificationCentre::post(const QString&, const QString&, WorkEvent::Target,
                                        std::function<void()> done) {
    deliverOn(QCoreApplication::instance(), std::move(done))();
}

namespace {

// A switch as stored by the settings window; a number stored by hand counts as on when it is not zero.
bool storedSwitch(const platform::Preferences* defaults, const QString& key, bool unset) {
    const std::optional<QJsonValue> stored = defaults ? defaults->value(key) : std::nullopt;
    if (!stored) return unset;
    if (stored->isDouble()) return stored->toDouble() != 0;
    // A stored value that is neither number nor boolean, such as the string "true", reads as off,
    // even where unset means on.
    return stored->toBool(false);
}

}  // namespace

bool WorkNotificationSettings::notifies() const {
    return storedSwitch(defaults, notifiesKey, true);
}

bool WorkNotificationSettings::includesQuestion() const {
    return storedSwitch(defaults, includesQuestionKey, false);
}

namespace {

std::shared_ptr<WorkNotifier>& sharedNotifier() {
    static std::shared_ptr<WorkNotifier> notifier = std::make_shared<WorkNotifier>(
        std::make_shared<SilentWorkNotificationCentre>(), WorkNotificationSettings{});
    return notifier;
}

}  // namespace

WorkNotifier::WorkNotifier(std::shared_ptr<WorkNotificationCentre> centre, WorkNotificationSettings settings)
    : centre_(std::move(centre)), settings_(settings) {}

std::shared_ptr<WorkNotifier> WorkNotifier::shared() {
    return sharedNotifier();
}

void WorkNotifier::setShared(std::shared_ptr<WorkNotifier> notifier) {
    // Holders of the previous notifier keep it alive; its stored permission does not pass to the
    // new one.
    sharedNotifier() = std::move(notifier);
}

void WorkNotifier::notify(const WorkEvent& event, const WorkPresence& presence) {
    if (!settings_.notifies()) return;
    if (presence.userIsLooking()) return;
    const QString body = WorkNotificationText::body(event, settings_.includesQuestion());
    // The task keeps the notifier alive until it has posted.
    deliverOn(QCoreApplication::instance(), [self = shared_from_this(), body, target = event.target()] {
        self->postWhenPermitted(body, target);
    })();
}

void WorkNotifier::postWhenPermitted(const QString& body, WorkEvent::Target target) {
    auto post = [self = shared_from_this(), body, target] {
        if (!self->permission_.value_or(false)) return;
        // The empty callback holds the notifier, and through it the centre, for as long as the
        // centre keeps the callback.
        self->centre_->post(WorkNotificationText::title, body, target, [self] {});
    };
    if (permission_) {
        post();
        return;
    }
    centre_->requestAuthorization([self = shared_from_this(), post](bool granted) {
        // Stored before post() runs, because post reads permission_ and would drop the
        // notification while it is unset.
        self->permission_ = granted;
        post();
    });
}

}  // namespace quenmar
