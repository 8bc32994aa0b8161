// The person's clipboard while a paste of ours waits for its target: every way that wait can end, in this
// process and beside another process of ours on the same clipboard.

#include "SelectionFixture.h"

#include "selection/ClipboardHold.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace quenmar::test::clipboard_hold_test {
namespace {

using namespace quenmar::platform;
using Ending = LatePaste::Ending;

constexpr std::int32_t pid = 42;
constexpr std::int32_t secondProcess = 2;
constexpr std::int32_t manager = 99;  // a clipboard manager's process

class Hold : public SelectionFixture {
public:
    Hold() {
        d.addFrontApplication(pid, QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
        d.pasteboard.clock = &d.clock;
        target.selection = QStringLiteral("selected words");
        target.pasteReadDelay.reset();  // a busy program: it has not handled the paste keys yet
        d.pasteboard.copyString(person, 77);
    }

    // A paste its write looked for and did not see: the clipboard keeps the rewrite for a late paste.
    std::shared_ptr<ClipboardHold> pasteNotSeen() {
        EXPECT_TRUE(fallback->replaceSelectedText(rewrite, pid, true));
        auto hold = fallback->lastPaste();
        d.clock.runEventLoop(3.0);
        fallback->lastPasteChecked(false);
        hold->whenLateOutcome([this](LatePaste outcome) { late = outcome; });
        return hold;
    }

    // A clipboard manager takes the rewrite over as soon as it is staged: contents unchanged, or its text
    // alone (the markers that ask managers to stay away dropped).
    void managerTakesTheStagedItemOver(bool textOnly = false) {
        d.clock.scheduleAfter(0.05, [this, textOnly] {
            const auto staged = d.pasteboard.readAll(PasteboardSnapshot::limits);
            ASSERT_TRUE(staged);
            if (textOnly) {
                d.pasteboard.copyString(rewrite, manager);
            } else {
                d.pasteboard.copyItems(*staged, manager);
            }
        });
    }

    const QString person = QStringLiteral("the person's password");
    const QString rewrite = QStringLiteral("new words");
    FakeTargetApplication target{d.clock, d.keyEvents, d.pasteboard, pid};
    // Another process of ours (a second bridge, or the tray beside a bridge) on the same clipboard.
    FakeProcessPasteboard secondsClipboard{d.pasteboard, secondProcess};
    KeyboardClipboardFallback second{secondsClipboard, d.keyEvents, d.workspace, d.clock,
                                     std::make_shared<FakeReleaseScheduler>(d.clock)};
    std::optional<LatePaste> late;
};

// A later operation that had to decline: the earlier paste is still awaited, the clipboard is untouched.
template <typename T>
void declines(const BridgeResult<T>& result) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BridgeError::earlierPasteAwaited());
}

