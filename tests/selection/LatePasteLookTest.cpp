#include "SelectionFixture.h"

#include "selection/ClipboardHold.h"
#include "selection/LatePasteLook.h"
#include "selection/QuenmarAccessibilityService.h"

#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <thread>

namespace quenmar {
// Failures name the ending, the read and the finding rather than print bytes.
void PrintTo(const LatePaste& late, std::ostream* out) {
    *out << "{ending " << int(late.ending) << ", read " << late.targetRead << ", found " << int(late.found)
         << "}";
}
}  // namespace quenmar

using namespace quenmar;
using namespace quenmar::test;
using namespace quenmar::platform;
using Found = LatePaste::Found;

namespace {

// What the text around the selection shows after a late paste, against the read right after its check
// ("It is basicly fine." with "basicly" selected): the rewrite over the selection, beside it (a program that
// lost the selection pastes at its caret, or elsewhere near it), nowhere, or text changed otherwise.
TEST(LatePasteLook, TellsWhatTheTextAroundTheSelectionShowsNow) {
    const QString selected = QStringLiteral("basicly");
    const QString rewrite = QStringLiteral("basically");
    const TextAround before =
        LatePasteLook::reachFor(rewrite, {QStringLiteral("It is "), selected, QStringLiteral(" fine."), {}});
    const std::optional<PasteAnchors> anchors = pasteAnchors(before, selected);
    ASSERT_TRUE(anchors);
    const struct {
        const char* name;
        const char16_t* before;
        const char16_t* selected;
        const char16_t* after;
        Found found;
    } cases[] = {
        {"pasted over the selection", u"It is basically", u"", u" fine.", Found::inPlace},
        {"pasted over the selection, selected", u"It is ", u"basically", u" fine.", Found::inPlace},
        {"pasted before it at the caret", u"It is basically", u"", u"basicly fine.", Found::beside},
        {"pasted after it at the caret", u"It is basiclybasically", u"", u" fine.", Found::beside},
        {"pasted at the end of the text", u"It is basicly fine.basically", u"", u"", Found::beside},
        {"not pasted, still selected", u"It is ", u"basicly", u" fine.", Found::absent},
        {"not pasted, selection lost", u"It is basicly", u"", u" fine.", Found::absent},
        {"the person rewrote it", u"It was fine", u"", u".", Found::changed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextAround now = LatePasteLook::reachFor(
            rewrite,
            {QString::fromUtf16(c.before), QString::fromUtf16(c.selected), QString::fromUtf16(c.after), {}});
        EXPECT_EQ(LatePasteLook::found(now, before, *anchors, selected, rewrite, true), c.found);
    }
}

// The program stops answering at the paste keys (busy with them) and answers again `after` seconds later.
void busyFromThePasteKeys(FakeDesktop& d, const FakeElementRef& field, double after) {
    d.keyEvents.addListener([&d, field, after](const PostedKey& key) {
        if (key.keyCode != keycode::V || key.flags != keyflag::Command) return;
        const AXValue text = field->copyAttributeValue(ax::Value).value;
        field->fail(ax::Value, kAXErrorCannotComplete);
        d.clock.scheduleAfter(after, [field, text] { field->unset(ax::Value).set(ax::Value, text); });
    });
}

// A busy program handles the paste keys only after its check stopped looking: the look goes by what the
// write read before the paste (a program busy enough to miss the check answers nothing right after it), looks
// at the document once the program read the rewrite, and tells a paste it sees at once, the person's copy
// back then; otherwise it looks again once the clipboard stops keeping the rewrite. Each outcome says what
// stands there, looked at off the thread that told it.
TEST(LatePasteLook, TheSessionLooksAgainWhenTheHoldEnds) {
    using Arrange = std::function<void(FakeDesktop&, FakeElementRef&, FakeTargetApplication&,
                                       std::optional<PasteTaker>&)>;
    const struct {
        const char* name;
        Arrange arrange;
        LatePaste told;
        double toldBy;  // when the hold ended, and the outcome was told, at the latest after the write
        bool showsText = true;
    } cases[] = {
        {"pasted 9 s late over the selection",
         [](FakeDesktop& d, FakeElementRef& field, auto&, std::optional<PasteTaker>& taker) {
             taker.emplace(d, field, 9.0);
         },
         {LatePaste::Ending::restored, true, Found::inPlace},
         9.5},
        {"busy from the paste keys until it pasted 9 s late over the selection",
         [](FakeDesktop& d, FakeElementRef& field, auto&, std::optional<PasteTaker>& taker) {
             taker.emplace(d, field, 9.0);
             busyFromThePasteKeys(d, field, 8.9);
         },
         {LatePaste::Ending::restored, true, Found::inPlace},
         9.5},
        {"selection lost meanwhile, pasted 9 s late at the caret",
         [](FakeDesktop& d, FakeElementRef& field, auto&, std::optional<PasteTaker>& taker) {
             taker.emplace(d, field, 9.0);
             d.clock.scheduleAfter(5.0, [field] {
                 field->set(ax::SelectedTextRange, AXTextRange{4, 0}).set(ax::SelectedText, QString());
             });
         },
         {LatePaste::Ending::restored, true, Found::beside},
         9.5},
        {"pasted 9 s late at the end of the text",
         [](FakeDesktop& d, FakeElementRef& field, auto&, std::optional<PasteTaker>& taker) {
             taker.emplace(d, field, 9.0, 0.0, true);
         },
         {LatePaste::Ending::restored, true, Found::beside},
         9.5},
        {"read 6 s late, never pasted",
         [](FakeDesktop&, FakeElementRef&, FakeTargetApplication& target, auto&) {
             target.pasteReadDelay = 6.0;
         },
         {LatePaste::Ending::restored, true, Found::absent},
         ClipboardHold::kLongestHold + 0.5},
        {"read 6 s late where no text shows",
         [](FakeDesktop&, FakeElementRef&, FakeTargetApplication& target, auto&) {
             target.pasteReadDelay = 6.0;
         },
         {LatePaste::Ending::restored, true, Found::unseen},
         ClipboardHold::kLongestHold + 0.5,
         false},
        {"busy past the bound",
         [](FakeDesktop& d, FakeElementRef& field, FakeTargetApplication& target, auto&) {
             target.pasteReadDelay = 6.0;
             busyFromThePasteKeys(d, field, 30.0);
         },
         {LatePaste::Ending::restored, true, Found::unread},
         ClipboardHold::kLongestHold + 0.5},
        // The person copies during the wait, and the program, busy until then, pastes that copy.
        {"the person's newer copy pasted 5 s late",
         [](FakeDesktop& d, FakeElementRef& field, auto&, auto&) {
             d.keyEvents.addListener([&d, field](const PostedKey& key) {
                 if (key.keyCode != keycode::V || key.flags != keyflag::Command) return;
                 d.clock.scheduleAfter(5.0, [&d, field] {
                     d.pasteboard.personCopies(QStringLiteral("NEWER"), 78);
                     field->set(ax::Value, QStringLiteral("one NEWER three"))
                         .set(ax::SelectedText, QString())
                         .set(ax::SelectedTextRange, AXTextRange{9, 0});
                 });
             });
         },
         {LatePaste::Ending::newerCopyKept, false, Found::copyInPlace},
         5.5},
        // The person copies at 5 s; the program, busy until 7 s, then pastes that copy: told as what
        // landed, not as the text that stood while the paste keys were still owed.
        {"the person's copy at 5 s, pasted by the program at 7 s",
         [](FakeDesktop& d, FakeElementRef& field, auto&, auto&) {
             d.keyEvents.addListener([&d, field](const PostedKey& key) {
                 if (key.keyCode != keycode::V || key.flags != keyflag::Command) return;
                 d.clock.scheduleAfter(5.0, [&d] { d.pasteboard.personCopies(QStringLiteral("NEWER"), 78); });
                 d.clock.scheduleAfter(7.0, [field] {
                     field->set(ax::Value, QStringLiteral("one NEWER three"))
                         .set(ax::SelectedText, QString())
                         .set(ax::SelectedTextRange, AXTextRange{9, 0});
                 });
             });
         },
         {LatePaste::Ending::newerCopyKept, false, Found::copyInPlace},
         5.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop d;
        auto scheduler = std::make_shared<FakeReleaseScheduler>(d.clock);
        QuenmarAccessibilityService service{d.desktop(), scheduler};
        d.addFrontApplication(42, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        FakeElementRef field = d.addTextField(42, QStringLiteral("one two three"), {4, 3});
        field->setSettable(ax::SelectedText, false);
        FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, 42);
        target.selection = QStringLiteral("two");
        target.pasteReadDelay.reset();
        d.pasteboard.copyString(QStringLiteral("the person's copy"), 77);
        std::optional<PasteTaker> taker;
        // A program that shows no text: read through the clipboard.
        if (!c.showsText) field->fail(ax::Value, kAXErrorNoValue).fail(ax::SelectedText, kAXErrorNoValue);
        const auto session = service.captureSelection(500, 500, true);
        ASSERT_TRUE(session);
        c.arrange(d, field, target, taker);
        const double writtenAt = d.clock.now();
        ASSERT_TRUE((*session)->replaceIfCurrent(QStringLiteral("2")));
        ASSERT_EQ((*session)->lastWrite().check, WriteCheck::pasteNotYetTaken);

        std::promise<std::pair<LatePaste, std::thread::id>> told;
        (*session)->whenLatePasteOutcome([&told](LatePaste late) {
            told.set_value({late, std::this_thread::get_id()});
        });
        d.clock.runEventLoop(ClipboardHold::kLongestHold);
        std::future<std::pair<LatePaste, std::thread::id>> outcome = told.get_future();
        ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const auto [late, thread] = outcome.get();
        EXPECT_EQ(late, c.told);
        EXPECT_NE(thread, std::this_thread::get_id()) << "the look waits for the program: not here";
        ASSERT_FALSE(scheduler->releasedAt.isEmpty());
        EXPECT_LE(scheduler->releasedAt.last() - writtenAt, c.toldBy);
        if (c.told.ending == LatePaste::Ending::restored) {
            EXPECT_EQ(d.pasteboard.storedString(), QStringLiteral("the person's copy"));
        }
    }
}

// What each look is told as: found in the document, whatever the hold's ending, it says where and, beside
// the person's text, how to take it back; where the text cannot be read, it says so and suggests nothing.
TEST(LatePasteLook, EachFindingHasItsOwnTrueSentence) {
    using Ending = LatePaste::Ending;
    for (const Ending ending : {Ending::restored, Ending::newerCopyKept, Ending::handedOn}) {
        EXPECT_EQ(latePasteSentence({ending, true, Found::inPlace}),
                  QStringLiteral(
                      "The application pasted the rewrite after a delay, and it replaced your selection."));
        EXPECT_EQ(latePasteOutcome({ending, true, Found::inPlace}), WriteOutcome::applied);
        EXPECT_TRUE(latePasteSentence({ending, true, Found::beside}).contains(QStringLiteral("Ctrl+Z")));
        EXPECT_EQ(latePasteOutcome({ending, true, Found::beside}), WriteOutcome::unverified);
    }
    const QString unseen = latePasteSentence({Ending::restored, true, Found::unseen});
    const QString absent = latePasteSentence({Ending::restored, true, Found::absent});
    EXPECT_NE(unseen, absent);
    for (const QString& sentence : {unseen, absent})
        EXPECT_FALSE(sentence.contains(QStringLiteral("not seen")));
    EXPECT_TRUE(unseen.contains(QStringLiteral("cannot be seen")));

    // Only a program that showed no text around the selection is said not to show it; someone's newer copy
    // kept is told by what the document shows, never as a copy the program "may paste" once it has.
    const QList<Found> looked{Found::absent, Found::unread, Found::changed, Found::copyInPlace};
    for (const Ending ending : {Ending::restored, Ending::newerCopyKept, Ending::handedOn}) {
        for (const Found found : looked) {
            SCOPED_TRACE(int(found));
            EXPECT_FALSE(latePasteSentence({ending, true, found}).contains(QStringLiteral("does not show")));
        }
    }
    for (const Found found : looked)
        EXPECT_FALSE(
            latePasteSentence({Ending::newerCopyKept, false, found}).contains(QStringLiteral("may paste")));
    EXPECT_TRUE(latePasteSentence({Ending::newerCopyKept, false, Found::copyInPlace})
                    .contains(QStringLiteral("pasted that copy in place of your selection")));
    EXPECT_TRUE(latePasteSentence({Ending::newerCopyKept, false, Found::absent})
                    .contains(QStringLiteral("your text still stands as it was")));
}

}  // namespace
