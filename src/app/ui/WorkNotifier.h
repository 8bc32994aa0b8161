#pragma once

// Announces finished work while the user looks elsewhere: one notification when an answer, a failure or an
// indexing run ends and the window that started it is not being looked at, and only while the user's switch
// is on. Permission is asked at the first notification that would be shown; the answer, yes or no, holds
// until the application ends. Main thread only.

#include "app/ui/WorkEvent.h"
#include "app/ui/WorkNotificationCentre.h"
#include "app/ui/WorkNotificationSettings.h"
#include "app/ui/WorkPresence.h"

#include <memory>
#include <optional>

namespace quenmar {

class WorkNotifier : public std::enable_shared_from_this<WorkNotifier> {
public:
    WorkNotifier(std::shared_ptr<WorkNotificationCentre> centre, WorkNotificationSettings settings);

    // The notifier every caller uses; until the application installs its own, one that posts nothing.
    static std::shared_ptr<WorkNotifier> shared();
    static void setShared(std::shared_ptr<WorkNotifier> notifier);

    // Returns at once; asking and posting happen later on the main thread.
    void notify(const WorkEvent& event, const WorkPresence& presence);

    // None until the first answer to the permission request.
    const std::optional<bool>& permission() const { return permission_; }

private:
    void postWhenPermitted(const QString& body, WorkEvent::Target target);

    std::shared_ptr<WorkNotificationCentre> centre_;
    WorkNotificationSettings settings_;
    std::optional<bool> permission_;
};

}  // namespace quenmar
