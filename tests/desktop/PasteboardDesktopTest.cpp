// The X11 clipboard against another application's (a GTK program's): reading what it copied, serving what
// we copied, large contents through the incremental protocol both ways, an owner that stops answering, and
// the event loop of the application's thread turning while another owner takes its time.
#include "DesktopFixture.h"
#include "platform/linux/XlibPasteboard.h"
#include "support/GTestQtPrinters.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace quenmar;
using namespace quenmar::desktoptest;
using platform::pasteboard::StringType;

namespace {

const QString kHtml = QStringLiteral("text/html");
// What the selection library allows for saving the clipboard.
const platform::PasteboardReadLimits kLimits{3.0, 64 * 1024 * 1024};

// Text beyond Latin-1 and the basic plane; the large one needs many chunks of the incremental protocol.
QByteArray smallText() {
    return QStringLiteral("copied \u00e9 \u2713 \U0001F600 text").toUtf8();
}
QByteArray largeText() {
    QByteArray line = QStringLiteral("line of a large copy \u00e9 \U0001F680 ").toUtf8();
    QByteArray all;
    for (int i = 0; all.size() < 1536 * 1024; ++i) all += line + QByteArray::number(i) + '\n';
    return all;
}

struct Contents {
    const char* name;
    QByteArray (*text)();
};
const Contents kSizes[] = {{"small", smallText}, {"large", largeText}};

// The longest the application's event loop stood still while it was watched: a timer ticks every 20 ms, as
// a window's animations and the program's own timers do.
class EventLoopWatch {
public:
    EventLoopWatch() {
        last_ = clock().now();
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = clock().now();
            longestPause_ = std::max(longestPause_, now - last_);
            last_ = now;
        });
        timer_.start(20);
    }
    // Lets the tick that was held up come, then tells how long the longest pause was.
    double longestPause() {
        clock().runEventLoop(0.05);
        timer_.stop();
        return longestPause_;
    }

private:
    static platform::Clock& clock() { return platform::systemClock(); }
    QTimer timer_;
    double last_ = 0;
    double longestPause_ = 0;
};
// A pause a person would not notice, even on a busy machine; an owner that held the thread up would make it
// seconds. ThreadSanitizer makes each of the transfer's memory accesses many times slower (a 50 MB read
// paused the loop 0.39 s on two busy processors): its build looks for races, and the others keep the person's
// bound.
#if defined(__SANITIZE_THREAD__)
constexpr double kUnnoticedPause = 1.0;
#else
constexpr double kUnnoticedPause = 0.3;
#endif

// A pasteboard first used on another thread (a rewrite's write-back runs on the engine queue's) still hands
// what it holds to a reader that asks once that thread has moved on.
TEST(DesktopPasteboard, ContentsWrittenOnAnotherThreadAreServedAfterItMovedOn) {
    platform::XlibPasteboard pasteboard;
    std::thread writer([&] {
        pasteboard.clearContents();
        platform::PasteboardItem item;
        item.promisedTypes = {StringType};
        item.provider = [](const QString&) { return QByteArray("written elsewhere"); };
        EXPECT_TRUE(pasteboard.writeItems({item}));
    });
    writer.join();
    EXPECT_EQ(clipboardTextReadElsewhere(5.0), QByteArray("written elsewhere"));
}

// A program pasting what we staged waits for our answer and answers nothing else meanwhile: the answer
// never waits for the application's thread, which may be asking that very program something.
TEST(DesktopPasteboard, PromisedDataIsAnsweredWhileTheApplicationsThreadIsBusy) {
    platform::Pasteboard* pasteboard = desktop().pasteboard;
    pasteboard->clearContents();
    platform::PasteboardItem item;
    item.promisedTypes = {StringType};
    item.provider = [](const QString&) { return QByteArray("answered meanwhile"); };
    ASSERT_TRUE(pasteboard->writeItems({item}));

    EXPECT_EQ(clipboardTextReadElsewhere(10.0, {}, WhileReadElsewhere::threadBlocked),
              QByteArray("answered meanwhile"));
    pasteboard->clearContents();
}

