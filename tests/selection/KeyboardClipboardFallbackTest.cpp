#include "SelectionFixture.h"

#include "selection/PasteboardSnapshot.h"

using namespace quenmar;
using namespace quenmar::test;
using namespace quenmar::platform;
using Policy = ClipboardSelectionReadPolicy;
using CopyBehaviour = FakeTargetApplication::CopyBehaviour;

namespace {

class ClipboardFallback : public SelectionFixture {
protected:
    static constexpr std::int32_t pid = 7;

    ClipboardFallback() {
        d.addFrontApplication(pid, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        target.selection = QStringLiteral("selected words");
        // The user's own clipboard: two items, one with two types.
        userClipboard = {{{"text/html", "<b>mine</b>"}, {pasteboard::StringType, "mine"}},
                         {{"image/png", "PNG"}}};
        d.pasteboard.copyItems(userClipboard);
    }

    KeyboardClipboardFallback::CopyAction menuPress(AXError result = kAXErrorSuccess) {
        return [this, result]() -> BridgeResult<void> {
            ++menuPresses;
            if (result != kAXErrorSuccess) {
                return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::copyCommandUnavailable));
            }
            target.copy();
            return {};
        };
    }

    // Every item the library itself wrote carries both clipboard-manager markers.
    void expectOwnItemsMarked() {
        for (const auto& write : d.pasteboard.writeLog) {
            for (const QStringList& types : write) {
                if (!types.contains(pasteboard::StringType) || types.contains(QStringLiteral("text/html")))
                    continue;
                EXPECT_TRUE(types.contains(pasteboard::ConcealedType)) << types.join(',').toStdString();
                EXPECT_TRUE(types.contains(pasteboard::TransientType)) << types.join(',').toStdString();
            }
        }
    }

    QList<PasteboardData> userClipboard;
    FakeTargetApplication target{d.clock, d.keyEvents, d.pasteboard, pid};
    int menuPresses = 0;
};

TEST_F(ClipboardFallback, ReadReturnsTheCopiedTextAndPutsTheUserClipboardBack) {
    const auto text = fallback->readSelectedText(pid, Policy::plain, {});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, QStringLiteral("selected words"));
    EXPECT_EQ(d.pasteboard.contents(), userClipboard);
    ASSERT_EQ(d.keyEvents.posted.size(), 1);
    EXPECT_EQ(d.keyEvents.posted[0].keyCode, keycode::C);
    EXPECT_EQ(d.keyEvents.posted[0].flags, keyflag::Command);
    EXPECT_EQ(d.keyEvents.posted[0].toProcess, std::nullopt);  // the target is in front
    EXPECT_EQ(trace(), captureTrace(0, 0, 0, 1, 0, 0));
    expectOwnItemsMarked();
}

TEST_F(ClipboardFallback, TargetThatIgnoresCopyFailsAfterItsAttempts) {
    // A program of a known family is asked again; one of no known family (a terminal the table does not
    // know would take each Ctrl+C as an interrupt) is asked once and waited for as long.
    target.copyBehaviour = CopyBehaviour::ignores;
    const struct {
        ApplicationFamily family;
        Policy policy;
        int attempts;
        int keyPresses;
    } cases[] = {
        {ApplicationFamily::browser, Policy::plain, 3, 3},
        {ApplicationFamily::browser, Policy::shortcut, 2, 2},
        {ApplicationFamily::terminal, Policy::plain, 3, 3},
        {ApplicationFamily::other, Policy::plain, 3, 1},
        {ApplicationFamily::other, Policy::shortcut, 2, 1},
        {ApplicationFamily::other, Policy::guardedReread, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.family));
        SCOPED_TRACE(int(c.policy));
        d.workspace.applications.first().family = c.family;
        const double start = d.clock.now();
        d.keyEvents.posted.clear();
        SelectionCaptureTrace::shared().reset();
        const auto text = fallback->readSelectedText(pid, c.policy, {});
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().text(),
                  QStringLiteral("the target application did not answer its copy key after %1 attempt(s)")
                      .arg(c.keyPresses));
        EXPECT_TRUE(text.error().isCopyNotAnswered());
        EXPECT_EQ(d.keyEvents.posted.size(), c.keyPresses);
        EXPECT_EQ(trace(), captureTrace(0, 0, 0, c.keyPresses, 0, 0));
        EXPECT_NEAR(d.clock.now() - start, c.attempts * 1.0 + (c.attempts - 1) * 0.08, 1e-6);
        EXPECT_EQ(d.pasteboard.contents(), userClipboard);
    }
}

TEST_F(ClipboardFallback, AProgramOfNoKnownFamilyThatCopiesLateIsReadWithoutASecondCtrlC) {
    // Its copy lands after the first attempt's wait, while the next attempt only waits.
    target.copyDelay = 1.5;
    const auto text = fallback->readSelectedText(pid, Policy::plain, {});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, QStringLiteral("selected words"));
    EXPECT_EQ(d.keyEvents.posted.size(), 1);
    EXPECT_EQ(target.copyRequests, 1);
    EXPECT_EQ(d.pasteboard.contents(), userClipboard);
}

