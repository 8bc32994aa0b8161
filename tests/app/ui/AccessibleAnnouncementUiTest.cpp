// A status line is shown to screen readers as a notification, named by what it says (its announcements
// are tested on the desktop, where accessibility is on: AccessibleAnnouncementDesktopTest).
#include "app/ui/views/AccessibleAnnouncement.h"
#include "app/ui/views/LiteralStatus.h"
#include "app/ui/views/TonedLabel.h"

#include <QAccessible>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace quenmar::ui {
namespace {

TEST(AccessibleAnnouncementUiTest, AStatusLineIsANotificationNamedByItsText) {
    QWidget window;
    auto* line = new StatusLine(&window);
    line->setStatus(QStringLiteral("Saved prod."), Tone::secondary);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(line);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Notification);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Saved prod."));
}

}  // namespace
}  // namespace quenmar::ui
