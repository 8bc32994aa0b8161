#pragma once

// A work-notification centre that grants permission and records every notification posted, installed as
// the shared notifier's centre for the life of the object.

#include "app/ui/WorkNotificationCentre.h"
#include "app/ui/WorkNotifier.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>

namespace quenmar::testing {

class RecordingWorkCentre final : public WorkNotificationCentre {
public:
    void requestAuthorization(std::function<void(bool)> done) override {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done)] { done(true); }, Qt::QueuedConnection);
    }
    void post(const QString&, const QString& body, WorkEvent::Target, std::function<void()> done) override {
        bodies.append(body);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done)] { done(); }, Qt::QueuedConnection);
    }

    QStringList bodies;
};

// Installs a notifier over a recording centre; puts the previous one back when it goes.
class SharedWorkNotifications {
public:
    SharedWorkNotifications()
        : centre(std::make_shared<RecordingWorkCentre>()), previous_(WorkNotifier::shared()) {
        WorkNotifier::setShared(std::make_shared<WorkNotifier>(centre, WorkNotificationSettings{}));
    }
    ~SharedWorkNotifications() { WorkNotifier::setShared(previous_); }

    std::shared_ptr<RecordingWorkCentre> centre;

private:
    std::shared_ptr<WorkNotifier> previous_;
};

}  // namespace quenmar::testing
