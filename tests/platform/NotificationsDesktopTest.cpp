// Notifications through the headless session's notification daemon: permission, a notification that
// reaches the daemon, its click and its closing.

#include "platform/linux/FreedesktopNotifications.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace quenmar::platform {
namespace {

// Polls until the condition holds, or gives up after ten seconds. Processing events on each round
// is what lets queued answers and signals arrive; sleeping alone would never deliver them.
template <typename Condition>
bool waitUntil(Condition condition) {
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Runs the daemon's control program to its end (bounded).
QString daemonControl(const QStringList& arguments) {
    QProcess control;
    control.start(QStringLiteral("dunstctl"), arguments);
    if (!control.waitForFinished(10000)) {
        // Reached on a timeout or when the program could not start. The second wait lets a killed
        // process end before QProcess is destroyed, and the empty result matches no expected
        // count.
        control.kill();
        control.waitForFinished();
        return {};
    }
    return QString::fromUtf8(control.readAllStandardOutput()).trimmed();
}

TEST(NotificationsDesktopTest, ANotificationReachesTheDaemonAndItsClickComesBack) {
    FreedesktopNotifications notifications;
    ASSERT_TRUE(notifications.isAvailable());
    // Notifications still on screen from earlier would make the displayed count below differ from
    // 1.
    daemonControl({QStringLiteral("close-all")});

    std::optional<bool> granted;
    notifications.requestAuthorization([&granted](bool answer) { granted = answer; });
    EXPECT_FALSE(granted.has_value());  // answered later
    ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
    ASSERT_TRUE(*granted);

    QList<QVariantMap> clicks;
    // Set before the notification is added, so that no click can arrive without a receiver.
    notifications.setResponseHandler([&clicks](const QVariantMap& userInfo) { clicks << userInfo; });
    std::optional<bool> added;
    notifications.add({QStringLiteral("id"),
                       QStringLiteral("Quenmar"),
                       QStringLiteral("Docs: a < b & c"),
                       {{QStringLiteral("target"), QStringLiteral("knowledge")}}},
                      [&added](bool answer) { added = answer; });
    ASSERT_TRUE(waitUntil([&] { return added.has_value(); }));
    ASSERT_TRUE(*added);
    ASSERT_EQ(notifications.openNotifications().size(), 1);
    // Asks the daemon itself, since the checks above show only this side's view, and repeats
    // because display may follow acceptance.
    EXPECT_TRUE(waitUntil([] {
        return daemonControl({QStringLiteral("count"), QStringLiteral("displayed")}) == "1";
    }));

    // The user clicks it: the daemon invokes its default action.
    daemonControl({QStringLiteral("action"), QStringLiteral("0")});
    ASSERT_TRUE(waitUntil([&] { return !clicks.isEmpty(); }));
    EXPECT_EQ(clicks.first().value(QStringLiteral("target")), QVariant(QStringLiteral("knowledge")));

    daemonControl({QStringLiteral("close-all")});
    // The close was requested through the daemon, so the list can empty only once its closing
    // signal has been processed by the event loop.
    EXPECT_TRUE(waitUntil([&] { return notifications.openNotifications().isEmpty(); }));
}

}  // namespace
}  // namespace quenmar::platform