TEST(DesktopPasteboard, ReadsWhatAnotherApplicationCopiedAndCountsTheCopyWithoutRunningTheEventLoop) {
    platform::Pasteboard* pasteboard = desktop().pasteboard;
    for (const Contents& c : kSizes) {
        SCOPED_TRACE(c.name);
        const QByteArray text = c.text();
        const QByteArray html = "<p>" + text.left(64) + "</p>";
        const auto before = pasteboard->changeCount();
        ClipboardOwner owner(text, html);
        ASSERT_TRUE(owner.started());
        // No event loop ran since: the count reads what the X server told us.
        EXPECT_GT(pasteboard->changeCount(), before);
        const auto types = pasteboard->itemTypes();
        ASSERT_EQ(types.size(), 1);
        EXPECT_TRUE(types[0].contains(StringType)) << types[0].join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(types[0].contains(kHtml));
        for (const QString& type : types[0])
            EXPECT_NE(type, type.toUpper()) << "protocol target " << type.toStdString();
        EXPECT_EQ(pasteboard->string(), QString::fromUtf8(text));
        EXPECT_EQ(pasteboard->data(0, StringType), text);
        EXPECT_EQ(pasteboard->data(0, kHtml), html);
        EXPECT_EQ(pasteboard->data(1, StringType), std::nullopt);

        const auto all = pasteboard->readAll(kLimits);
        ASSERT_TRUE(all);
        ASSERT_EQ(all->size(), 1);
        EXPECT_TRUE(all->front().contains({StringType, text}));
        EXPECT_TRUE(all->front().contains({kHtml, html}));
    }
}

TEST(DesktopPasteboard, AnotherApplicationReadsOurContentsAndPromisedDataIsMadeWhenItAsks) {
    platform::Pasteboard* pasteboard = desktop().pasteboard;
    for (const bool promised : {false, true}) {
        for (const Contents& c : kSizes) {
            SCOPED_TRACE(::testing::Message() << c.name << (promised ? " promised" : ""));
            const QByteArray text = c.text();
            pasteboard->clearContents();
            std::atomic<int> provided = 0;
            platform::PasteboardItem item;
            if (promised) {
                item.promisedTypes = {StringType};
                item.provider = [&](const QString& type) {
                    ++provided;
                    return type == StringType ? text : QByteArray();
                };
            } else {
                item.data = {{StringType, text}};
            }
            ASSERT_TRUE(pasteboard->writeItems({item}));
            EXPECT_EQ(provided, 0);

            EXPECT_EQ(clipboardTextReadElsewhere(), text);
            if (promised) {
                EXPECT_EQ(provided, 1);
                // Made once and kept for later readers.
                EXPECT_EQ(clipboardTextReadElsewhere(), text);
                EXPECT_EQ(provided, 1);
            }
        }
    }
    pasteboard->clearContents();
}

TEST(DesktopPasteboard, AnOwnerThatStopsAnsweringHoldsReadsUpOnceAndOnlyForAMoment) {
    platform::Pasteboard* pasteboard = desktop().pasteboard;
    auto& clock = platform::systemClock();
    {
        ClipboardOwner owner(smallText());
        ASSERT_TRUE(owner.started());
        const auto count = pasteboard->changeCount();
        ASSERT_EQ(::kill(owner.pid(), SIGSTOP), 0);
        double start = clock.now();
        EXPECT_EQ(pasteboard->string(), std::nullopt);
        EXPECT_LT(clock.now() - start, 2.5);
        // The same owner is not waited for again until the clipboard changes.
        start = clock.now();
        EXPECT_EQ(pasteboard->itemTypes(), QList<QStringList>{});
        EXPECT_EQ(pasteboard->data(0, kHtml), std::nullopt);
        EXPECT_EQ(pasteboard->string(), std::nullopt);
        EXPECT_LT(clock.now() - start, 0.5);
        EXPECT_EQ(pasteboard->changeCount(), count);
        ::kill(owner.pid(), SIGCONT);
    }
    const QByteArray next = "copied after the pause";
    ClipboardOwner owner(next);
    ASSERT_TRUE(owner.started());
    EXPECT_EQ(pasteboard->string(), QString::fromUtf8(next));
}

