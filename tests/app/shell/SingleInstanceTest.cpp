// One running copy per user, over a real local socket in a private runtime folder: the hand-over, what
// another program of the user can do to the socket, what another user can do where the lock and socket
// would be shared, and what is found at their paths.

#include "app/shell/SingleInstance.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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
    EXPECT_EQ(first.runsAloneBecause(), std::nullopt);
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

// A first copy that holds its lock but whose event loop no longer runs (stuck as it ends): the kernel still
// takes the later copy's connection and line, and nothing answers. The later copy does not end on that, as
// it would with nothing shown: within the hand-over's time it runs as a second copy and says why, and when
// the first ends meanwhile (its socket gone, then its lock), it takes the first one's place.
TEST_F(SingleInstanceTest, AFirstCopyThatDoesNotAnswerIsNotHandedOverTo) {
    for (const bool firstEnds : {false, true}) {
        SCOPED_TRACE(firstEnds ? "the first copy ends meanwhile" : "the first copy stays stuck");
        const SingleInstance paths(environment, "org.example.Quenmar");
        const int lock = ::open(QFile::encodeName(paths.lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                                S_IRUSR | S_IWUSR);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        // It listens, and never accepts.
        const QByteArray socketPath = QFile::encodeName(paths.socketPath());
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        const int stuck = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::bind(stuck, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::listen(stuck, 8), 0);
        const auto end = [=] {
            ::close(stuck);
            ::unlink(socketPath.constData());
            ::close(lock);
        };
        std::thread ending;
        if (firstEnds) {
            ending = std::thread([end] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                end();
            });
        }

        SingleInstance later(environment, "org.example.Quenmar");
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(later.claim(1500)) << "handed over to a copy that never answered";
        EXPECT_LT(timer.elapsed(), 4000);
        if (firstEnds) {
            ending.join();
            EXPECT_EQ(later.runsAloneBecause(), std::nullopt);
            // It is the first copy now: the next one is handed over to it.
            int reopened = 0;
            QObject::connect(&later, &SingleInstance::reopenRequested, [&] { ++reopened; });
            bool nextClaimed = true;
            std::thread next(
                [&] { nextClaimed = SingleInstance(environment, "org.example.Quenmar").claim(); });
            EXPECT_TRUE(test::waitUntil([&] { return reopened == 1; }));
            next.join();
            EXPECT_FALSE(nextClaimed);
        } else {
            end();
            ASSERT_TRUE(later.runsAloneBecause());
            EXPECT_TRUE(later.runsAloneBecause()->contains(paths.socketPath()))
                << later.runsAloneBecause()->toStdString();
        }
    }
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

// What the copies write to the log while a test runs.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            QMutexLocker lock(&mutex());
            lines() << message;
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // The lines that name `path`.
    QStringList naming(const QString& path) const {
        QMutexLocker lock(&mutex());
        return lines().filter(path);
    }

private:
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }
    static QMutex& mutex() {
        static QMutex lock;
        return lock;
    }
    QtMessageHandler previous_ = nullptr;
};

// A name no other test or program uses, for the folders shared by everyone.
QString freshIdentifier() {
    return QStringLiteral("org.example.Quenmar-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
}

// A folder whose owner is this user and that no one else may enter.
::testing::AssertionResult isPrivateFolderOfOurs(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return ::testing::AssertionFailure() << path.toStdString() << " is missing";
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        return ::testing::AssertionFailure()
               << path.toStdString() << " has mode " << std::oct << (info.st_mode & 07777) << " and owner "
               << std::dec << info.st_uid;
    }
    return ::testing::AssertionSuccess();
}