// Emacs's copy key copies from the mark to the cursor whether or not a region is shown: only a copy that
// is also the primary selection (the region shown) is the person's selection.
TEST_F(ClipboardFallback, EmacsIsReadOnlyWhereItsRegionIsShown) {
    d.workspace.applications.first().family = ApplicationFamily::emacs;
    const struct {
        const char* name;
        std::optional<QString> primary;
        bool read;
    } cases[] = {
        {"the region shown", QStringLiteral("selected words"), true},
        {"no region: the mark's text differs from the last one shown", QStringLiteral("words"), false},
        {"no primary selection at all", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.pasteboard.primary = c.primary;
        const auto text = fallback->readSelectedText(pid, Policy::plain, {});
        if (c.read) {
            ASSERT_TRUE(text);
            EXPECT_EQ(*text, QStringLiteral("selected words"));
        } else {
            ASSERT_FALSE(text);
            EXPECT_EQ(text.error(), BridgeError::noTextSelected());
        }
        EXPECT_EQ(d.pasteboard.contents(), userClipboard);
    }
}

TEST_F(ClipboardFallback, CopyWithoutTextMeansNothingIsSelected) {
    target.copyBehaviour = CopyBehaviour::copiesWithoutText;
    const auto text = fallback->readSelectedText(pid, Policy::plain, {});
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), BridgeError::noTextSelected());
    EXPECT_EQ(d.keyEvents.posted.size(), 3);
    EXPECT_EQ(d.pasteboard.contents(), userClipboard);
}

