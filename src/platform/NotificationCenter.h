#pragma once

// The desktop's notification service: permission, posting, and clicks on what was posted. Everything is
// asked and answered on the main thread; answers come later, never inside the call.

#include <QString>
#include <QVariantMap>

#include <functional>

namespace quenmar::platform {

struct NotificationRequest {
    QString identifier;
    QString title;
    QString body;  // plain text
    // Handed back with a click on the notification.
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;
    // Whether there is a service to talk to at all.
    virtual bool isAvailable() const = 0;
    virtual void requestAuthorization(std::function<void(bool granted)> done) = 0;
    virtual void add(const NotificationRequest& request, std::function<void(bool added)> done) = 0;
    // Called with the user information of a notification the user clicked.
    virtual void setResponseHandler(std::function<void(const QVariantMap& userInfo)> handler) = 0;
};

}  // namespace quenmar::platform
