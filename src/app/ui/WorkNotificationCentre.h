#pragma once

// Where work notifications are posted. Both operations are asked on the main thread and answer later on
// it, never inside the call.

#include "app/ui/WorkEvent.h"

#include <QString>

#include <functional>

namespace quenmar {

class WorkNotificationCentre {
public:
    virtual ~WorkNotificationCentre() = default;
    // Whether notifications may be posted.
    virtual void requestAuthorization(std::function<void(bool granted)> done) = 0;
    // A failure is not reported: `done` only says the attempt is over.
    virtual void post(const QString& title, const QString& body, WorkEvent::Target target,
                      std::function<void()> done) = 0;
};

// Posts nothing; the notifier until the application installs the real one.
class SilentWorkNotificationCentre final : public WorkNotificationCentre {
public:
    void requestAuthorization(std::function<void(bool granted)> done) override;
    void post(const QString& title, const QString& body, WorkEvent::Target target,
              std::function<void()> done) override;
};

}  // namespace quenmar
