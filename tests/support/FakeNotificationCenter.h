#pragma once

// The desktop's notification service for tests: records what was asked and posted; the test answers the
// permission requests and clicks notifications.

#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QList>

#include <functional>

namespace quenmar::testing {

class FakeNotificationCenter final : public platform::NotificationCenter {
public:
    bool available = true;
    // Pending permission requests, oldest first; answer them with `answerAuthorization`.
    QList<std::function<void(bool)>> authorizationRequests;
    int authorizationRequestCount = 0;
    QList<platform::NotificationRequest> posted;
    std::function<void(const QVariantMap&)> responseHandler;

    bool isAvailable() const override { return available; }
    void requestAuthorization(std::function<void(bool)> done) override {
        ++authorizationRequestCount;
        authorizationRequests << std::move(done);
    }
    void add(const platform::NotificationRequest& request, std::function<void(bool)> done) override {
        posted << request;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done)] { done(true); }, Qt::QueuedConnection);
    }
    void setResponseHandler(std::function<void(const QVariantMap&)> handler) override {
        responseHandler = std::move(handler);
    }

    // Answers every pending permission request.
    void answerAuthorization(bool granted) {
        const auto requests = std::exchange(authorizationRequests, {});
        for (const auto& request : requests) request(granted);
    }
    // The user clicks a notification with this user information.
    void click(const QVariantMap& userInfo) {
        if (responseHandler) responseHandler(userInfo);
    }
};

}  // namespace quenmar::testing
