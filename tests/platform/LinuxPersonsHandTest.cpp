// Whether a copy of the person's reached the program that then changed the clipboard: by its X client, its
// process, or a process it started; and which presses copy at all.
#include <gtest/gtest.h>

#include <unistd.h>

// After every test header: Xlib's macros (Bool, None, Status), which it brings in, would clash with their
// names.
#include "platform/linux/CopyGestures.h"
#include "platform/linux/PersonsHand.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace quenmar::platform::x11::linux_persons_hand_test {
namespace {

TEST(PersonsHand, ACopyReachedTheProgramByItsClientItsProcessOrWhatItStarted) {
    const int self = int(::getpid()), parent = int(::getppid());
    const struct {
        const char* name;
        XClient pressed, owner;
        bool reached;
    } cases[] = {
        {"the same client", {0x400000, 0}, {0x400000, 0}, true},
        {"the same process, another connection", {0x400000, self}, {0x600000, self}, true},
        {"a process the pressed one started (a command typed in a terminal)",
         {0x400000, parent},
         {0x600000, self},
         true},
        {"the same process, named by its windows only", {0, self}, {0, self}, true},
        {"the process that started the pressed one", {0x400000, self}, {0x600000, parent}, false},
        {"another program", {0x400000, self}, {0x600000, 1}, false},
        {"other clients, no process known", {0x400000, 0}, {0x600000, 0}, false},
        // A press nobody can place (the desktop's background) reached no program; nor did one whose
        // program can be told, for an owner nobody can.
        {"a press whose program nobody could tell", {0, 0}, {0x600000, self}, false},
        {"an owner nobody can tell", {0x400000, self}, {0, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(sameProgram(c.pressed, c.owner), c.reached) << c.name;
}

TEST(PersonsHand, OnlyCopyAndCutKeysAndAShownMenusItemCopy) {
    // A key as layouts carry it: a Latin letter's two cases, and a second layout's letter on the same key.
    const std::vector<unsigned long> c = {XK_c, XK_C, XK_Cyrillic_es, XK_Cyrillic_ES};
    const std::vector<unsigned long> x = {XK_x, XK_X};
    const std::vector<unsigned long> w = {XK_w, XK_W};
    const std::vector<unsigned long> r = {XK_r, XK_R};
    const std::vector<unsigned long> insert = {XK_Insert, XK_KP_0};
    const std::vector<unsigned long> del = {XK_Delete};
    const std::vector<unsigned long> ret = {XK_Return};
    const std::vector<unsigned long> escape = {XK_Escape};
    const std::vector<unsigned long> right = {XK_Right};
    const HeldModifiers none{}, ctrl{true, false, false}, ctrlShift{true, true, false},
        shift{false, true, false}, alt{false, false, true};
    const struct {
        const char* name;
        std::vector<unsigned long> symbols;
        HeldModifiers held;
        bool menuShown;
        bool copies;
    } cases[] = {
        {"Ctrl+C", c, ctrl, false, true},
        {"Ctrl+C in a second layout's letters", {XK_Cyrillic_es, XK_Cyrillic_ES, XK_c}, ctrl, false, true},
        {"Ctrl+X", x, ctrl, false, true},
        {"Ctrl+Shift+C (a terminal's copy)", c, ctrlShift, false, true},
        {"Ctrl+Insert", insert, ctrl, false, true},
        {"Shift+Delete (cut)", del, shift, false, true},
        {"Alt+W (Emacs)", w, alt, false, true},
        {"the keyboard's Copy key", {XF86XK_Copy}, none, false, true},
        {"Return on a shown menu's item", ret, none, true, true},
        {"an item's underlined letter", c, none, true, true},
        {"Shift alone", {XK_Shift_L}, shift, false, false},
        {"a letter typed", c, none, false, false},
        {"a capital typed", c, shift, false, false},
        {"Escape", escape, none, false, false},
        {"Escape closing a menu", escape, none, true, false},
        {"an arrow, in a menu too", right, none, true, false},
        {"Return outside a menu", ret, none, false, false},
        {"Delete alone", del, none, false, false},
        {"the hot key's letter with Shift", r, shift, false, false},
        {"Ctrl+Alt+C", c, {true, false, true}, false, false},
    };
    for (const auto& k : cases) EXPECT_EQ(keyMayCopy(k.symbols, k.held, k.menuShown), k.copies) << k.name;
}

TEST(PersonsHand, AMenuIsAnUnframedWindowOfAMenuType) {
    const std::vector<unsigned long> menuTypes = {101, 102, 103};
    EXPECT_TRUE(isMenuWindow(true, true, {102}, menuTypes));
    EXPECT_FALSE(isMenuWindow(true, false, {102}, menuTypes)) << "a menu no longer shown";
    EXPECT_FALSE(isMenuWindow(false, true, {102}, menuTypes)) << "a framed window of a menu type";
    EXPECT_FALSE(isMenuWindow(true, true, {200}, menuTypes)) << "a tool tip";
    EXPECT_FALSE(isMenuWindow(true, true, {}, menuTypes)) << "an unframed window of no type";
}

}  // namespace
}  // namespace quenmar::platform::x11::linux_persons_hand_test
