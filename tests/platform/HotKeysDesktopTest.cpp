// Global shortcuts and held keys on the X server of the headless session, pressed through XTest (xdotool)
// as a user's keyboard would.

#include "platform/Desktop.h"
#include "platform/KeyEvents.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/X11HotKeys.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace quenmar::platform {
namespace {

constexpr std::uint32_t kR = 15;
constexpr std::uint32_t kV = 9;
constexpr std::uint32_t kSuperShift = hotKeyModifier::command | hotKeyModifier::shift;

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Runs the event loop until the condition holds; false after 5 seconds.
template <typename Condition>
bool eventually(Condition condition) {
    QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

class HotKeysDesktop : public ::testing::Test {
protected:
    void TearDown() override {
        // Leave no key down and Caps Lock off for the tests after this one.
        xdotool({"keyup", "shift", "super", "r", "v", "Caps_Lock"});
    }
};

TEST_F(HotKeysDesktop, APressReachesTheHandlerWithItsIdAlsoWithCapsLockOn) {
    X11HotKeys hotKeys;
    QList<std::uint32_t> pressed;
    HotKeys::Reference handler = 0;
    ASSERT_EQ(hotKeys.installHandler(
                  [&](std::uint32_t id) {
                      pressed << id;
                      return true;
                  },
                  &handler),
              hotKeyStatus::noError);
    HotKeys::Reference key = 0;
    ASSERT_EQ(hotKeys.registerHotKey(kR, kSuperShift, 1, &key), hotKeyStatus::noError);

    ASSERT_TRUE(xdotool({"key", "super+shift+r"}));
    ASSERT_TRUE(eventually([&] { return pressed.size() == 1; }));
    EXPECT_EQ(pressed, QList<std::uint32_t>{1});

    // The key position counts, with Caps Lock on as well.
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(xdotool({"key", "super+shift+r"}));
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
    EXPECT_TRUE(eventually([&] { return pressed.size() == 2; }));

    // Other combinations and a released registration do not reach it. A combination still registered,
    // pressed after them, arrives after anything they would have brought: once it is in, they are judged.
    ASSERT_TRUE(xdotool({"key", "super+r"}));
    hotKeys.unregisterHotKey(key);
    ASSERT_TRUE(xdotool({"key", "super+shift+r"}));
    HotKeys::Reference sentinel = 0;
    ASSERT_EQ(hotKeys.registerHotKey(kV, kSuperShift, 2, &sentinel), hotKeyStatus::noError);
    ASSERT_TRUE(xdotool({"key", "super+shift+v"}));
    ASSERT_TRUE(eventually([&] { return pressed.size() >= 3; }));
    EXPECT_EQ(pressed, (QList<std::uint32_t>{1, 1, 2}));
    hotKeys.unregisterHotKey(sentinel);
    hotKeys.removeHandler(handler);
}

TEST_F(HotKeysDesktop, ACombinationAnotherClientHoldsIsTakenUntilItLetsGo) {
    auto other = std::make_unique<X11HotKeys>();  // a connection of its own: another client
    HotKeys::Reference held = 0;
    ASSERT_EQ(other->registerHotKey(kV, kSuperShift, 1, &held), hotKeyStatus::noError);

    X11HotKeys hotKeys;
    HotKeys::Reference key = 0;
    EXPECT_EQ(hotKeys.registerHotKey(kV, kSuperShift, 1, &key), hotKeyStatus::alreadyTaken);
    other.reset();  // its grabs go with it
    EXPECT_EQ(hotKeys.registerHotKey(kV, kSuperShift, 1, &key), hotKeyStatus::noError);
    // Registering the same combination twice in one process is refused too.
    EXPECT_EQ(hotKeys.registerHotKey(kV, kSuperShift, 2, &key), hotKeyStatus::alreadyTaken);
}

TEST_F(HotKeysDesktop, WithoutAnX11SessionNothingRegisters) {
    QProcessEnvironment wayland = QProcessEnvironment::systemEnvironment();
    wayland.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    X11HotKeys inWayland(wayland);
    HotKeys::Reference reference = 0;
    EXPECT_EQ(inWayland.installHandler([](std::uint32_t) { return true; }, &reference),
              hotKeyStatus::internalError);
    EXPECT_EQ(inWayland.registerHotKey(kR, kSuperShift, 1, &reference), hotKeyStatus::internalError);

    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    noDisplay.remove(QStringLiteral("DISPLAY"));
    X11HotKeys withoutDisplay(noDisplay);
    EXPECT_EQ(withoutDisplay.registerHotKey(kR, kSuperShift, 1, &reference), hotKeyStatus::internalError);
}

TEST_F(HotKeysDesktop, HeldKeysCountModifiersButNotLocks) {
    HeldKeys* held = systemDesktop().heldKeys;
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(held->modifiersHeld());
    const struct {
        const char* key;
        bool counts;
        bool lock;
    } cases[] = {{"shift", true, false}, {"ctrl", true, false},      {"alt", true, false},
                 {"super", true, false}, {"Caps_Lock", false, true}, {"Num_Lock", false, true},
                 {"a", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(xdotool({"keydown", c.key}));
        EXPECT_EQ(held->modifiersHeld(), c.counts);
        ASSERT_TRUE(xdotool({"keyup", c.key}));
        EXPECT_FALSE(held->modifiersHeld());
        if (c.lock) {
            ASSERT_TRUE(xdotool({"key", c.key}));  // the lock off again
        }
    }
    // The shortcut's own key counts when asked for: R, by its position.
    ASSERT_TRUE(xdotool({"keydown", "r"}));
    EXPECT_FALSE(held->modifiersHeld());
    EXPECT_TRUE(held->modifiersHeld(keycode::R));
    ASSERT_TRUE(xdotool({"keyup", "r"}));
    EXPECT_FALSE(held->modifiersHeld(keycode::R));
    // Locks that are on are not held: Caps Lock on, no key down.
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
    EXPECT_FALSE(held->modifiersHeld());
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
}

}  // namespace
}  // namespace quenmar::platform