// The copy key comes first: a Copy menu item pressed through accessibility can leave the program's menu
// holding the keyboard. The item is pressed only after a key that brought no copy, and a press that brought
// nothing is followed by the key again; where the program takes its copy key for an interrupt, only the item
// is pressed, and one that brings nothing says that nothing is selected.
TEST_F(ClipboardFallback, TheCopyKeyComesFirstAndTheCopyItemOnlyAfterAKeyThatBroughtNothing) {
    const struct {
        const char* name;
        ApplicationFamily family;
        Policy policy;
        int keysIgnored;  // copy requests the target ignores before it copies; -1: it ignores every one
        AXError pressResult;
        bool read;
        int keyPresses, menuPresses;
        double seconds;
    } cases[] = {
        {"the key copies", ApplicationFamily::browser, Policy::shortcut, 0, kAXErrorSuccess, true, 1, 0,
         0.06},
        {"the item copies after a key that did not", ApplicationFamily::browser, Policy::shortcut, 1,
         kAXErrorSuccess, true, 1, 1, 1.0 + 0.08 + 0.06},
        {"the item refused: the key again", ApplicationFamily::browser, Policy::shortcut, 1,
         kAXErrorCannotComplete, true, 2, 0, 1.0 + 0.08 + 0.06},
        {"nothing copies, hot key", ApplicationFamily::browser, Policy::shortcut, -1, kAXErrorSuccess, false,
         1, 1, 1.0 + 0.08 + 2.5},
        {"nothing copies, plain: the key after the item", ApplicationFamily::browser, Policy::plain, -1,
         kAXErrorSuccess, false, 2, 1, 2 * 1.0 + 2.5 + 2 * 0.08},
        {"nothing copies, guard", ApplicationFamily::browser, Policy::guardedReread, -1, kAXErrorSuccess,
         false, 2, 1, 2 * 1.0 + 2.5 + 2 * 0.08},
        {"a terminal that takes the key for an interrupt", ApplicationFamily::interruptingTerminal,
         Policy::shortcut, -1, kAXErrorSuccess, false, 0, 1, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.workspace.applications.first().family = c.family;
        target.copyBehaviour = c.keysIgnored < 0 ? CopyBehaviour::ignores : CopyBehaviour::copiesText;
        target.ignoredCopies = std::max(c.keysIgnored, 0);
        d.keyEvents.posted.clear();
        menuPresses = 0;
        SelectionCaptureTrace::shared().reset();
        const double start = d.clock.now();
        const auto text = fallback->readSelectedText(pid, c.policy, menuPress(c.pressResult));
        EXPECT_EQ(text.has_value(), c.read);
        if (text) {
            EXPECT_EQ(*text, QStringLiteral("selected words"));
        } else if (c.family == ApplicationFamily::interruptingTerminal) {
            EXPECT_EQ(text.error(), BridgeError::noTextSelected());
        }
        EXPECT_EQ(d.keyEvents.posted.size(), c.keyPresses);
        EXPECT_EQ(menuPresses, c.menuPresses + (c.pressResult == kAXErrorSuccess ? 0 : 1));
        EXPECT_EQ(trace(), captureTrace(0, 0, 0, c.keyPresses, c.menuPresses, 0));
        EXPECT_NEAR(d.clock.now() - start, c.seconds, 0.025);
        EXPECT_EQ(d.pasteboard.contents(), userClipboard);
        d.clock.runEventLoop(10.0);  // past any late-copy watch
    }
}

// A program that answers a copy seconds late (an office program working through a large document): a copy
// that comes while the read still waits is the selection; one that comes after the read gave up is ours all
// the same (nobody's hand made it), and the person's clipboard goes back over it, or the newer copy they made
// meanwhile does, also once an operation of ours that began meanwhile is over. A copy the person makes in the
// program once it has answered ours is theirs, and stays. The watch ends after its time: a copy nobody's hand
// made after that is left alone.
TEST_F(ClipboardFallback, ACopyThatAnswersLateIsReadOrPutRight) {
    const auto lookUntil = [&](double until) { d.clock.runEventLoop(until - d.clock.now()); };
    {
        SCOPED_TRACE("each request answered 1.7 s late: the key's copy read, the Copy item's put right");
        target.copyDelay = 1.7;
        const auto text = fallback->readSelectedText(pid, Policy::shortcut, menuPress());
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, QStringLiteral("selected words"));
        EXPECT_EQ(menuPresses, 1);
        EXPECT_EQ(d.pasteboard.contents(), userClipboard);
        lookUntil(d.clock.now() + 10.0);
        EXPECT_EQ(target.copyRequests, 2);
        EXPECT_EQ(d.pasteboard.contents(), userClipboard);
    }
    d.workspace.applications.first().family = ApplicationFamily::browser;
    const QString newer = QStringLiteral("the person's newer copy");
    const struct {
        const char* name;
        std::optional<double> personCopiesAt;  // after the read began
        std::optional<double> laterOperationAt;
        std::optional<double> copyDelay;  // else 3.0 s
        QString afterwards;
    } cases[] = {
        {"both keys answered after the read", {}, {}, {}, "mine"},
        {"the person copied elsewhere meanwhile", 2.5, {}, {}, newer},
        {"the person copies in the program once it answered ours", 5.0, {}, {}, newer},
        {"a paste begins before the late copy was looked for", {}, 3.05, {}, "mine"},
        {"a copy after the watch is left alone", {}, {}, 9.0, "selected words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.pasteboard.copyItems(userClipboard);
        target.copyDelay = c.copyDelay.value_or(3.0);
        const double start = d.clock.now();
        if (c.personCopiesAt) {
            const std::int32_t in = *c.personCopiesAt < 5.0 ? 77 : pid;
            d.clock.schedule(start + *c.personCopiesAt, [&, in] { d.pasteboard.personCopies(newer, in); });
        }
        const auto text = fallback->readSelectedText(pid, Policy::shortcut, {});
        ASSERT_FALSE(text);
        EXPECT_TRUE(text.error().isCopyNotAnswered());
        EXPECT_EQ(d.pasteboard.contents(), userClipboard);
        if (c.laterOperationAt) {
            d.clock.sleep(start + *c.laterOperationAt - d.clock.now());
            ASSERT_TRUE(fallback->replaceSelectedText(QStringLiteral("new words"), pid));
            d.clock.runEventLoop(3.0);
            EXPECT_EQ(target.pasted.last().first, QStringLiteral("new words"));
        }
        lookUntil(start + 12.0);
        EXPECT_EQ(d.pasteboard.storedString(), c.afterwards);
        if (c.afterwards == QStringLiteral("mine")) {
            EXPECT_EQ(d.pasteboard.contents(), userClipboard);
        }
    }
}

// The person copies while a read waits on a busy program: in that program itself, which answers their copy
// and ours with one change (that change is theirs, and the selection too), or in another program whose owner
// answers later than a step's budget (saved all the same: it is their newest). Either comes back afterwards,
// over the busy program's late answer to our copy key.
TEST_F(ClipboardFallback, ThePersonsCopyDuringTheReadComesBack) {
    const QString newer = QStringLiteral("the person's newer copy");
    {
        SCOPED_TRACE("in the program, one change for both copies");
        target.copyDelay = 1.5;
        d.clock.scheduleAfter(0.5, [&] { d.pasteboard.personPressesInto(pid); });
        const auto text = fallback->readSelectedText(pid, Policy::shortcut, {});
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, QStringLiteral("selected words"));
        d.clock.runEventLoop(12.0);
        EXPECT_EQ(d.pasteboard.storedString(), QStringLiteral("selected words"));
    }
    {
        SCOPED_TRACE("in another program that answers 0.6 s late, the busy one answering after the read");
        d.pasteboard.copyItems(userClipboard);
        d.pasteboard.clock = &d.clock;
        d.pasteboard.answerSeconds[77] = 0.6;
        target.copyDelay = 3.0;
        d.clock.scheduleAfter(0.5, [&] { d.pasteboard.personCopies(newer, 77); });
        const auto text = fallback->readSelectedText(pid, Policy::shortcut, {});
        ASSERT_FALSE(text);
        EXPECT_TRUE(text.error().isCopyNotAnswered()) << text.error().message().toStdString();
        d.clock.runEventLoop(12.0);
        EXPECT_EQ(d.pasteboard.storedString(), newer);
    }
}

TEST_F(ClipboardFallback, KeyPostingFailuresRestoreTheClipboard) {
    const struct {
        bool preflight, request, create;
        BridgeError expected;
    } cases[] = {
        {false, false, true, BridgeError::keyboardEventPermissionRequired()},
        {false, true, true, BridgeError::noTextSelected()},  // asking granted it: the read goes on
        {true, true, false, BridgeError::clipboardFallbackFailed(bridge_text::couldNotCreateKeyEvents)},
    };
    target.copyBehaviour = CopyBehaviour::copiesWithoutText;
    for (const auto& c : cases) {
        d.keyEvents.preflightGranted = c.preflight;
        d.keyEvents.requestGranted = c.request;
        d.keyEvents.canCreateEvents = c.create;
        const auto text = fallback->readSelectedText(pid, Policy::plain, {});
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error(), c.expected) << text.error().message().toStdString();
        EXPECT_EQ(d.pasteboard.contents(), userClipboard);
    }
}

