// Escape with a change not saved, on the desktop with its accessibility bridge: the line saying how to go on
// is told to a reader at every press, the same words again too.

#include "SettingsWindowRig.h"
#include "app/settings/SettingsTexts.h"

#include <QAccessible>
#include <QLineEdit>

namespace quenmar::test {
namespace settings_escape_desktop_test {
namespace {

// The objects readers are told show (ObjectShow), while it lives.
class ShownToReaders {
public:
    ShownToReaders() {
        seen().clear();
        previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::ObjectShow) seen().append(event->object());
        });
    }
    ~ShownToReaders() { QAccessible::installUpdateHandler(previous_); }
    static QList<QObject*>& seen() {
        static QList<QObject*> objects;
        return objects;
    }

private:
    QAccessible::UpdateHandler previous_ = nullptr;
};

class SettingsEscapeDesktopTest : public SettingsWindowRig {};

TEST_F(SettingsEscapeDesktopTest, EveryEscapeOverAnUnsavedChangeIsToldToAReader) {
    build();
    // The desktop's accessibility is asked for over the bus as the application starts.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "accessibility is off in this session";
    controller().show(SettingsTab::general);
    settle();
    QApplication::setActiveWindow(window);
    auto* timeout = widget<QLineEdit>(SettingsControl::timeoutField);
    timeout->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(timeout, "7");
    auto* status = widget<QLabel>(SettingsControl::statusLabel);
    const ShownToReaders told;
    for (const char* press : {"first", "again"}) {
        SCOPED_TRACE(press);
        told.seen().clear();
        QTest::keyClick(timeout, Qt::Key_Escape);
        settle();
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(status->accessibleName(), SettingsTexts::escapeKeepsEdits);
        EXPECT_EQ(told.seen().count(status), 1);
    }
}

}  // namespace
}  // namespace settings_escape_desktop_test
}  // namespace quenmar::test