// A program in a process namespace of its own (a sandbox, a container) knows itself, and names its windows,
// by another number than the desktop knows it by: its read is told with both, the desktop's first.
TEST(DesktopPasteboard, AReadByASandboxedProgramIsToldWithItsNumberInEveryNamespace) {
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-Urpf"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "this system gives an unprivileged user no process namespace of its own";
    platform::Pasteboard* pasteboard = desktop().pasteboard;
    pasteboard->clearContents();
    std::mutex mutex;
    QList<QList<std::int32_t>> reads;
    platform::PasteboardItem item;
    item.promisedTypes = {StringType};
    item.provider = [](const QString&) { return QByteArray("read in a sandbox"); };
    item.onRead = [&](const QString& type, const QList<std::int32_t>& readers) {
        std::lock_guard lock(mutex);
        if (type == StringType) reads.append(readers);
    };
    ASSERT_TRUE(pasteboard->writeItems({item}));

    // In the new namespace the reader is its first process. It is named after it was answered: it stays
    // running (its numbers readable) until that read was told.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    reader.setProcessEnvironment(env);
    reader.start(QStringLiteral("unshare"),
                 {QStringLiteral("-Urpf"), testBinary(QStringLiteral("quenmar_clipboard_tool")),
                  QStringLiteral("read"), out, QStringLiteral("hold")});
    ASSERT_TRUE(reader.waitForStarted(5000));
    const auto told = [&] {
        std::lock_guard lock(mutex);
        return !reads.isEmpty();
    };
    const bool read =
        waitUntil([&] { return reader.canReadLine() || reader.state() != QProcess::Running; }, 20.0);
    const bool toldInTime = read && waitUntil(told, 10.0);
    reader.closeWriteChannel();
    if (!reader.waitForFinished(5000)) {
        reader.kill();
        reader.waitForFinished(5000);
    }
    ASSERT_TRUE(read);
    EXPECT_EQ(reader.readLine().trimmed(), QByteArray("read"));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("read in a sandbox"));
    ASSERT_TRUE(toldInTime);
    std::lock_guard lock(mutex);
    EXPECT_EQ(reads.first().size(), 2) << ::testing::PrintToString(reads.first());
    EXPECT_EQ(reads.first().value(1), 1);
    EXPECT_GT(reads.first().value(0), 1);
    pasteboard->clearContents();
}

// Reading everything another application holds has one deadline and one byte budget: an owner that answers
// late or never, offers endless types or huge data is "not read whole", within the deadline, and keeps its
// clipboard. (Past the deadline only by the piece of data under way: a tenth of a second or so with every
// core busy, where an owner that made us wait on each type would take seconds.)
TEST(DesktopPasteboard, ReadingEverythingOfAHostileOwnerEndsWithinItsLimits) {
    platform::Pasteboard* pasteboard = desktop().pasteboard;
    auto& clock = platform::systemClock();
    for (const HostileClipboardKind& kind : hostileClipboardKinds()) {
        SCOPED_TRACE(kind.name);
        HostileClipboardOwner owner(kind.arguments);
        ASSERT_TRUE(owner.started());
        const auto count = pasteboard->changeCount();
        const double start = clock.now();
        EXPECT_EQ(pasteboard->readAll(kLimits), std::nullopt);
        EXPECT_LT(clock.now() - start, kLimits.timeout + 1.0);
        EXPECT_EQ(pasteboard->changeCount(), count);
    }

    // Only the first targets are looked at, and names the X server does not know are skipped without a
    // round trip each: the text of an owner listing 200,000 of them comes at once.
    HostileClipboardOwner owner({QStringLiteral("--bogus"), QStringLiteral("200000")});
    ASSERT_TRUE(owner.started());
    const double start = clock.now();
    EXPECT_EQ(pasteboard->string(), kHostileOwnersText);
    EXPECT_TRUE(pasteboard->itemTypes().value(0).contains(StringType));
    EXPECT_LT(clock.now() - start, 1.0);
}