TEST_F(ClipboardFallback, KeysGoStraightToATargetThatIsNotInFront) {
    d.workspace.addApplication({99, QStringLiteral("com.example.Other"), QStringLiteral("Other")});
    d.workspace.frontmost = 99;
    ASSERT_TRUE(fallback->readSelectedText(pid, Policy::plain, {}));
    ASSERT_FALSE(d.keyEvents.posted.isEmpty());
    EXPECT_EQ(d.keyEvents.posted[0].toProcess, pid);
}

TEST_F(ClipboardFallback, PasteRestoresTheClipboardInItsWindow) {
    const struct {
        std::optional<double> readDelay;
        double restoredAt;
    } cases[] = {
        {std::nullopt, 2.5},  // never read: the grace time
        {0.05, 0.3},          // read early: not before the minimum wait
        {1.0, 1.0},           // read in between: right after the read
    };
    for (const auto& c : cases) {
        target.pasteReadDelay = c.readDelay;
        scheduler->releasedAt.clear();
        const double start = d.clock.now();
        ASSERT_TRUE(fallback->replaceSelectedText(QStringLiteral("new words"), pid));
        EXPECT_TRUE(scheduler->hasPending());
        EXPECT_EQ(scheduler->requests.last(), qMakePair(0.3, 2.5));
        EXPECT_EQ(d.pasteboard.storedString(), std::nullopt);  // the text waits behind its provider
        d.clock.runEventLoop(3.0);
        EXPECT_FALSE(scheduler->hasPending());
        ASSERT_EQ(scheduler->releasedAt.size(), 1);
        EXPECT_NEAR(scheduler->releasedAt[0] - start, c.restoredAt, 0.025);
        EXPECT_EQ(d.pasteboard.contents(), userClipboard);
        if (c.readDelay) {
            EXPECT_EQ(target.pasted.last().first, QStringLiteral("new words"));
        }
    }
    expectOwnItemsMarked();
}

TEST_F(ClipboardFallback, NewerCopyAfterThePasteIsKept) {
    target.pasteReadDelay.reset();
    ASSERT_TRUE(fallback->replaceSelectedText(QStringLiteral("new words"), pid));
    d.clock.schedule(1.0, [&] { d.pasteboard.personCopies(QStringLiteral("copied later"), 77); });
    d.clock.runEventLoop(3.0);
    EXPECT_FALSE(scheduler->hasPending());
    EXPECT_EQ(d.pasteboard.storedString(), QStringLiteral("copied later"));
}

// A program that puts what it just pasted on the clipboard again, as its own, made no copy of the person's:
// their clipboard still comes back.
TEST_F(ClipboardFallback, AProgramThatOwnsWhatItPastedStillGivesThePersonTheirClipboardBack) {
    target.reownsAfterPaste = true;
    ASSERT_TRUE(fallback->replaceSelectedText(QStringLiteral("new words"), pid));
    d.clock.runEventLoop(3.0);
    ASSERT_EQ(target.pasted.size(), 1);
    EXPECT_EQ(target.pasted[0].first, QStringLiteral("new words"));
    EXPECT_FALSE(scheduler->hasPending());
    EXPECT_EQ(d.pasteboard.contents(), userClipboard);
}

// A busy target's paste comes after a clipboard manager, late, took the copy of the read before it over, in
// the staged rewrite's place, or after another program put something there by itself: either gives way to the
// rewrite, so the target pastes the rewrite and nothing else. What comes back afterwards is the person's
// contents, or what that other program put there (it came after them).
TEST_F(ClipboardFallback, WhatOfOursComesOverAStagedRewriteGivesWayToItAgain) {
    const QString someoneElses = QStringLiteral("a script's copy");
    for (const bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "the read's copy, taken over late" : "someone else's copy");
        d.pasteboard.copyItems(userClipboard);
        ASSERT_TRUE(fallback->readSelectedText(pid, Policy::plain, {}));
        d.clock.runEventLoop(ClipboardHold::kWatch + 1.0);
        target.pasteReadDelay = 2.0;
        ASSERT_TRUE(fallback->replaceSelectedText(QStringLiteral("new words"), pid));
        d.clock.scheduleAfter(0.7,
                              [&] { d.pasteboard.copyString(ours ? target.selection : someoneElses, 99); });
        d.clock.runEventLoop(ClipboardHold::kLongestHold + ClipboardHold::kWatch);
        ASSERT_FALSE(target.pasted.isEmpty());
        EXPECT_EQ(target.pasted.last().first, QStringLiteral("new words"));
        if (ours) {
            EXPECT_EQ(d.pasteboard.contents(), userClipboard);
        } else {
            EXPECT_EQ(d.pasteboard.storedString(), someoneElses);
        }
        target.pasted.clear();
    }
}

