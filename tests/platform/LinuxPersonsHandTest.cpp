// Whether a key press or a click of the person's reached the program that then changed the clipboard: by
// its X client, its process, or a process it started.
#include <gtest/gtest.h>

#include <unistd.h>

// After every test header: Xlib's macros (Bool, None, Status), which it brings in, would clash with their
// names.
#include "platform/linux/PersonsHand.h"

namespace quenmar::platform::x11::linux_persons_hand_test {
namespace {

TEST(PersonsHand, APressReachedTheProgramByItsClientItsProcessOrWhatItStarted) {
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
        {"the process that started the pressed one", {0x400000, self}, {0x600000, parent}, false},
        {"another program", {0x400000, self}, {0x600000, 1}, false},
        {"other clients, no process known", {0x400000, 0}, {0x600000, 0}, false},
        {"a press whose program nobody could tell", {0, 0}, {0x600000, self}, true},
        {"an owner nobody can tell", {0x400000, self}, {0, 0}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(sameProgram(c.pressed, c.owner), c.reached) << c.name;
}

}  // namespace
}  // namespace quenmar::platform::x11::linux_persons_hand_test