// Other owners' contents are read off the application's thread. While an owner hands them over a byte at a
// time, 50 MB of them, or nothing at all, the thread's event loop keeps turning, and the read still ends
// within the limits a step of the selection library gives it (a whole deadline, and a short wait for each
// answer), leaving the owner its clipboard.
TEST(DesktopPasteboard, ReadingASlowOwnerLeavesTheEventLoopTurningAndEndsWithinItsLimits) {
    platform::Pasteboard* pasteboard = desktop().pasteboard;
    auto& clock = platform::systemClock();
    const platform::PasteboardReadLimits limits{3.0, 64 * 1024 * 1024, 0.4};
    using Read = std::function<bool()>;  // whether something was read
    const Read readAll = [&] { return pasteboard->readAll(limits).has_value(); };
    const Read primaryText = [&] { return pasteboard->primaryText(1.0).has_value(); };
    const struct {
        const char* name;
        QStringList arguments;
        Read read;
        double endsWithin;
        bool readable;  // a 50 MB transfer may or may not end in time on a busy machine
    } cases[] = {
        {"a byte at a time",
         {QStringLiteral("--types"), QStringLiteral("1"), QStringLiteral("--size"), QStringLiteral("64"),
          QStringLiteral("--incr"), QStringLiteral("1"), QStringLiteral("--piece-delay"),
          QStringLiteral("0.35")},
         readAll,
         limits.timeout + 0.5,
         false},
        {"50 MB",
         {QStringLiteral("--types"), QStringLiteral("1"), QStringLiteral("--size"),
          QString::number(50 * 1024 * 1024), QStringLiteral("--incr"), QStringLiteral("262144")},
         readAll,
         limits.timeout + 0.5,
         true},
        {"silent", {QStringLiteral("--silent")}, readAll, limits.answerTimeout + 0.3, false},
        {"silent primary selection",
         {QStringLiteral("--silent"), QStringLiteral("--primary")},
         primaryText,
         1.3,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostileClipboardOwner owner(c.arguments);
        ASSERT_TRUE(owner.started());
        const auto count = pasteboard->changeCount();
        EventLoopWatch watch;
        const double start = clock.now();
        const bool read = c.read();
        const double took = clock.now() - start;
        if (!c.readable) {
            EXPECT_FALSE(read);
        }
        EXPECT_LT(took, c.endsWithin);
        EXPECT_LT(watch.longestPause(), kUnnoticedPause) << "the read took " << took << " s";
        EXPECT_EQ(pasteboard->changeCount(), count);
    }
}

// A read asked from an event handler while another read waits (the event loop turns meanwhile) is answered
// in its turn, and neither holds the loop up.
TEST(DesktopPasteboard, AReadAskedWhileAnotherWaitsIsAnsweredInItsTurn) {
    platform::Pasteboard* pasteboard = desktop().pasteboard;
    HostileClipboardOwner owner({QStringLiteral("--delay"), QStringLiteral("0.3")});
    ASSERT_TRUE(owner.started());
    std::optional<QString> nested;
    EventLoopWatch watch;
    QTimer::singleShot(50, [&] { nested = pasteboard->string(); });
    const auto all = pasteboard->readAll({10.0, 1024 * 1024, 1.0});
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1);
    EXPECT_TRUE(all->front().contains({StringType, kHostileOwnersText.toUtf8()}));
    EXPECT_EQ(nested, kHostileOwnersText);
    EXPECT_LT(watch.longestPause(), kUnnoticedPause);
}