// After the read put the person's contents back, the target's copy may be put there again by another
// program: a clipboard manager late to keep it (50 ms to 1.2 s after the copy), or the target taking its copy
// back. The document's old text never stays in the person's place: their contents are put back again. A copy
// the person makes then is theirs, and stays.
TEST_F(ClipboardFallback, TheTargetsCopyPutThereAgainAfterTheReadDoesNotStayInThePersonsPlace) {
    const QString newer = QStringLiteral("the person's next copy");
    const struct {
        const char* name;
        std::function<void()> afterTheCopy;
        double after;
        bool persons;  // the change is the person's own copy, which stays
    } cases[] = {
        {"a clipboard manager 50 ms late", [&] { d.pasteboard.copyString(target.selection, 99); }, 0.05,
         false},
        {"a clipboard manager 300 ms late", [&] { d.pasteboard.copyString(target.selection, 99); }, 0.3,
         false},
        {"a clipboard manager 1.2 s late", [&] { d.pasteboard.copyString(target.selection, 99); }, 1.2,
         false},
        {"the target taking its copy back", [&] { d.pasteboard.copyString(target.selection, pid); }, 0.1,
         false},
        {"the person copying something else", [&] { d.pasteboard.personCopies(newer, 77); }, 0.2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.pasteboard.copyItems(userClipboard);
        const int listener = d.keyEvents.addListener([&](const PostedKey& key) {
            if (key.keyCode == keycode::C) d.clock.scheduleAfter(target.copyDelay + c.after, c.afterTheCopy);
        });
        const auto text = fallback->readSelectedText(pid, Policy::plain, {});
        d.keyEvents.removeListener(listener);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, QStringLiteral("selected words"));
        d.clock.runEventLoop(2.0);
        if (c.persons) {
            EXPECT_EQ(d.pasteboard.storedString(), newer);
        } else {
            EXPECT_EQ(d.pasteboard.contents(), userClipboard);
        }
        EXPECT_FALSE(scheduler->hasPending());
    }
}

// The document's old text the target takes back later is still not the person's: the watch, or the next
// operation of ours, puts their contents back, and that operation gives them back in its turn.
TEST_F(ClipboardFallback, ACopyTheTargetTakesBackLaterIsNotSavedAsThePersonsClipboard) {
    target.copiesAgainAfter = 1.0;
    ASSERT_TRUE(fallback->readSelectedText(pid, Policy::plain, {}));
    d.clock.sleep(1.1);
    ASSERT_TRUE(fallback->replaceSelectedText(QStringLiteral("new words"), pid));
    d.clock.runEventLoop(3.0);
    EXPECT_EQ(target.pasted.last().first, QStringLiteral("new words"));
    EXPECT_EQ(d.pasteboard.contents(), userClipboard);
}

// The person copying while the target is asked to copy (in another program) made the newest clipboard: it is
// neither taken for the target's selection nor overwritten by the old one afterwards. The target's own copy,
// when it follows, is the selection. A copy whose owner nobody can name is no one's: not the target's either.
// One that comes as an attempt's wait ends is judged before the next attempt stages over it.
TEST_F(ClipboardFallback, ACopyByAnotherProgramDuringTheReadIsNeitherTakenNorLost) {
    // A program of a known family is asked again after an attempt brought nothing.
    d.workspace.applications.first().family = ApplicationFamily::browser;
    const QString newer = QStringLiteral("the person's newer copy");
    for (const double at : {0.1, fallback_timing::copyKeyWait + fallback_timing::pauseBetweenAttempts / 2})
        for (const std::optional<std::int32_t> owner :
             {std::optional<std::int32_t>(77), std::optional<std::int32_t>()})
            for (const bool targetCopies : {true, false}) {
                // The target's copy ends the read in its first attempt.
                if (at > 1 && targetCopies) continue;
                SCOPED_TRACE(at < 1 ? "while the first attempt waits" : "as the first attempt's wait ends");
                SCOPED_TRACE(owner ? "a program's copy" : "a copy nobody can name");
                SCOPED_TRACE(targetCopies ? "the target copies after it" : "the target never copies");
                d.pasteboard.copyItems(userClipboard);
                target.copyDelay = 0.3;
                target.copyBehaviour = targetCopies ? CopyBehaviour::copiesText : CopyBehaviour::ignores;
                d.clock.scheduleAfter(at, [&] { d.pasteboard.personCopies(newer, owner); });
                const auto text = fallback->readSelectedText(pid, Policy::plain, {});
                if (targetCopies) {
                    ASSERT_TRUE(text);
                    EXPECT_EQ(*text, QStringLiteral("selected words"));
                } else {
                    ASSERT_FALSE(text);
                    EXPECT_EQ(text.error().kind(), BridgeError::Case::clipboardFallbackFailed);
                }
                EXPECT_EQ(d.pasteboard.storedString(), newer);
                d.clock.runEventLoop(3.0);
                EXPECT_EQ(d.pasteboard.storedString(), newer);
                target.copyBehaviour = CopyBehaviour::copiesText;
            }
}