// Where the lock and socket would be shared with every user of the computer, another user holds the lock
// and listens on the socket. A copy started without a runtime folder neither waits for them nor hands them
// its line: it keeps its lock and socket in a folder of its own.
TEST(SingleInstanceSharedFolderTest, AnotherUsersLockAndSocketInTheTemporaryFolderAreNotOurs) {
    const QString identifier = freshIdentifier();
    const QString shared = QDir::tempPath() + QLatin1Char('/') + identifier;
    const int strangersLock = ::open(QFile::encodeName(shared + ".lock").constData(),
                                     O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    ASSERT_GE(strangersLock, 0);
    ASSERT_EQ(::flock(strangersLock, LOCK_EX | LOCK_NB), 0);
    QLocalServer stranger;
    stranger.setSocketOptions(QLocalServer::WorldAccessOption);
    ASSERT_TRUE(stranger.listen(shared + ".socket"));

    QTemporaryDir home;
    QProcessEnvironment environment;
    environment.insert("HOME", home.path());
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    {
        SingleInstance first(environment, identifier);
        EXPECT_TRUE(first.claim(300)) << "a stranger's lock stopped the start";
        EXPECT_EQ(QFileInfo(first.lockPath()).path(), home.filePath("cache/Quenmar"));
        EXPECT_TRUE(isPrivateFolderOfOurs(QFileInfo(first.lockPath()).path()));
        EXPECT_EQ(QFileInfo(first.socketPath()).path(), QFileInfo(first.lockPath()).path());
        bool timedOut = false;
        EXPECT_FALSE(stranger.waitForNewConnection(0, &timedOut)) << "the stranger was handed the line";

        // The person's next copy still finds the first.
        int reopened = 0;
        QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });
        bool laterClaimed = true;
        std::thread later([&] { laterClaimed = SingleInstance(environment, identifier).claim(); });
        EXPECT_TRUE(test::waitUntil([&] { return reopened == 1; }));
        later.join();
        EXPECT_FALSE(laterClaimed);
    }
    stranger.close();
    ::close(strangersLock);
    QFile::remove(shared + ".lock");
}

// A runtime folder that is not the person's alone is not used: the copy keeps its lock and socket in a
// folder of its own instead.
TEST(SingleInstanceSharedFolderTest, ARuntimeFolderOthersCanEnterIsNotUsed) {
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> arrange;
        bool needsRoot;
    };
    const Case cases[] = {
        {"open to everyone",
         [](const QString& folder) { ::chmod(QFile::encodeName(folder).constData(), 01777); }, false},
        {"another user's",
         [](const QString& folder) {
             ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;  // only the superuser can give a folder away
        QTemporaryDir runtime;
        QTemporaryDir home;
        c.arrange(runtime.path());
        QProcessEnvironment environment;
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("HOME", home.path());
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        SingleInstance copy(environment, "org.example.Quenmar");
        EXPECT_TRUE(copy.claim(300));
        EXPECT_FALSE(copy.lockPath().startsWith(runtime.path())) << copy.lockPath().toStdString();
        EXPECT_TRUE(isPrivateFolderOfOurs(QFileInfo(copy.lockPath()).path()));
        EXPECT_FALSE(QFileInfo::exists(runtime.filePath("org.example.Quenmar.lock")));
    }
}

// A folder at the cache's place for the lock that this program did not make (made by another user, by
// the person, or a link to elsewhere) is neither narrowed nor used: the copy runs on its own and says why.
TEST(SingleInstanceSharedFolderTest, ACacheFolderNotMadeHereIsLeftAsItIs) {
    struct Case {
        const char* name;
        // Makes what is at `folder`; returns the folder whose mode must stay as it was.
        std::function<QString(const QString& folder, const QString& elsewhere)> arrange;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a folder of the person's open to others",
         [](const QString& folder, const QString&) {
             EXPECT_TRUE(QDir().mkpath(folder));
             ::chmod(QFile::encodeName(folder).constData(), 0755);
             return folder;
         },
         false},
        {"a link to a folder of the person's",
         [](const QString& folder, const QString& elsewhere) {
             ::chmod(QFile::encodeName(elsewhere).constData(), 0755);
             EXPECT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
             EXPECT_TRUE(QFile::link(elsewhere, folder));
             return elsewhere;
         },
         false},
        {"another user's folder in a cache open to everyone",
         [](const QString& folder, const QString&) {
             EXPECT_TRUE(QDir().mkpath(folder));
             ::chmod(QFile::encodeName(QFileInfo(folder).path()).constData(), 0777);
             ::chmod(QFile::encodeName(folder).constData(), 0755);
             EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
             return folder;
         },
         true},
        {"a cache that cannot be made",
         [](const QString& folder, const QString&) {
             // A file where the cache folder would be: even the superuser cannot make a folder in it.
             QFile file(QFileInfo(folder).path());
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return QFileInfo(folder).path();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;  // only the superuser can give a folder away
        QTemporaryDir home;
        QTemporaryDir elsewhere;
        QProcessEnvironment environment;
        environment.insert("HOME", home.path());
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        const QString kept = c.arrange(home.filePath("cache/Quenmar"), elsewhere.path());
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &before), 0);

        SingleInstance copy(environment, "org.example.Quenmar");
        EXPECT_TRUE(copy.claim(300));
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << "the mode of a folder not made here was changed";
        EXPECT_FALSE(QFileInfo::exists(kept + "/org.example.Quenmar.lock"));
        ASSERT_TRUE(copy.runsAloneBecause());
        EXPECT_TRUE(copy.runsAloneBecause()->contains(home.filePath("cache/Quenmar")))
            << copy.runsAloneBecause()->toStdString();
    }
}