// A wait that runs the event loop for a while (the bridge waiting for a paste's late outcome) delivers an
// event whose handler reads a slow owner's contents, and the wait's time runs out during that read: the wait
// ends as soon as the read does, never left asleep until some other event comes (the bridge waited for ever).
TEST(DesktopPasteboard, AWaitWhoseTimeRunsOutDuringAReadEndsWithTheRead) {
    platform::Pasteboard* pasteboard = desktop().pasteboard;
    auto& clock = platform::systemClock();
    HostileClipboardOwner owner({QStringLiteral("--delay"), QStringLiteral("0.3")});
    ASSERT_TRUE(owner.started());
    bool read = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            pasteboard->string();
            read = true;
        },
        Qt::QueuedConnection);
    // Wakes the application's thread after five seconds, so that a wait left asleep fails here instead of
    // hanging the tests.
    std::atomic<bool> done{false};
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    std::thread watchdog([&] {
        for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) dispatcher->wakeUp();
    });
    const double start = clock.now();
    clock.runEventLoop(0.05);
    const double waited = clock.now() - start;
    done = true;
    watchdog.join();
    EXPECT_TRUE(read);
    EXPECT_LT(waited, 3.0);
}

// Reads that give up on a slow owner before it answers leave one request of ours in its queue, not one
// each: another program's paste then waits for the owner's answers to it, not for a queue of ours.
TEST(DesktopPasteboard, ReadsThatGiveUpOnASlowOwnerLeaveOneRequestOfOursInItsQueue) {
    platform::Pasteboard* pasteboard = desktop().pasteboard;
    HostileClipboardOwner owner({QStringLiteral("--delay"), QStringLiteral("0.3")});
    ASSERT_TRUE(owner.started());
    for (int i = 0; i < 20; ++i) pasteboard->readAll({0.05, 1024 * 1024, 0.05});
    QElapsedTimer elsewhere;
    elsewhere.start();
    EXPECT_EQ(clipboardTextReadElsewhere(), kHostileOwnersText.toUtf8());
    // Its own requests and one of ours, a few tenths each; twenty of ours would take six seconds.
    EXPECT_LT(elsewhere.elapsed(), 3000);
    // The answer to the request left waiting is the next read's, where it asks the same.
    EXPECT_EQ(pasteboard->string(), kHostileOwnersText);
}

}  // namespace