// A clipboard manager takes every copy over at once, contents unchanged: the target's copy it took is still
// the target's copy (read, and the person's clipboard comes back, not the document's text), while a copy of
// someone else's it took stays theirs.
TEST_F(ClipboardFallback, ATargetsCopyAClipboardManagerTookOverIsStillTheTargetsCopy) {
    d.pasteboard.clock = &d.clock;
    d.pasteboard.keepingManager = 99;
    for (const bool personCopies : {false, true}) {
        SCOPED_TRACE(personCopies ? "the person copies elsewhere first" : "only the target copies");
        const QString newer = QStringLiteral("the person's newer copy");
        d.pasteboard.copyItems(userClipboard);
        target.copyDelay = personCopies ? 0.3 : 0.05;
        if (personCopies) d.clock.scheduleAfter(0.1, [&] { d.pasteboard.personCopies(newer, 77); });
        d.keyEvents.posted.clear();
        const auto text = fallback->readSelectedText(pid, Policy::plain, {});
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, QStringLiteral("selected words"));
        EXPECT_EQ(d.keyEvents.posted.size(), 1);
        if (personCopies) {
            EXPECT_EQ(d.pasteboard.storedString(), newer);
        } else {
            EXPECT_EQ(d.pasteboard.contents(), userClipboard);
        }
    }
}

// A clipboard manager copies the empty item a read stages before the target's copy comes: that copy is
// nobody's, and the person's clipboard, not it, comes back after the read.
TEST_F(ClipboardFallback, AManagersCopyOfTheItemAReadStagedIsNotThePersonsCopy) {
    d.pasteboard.clock = &d.clock;
    target.copyDelay = 0.1;
    d.clock.scheduleAfter(0.03, [&] {
        d.pasteboard.copyItems({{{pasteboard::StringType, QByteArray()}, {pasteboard::StagedType, "QHU1 1"}}},
                               99);
    });
    const auto text = fallback->readSelectedText(pid, Policy::plain, {});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, QStringLiteral("selected words"));
    EXPECT_EQ(d.pasteboard.contents(), userClipboard);
}

// The target copies, and a clipboard manager takes its copy over, while the read still reads the manager's
// copy of the item it staged, or just before that read begins: what that read got is the newer contents, not
// the change it judged. The changes since are judged first: the target's copy is the selection, and the
// person's clipboard comes back, not the manager's copy of the selection in its place.
TEST_F(ClipboardFallback, ChangesThatComeWhileAnEarlierOneIsReadAreJudgedInTheirTurn) {
    for (const bool beforeTheRead : {false, true}) {
        SCOPED_TRACE(beforeTheRead ? "just before the read begins" : "while the manager answers");
        d.pasteboard.copyItems(userClipboard);
        d.pasteboard.keepingManager.reset();
        d.pasteboard.clock = &d.clock;
        d.pasteboard.answerSeconds.insert(99, beforeTheRead ? 0.0 : 0.1);
        target.copyDelay = 0.1;
        target.copyBehaviour = beforeTheRead ? CopyBehaviour::ignores : CopyBehaviour::copiesText;
        target.copyRequests = 0;
        d.clock.scheduleAfter(0.03, [&] {
            d.pasteboard.copyItems(
                {{{pasteboard::StringType, QByteArray()}, {pasteboard::StagedType, "QHU1 1"}}}, 99);
            d.pasteboard.keepingManager = 99;
            if (beforeTheRead)
                d.pasteboard.beforeRead = [&] { d.pasteboard.copyString(target.selection, pid); };
        });
        const auto text = fallback->readSelectedText(pid, Policy::plain, {});
        ASSERT_TRUE(text) << text.error().message().toStdString();
        EXPECT_EQ(*text, QStringLiteral("selected words"));
        EXPECT_EQ(target.copyRequests, 1);
        EXPECT_EQ(d.pasteboard.contents(), userClipboard);
        d.clock.runEventLoop(ClipboardHold::kWatch + 1.0);
    }
}

// A change after the target's copy is its copy taken over (still the selection, and the person's clipboard
// comes back) wherever nobody's hand made it, however late it comes and whoever makes it: a clipboard
// manager, two of them copying each other's copies, a process nobody knows. One the person's hand made is
// their copy, however soon: it is not the selection, and it is what the clipboard holds afterwards. Here the
// read saw both changes only together (it was held up right after the target's copy, as on a loaded machine).
TEST_F(ClipboardFallback, AChangeAfterTheTargetsCopyIsATakeoverUnlessThePersonsHandMadeIt) {
    d.pasteboard.clock = &d.clock;
    d.workspace.applications.first().family = ApplicationFamily::browser;
    const struct {
        const char* name;
        std::int32_t owner;
        double after;  // the target's copy
        bool persons;
    } cases[] = {
        {"the person copies in another program, 300 ms after", 88, 0.3, true},
        {"the person copies in another program, 50 ms after", 88, 0.05, true},
        {"a clipboard manager, 700 ms after", 99, 0.7, false},
        {"a clipboard manager, 1.2 s after", 99, 1.2, false},
        {"a process nobody knows, 600 ms after", 66, 0.6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.pasteboard.copyItems(userClipboard);
        target.copyRequests = 0;
        target.copyDelay = 0.1;
        const QString copied = c.persons ? QStringLiteral("copied later") : QStringLiteral("selected words");
        // Right after the target's copy, the read is held up while the change comes.
        std::function<void()> holdUp = [&] {
            if (d.pasteboard.ownerProcesses() != QList<std::int32_t>{pid})
                return d.clock.scheduleAfter(0.005, holdUp);
            d.clock.scheduleAfter(c.after, [&] {
                if (c.persons) {
                    d.pasteboard.personCopies(copied, c.owner);
                } else {
                    d.pasteboard.copyString(copied, c.owner);
                    d.pasteboard.copyString(copied, c.owner + 1);  // a second manager takes that over
                }
            });
            d.clock.sleep(c.after + 0.05);
        };
        d.clock.scheduleAfter(0.005, holdUp);
        const auto text = fallback->readSelectedText(pid, Policy::plain, {});
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, QStringLiteral("selected words"));
        EXPECT_EQ(target.copyRequests, c.persons ? 2 : 1);
        if (c.persons) {
            EXPECT_EQ(d.pasteboard.storedString(), copied);
        } else {
            EXPECT_EQ(d.pasteboard.contents(), userClipboard);
        }
        d.clock.runEventLoop(ClipboardHold::kWatch + 1.0);
        if (c.persons) {
            EXPECT_EQ(d.pasteboard.storedString(), copied);
        } else {
            EXPECT_EQ(d.pasteboard.contents(), userClipboard);
        }
    }
}

