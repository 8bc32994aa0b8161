// A program that answers its copy late (targets/HostileTarget.c --slow-copy), as an office program with a
// large document does, read through the clipboard: a copy that comes while the read waits is the selection,
// and one that comes after the read is over (or after it gave up, also once the bridge that read has ended)
// never stays in the person's place. The
// person's own copy after such a read (Ctrl+C pressed by their hand, here through XTest as an assistive tool
// types) is theirs, in that program or another: it stays.
#include "DesktopFixture.h"

#include "platform/linux/X11Workspace.h"
#include "selection/QuenmarAccessibilityService.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace quenmar::desktoptest::late_copy_desktop_test {
namespace {

const QString kText = QStringLiteral("The first line. SELECTME and the rest.");

// Longer than any copy the program still owes after the read.
constexpr double kOwedCopiesSeconds = 4.0;

TEST(LateCopy, ACopyThatAnswersLateIsReadOrPutRight) {
    const struct {
        const char* name;
        int copyMs;
        bool accessible;  // hidden from accessibility, it has no Copy item to press either
        bool read;
        bool byTheBridge = false;  // read by the bridge, which has ended when the copy comes
    } cases[] = {
        // The copy key, then the Copy item, each answered 1.7 s late: the key's copy is read, the item's
        // comes after the read.
        {"the Copy item and the key answered 1.7 s late", 1700, true, true},
        // Asked once (a program of no known family), answered after the read gave up.
        {"the key answered after the read gave up", 2600, false, false},
        // The bridge waits for a copy as long as a copy may take it.
        {"the key answered after the bridge's read gave up", 4500, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray mine = QStringLiteral("copied by the person \u2713").toUtf8();
        ClipboardOwner owner(mine);
        ASSERT_TRUE(owner.started());
        HostileTarget target(
            {QStringLiteral("--slow-copy"), QString::number(c.copyMs), QStringLiteral("--hide-selection"),
             QStringLiteral("--text"), kText, QStringLiteral("--select"), QStringLiteral("SELECTME")},
            c.accessible);
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront(QStringLiteral("Hostile first"), 10.0, false));

        QuenmarAccessibilityService service(desktop());
        if (c.byTheBridge) {
            const auto read = runProgram(QStringLiteral(QUENMAR_BIN_DIR "/quenmar-macos-bridge"),
                                         {QStringLiteral("read-selection")}, {}, 30.0);
            ASSERT_TRUE(read);
            EXPECT_NE(read->exitCode, 0) << read->out.toStdString();
        } else {
            const auto captured = service.captureSelectionOrChat(500, 500, true);
            EXPECT_EQ(captured.has_value(), c.read);
            if (captured) {
                EXPECT_EQ(captured.value()->snapshot().payload.selectedText, QStringLiteral("SELECTME"));
            } else {
                EXPECT_EQ(captured.error().isCopyNotAnswered(), !c.read)
                    << captured.error().message().toStdString();
            }
        }
        // Past every copy the program still owed, the event loop turning: the person's own is back.
        waitUntil([] { return false; }, kOwedCopiesSeconds);
        EXPECT_EQ(clipboardTextReadElsewhere(), mine);
    }
}

// The person's presses that copy nothing, in the busy program (Shift, Escape, a click on the empty end of its
// menu bar, the hot key) or on the desktop's background, while the program still owes a read its copy: during
// the read, or once it gave up (the watch of this process, or of the keeper after the bridge). The program's
// late answer to our copy key is still ours, and put right: the person's clipboard stands afterwards.
TEST(LateCopy, APressThatCopiesNothingLeavesALateCopyOurs) {
    enum class When { duringTheRead, afterIt };
    const QStringList menuBarClick = {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                      QStringLiteral("%window"),   QStringLiteral("150"),
                                      QStringLiteral("10"),        QStringLiteral("click"),
                                      QStringLiteral("1")};
    const struct {
        const char* name;
        // xdotool's arguments (%window stands for the program's window), or "hotkey": the hot key, which a
        // grab holds as the tray's does
        QStringList press;
        When when;
        bool byTheBridge = false;
    } cases[] = {
        {"Shift, during the read", {QStringLiteral("key"), QStringLiteral("shift")}, When::duringTheRead},
        {"Escape, during the read", {QStringLiteral("key"), QStringLiteral("Escape")}, When::duringTheRead},
        {"a click on its menu bar, during the read", menuBarClick, When::duringTheRead},
        {"the hot key, once the read gave up", {QStringLiteral("hotkey")}, When::afterIt},
        {"a click on the desktop's background, once the read gave up",
         {QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("10"), QStringLiteral("click"),
          QStringLiteral("1")},
         When::afterIt},
        {"Shift, once the bridge's read gave up",
         {QStringLiteral("key"), QStringLiteral("shift")},
         When::afterIt,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray mine = QStringLiteral("copied by the person \u2713").toUtf8();
        ClipboardOwner owner(mine);
        ASSERT_TRUE(owner.started());
        // Asked once (a program of no known family), its copy answered after the read gave up (the bridge
        // waits for a copy as long as a copy may take it).
        HostileTarget target({QStringLiteral("--slow-copy"), QString::number(c.byTheBridge ? 4500 : 2600),
                              QStringLiteral("--hide-selection"), QStringLiteral("--text"), kText,
                              QStringLiteral("--select"), QStringLiteral("SELECTME")},
                             false);
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront(QStringLiteral("Hostile first"), 10.0, false));
        auto d = desktop();
        const auto window = static_cast<platform::X11Workspace*>(d.workspace)->windowOf(target.pid());
        ASSERT_TRUE(window);
        QStringList press = c.press;
        press.replaceInStrings(QStringLiteral("%window"), QString::number(*window));

        // During the read, at a person's pace: the read waits for the program's copy meanwhile.
        QProcess duringTheRead;
        if (c.when == When::duringTheRead) {
            const QStringList script = {QStringLiteral("-c"),
                                        QStringLiteral("sleep 0.8; exec xdotool \"$@\""),
                                        QStringLiteral("press")};
            duringTheRead.start(QStringLiteral("sh"), script + press);
            ASSERT_TRUE(duringTheRead.waitForStarted(5000));
        }
        QuenmarAccessibilityService service(desktop());
        if (c.byTheBridge) {
            const auto read = runProgram(QStringLiteral(QUENMAR_BIN_DIR "/quenmar-macos-bridge"),
                                         {QStringLiteral("read-selection")}, {}, 30.0);
            ASSERT_TRUE(read);
            EXPECT_NE(read->exitCode, 0) << read->out.toStdString();
        } else {
            const auto captured = service.captureSelectionOrChat(500, 500, true);
            ASSERT_FALSE(captured.has_value());
            EXPECT_TRUE(captured.error().isCopyNotAnswered()) << captured.error().message().toStdString();
        }
        if (c.when == When::duringTheRead) {
            if (duringTheRead.state() != QProcess::NotRunning) {
                ASSERT_TRUE(duringTheRead.waitForFinished(5000));
            }
            EXPECT_EQ(duringTheRead.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(duringTheRead.exitCode(), 0);
        } else {
            if (press == QStringList{QStringLiteral("hotkey")}) {
                ASSERT_TRUE(pressTheHotKey());
            } else {
                const auto pressed = runProgram(QStringLiteral("xdotool"), press);
                ASSERT_TRUE(pressed && pressed->exitCode == 0);
            }
        }
        // Past every copy the program still owed, the event loop turning: the person's own is back.
        waitUntil([] { return false; }, kOwedCopiesSeconds);
        EXPECT_EQ(clipboardTextReadElsewhere(), mine);
    }
}

// The person copies while a read waits on a busy program: in that program itself, which answers their copy
// and ours with one change (as a word processor does), or in another program whose copy answers later than a
// step of the read may wait. Their copy is what stands afterwards, over the busy program's late answer too.
TEST(LateCopy, ThePersonsCopyDuringTheReadStays) {
    const QByteArray elsewhere = "copied elsewhere";
    const struct {
        const char* name;
        bool inThatProgram;
    } cases[] = {
        {"in the program, both copies answered as one", true},
        {"in another program that answers 0.6 s late", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray mine = QStringLiteral("copied by the person \u2713").toUtf8();
        ClipboardOwner owner(mine);
        ASSERT_TRUE(owner.started());
        // In the program, its one copy comes while the read waits; elsewhere, the program's comes after the
        // read gave up.
        HostileTarget target(
            {QStringLiteral("--slow-copy"), QString::number(c.inThatProgram ? 1500 : 2600),
             QStringLiteral("--merge-copies"), QStringLiteral("--hide-selection"), QStringLiteral("--text"),
             kText, QStringLiteral("--select"), QStringLiteral("SELECTME")},
            false);
        ASSERT_TRUE(target.started());
        std::optional<CopyingProgram> other;
        if (!c.inThatProgram) {
            other.emplace(QStringList{QStringLiteral("--text"), QString::fromUtf8(elsewhere),
                                      QStringLiteral("--delay"), QStringLiteral("0.6")});
            ASSERT_TRUE(other->started());
        }
        ASSERT_TRUE(target.bringToFront(QStringLiteral("Hostile first"), 10.0, false));
        auto d = desktop();
        auto* workspace = static_cast<platform::X11Workspace*>(d.workspace);
        const auto window = workspace->windowOf(c.inThatProgram ? target.pid() : other->pid());
        ASSERT_TRUE(window);

        // Ctrl+C by the person's hand half a second into the read, at a person's pace.
        QProcess copies;
        copies.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("sleep 0.5; xdotool windowfocus --sync %1 key ctrl+c").arg(*window)});
        ASSERT_TRUE(copies.waitForStarted(5000));
        QuenmarAccessibilityService service(desktop());
        const auto captured = service.captureSelectionOrChat(500, 500, true);
        if (c.inThatProgram) {
            ASSERT_TRUE(captured.has_value()) << captured.error().message().toStdString();
            EXPECT_EQ(captured.value()->snapshot().payload.selectedText, QStringLiteral("SELECTME"));
        }
        if (copies.state() != QProcess::NotRunning) {
            ASSERT_TRUE(copies.waitForFinished(5000));
        }
        EXPECT_EQ(copies.exitCode(), 0);
        // Past every copy the program still owed, the event loop turning: their copy stands.
        waitUntil([] { return false; }, kOwedCopiesSeconds);
        EXPECT_EQ(clipboardTextReadElsewhere(), c.inThatProgram ? QByteArray("SELECTME") : elsewhere);
    }
}

// How long after a read that went unanswered its late copies are watched for, and room for a loaded machine:
// whatever stands after it stays.
constexpr qint64 kPastTheWatchMs = 6000 + 1500;

// A read whose copy key went unanswered (nothing selected in a program that shows no accessibility, or its
// copy answered only after the read gave up), by this process or the bridge; within the seconds its late
// copies are watched for, the person selects everything in that program and copies it (or copies in another
// program). Their copy stays, read by another program once the watch is over.
TEST(LateCopy, ThePersonsCopyAfterAnUnansweredReadStays) {
    enum class Reader { thisProcess, bridge };
    enum class Where { thatProgram, anotherProgram };
    const struct {
        const char* name;
        int copyMs;  // 0: nothing selected, so the copy key brings nothing
        Reader reader;
        Where where;
    } cases[] = {
        {"nothing selected, read here, copied there", 0, Reader::thisProcess, Where::thatProgram},
        {"nothing selected, read by the bridge, copied there", 0, Reader::bridge, Where::thatProgram},
        {"nothing selected, read here, copied in another program", 0, Reader::thisProcess,
         Where::anotherProgram},
        // The person's Ctrl+C waits behind the read's own in the busy program: ours is put right, theirs
        // (everything selected by then, so both copy the same) stays.
        {"the copy 2.6 s late, read here, copied there behind it", 2600, Reader::thisProcess,
         Where::thatProgram},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray mine = QStringLiteral("copied by the person \u2713").toUtf8();
        ClipboardOwner owner(mine);
        ASSERT_TRUE(owner.started());
        QStringList arguments = {QStringLiteral("--text"), kText};
        if (c.copyMs > 0)
            arguments << QStringLiteral("--slow-copy") << QString::number(c.copyMs)
                      << QStringLiteral("--select") << QStringLiteral("SELECTME");
        HostileTarget target(arguments, false);
        ASSERT_TRUE(target.started());
        std::optional<CopyingProgram> other;
        if (c.where == Where::anotherProgram) {
            other.emplace(QStringList{QStringLiteral("--text"), QStringLiteral("copied elsewhere")});
            ASSERT_TRUE(other->started());
        }
        ASSERT_TRUE(target.bringToFront(QStringLiteral("Hostile first"), 10.0, false));
        auto d = desktop();
        const auto window = static_cast<platform::X11Workspace*>(d.workspace)->windowOf(target.pid());
        ASSERT_TRUE(window);

        // Lives on through the watch, as the tray program's does.
        QuenmarAccessibilityService service(desktop());
        if (c.reader == Reader::thisProcess) {
            const auto captured = service.captureSelectionOrChat(500, 500, true);
            ASSERT_FALSE(captured.has_value());
            EXPECT_TRUE(captured.error().isCopyNotAnswered()) << captured.error().message().toStdString();
        } else {
            const auto read = runProgram(QStringLiteral(QUENMAR_BIN_DIR "/quenmar-macos-bridge"),
                                         {QStringLiteral("read-selection")}, {}, 30.0);
            ASSERT_TRUE(read);
            EXPECT_NE(read->exitCode, 0) << read->out.toStdString();
        }
        QElapsedTimer sinceRead;
        sinceRead.start();

        // Within the watch, by hand.
        QByteArray theirs;
        if (c.where == Where::thatProgram) {
            ASSERT_TRUE(simulateUserKeys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}, *window));
            theirs = kText.toUtf8();
        } else {
            ASSERT_TRUE(other->copyByHand());
            theirs = "copied elsewhere";
        }
        ASSERT_LT(sinceRead.elapsed(), 4000) << "the person's copy came too late to show anything";

        waitUntil([&] { return sinceRead.elapsed() >= kPastTheWatchMs; }, kPastTheWatchMs / 1000.0 + 1.0);
        EXPECT_EQ(clipboardTextReadElsewhere(), theirs);
    }
}

}  // namespace
}  // namespace quenmar::desktoptest::late_copy_desktop_test