namespace {

// A program ends while a busy program may still paste the rewrite it staged: the rewrite, with the markers
// that keep clipboard managers away (and never offered to one, which would keep it), stays on the clipboard
// for the rest of the paste's time, the program not waiting for it, and another process of ours is told
// that its paste is awaited; then the person's own copy comes back, or, where it was private, nothing. The
// person who copies meanwhile (Ctrl+C in a program) keeps their copy.
TEST(DesktopPasteboard, AStagedRewriteOutlivesItsProgramForThePastesTimeThenThePersonsCopyComesBack) {
    auto d = desktop();
    const QString rewrite = QStringLiteral("the rewrite \u2713");
    const QString person = QStringLiteral("the person's copy \u00e9");
    enum class After { personsCopy, nothing, theirCopy };
    // The paste's time is waited out where the row looks past it; where it does not, it is long, so that a
    // busy machine's slowness is never taken for the keeper's doing.
    const struct {
        const char* name;
        bool concealed;
        After after;
        double pastesTime;
    } rows[] = {{"the person's copy comes back", false, After::personsCopy, 4.0},
                {"a concealed copy ends with the program", true, After::nothing, 4.0},
                {"someone copies meanwhile", false, After::theirCopy, 30.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const double kPastesTime = row.pastesTime;
        SilentClipboardManager manager;
        ASSERT_TRUE(manager.owns());
        QElapsedTimer sinceStaged;
        sinceStaged.start();
        QStringList arguments = {QStringLiteral("staged-at-the-end"), rewrite, person,
                                 QString::number(kPastesTime)};
        if (row.concealed) arguments << QStringLiteral("concealed");
        const auto run = runProgram(testBinary(QStringLiteral("quenmar_desktop_probe")), arguments);
        ASSERT_TRUE(run);
        ASSERT_EQ(run->exitCode, 0) << run->err.toStdString();
        ASSERT_LT(sinceStaged.elapsed(), kPastesTime * 1000) << "the program waited for the paste's time";
        EXPECT_EQ(QString::fromUtf8(run->out), QStringLiteral("text=") + rewrite + QLatin1Char('\n'));

        // The program has gone; the keeper serves the rewrite as it was staged.
        EXPECT_EQ(d.pasteboard->string(), rewrite);
        const auto types = d.pasteboard->itemTypes();
        ASSERT_EQ(types.size(), 1);
        for (const QString& marker :
             {platform::pasteboard::ConcealedType, platform::pasteboard::TransientType,
              platform::pasteboard::StagedType, QStringLiteral("x-kde-passwordManagerHint"),
              QStringLiteral("application/x-copyq-hidden")})
            EXPECT_TRUE(types[0].contains(marker)) << marker.toStdString();
        // A later operation of ours in another process is told that the paste is still awaited.
        EXPECT_EQ(d.pasteboard->heldContentsElsewhere(kLimits), QByteArray("QHW1"));
        EXPECT_EQ(clipboardKeepers().size(), 1);
        EXPECT_FALSE(manager.asked());

        switch (row.after) {
            case After::personsCopy: {
                EXPECT_TRUE(waitUntil([&] { return d.pasteboard->string() == person; }, kPastesTime + 10));
                EXPECT_GE(sinceStaged.elapsed(), kPastesTime * 1000);
                const auto back = d.pasteboard->itemTypes();
                ASSERT_EQ(back.size(), 1);
                EXPECT_FALSE(back[0].contains(platform::pasteboard::StagedType));
                EXPECT_FALSE(back[0].contains(platform::pasteboard::ConcealedType));
                // It stays until someone copies.
                EXPECT_EQ(clipboardKeepers().size(), 1);
                d.pasteboard->clearContents();
                break;
            }
            case After::nothing:
                EXPECT_TRUE(waitUntil([&] { return d.pasteboard->itemTypes().isEmpty(); }, kPastesTime + 10));
                EXPECT_GE(sinceStaged.elapsed(), kPastesTime * 1000);
                EXPECT_EQ(d.pasteboard->ownerProcesses(), QList<std::int32_t>());
                break;
            case After::theirCopy: {
                Target theirs({Toolkit::gtk,
                               QStringLiteral("copied meanwhile"),
                               {},
                               QStringLiteral("entry"),
                               QStringLiteral("copied meanwhile")});
                ASSERT_TRUE(theirs.started());
                ASSERT_TRUE(theirs.bringToFront());
                ASSERT_TRUE(simulateUserKey(QStringLiteral("ctrl+c")));
                // The keeper lets go at once, and with it what it would have put back.
                EXPECT_TRUE(waitUntil([] { return clipboardKeepers().isEmpty(); }));
                EXPECT_LT(sinceStaged.elapsed(), kPastesTime * 1000);
                EXPECT_EQ(d.pasteboard->string(), QStringLiteral("copied meanwhile"));
                break;
            }
        }
        EXPECT_TRUE(waitUntil([] { return clipboardKeepers().isEmpty(); }));
        EXPECT_FALSE(manager.asked());
    }
}

// Where the keeper program cannot be started (it is missing beside the program), the person's copy goes back
// as the program ends, rather than the rewrite being left to end with it.
TEST(DesktopPasteboard, WhereNoKeeperCanKeepAStagedRewriteThePersonsCopyGoesBackAtTheEnd) {
    QTemporaryDir alone;
    ASSERT_TRUE(alone.isValid());
    const QString probe = alone.filePath(QStringLiteral("quenmar_desktop_probe"));
    ASSERT_TRUE(QFile::copy(testBinary(QStringLiteral("quenmar_desktop_probe")), probe));
    const auto run = runProgram(probe, {QStringLiteral("staged-at-the-end"), QStringLiteral("the rewrite"),
                                        QStringLiteral("the person's copy"), QStringLiteral("30")});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exitCode, 0) << run->err.toStdString();
    EXPECT_EQ(run->out, QByteArray("text=the person's copy\n"));
    EXPECT_TRUE(run->err.contains("come back now")) << run->err.toStdString();
    EXPECT_TRUE(clipboardKeepers().isEmpty());
}

}  // namespace