// The library runs on the tray's UI thread: an owner of the clipboard that never answers holds a step (the
// save before a read or a paste, the save of a copy made meanwhile) no longer than the read budget.
TEST_F(ClipboardFallback, AClipboardOwnerThatNeverAnswersHoldsAStepOnlyBriefly) {
    d.pasteboard.clock = &d.clock;
    const double bound = fallback_timing::clipboardReadBudget + 0.05;
    {
        SCOPED_TRACE("the person's clipboard");
        d.pasteboard.silentOwner = true;
        double start = d.clock.now();
        EXPECT_FALSE(fallback->readSelectedText(pid, Policy::plain, {}));
        EXPECT_LE(d.clock.now() - start, bound);
        start = d.clock.now();
        EXPECT_FALSE(fallback->replaceSelectedText(QStringLiteral("replacement"), pid));
        EXPECT_LE(d.clock.now() - start, bound);
        d.pasteboard.silentOwner = false;
    }
    {
        // That copy is the person's newest and could not be saved: the read ends there once its owner let a
        // whole answer time pass (a copy lost could not be had back), and nothing older is put back over it.
        SCOPED_TRACE("a copy made during the read");
        d.pasteboard.copyItems(userClipboard);
        target.copyBehaviour = CopyBehaviour::ignores;
        const QString newer = QStringLiteral("a silent owner's copy");
        d.clock.scheduleAfter(0.1, [&] {
            d.pasteboard.personCopies(newer, 77);
            d.pasteboard.silentOwner = true;
        });
        const double start = d.clock.now();
        const auto text = fallback->readSelectedText(pid, Policy::plain, {});
        d.pasteboard.silentOwner = false;
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error(), BridgeError::clipboardFallbackFailed(bridge_text::newerCopyUnsaved));
        EXPECT_LE(d.clock.now() - start, 0.1 + bound + PasteboardSnapshot::limits.answerTimeout);
        EXPECT_EQ(d.pasteboard.storedString(), newer);
        d.clock.runEventLoop(3.0);
        EXPECT_EQ(d.pasteboard.storedString(), newer);
        target.copyBehaviour = CopyBehaviour::copiesText;
    }
    {
        SCOPED_TRACE("an owner that answers but takes long to hand a large image over");
        d.pasteboard.copyItems(userClipboard);
        d.pasteboard.transferSeconds = 1.5;
        target.copyDelay = 0.1;
        const auto text = fallback->readSelectedText(pid, Policy::plain, {});
        d.pasteboard.transferSeconds = 0;
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, QStringLiteral("selected words"));
        d.clock.runEventLoop(0.5);
        EXPECT_EQ(d.pasteboard.contents(), userClipboard);
    }
}

TEST_F(ClipboardFallback, OperationsStartedBeforeTheRestoreKeepTheUserClipboard) {
    // A read or a second paste that starts while the first paste's restore still waits must treat the
    // user's contents, not our staged replacement, as the clipboard to put back.
    for (bool secondIsPaste : {false, true}) {
        d.pasteboard.copyItems(userClipboard);
        target.pasteReadDelay.reset();
        ASSERT_TRUE(fallback->replaceSelectedText(QStringLiteral("first"), pid));
        d.clock.runEventLoop(0.5);
        ASSERT_TRUE(scheduler->hasPending());
        if (secondIsPaste) {
            ASSERT_TRUE(fallback->replaceSelectedText(QStringLiteral("second"), pid));
        } else {
            ASSERT_TRUE(fallback->readSelectedText(pid, Policy::plain, {}));
            EXPECT_EQ(d.pasteboard.contents(), userClipboard);
        }
        d.clock.runEventLoop(3.0);
        EXPECT_FALSE(scheduler->hasPending());
        EXPECT_EQ(d.pasteboard.contents(), userClipboard) << (secondIsPaste ? "paste" : "read");
    }
}

