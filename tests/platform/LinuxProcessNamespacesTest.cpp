#include "platform/linux/ProcessNamespaces.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>

using namespace quenmar::platform;

namespace {

TEST(ProcessNamespaces, TheNSpidLineOfAStatusTextListsEveryNumberOutermostFirst) {
    struct Case {
        const char* name;
        QByteArray status;
        QList<std::int32_t> ids;
    };
    const QByteArray head = "Name:\tcat\nTgid:\t5123\nNgid:\t0\nPid:\t5123\nPPid:\t5100\n";
    const QByteArray tail = "\nNSpgid:\t5100\nNSsid:\t5100\nVmPeak:\t   5584 kB\n";
    const Case cases[] = {
        {"no NSpid line (an old kernel)", head + "TracerPid:\t0" + tail, {}},
        {"one namespace", head + "NSpid:\t5123" + tail, {5123}},
        {"a sandbox inside a container", head + "NSpid:\t5123\t812\t2" + tail, {5123, 812, 2}},
        {"the last line, without its line end", head + "NSpid:\t5123\t2", {5123, 2}},
        {"a line only starting like it", head + "NSpidx:\t5123" + tail, {}},
        {"no numbers", head + "NSpid:\t" + tail, {}},
        {"a word", head + "NSpid:\t5123\tabc" + tail, {}},
        {"a number with a tail", head + "NSpid:\t5123x" + tail, {}},
        {"zero", head + "NSpid:\t5123\t0" + tail, {}},
        {"negative", head + "NSpid:\t-5" + tail, {}},
        {"signed", head + "NSpid:\t+5" + tail, {}},
        {"too large", head + "NSpid:\t99999999999" + tail, {}},
        {"empty text", QByteArray(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(namespacedProcessIds(c.status), c.ids) << c.name;
}

TEST(ProcessNamespaces, AProcessIsNumberedFirstAsThisProcessNumbersIt) {
    const auto self = std::int32_t(::getpid());
    const auto ids = processIdsInNamespaces(self);
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_EQ(ids.first(), self);
    // No such process: its own number is all there is.
    EXPECT_EQ(processIdsInNamespaces(0x7ffffff0), QList<std::int32_t>{0x7ffffff0});
}

}  // namespace
