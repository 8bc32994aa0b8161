// One running copy per user, over a real local socket in a private runtime folder: the hand-over, and
// what another program of the user can do to the socket.

#include "app/shell/SingleInstance.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace quenmar {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() { environment.insert("XDG_RUNTIME_DIR", folder.path()); }

    std::unique_ptr<QLocalSocket> connected(const SingleInstance& first) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(first.socketPath());
        EXPECT_TRUE(socket->waitForConnected(2000));
        return socket;
    }

    QTemporaryDir folder;
    QProcessEnvironment environment;
};

TEST_F(SingleInstanceTest, ALaterCopyAsksTheFirstToReopen) {
    SingleInstance first(environment, "org.example.Quenmar");
    ASSERT_TRUE(first.claim());
    int reopened = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });

    // A later copy blocks on its hand-over, so it runs on a thread of its own here.
    bool laterClaimed = true;
    std::thread later([&] {
        SingleInstance second(environment, "org.example.Quenmar");
        laterClaimed = second.claim();
    });
    EXPECT_TRUE(test::waitUntil([&] { return reopened == 1; }));
    later.join();
    EXPECT_FALSE(laterClaimed);
}

TEST_F(SingleInstanceTest, ConnectionsAreFewAndNoneStaysWithoutAWholeLine) {
    SingleInstance first(environment, "org.example.Quenmar");
    first.setLineWait(std::chrono::milliseconds(300));
    ASSERT_TRUE(first.claim());
    int reopened = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });

    // A flood of connections: only the limit stays open.
    std::vector<std::unique_ptr<QLocalSocket>> flood;
    for (int i = 0; i < 3 * SingleInstance::kConnectionLimit; ++i) flood.push_back(connected(first));
    flood.front()->write("reop");  // half a line
    EXPECT_TRUE(test::waitUntil([&] { return first.openConnections() == SingleInstance::kConnectionLimit; }));
    EXPECT_LE(first.openConnections(), SingleInstance::kConnectionLimit);

    // Silent and half-line connections are closed after the wait; then a new copy is heard again.
    EXPECT_TRUE(test::waitUntil([&] { return first.openConnections() == 0; }));
    const auto late = connected(first);
    late->write("reopen\n");
    EXPECT_TRUE(test::waitUntil([&] { return reopened == 1; }));
    EXPECT_TRUE(test::waitUntil([&] { return late->state() == QLocalSocket::UnconnectedState; }));
}

}  // namespace
}  // namespace quenmar