// Whatever happens while the rewrite waits for its paste, the person's contents are never lost, never stay
// behind a staged rewrite, and come back once; the outcome speaks of this paste only. Nothing of ours
// replaces the rewrite while the paste may still be handled: a later operation declines. The person's copy
// is told by their copy, never by what it holds or how fast its program answers: theirs stays; a change
// nobody's copy made gives way to the rewrite while its paste may come (one that holds the rewrite stands for
// it), and where it is someone else's doing, it is what comes back at the end.
TEST_F(Hold, EveryEndingLeavesThePersonsClipboardWhereItBelongs) {
    const QString theirCopy = QStringLiteral("copied meanwhile");
    const struct {
        const char* name;
        std::function<void(Hold&)> at5s;
        QString clipboardAfter;
        std::optional<LatePaste> late;
        double backAt;  // when the person's contents are back (or the newer copy stands), after the paste
    } cases[] = {
        {"nothing happens: the longest hold ends", [](Hold&) {}, person, LatePaste{Ending::restored, false},
         ClipboardHold::kLongestHold},
        {"the target reads the clipboard but never pastes", [](Hold& h) { h.d.pasteboard.stringReadBy(pid); },
         person, LatePaste{Ending::restored, true}, ClipboardHold::kLongestHold},
        {"the person copies", [&](Hold& h) { h.d.pasteboard.personCopies(theirCopy, 77); }, theirCopy,
         LatePaste{Ending::newerCopyKept, false}, 5.0},
        {"the person copies in a program that answers each request 1.5 s late",
         [&](Hold& h) {
             h.d.pasteboard.answerSeconds[77] = 1.5;
             h.d.pasteboard.personCopies(theirCopy, 77);
         },
         theirCopy, LatePaste{Ending::newerCopyKept, false}, 5.0},
        {"the person copies the rewrite itself", [&](Hold& h) { h.d.pasteboard.personCopies(h.rewrite, 77); },
         rewrite, LatePaste{Ending::newerCopyKept, false}, 5.0},
        {"a program copies by itself, nobody's hand on it: it gives way to the rewrite, and comes back",
         [&](Hold& h) { h.d.pasteboard.copyString(theirCopy, 77); }, theirCopy,
         LatePaste{Ending::restored, false}, ClipboardHold::kLongestHold},
        {"a clipboard manager keeping text alone takes the rewrite over",
         [](Hold& h) { h.d.pasteboard.copyString(h.rewrite, manager); }, person,
         LatePaste{Ending::restored, false}, ClipboardHold::kLongestHold},
        {"the process ends: the keeper serves the rewrite until the bound",
         [](Hold& h) { ClipboardHold::endEvery(h.d.pasteboard); }, person, LatePaste{Ending::restored, false},
         ClipboardHold::kLongestHold},
        {"the process ends, then another process of ours reads a selection and pastes",
         [](Hold& h) {
             ClipboardHold::endEvery(h.d.pasteboard);
             declines(h.second.readSelectedText(pid, ClipboardSelectionReadPolicy::plain, {}));
             declines(h.second.replaceSelectedText(QStringLiteral("second"), pid));
         },
         person, LatePaste{Ending::restored, false}, ClipboardHold::kLongestHold},
        {"another process of ours reads a selection",
         [](Hold& h) { declines(h.second.readSelectedText(pid, ClipboardSelectionReadPolicy::plain, {})); },
         person, LatePaste{Ending::restored, false}, ClipboardHold::kLongestHold},
        {"another process of ours pastes",
         [](Hold& h) { declines(h.second.replaceSelectedText(QStringLiteral("second"), pid)); }, person,
         LatePaste{Ending::restored, false}, ClipboardHold::kLongestHold},
        {"this process reads a selection",
         [](Hold& h) {
             declines(h.fallback->readSelectedText(pid, ClipboardSelectionReadPolicy::plain, {}));
         },
         person, LatePaste{Ending::restored, false}, ClipboardHold::kLongestHold},
        {"this process pastes again",
         [](Hold& h) { declines(h.fallback->replaceSelectedText(QStringLiteral("second"), pid)); }, person,
         LatePaste{Ending::restored, false}, ClipboardHold::kLongestHold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.pasteboard.answerSeconds.clear();
        d.pasteboard.copyString(person, 77);
        late.reset();
        const double start = d.clock.now();
        const auto hold = pasteNotSeen();
        d.clock.runEventLoop(start + 5.0 - d.clock.now());
        ASSERT_EQ(d.pasteboard.string(), rewrite) << "the rewrite waits for its paste";
        const int keysBefore = int(d.keyEvents.posted.size());
        c.at5s(*this);
        EXPECT_EQ(d.keyEvents.posted.size(), keysBefore) << "a declined operation sends no keys";
        if (c.backAt > 5.0) {
            d.clock.runEventLoop(start + c.backAt - 0.1 - d.clock.now());
            EXPECT_NE(d.pasteboard.storedString(), c.clipboardAfter) << "back too early";
        }
        d.clock.runEventLoop(start + ClipboardHold::kLongestHold + 3.0 - d.clock.now());
        EXPECT_EQ(d.pasteboard.storedString(), c.clipboardAfter);
        EXPECT_EQ(late, c.late);
        EXPECT_TRUE(hold->ending());
        EXPECT_TRUE(target.pasted.isEmpty());
    }
}

// The person's contents are a password manager's secret, and while the paste is awaited that program empties
// the clipboard on its timer, as password managers do: its clearing is theirs to make, and what stands at the
// end, never the secret again. The rewrite still stands for the paste meanwhile.
TEST_F(Hold, APasswordManagersClearingWhileThePasteIsAwaitedStandsAtTheEnd) {
    d.pasteboard.copyItems({{{pasteboard::StringType, person.toUtf8()}, {pasteboard::ConcealedType, {}}}},
                           77);
    const double start = d.clock.now();
    const auto hold = pasteNotSeen();
    d.clock.runEventLoop(start + 5.0 - d.clock.now());
    d.pasteboard.copyString(QString(), 77);
    d.clock.runEventLoop(1.0);
    EXPECT_EQ(d.pasteboard.string(), rewrite) << "only the rewrite may be pasted while it is awaited";
    d.clock.runEventLoop(start + ClipboardHold::kLongestHold + 3.0 - d.clock.now());
    EXPECT_EQ(d.pasteboard.storedString(), QString());
    EXPECT_EQ(late, (LatePaste{Ending::restored, false}));
}

// A later operation waits a moment for an earlier paste's hold: once it ends (here at its bound), the
// operation goes ahead with the person's contents, and the earlier paste is told only of its own ending.
TEST_F(Hold, ALaterOperationWaitsForTheEarlierPastesEnding) {
    const struct {
        const char* name;
        bool anotherProcess;
    } cases[] = {{"this process", false}, {"another process of ours", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.pasteboard.answerSeconds.clear();
        d.pasteboard.copyString(person, 77);
        late.reset();
        const double start = d.clock.now();
        const auto hold = pasteNotSeen();
        d.clock.runEventLoop(start + ClipboardHold::kLongestHold - 1.0 - d.clock.now());
        KeyboardClipboardFallback& later = c.anotherProcess ? second : *fallback;
        const auto read = later.readSelectedText(pid, ClipboardSelectionReadPolicy::plain, {});
        ASSERT_TRUE(read) << read.error().message().toStdString();
        EXPECT_EQ(*read, target.selection);
        EXPECT_GE(d.clock.now(), start + ClipboardHold::kLongestHold);
        EXPECT_EQ(late, (LatePaste{Ending::restored, false}));
        d.clock.runEventLoop(3.0);
        EXPECT_EQ(d.pasteboard.storedString(), person);
    }
}

// A read puts the person's contents back and watches: what nobody's hand put in their place afterwards (a
// clipboard manager late to take the target's copy over, however late within the watch; the target answering
// a copy key of ours late) is put right, their own copy stays and is what comes back from then on, and a
// manager's copy of their contents stays. The watch running out, a later operation or the process's end end
// it after a last look.
TEST_F(Hold, AReadsWatchPutsRightWhatNobodysHandPutInThePersonsPlace) {
    const QString theirCopy = QStringLiteral("copied meanwhile");
    const auto after = [](double seconds, std::function<void(Hold&)> then) {
        return [seconds, then](Hold& h) {
            h.d.clock.runEventLoop(seconds);
            then(h);
        };
    };
    const auto managerTakesTheTargetsCopy = [](Hold& h) {
        h.d.pasteboard.copyString(h.target.selection, manager);
    };
    const struct {
        const char* name;
        std::function<void(Hold&)> then;
        QString clipboardAfter;
    } cases[] = {
        {"the watch runs out", [](Hold&) {}, person},
        {"a manager takes the target's copy over 0.7 s late", after(0.7, managerTakesTheTargetsCopy), person},
        {"a manager takes the target's copy over 1.2 s late", after(1.2, managerTakesTheTargetsCopy), person},
        {"the target copies again 4 s later, nobody's hand on it",
         after(4.0, [](Hold& h) { h.d.pasteboard.copyString(h.target.selection, pid); }), person},
        {"a manager takes the person's contents over as they come back",
         after(0.1, [](Hold& h) { h.d.pasteboard.copyString(h.person, manager); }), person},
        {"the person copies, then the target copies late",
         after(1.0,
               [&](Hold& h) {
                   h.d.pasteboard.personCopies(theirCopy, 77);
                   h.d.clock.runEventLoop(1.0);
                   h.d.pasteboard.copyString(h.target.selection, pid);
               }),
         theirCopy},
        {"the person copies in the target",
         after(2.0, [&](Hold& h) { h.d.pasteboard.personCopies(theirCopy, pid); }), theirCopy},
        {"a manager takes the target's copy over, and a later operation begins",
         [&](Hold& h) {
             managerTakesTheTargetsCopy(h);
             ClipboardHold::endWatches(h.d.pasteboard);
         },
         person},
        {"a manager takes the target's copy over, and the process ends",
         [&](Hold& h) {
             managerTakesTheTargetsCopy(h);
             ClipboardHold::endEvery(h.d.pasteboard);
         },
         person},
        {"the person copies, and the process ends",
         [&](Hold& h) {
             h.d.pasteboard.personCopies(theirCopy, 77);
             ClipboardHold::endEvery(h.d.pasteboard);
         },
         theirCopy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.pasteboard.copyString(person, 77);
        auto hold = ClipboardHold::begin(d.pasteboard, *PasteboardSnapshot::capture(d.pasteboard),
                                         ClipboardHold::Purpose::copy, pid, {pid});
        ASSERT_TRUE(fallback->stagePrivately({}, *hold, pid));
        d.pasteboard.copyString(target.selection, pid);
        hold->copyRead(target.selection);
        ASSERT_TRUE(hold->watching());
        scheduler->watch(hold);
        c.then(*this);
        d.clock.runEventLoop(ClipboardHold::kWatch + 1.0);
        EXPECT_FALSE(hold->watching());
        EXPECT_EQ(hold->ending(), Ending::restored);
        EXPECT_EQ(d.pasteboard.storedString(), c.clipboardAfter);
    }
}

// "Handed on" is what happened, not that someone once asked: another process of ours that was given the
// person's contents and then staged its own item took them over; one that asked and went away did not, and a
// copy made afterwards is someone's newer copy.
TEST_F(Hold, HandedOnOnlyWhereTheProcessThatAskedChangedTheClipboard) {
    const struct {
        const char* name;
        std::function<void(Hold&)> afterAsking;
        Ending ending;
    } cases[] = {
        {"it stages its own item", [](Hold& h) { h.secondsClipboard.clearContents(); }, Ending::handedOn},
        {"it goes away, and the person copies",
         [](Hold& h) { h.d.pasteboard.personCopies(QStringLiteral("copied meanwhile"), 77); },
         Ending::newerCopyKept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.pasteboard.copyString(person, 77);
        ASSERT_TRUE(fallback->replaceSelectedText(rewrite, pid, true));
        const auto hold = fallback->lastPaste();
        fallback->lastPasteChecked(true);  // seen: no longer awaited, the person's contents may be taken over
        const auto given = secondsClipboard.heldContentsElsewhere(PasteboardSnapshot::limits);
        ASSERT_TRUE(given);
        EXPECT_EQ(ClipboardHold::decode(*given),
                  (PasteboardSnapshot{{{{pasteboard::StringType, person.toUtf8()}}}}));
        c.afterAsking(*this);
        d.clock.runEventLoop(1.0);
        EXPECT_EQ(hold->ending(), c.ending);
    }
}

// While its paste is awaited, the hold answers another process of ours that asks for the person's contents
// with the awaited answer alone, which no snapshot decodes from.
TEST_F(Hold, AnAwaitedPasteGivesNoContentsAway) {
    pasteNotSeen();
    const auto answer = secondsClipboard.heldContentsElsewhere(PasteboardSnapshot::limits);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, ClipboardHold::awaitedAnswer());
    EXPECT_FALSE(ClipboardHold::decode(*answer));
    d.clock.runEventLoop(ClipboardHold::kLongestHold);
}

// A clipboard manager that takes the staged rewrite over at once and answers each request late is no one's
// new copy: looks that get no answer in time decide nothing, and the person's contents come back at the
// bound.
TEST_F(Hold, AManagerLateToAnswerKeepsNoCopyOfOursAsSomeonesNew) {
    d.pasteboard.answerSeconds[manager] = 0.15;
    managerTakesTheStagedItemOver();
    const double start = d.clock.now();
    pasteNotSeen();
    EXPECT_FALSE(fallback->lastPaste()->ending()) << "no answer is no one else's copy";
    d.clock.runEventLoop(start + ClipboardHold::kLongestHold + 2.0 - d.clock.now());
    EXPECT_EQ(d.pasteboard.storedString(), person);
    EXPECT_EQ(late, (LatePaste{Ending::restored, false}));
}

// A clipboard manager that takes the staged rewrite over, whatever types it keeps, serves the rewrite:
// another process of ours asks this one, not the clipboard, and still sees the paste as awaited, waits and
// declines, as without a manager, never "could not save" and never the rewrite saved as the person's. Once
// the paste was seen, it is given the person's contents, never the manager's copy of the rewrite.
TEST_F(Hold, ARewriteAManagerServesIsStillAwaitedByAnotherProcessOfOurs) {
    for (const bool textOnly : {false, true}) {
        SCOPED_TRACE(textOnly ? "a manager that keeps text alone" : "a manager that keeps every type");
        d.pasteboard.copyString(person, 77);
        managerTakesTheStagedItemOver(textOnly);
        const double start = d.clock.now();
        const auto hold = pasteNotSeen();
        d.clock.runEventLoop(start + 5.0 - d.clock.now());
        ASSERT_EQ(d.pasteboard.string(), rewrite);
        declines(second.readSelectedText(pid, ClipboardSelectionReadPolicy::plain, {}));
        declines(second.replaceSelectedText(QStringLiteral("second"), pid));
        // Seen after all: the later rewrite gets the person's contents, and gives them back in its turn.
        hold->checked(true);
        ASSERT_TRUE(second.replaceSelectedText(QStringLiteral("second"), pid));
        EXPECT_EQ(second.lastPaste()->personNow(),
                  (PasteboardSnapshot{{{{pasteboard::StringType, person.toUtf8()}}}}));
        d.clock.runEventLoop(start + ClipboardHold::kLongestHold + 3.0 - d.clock.now());
        EXPECT_EQ(d.pasteboard.storedString(), person);
    }
}

// A clipboard manager that takes the person's copy over while it is being saved changes the clipboard's
// owner under the read, not its contents: they are read again from the manager, the rewrite is staged, and
// they come back at the bound.
TEST_F(Hold, AManagerTakingThePersonsCopyOverAsItIsSavedCostsNothing) {
    d.pasteboard.managerTakingOverMidRead = manager;
    ASSERT_TRUE(fallback->replaceSelectedText(rewrite, pid, true));
    d.pasteboard.managerTakingOverMidRead.reset();
    EXPECT_EQ(d.pasteboard.string(), rewrite);
    d.clock.runEventLoop(ClipboardHold::kLongestHold + 1.0);
    EXPECT_EQ(d.pasteboard.storedString(), person);
}

// The process's end may come while a watch's own last look waits on a slow owner (the event loop runs
// meanwhile, and answers the signal that ends the process there): the hold has ended by then, but its
// put-back has not run, and the process does not come back to it. The end runs it.
TEST_F(Hold, AnEndDuringAWatchsLastLookStillPutsTheContentsBack) {
    d.pasteboard.answerSeconds[manager] = 0.4;  // within the last look's time, too slow for a look
    auto hold = ClipboardHold::begin(d.pasteboard, *PasteboardSnapshot::capture(d.pasteboard),
                                     ClipboardHold::Purpose::copy, pid, {pid});
    ASSERT_TRUE(fallback->stagePrivately({}, *hold, pid));
    d.pasteboard.copyString(target.selection, pid);
    hold->copyRead(target.selection);
    scheduler->watch(hold);
    d.pasteboard.copyString(target.selection, manager);  // late to keep the target's copy, slow to answer
    bool ended = false;
    std::optional<QString> atTheEnd;
    // Within the last look at the watch's end, which takes the manager's slow answers.
    d.clock.scheduleAfter(ClipboardHold::kWatch + 0.5, [this, &ended, &atTheEnd] {
        ClipboardHold::endEvery(d.pasteboard);
        ended = true;
        atTheEnd = d.pasteboard.storedString();
    });
    d.clock.runEventLoop(ClipboardHold::kWatch + 3.0);
    ASSERT_TRUE(ended);
    EXPECT_EQ(atTheEnd, person);
}

// A write whose check ends only after the bound (the process was stopped, then went on) is told what became
// of its paste by then, not that the clipboard still keeps the rewrite.
TEST_F(Hold, ACheckEndingAfterTheBoundIsToldTheOutcome) {
    const struct {
        const char* name;
        double checkedAt;  // after the paste
    } cases[] = {{"at the bound, its end not yet due", ClipboardHold::kLongestHold},
                 {"long after the bound", ClipboardHold::kLongestHold + 100.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.pasteboard.copyString(person, 77);
        late.reset();
        const double start = d.clock.now();
        ASSERT_TRUE(fallback->replaceSelectedText(rewrite, pid, true));
        const auto hold = fallback->lastPaste();
        d.clock.runEventLoop(start + c.checkedAt - d.clock.now());
        fallback->lastPasteChecked(false);
        EXPECT_TRUE(hold->whenLateOutcome([this](LatePaste outcome) { late = outcome; }));
        d.clock.runEventLoop(3.0);
        EXPECT_EQ(late, (LatePaste{Ending::restored, false}));
        EXPECT_EQ(d.pasteboard.storedString(), person);
    }
}

// A read's second restore, decided on the pool thread, never runs beside the next operation: the next one
// waits for it to finish before it saves the clipboard and stages its own item.
TEST_F(Hold, AReadsSecondRestoreRunsBeforeTheNextOperationNotBesideIt) {
    auto hold = ClipboardHold::begin(d.pasteboard, *PasteboardSnapshot::capture(d.pasteboard),
                                     ClipboardHold::Purpose::copy, pid, {pid});
    ASSERT_TRUE(fallback->stagePrivately({}, *hold, pid));
    d.pasteboard.copyString(target.selection, pid);
    hold->copyRead(target.selection);
    d.pasteboard.copyString(target.selection, manager);  // late to keep the target's copy
    std::promise<void> restoring;
    std::atomic<bool> once{false};
    d.pasteboard.beforeClear = [&] {
        if (once.exchange(true)) return;
        restoring.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the next operation starts meanwhile
    };
    std::thread pool([hold] { hold->look(); });
    restoring.get_future().wait();
    const auto pasted = fallback->replaceSelectedText(rewrite, pid);
    pool.join();
    d.pasteboard.beforeClear = {};
    ASSERT_TRUE(pasted);
    EXPECT_EQ(d.pasteboard.string(), rewrite) << "an earlier restore ran over the staged rewrite";
    EXPECT_EQ(fallback->lastPaste()->personNow(),
              (PasteboardSnapshot{{{{pasteboard::StringType, person.toUtf8()}}}}));
    d.clock.runEventLoop(ClipboardHold::kLongestHold + 1.0);
    EXPECT_EQ(d.pasteboard.storedString(), person);
}

// A program that reads the clipboard the moment its owner changes and handles the paste keys a while later
// pastes the rewrite: its read did not give the person's clipboard back.
TEST_F(Hold, AReadIsNotAPaste) {
    const auto hold = pasteNotSeen();
    d.pasteboard.stringReadBy(pid);
    d.clock.runEventLoop(5.0);
    EXPECT_EQ(d.pasteboard.stringReadBy(pid), rewrite);
    EXPECT_FALSE(hold->ending());
}

// Another process of ours that takes the clipboard over gets the person's contents, never the rewrite staged
// in their place; where it cannot get them, it leaves the clipboard alone, as for a paste still awaited, and
// says that the process holding them did not answer.
TEST_F(Hold, AStagedRewriteIsNeverSavedAsThePersonsClipboard) {
    pasteNotSeen();
    d.pasteboard.heldUnanswered = true;  // the first process does not give them in time
    const auto declined = second.replaceSelectedText(QStringLiteral("second"), pid);
    ASSERT_FALSE(declined);
    EXPECT_EQ(declined.error(), BridgeError::clipboardFallbackFailed(bridge_text::heldElsewhereUnanswered));
    d.pasteboard.heldUnanswered = false;
    EXPECT_EQ(d.pasteboard.string(), rewrite);
    d.clock.runEventLoop(ClipboardHold::kLongestHold);
    EXPECT_EQ(d.pasteboard.storedString(), person);
}

// The bound tests of the whole program shorten: whole milliseconds within 1 to 12 s; anything else leaves
// the 12 s.
TEST(ClipboardHoldBound, TheEnvironmentShortensItWithinItsLimits) {
    const struct {
        const char* value;
        double seconds;
    } cases[] = {{nullptr, 12.0}, {"3000", 3.0},   {"1000", 1.0},   {"12000", 12.0},
                 {"250", 1.0},    {"-5", 1.0},     {"90000", 12.0}, {"", 12.0},
                 {"3s", 12.0},    {" 3000", 12.0}, {"2.5", 12.0},   {"99999999999999999999", 12.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ClipboardHold::longestHoldFrom(c.value), c.seconds) << (c.value ? c.value : "(unset)");
    }
}

// The bytes the clipboard keeper gives for the person's contents (its own encoder,
// LinuxClipboardContentsTest) are a snapshot to a process of ours.
TEST(ClipboardHoldEncoding, TheKeepersBytesDecodeAsThePersonsContents) {
    const QByteArray fromTheKeeper(
        "QHC1\0\0\0\1\0\0\0\2\0\0\0\x18text/plain;charset=utf-8\0\0\0\1x"
        "\0\0\0\timage/png\0\0\0\0",
        62);
    EXPECT_EQ(ClipboardHold::decode(fromTheKeeper),
              (PasteboardSnapshot{{{{pasteboard::StringType, QByteArray("x")},
                                    {QStringLiteral("image/png"), QByteArray()}}}}));
    EXPECT_EQ(ClipboardHold::encode(*ClipboardHold::decode(fromTheKeeper)).size(), fromTheKeeper.size());
}

TEST(ClipboardHoldEncoding, RoundTripsAndRefusesWhatIsNotOneWholeEncoding) {
    const PasteboardSnapshot snapshot{{{{QStringLiteral("text/html"), QByteArray("<b>x</b>")},
                                        {pasteboard::StringType, QByteArray("x")},
                                        {QStringLiteral("image/png"), QByteArray()}},
                                       {{QStringLiteral("application/x-empty"), QByteArray("")}}}};
    const QByteArray bytes = ClipboardHold::encode(snapshot);
    EXPECT_EQ(ClipboardHold::decode(bytes), snapshot);
    EXPECT_EQ(ClipboardHold::decode(ClipboardHold::encode({})), PasteboardSnapshot{});
    for (const QByteArray& bad : {QByteArray(), bytes.left(bytes.size() - 1), bytes + "x",
                                  QByteArray(64, '\xff'), QByteArray("QHC1") + QByteArray(60, '\x7f')}) {
        EXPECT_FALSE(ClipboardHold::decode(bad)) << bad.toHex().left(40).toStdString();
    }
}

}  // namespace
}  // namespace quenmar::test::clipboard_hold_test