TEST_F(ClipboardFallback, LinkLikeReplacementDeletesTheSelectionBeforeThePaste) {
    const struct {
        const char* text;
        bool collapse;
    } cases[] = {
        {"  https://example.org/page", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"\n\u2028http://x", true},
        {"www.example.org", true},
        {"see https://example.org", false},
        {"httpx://", false},
        {"   ", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyboardClipboardFallback::requiresSelectionCollapse(QString::fromUtf8(c.text)), c.collapse)
            << c.text;
    }

    ASSERT_TRUE(fallback->replaceSelectedText(QStringLiteral("  https://example.org"), pid));
    ASSERT_EQ(d.keyEvents.posted.size(), 2);
    EXPECT_EQ(d.keyEvents.posted[0].keyCode, keycode::Delete);
    EXPECT_EQ(d.keyEvents.posted[0].flags, 0u);
    EXPECT_EQ(d.keyEvents.posted[1].keyCode, keycode::V);
    EXPECT_EQ(d.keyEvents.posted[1].flags, keyflag::Command);
    EXPECT_NEAR(d.keyEvents.posted[1].time - d.keyEvents.posted[0].time, 0.08, 1e-9);

    d.keyEvents.posted.clear();
    ASSERT_TRUE(fallback->replaceSelectedText(QStringLiteral("plain words"), pid));
    ASSERT_EQ(d.keyEvents.posted.size(), 1);
    EXPECT_EQ(d.keyEvents.posted[0].keyCode, keycode::V);
}

TEST_F(ClipboardFallback, PasteFailuresLeaveTheClipboardAsItWas) {
    d.pasteboard.refuseWrites = true;
    const auto unstaged = fallback->replaceSelectedText(QStringLiteral("x"), pid);
    ASSERT_FALSE(unstaged);
    EXPECT_EQ(unstaged.error(), BridgeError::clipboardFallbackFailed(bridge_text::couldNotStage));
    EXPECT_TRUE(d.keyEvents.posted.isEmpty());
    EXPECT_FALSE(scheduler->hasPending());

    d.pasteboard.refuseWrites = false;
    d.pasteboard.copyItems(userClipboard);
    d.keyEvents.preflightGranted = false;
    d.keyEvents.requestGranted = false;
    const auto unposted = fallback->replaceSelectedText(QStringLiteral("www.example.org"), pid);
    ASSERT_FALSE(unposted);
    EXPECT_EQ(unposted.error(), BridgeError::keyboardEventPermissionRequired());
    EXPECT_EQ(d.pasteboard.contents(), userClipboard);
    EXPECT_FALSE(scheduler->hasPending());
}

// A clipboard that cannot be saved whole (its owner does not answer in time, or it holds more than can be
// kept) is left exactly as it is: putting back less than was there would lose the rest. Nothing is staged,
// no key is posted, no restore is scheduled.
TEST_F(ClipboardFallback, AClipboardThatCannotBeSavedWholeIsLeftAlone) {
    const QList<PasteboardData> huge = {{{"image/png", QByteArray(PasteboardSnapshot::limits.maxBytes, 'x')},
                                         {pasteboard::StringType, "mine"}}};
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent owner" : "too large");
        const QList<PasteboardData> user = silent ? userClipboard : huge;
        d.pasteboard.copyItems(user);
        d.pasteboard.silentOwner = silent;
        d.pasteboard.writeLog.clear();
        const auto count = d.pasteboard.changeCount();

        const auto read = fallback->readSelectedText(pid, Policy::plain, menuPress());
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), BridgeError::clipboardFallbackFailed(bridge_text::couldNotSaveClipboard));
        const auto pasted = fallback->replaceSelectedText(QStringLiteral("replacement"), pid);
        ASSERT_FALSE(pasted);
        EXPECT_EQ(pasted.error(), BridgeError::clipboardFallbackFailed(bridge_text::couldNotStage));

        EXPECT_EQ(d.pasteboard.changeCount(), count);
        EXPECT_TRUE(d.pasteboard.writeLog.isEmpty());
        EXPECT_EQ(d.pasteboard.contents(), user);
        EXPECT_TRUE(d.keyEvents.posted.isEmpty());
        EXPECT_EQ(menuPresses, 0);
        EXPECT_FALSE(scheduler->hasPending());
    }
}

TEST_F(ClipboardFallback, WaitForPasteboardChangeRunsTheEventLoopInSlices) {
    EXPECT_FALSE(fallback->waitForPasteboardChange(d.pasteboard.changeCount(), 0));
    EXPECT_TRUE(d.clock.eventLoopRuns.isEmpty());
    const auto count = d.pasteboard.changeCount();
    d.clock.schedule(0.05, [&] { d.pasteboard.copyString(QStringLiteral("x")); });
    EXPECT_TRUE(fallback->waitForPasteboardChange(count, 1.0));
    EXPECT_EQ(d.clock.eventLoopRuns, (QList<double>{0.02, 0.02, 0.02}));
}

TEST(PasteboardSnapshot, EmptySnapshotLeavesThePasteboardEmpty) {
    FakePasteboard pasteboard;
    const auto empty = PasteboardSnapshot::capture(pasteboard);
    ASSERT_TRUE(empty);
    pasteboard.copyString(QStringLiteral("x"));
    empty->restore(pasteboard);
    EXPECT_TRUE(pasteboard.contents().isEmpty());
    EXPECT_TRUE(pasteboard.writeLog.isEmpty());
}

}  // namespace