// Whatever is found at the lock's or the socket's path that is not ours to use is said in the log, and the
// copy runs on its own: it neither ends without a word nor follows a link nor hands its line to nothing.
TEST_F(SingleInstanceTest, WhatIsFoundAtThePathsIsLoggedAndTheCopyRunsAlone) {
    struct Paths {
        QString lock;
        QString socket;
        QString elsewhere;  // a folder of the test's outside the runtime folder
    };
    struct Case {
        const char* name;
        std::function<void(const Paths&)> arrange;
        bool needsRoot;
        // A first copy claims before the copy under test; both run.
        bool firstCopy;
        // The path the log names.
        QString Paths::*logged;
    };
    const Case cases[] = {
        {"a folder at the lock path", [](const Paths& p) { ASSERT_TRUE(QDir().mkdir(p.lock)); }, false, false,
         &Paths::lock},
        {"a link at the lock path",
         [](const Paths& p) { ASSERT_TRUE(QFile::link(p.elsewhere + "/target", p.lock)); }, false, false,
         &Paths::lock},
        {"a lock file of another user",
         [](const Paths& p) {
             QFile file(p.lock);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_EQ(::chown(QFile::encodeName(p.lock).constData(), 65534, 65534), 0);
         },
         true, false, &Paths::lock},
        {"a folder at the socket path", [](const Paths& p) { ASSERT_TRUE(QDir().mkdir(p.socket)); }, false,
         true, &Paths::socket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;  // only the superuser can give a file away
        QTemporaryDir runtime;
        QTemporaryDir elsewhere;
        QProcessEnvironment environment;
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        LogCapture log;
        const SingleInstance probe(environment, "org.example.Quenmar");
        const Paths paths{probe.lockPath(), probe.socketPath(), elsewhere.path()};
        c.arrange(paths);

        std::unique_ptr<SingleInstance> first;
        if (c.firstCopy) {
            first = std::make_unique<SingleInstance>(environment, "org.example.Quenmar");
            EXPECT_TRUE(first->claim(300));
        }
        SingleInstance copy(environment, "org.example.Quenmar");
        EXPECT_TRUE(copy.claim(300)) << "the copy ended";
        EXPECT_FALSE(log.naming(paths.*c.logged).isEmpty())
            << "nothing logged about " << (paths.*c.logged).toStdString();
        // The person is told too, in a sentence naming what is in the way.
        ASSERT_TRUE(copy.runsAloneBecause());
        EXPECT_TRUE(copy.runsAloneBecause()->contains(paths.*c.logged))
            << copy.runsAloneBecause()->toStdString();
        EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("target"))) << "the lock followed a link";
    }
}

}  // namespace
}  // namespace quenmar
