#include "SelectionFixture.h"

#include "selection/AppSelectionSession.h"
#include "selection/GuardedReplacementRequest.h"
#include "selection/PastedText.h"

#include <functional>
#include <limits>

#include <QElapsedTimer>
#include <QScopeGuard>

using namespace quenmar;
using namespace quenmar::test;
using namespace quenmar::platform;
using CopyBehaviour = FakeTargetApplication::CopyBehaviour;

namespace {

constexpr std::int32_t pid = 42;

struct GuardWorld : SelectionWorld {
    GuardWorld() {
        app = d.addFrontApplication(pid, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        field = d.addTextField(pid, QStringLiteral("The quick brown fox"), {4, 5});
        d.workspace.addApplication({77, QStringLiteral("com.example.Chat"), QStringLiteral("Chat")});
    }

    GuardedReplacementRequest requestFromCapture(const QString& replacement = QStringLiteral("slow")) {
        const auto captured = adapter.readSelection(500, 500, true, SelectionPurpose::plain);
        EXPECT_TRUE(captured);
        const SelectionPayload& p = captured->payload;
        SelectionCaptureTrace::shared().reset();
        return GuardedReplacementRequest{p.selectedText,  p.processIdentifier, p.bundleIdentifier,
                                         p.selectedRange, p.inputActivity,     replacement};
    }

    BridgeResult<void> guard(const GuardedReplacementRequest& request, bool allowFallback = true) {
        return adapter.replaceSelectionIfCurrent(request, 500, 500, allowFallback);
    }

    // The field's selection is now `text` at `range` (the value is rebuilt around it).
    void reselect(const QString& text, std::optional<AXTextRange> range) {
        field->set(ax::SelectedText, text);
        if (range) {
            field->set(ax::SelectedTextRange, *range);
        } else {
            field->unset(ax::SelectedTextRange);
        }
    }

    bool written() const {
        for (const auto& [attribute, value] : field->writes) {
            if (attribute == ax::SelectedText) return true;
        }
        return false;
    }

    FakeElementRef app;
    FakeElementRef field;
};

class Guard : public ::testing::Test, public GuardWorld {
protected:
    void setFamily(std::int32_t process, ApplicationFamily family) {
        for (RunningApplication& application : d.workspace.applications) {
            if (application.processIdentifier == process) application.family = family;
        }
    }
};

TEST_F(Guard, RefusalsFollowTheReasonTable) {
    using Change = std::function<void(GuardWorld&, GuardedReplacementRequest&)>;
    const struct {
        const char* name;
        Change change;
        TracePairs expected;
        BridgeError error = BridgeError::selectionChanged();
    } cases[] = {
        // The person went on there: told so, not that the selection changed.
        {"another application in front", [](GuardWorld& g, auto&) { g.d.workspace.frontmost = 77; },
         TracePairs{{"reason", 1}, {"error", 0}, {"expected_chars", 0}, {"current_chars", 0}},
         BridgeError::movedOn()},
        {"nothing in front", [](GuardWorld& g, auto&) { g.d.workspace.frontmost.reset(); },
         TracePairs{{"reason", 1}, {"error", 0}, {"expected_chars", 0}, {"current_chars", 0}}},
        {"bundle identifier differs",
         [](GuardWorld&, auto& r) { r.expectedBundleIdentifier = QStringLiteral("com.other"); },
         TracePairs{{"reason", 1}, {"error", 0}, {"expected_chars", 0}, {"current_chars", 0}}},
        {"re-read fails",
         [](GuardWorld& g, auto&) {
             g.reselect(QString(), AXTextRange{4, 0});
         },
         TracePairs{{"reason", 2}, {"error", 4}, {"expected_chars", 0}, {"current_chars", 0}}},
        {"request without the bundle identifier",
         [](GuardWorld&, auto& r) { r.expectedBundleIdentifier.reset(); },
         TracePairs{{"reason", 3}, {"error", 0}, {"expected_chars", 0}, {"current_chars", 0}}},
        {"text changed",
         [](GuardWorld& g, auto& r) {
             r.expectedText = QStringLiteral("twelve chars");
             g.reselect(QStringLiteral("nine char"), AXTextRange{4, 9});
         },
         TracePairs{{"reason", 4}, {"error", 0}, {"expected_chars", 12}, {"current_chars", 9}}},
        {"range moved",
         [](GuardWorld& g, auto&) {
             g.field->set(ax::SelectedTextRange, AXTextRange{10, 5});
         },
         TracePairs{{"reason", 5}, {"error", 0}, {"expected_chars", 0}, {"current_chars", 0}}},
        {"no range now and the user typed",
         [](GuardWorld& g, auto&) {
             g.reselect(QStringLiteral("quick"), std::nullopt);
             g.d.inputCounters.press(InputEventType::keyDown);
         },
         TracePairs{{"reason", 5}, {"error", 0}, {"expected_chars", 0}, {"current_chars", 0}}},
        {"no range ever and the user clicked",
         [](GuardWorld& g, auto& r) {
             r.expectedSelectedRange.reset();
             g.reselect(QStringLiteral("quick"), std::nullopt);
             g.d.inputCounters.press(InputEventType::rightMouseDown);
         },
         TracePairs{{"reason", 5}, {"error", 0}, {"expected_chars", 0}, {"current_chars", 0}}},
    };
    for (const auto& c : cases) {
        GuardWorld g;
        g.d.inputCounters.keyDown = 3;
        auto request = g.requestFromCapture();
        g.field->writes.clear();
        c.change(g, request);
        const auto result = g.guard(request, /*allowFallback=*/false);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
        EXPECT_EQ(g.guardTrace(), c.expected) << c.name;
        EXPECT_FALSE(g.written()) << c.name;
    }
}

TEST_F(Guard, AnotherApplicationInFrontIsRefusedBeforeAnythingIsTouched) {
    const auto request = requestFromCapture();
    const int reads = field->readCount(ax::SelectedText);
    d.workspace.frontmost = 77;
    ASSERT_FALSE(guard(request));
    EXPECT_TRUE(d.window(pid)->actions.isEmpty());
    EXPECT_EQ(field->readCount(ax::SelectedText), reads);
}

// A person who brings another program up while the guard reads the selection again is not followed there:
// nothing is pasted, into either program, and they are told they moved on.
TEST_F(Guard, APersonWhoMovesToAnotherProgramDuringTheWriteIsNotTypedAfter) {
    for (const bool byKeyboard : {false, true}) {
        SCOPED_TRACE(byKeyboard ? "to be pasted" : "to be written directly");
        GuardWorld g;
        FakeTargetApplication target(g.d.clock, g.d.keyEvents, g.d.pasteboard, pid);
        target.selection = QStringLiteral("quick");
        if (byKeyboard) g.field->setSettable(ax::SelectedText, false).unset(ax::SelectedTextRange);
        const auto request = g.requestFromCapture(QStringLiteral("slow"));
        // The raise before the re-read: the person's click on another program comes right after it.
        g.d.window(pid)->onAction(ax::RaiseAction, [&g] {
            g.d.workspace.frontmost = 77;
            return kAXErrorSuccess;
        });
        g.d.keyEvents.posted.clear();
        ReplacementWrite write;
        const auto result = g.adapter.replaceSelectionIfCurrent(request, 500, 500, true, &write);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), BridgeError::movedOn());
        EXPECT_EQ(write.check, WriteCheck::notWritten);
        EXPECT_FALSE(g.written());
        for (const auto& key : g.d.keyEvents.posted) EXPECT_NE(key.keyCode, keycode::V);
        EXPECT_EQ(g.d.workspace.frontmost, 77);
    }
}

TEST_F(Guard, RereadFailureRecordsTheReadError) {
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.copyBehaviour = CopyBehaviour::copiesWithoutText;
    const auto request = requestFromCapture();
    reselect(QString(), AXTextRange{4, 0});
    ASSERT_FALSE(guard(request));
    EXPECT_EQ(guardTrace(),
              (TracePairs{{"reason", 2}, {"error", 1}, {"expected_chars", 0}, {"current_chars", 0}}));
}

TEST_F(Guard, UnchangedRangeIsWrittenDespiteInputElsewhere) {
    ReplacementGuardTrace::shared().record(ReplacementGuardTrace::Reason::textChanged, 0, 3, 4);
    const auto request = requestFromCapture(QStringLiteral("slow"));
    d.inputCounters.press(InputEventType::keyDown, 20);
    const auto result = guard(request);
    ASSERT_TRUE(result) << result.error().message().toStdString();
    ASSERT_EQ(field->writes.size(), 1);
    EXPECT_EQ(field->writes[0].first, ax::SelectedText);
    EXPECT_EQ(std::get<QString>(field->writes[0].second), QStringLiteral("slow"));
    EXPECT_EQ(guardTrace(),
              (TracePairs{{"reason", 0}, {"error", 0}, {"expected_chars", 0}, {"current_chars", 0}}));
    // The window was raised, made main and focused before the re-read.
    EXPECT_EQ(d.window(pid)->actions, QList<QString>{ax::RaiseAction});
}

TEST_F(Guard, ARangeOnlyTheRereadCouldNotGetIsNoChange) {
    const auto request = requestFromCapture(QStringLiteral("slow"));
    // The application was slow to answer the re-read's range question, and answers again at the write.
    field->failNext(ax::SelectedTextRange, {kAXErrorCannotComplete});
    const auto result = guard(request);
    ASSERT_TRUE(result) << result.error().message().toStdString();
    EXPECT_TRUE(written());
}

TEST_F(Guard, ARangeTheRereadGetsOnlyAfterAMomentIsComparedBeforeTheInputActivity) {
    const auto request = requestFromCapture(QStringLiteral("slow"));
    // The key that chose the rewrite moved the input counters; the application, busy with its raised window,
    // answers the range only at the third question.
    d.inputCounters.press(InputEventType::keyDown);
    field->failNext(ax::SelectedTextRange, {kAXErrorNoValue, kAXErrorNoValue});
    const auto result = guard(request);
    ASSERT_TRUE(result) << result.error().message().toStdString();
    EXPECT_TRUE(written());

    // A range that answers differently is still a change.
    field->writes.clear();
    field->set(ax::SelectedText, QStringLiteral("quick")).set(ax::SelectedTextRange, AXTextRange{4, 5});
    const auto moved = requestFromCapture(QStringLiteral("slow"));
    d.inputCounters.press(InputEventType::keyDown);
    field->set(ax::SelectedTextRange, AXTextRange{10, 5});
    field->failNext(ax::SelectedTextRange, {kAXErrorNoValue});
    EXPECT_FALSE(guard(moved));
    EXPECT_FALSE(written());
}

TEST_F(Guard, CanonicallyEquivalentTextCountsAsUnchanged) {
    field->set(ax::Value, QStringLiteral("caf\u00E9 au lait"))
        .set(ax::SelectedText, QStringLiteral("caf\u00E9"));
    field->set(ax::SelectedTextRange, AXTextRange{0, 4});
    auto request = requestFromCapture();
    field->set(ax::SelectedText, QStringLiteral("cafe\u0301"));
    request.expectedSelectedRange
        .reset();  // the decomposed form is one unit longer; only the text matters here
    field->unset(ax::SelectedTextRange);
    EXPECT_TRUE(guard(request));
    EXPECT_TRUE(written());
}

TEST_F(Guard, KeyboardRouteCaptureIsWrittenRegardlessOfInputAndCopiedOnlyOnce) {
    d.addFrontApplication(pid, QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome"));
    field = d.addTextField(pid, QStringLiteral("page text"), {0, 4});
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    PasteTaker takesPastes(d, field);
    target.selection = QStringLiteral("page");
    const auto request = requestFromCapture(QStringLiteral("site"));
    EXPECT_FALSE(request.expectedSelectedRange);
    d.inputCounters.press(InputEventType::leftMouseDown);
    d.keyEvents.posted.clear();

    const auto result = guard(request);
    ASSERT_TRUE(result) << result.error().message().toStdString();
    ASSERT_EQ(d.keyEvents.posted.size(), 2);
    EXPECT_EQ(d.keyEvents.posted[0].keyCode, keycode::C);  // the guard's re-read
    EXPECT_EQ(d.keyEvents.posted[1].keyCode, keycode::V);  // the paste, without a third copy
    d.clock.runEventLoop(3.0);
    EXPECT_EQ(target.pasted.last().first, QStringLiteral("site"));
}

TEST_F(Guard, ReadOnlyFieldWithARangeNeedsUnchangedActivityOnTheKeyboardRoute) {
    field->setSettable(ax::SelectedText, false);
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    PasteTaker takesPastes(d, field);
    target.selection = QStringLiteral("quick");
    auto request = requestFromCapture();
    request.expectedSelectedRange.reset();

    d.inputCounters.press(InputEventType::keyDown);
    ASSERT_FALSE(guard(request));
    EXPECT_EQ(guardTrace().first().second, 5);

    request.expectedInputActivity = InputActivitySnapshot::read(d.inputCounters);
    d.keyEvents.posted.clear();
    ASSERT_TRUE(guard(request));
    ASSERT_EQ(d.keyEvents.posted.size(), 1);
    EXPECT_EQ(d.keyEvents.posted[0].keyCode, keycode::V);
    EXPECT_FALSE(written());
}

TEST_F(Guard, WriteChecksTheSelectionAtTheLastMoment) {
    auto snapshot = adapter.readSelection(500, 500, true, SelectionPurpose::plain);
    ASSERT_TRUE(snapshot);

    field->set(ax::SelectedText, QStringLiteral("quack"));
    EXPECT_EQ(adapter.replaceSelection(*snapshot, QStringLiteral("x"), true, false).error(),
              BridgeError::selectionChanged());
    field->set(ax::SelectedText, QStringLiteral("quick")).set(ax::SelectedTextRange, AXTextRange{4, 6});
    EXPECT_EQ(adapter.replaceSelection(*snapshot, QStringLiteral("x"), true, false).error(),
              BridgeError::selectionChanged());
    field->unset(ax::SelectedTextRange);
    EXPECT_EQ(adapter.replaceSelection(*snapshot, QStringLiteral("x"), true, false).error(),
              BridgeError::selectionChanged());
    // A range that does not answer for a moment is read again; the same range then lets the write go on.
    field->set(ax::SelectedTextRange, AXTextRange{4, 5})
        .failNext(ax::SelectedTextRange, {kAXErrorNoValue, kAXErrorNoValue, kAXErrorNoValue});
    const double before = d.clock.now();
    EXPECT_TRUE(adapter.replaceSelection(*snapshot, QStringLiteral("x"), true, true));
    EXPECT_NEAR(d.clock.now() - before, 0.3, 0.05);
    field->writes.clear();
    field->set(ax::SelectedText, QStringLiteral("quick"));
    field->set(ax::SelectedTextRange, AXTextRange{4, 5}).failWrites(ax::SelectedText, kAXErrorCannotComplete);
    EXPECT_EQ(adapter.replaceSelection(*snapshot, QStringLiteral("x"), true, false).error(),
              BridgeError::replacementFailed(kAXErrorCannotComplete));

    SelectionSnapshot readOnly = *snapshot;
    readOnly.payload.supportsDirectReplacement = false;
    EXPECT_EQ(adapter.replaceSelection(readOnly, QStringLiteral("x"), true, false).error(),
              BridgeError::directReplacementUnsupported());
    readOnly.replacementStrategy = ReplacementStrategy::keyboardClipboard;
    EXPECT_EQ(adapter.replaceSelection(readOnly, QStringLiteral("x"), false, false).error(),
              BridgeError::clipboardFallbackDisabled());

    // Keyboard route without a fresh copy: the selection is copied again and compared first.
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("quick!");
    EXPECT_EQ(adapter.replaceSelection(readOnly, QStringLiteral("x"), true, false).error(),
              BridgeError::selectionChanged());
    target.selection = QStringLiteral("quick");
    d.keyEvents.posted.clear();
    PasteTaker takesPastes(d, field);
    EXPECT_TRUE(adapter.replaceSelection(readOnly, QStringLiteral("x"), true, false));
    ASSERT_EQ(d.keyEvents.posted.size(), 2);
    EXPECT_EQ(d.keyEvents.posted[1].keyCode, keycode::V);
}

// A direct write the target refuses (its text as it was, the selection made again) is pasted instead, once a
// copy proves the selection is still the one read; a write the target took only in part, which could not be
// undone exactly, is reported unverified and never pasted over.
TEST_F(Guard, ADirectWriteTheTargetRefusesIsPastedAfterACopyProvesTheSelection) {
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("quick");
    struct Case {
        const char* name;
        AXError writeResult;
        bool allowFallback;
        QString copied;
        bool written;
        std::optional<ReplacementStrategy> route;
        WriteCheck check;
        bool pasted;
    };
    const Case cases[] = {
        {"refused: pasted", kAXErrorFailure, true, "quick", true, ReplacementStrategy::keyboardClipboard,
         WriteCheck::seenInPlace, true},
        {"refused, the selection gone meanwhile", kAXErrorFailure, true, "other", false,
         ReplacementStrategy::directAccessibility, WriteCheck::refused, false},
        {"refused, no fallback allowed", kAXErrorFailure, false, "quick", false,
         ReplacementStrategy::directAccessibility, WriteCheck::refused, false},
        {"taken in part, not undone", kAXErrorWriteUnconfirmed, true, "quick", true,
         ReplacementStrategy::directAccessibility, WriteCheck::unconfirmed, false},
        {"unreachable: tried again later", kAXErrorCannotComplete, true, "quick", false,
         ReplacementStrategy::directAccessibility, WriteCheck::refused, false},
        // The toolkit put the insertion at another place: a paste now would leave a second copy.
        {"written elsewhere, never pasted over", kAXErrorWriteElsewhere, true, "quick", true,
         ReplacementStrategy::directAccessibility, WriteCheck::elsewhere, false},
        {"written, not read back, never pasted over", kAXErrorWriteUnread, true, "quick", true,
         ReplacementStrategy::directAccessibility, WriteCheck::readFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->unset(ax::Value)
            .set(ax::Value, QStringLiteral("The quick brown fox"))
            .set(ax::SelectedTextRange, AXTextRange{4, 5})
            .set(ax::SelectedText, QStringLiteral("quick"))
            .failWrites(ax::SelectedText, c.writeResult);
        const auto request = requestFromCapture(QStringLiteral("slow"));
        target.selection = c.copied;
        d.keyEvents.posted.clear();
        PasteTaker takesPastes(d, field);
        ReplacementWrite write;
        const auto result = adapter.replaceSelectionIfCurrent(request, 500, 500, c.allowFallback, &write);
        ASSERT_EQ(result.has_value(), c.written) << (result ? "" : result.error().message().toStdString());
        if (!c.written) {
            EXPECT_EQ(result.error(), BridgeError::replacementFailed(c.writeResult));
        }
        EXPECT_EQ(write.route, c.route);
        EXPECT_EQ(write.check, c.check);
        bool pasted = false;
        for (const auto& key : d.keyEvents.posted) pasted |= key.keyCode == keycode::V;
        EXPECT_EQ(pasted, c.pasted);
        d.clock.runEventLoop(3.0);
    }
}

// Accessibility writes a replacement as two edits, which a document's own undo takes back in two steps (the
// first showing both texts side by side); the program's own paste replaces the selection in one. A document
// (a text area) is therefore pasted into, once its selection reads as it was, and so is a one-line field (a
// direct write there may not be undone at all); a password field, and any text where the clipboard route is
// off, is written directly.
TEST_F(Guard, ADocumentIsPastedIntoSoThatItsOwnUndoTakesTheRewriteBackInOneStep) {
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("quick");
    const struct {
        const char* name;
        QString role;
        bool focused;
        bool allowFallback;
        std::optional<ReplacementStrategy> route;
        QList<std::uint16_t> keys;
        QString subrole = {};
    } cases[] = {
        {"a document with the focus",
         QStringLiteral("AXTextArea"),
         true,
         true,
         ReplacementStrategy::keyboardClipboard,
         {keycode::V}},
        // Keys go where the focus is: a copy proves the selection there first.
        {"a document without the focus",
         QStringLiteral("AXTextArea"),
         false,
         true,
         ReplacementStrategy::keyboardClipboard,
         {keycode::C, keycode::V}},
        {"a document, the clipboard route off",
         QStringLiteral("AXTextArea"),
         true,
         false,
         ReplacementStrategy::directAccessibility,
         {}},
        // Its program's undo takes a paste back, where a direct write may not be undone.
        {"a one-line field",
         QStringLiteral("AXTextField"),
         true,
         true,
         ReplacementStrategy::keyboardClipboard,
         {keycode::V}},
        {"a password field",
         QStringLiteral("AXTextField"),
         true,
         true,
         ReplacementStrategy::directAccessibility,
         {},
         QStringLiteral("AXSecureTextField")},
        {"an editable element of no known role",
         QString(),
         true,
         true,
         ReplacementStrategy::directAccessibility,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->unset(ax::Value)
            .set(ax::Value, QStringLiteral("The quick brown fox"))
            .set(ax::SelectedTextRange, AXTextRange{4, 5})
            .set(ax::SelectedText, QStringLiteral("quick"))
            .set(ax::Role, c.role)
            .set(ax::Subrole, c.subrole)
            .set(ax::Focused, c.focused);
        field->writes.clear();
        const auto request = requestFromCapture(QStringLiteral("slow"));
        d.keyEvents.posted.clear();
        PasteTaker takesPastes(d, field);
        ReplacementWrite write;
        const auto result = adapter.replaceSelectionIfCurrent(request, 500, 500, c.allowFallback, &write);
        ASSERT_TRUE(result) << result.error().message().toStdString();
        EXPECT_EQ(write.route, c.route);
        EXPECT_EQ(write.check, WriteCheck::seenInPlace);
        QList<std::uint16_t> keys;
        for (const auto& key : d.keyEvents.posted) keys << key.keyCode;
        EXPECT_EQ(keys, c.keys);
        if (c.route == ReplacementStrategy::directAccessibility) {
            EXPECT_TRUE(written());
        } else {
            EXPECT_FALSE(written());
            EXPECT_EQ(field->copyAttributeValue(ax::Value).value,
                      AXValue(QStringLiteral("The slow brown fox")));
        }
        d.clock.runEventLoop(3.0);
    }
}

// A browser draws its page in a process of its own: the text element holding the selection lies inside the
// browser's window but belongs to another process. A paste there is read back in that element.
TEST_F(Guard, APasteIsReadBackInTextAnotherProcessDrawsInsideTheTargetsWindow) {
    const FakeElementRef browser =
        d.addFrontApplication(pid, QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
    setFamily(pid, ApplicationFamily::browser);
    auto page = FakeElement::make(QStringLiteral("page text"), 4711);
    page->set(ax::Value, QStringLiteral("teh cat sat on the mat"))
        .set(ax::SelectedTextRange, AXTextRange{0, 7})
        .set(ax::SelectedText, QStringLiteral("teh cat"))
        .set(ax::Role, QStringLiteral("AXTextArea"))
        .set(ax::Focused, true);
    d.window(pid)->addChild(page);
    browser->fail(ax::FocusedUIElement, kAXErrorNoValue);
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("teh cat");
    PasteTaker takesPastes(d, page);
    const auto request = requestFromCapture(QStringLiteral("The cat"));
    EXPECT_EQ(request.expectedProcessIdentifier, pid);
    ReplacementWrite write;
    ASSERT_TRUE(adapter.replaceSelectionIfCurrent(request, 500, 500, true, &write));
    EXPECT_EQ(write.route, ReplacementStrategy::keyboardClipboard);
    EXPECT_EQ(write.check, WriteCheck::seenInPlace);
    d.clock.runEventLoop(3.0);
}

// Where no write can replace the selection, nothing is raised, read, typed or pasted, on either route: a
// terminal's selection is its output, and Emacs and Tk's text and classic entry fields paste beside
// their selection, not over it.
TEST_F(Guard, NothingIsEverWrittenWhereNoWriteReplacesTheSelection) {
    const struct {
        ApplicationFamily family;
        BridgeError error;
        WriteCheck check;
    } cases[] = {
        {ApplicationFamily::terminal, BridgeError::terminalSelectionNotReplaceable(), WriteCheck::terminal},
        {ApplicationFamily::emacs, BridgeError::pastesBesideSelection(), WriteCheck::pastesBeside},
        {ApplicationFamily::tk, BridgeError::pastesBesideSelection(), WriteCheck::pastesBeside},
    };
    // Emacs is read with its copy key, its shown region also the primary selection.
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("quick");
    d.pasteboard.primary = QStringLiteral("quick");
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.family));
        setFamily(pid, c.family);
        const auto request = requestFromCapture();
        const auto snapshot = adapter.readSelection(500, 500, true, SelectionPurpose::plain);
        ASSERT_TRUE(snapshot);
        d.keyEvents.posted.clear();
        const FakeElementRef window = d.window(pid);
        ReplacementWrite write;
        const auto guarded = adapter.replaceSelectionIfCurrent(request, 500, 500, true, &write);
        ASSERT_FALSE(guarded);
        EXPECT_EQ(guarded.error(), c.error);
        EXPECT_EQ(write.check, c.check);
        EXPECT_EQ(writeOutcome(write.check), WriteOutcome::unapplied);
        SelectionSnapshot pasting = *snapshot;
        pasting.replacementStrategy = ReplacementStrategy::keyboardClipboard;
        for (const SelectionSnapshot& s : {*snapshot, pasting}) {
            EXPECT_EQ(adapter.replaceSelection(s, QStringLiteral("slow"), true, true).error(), c.error);
        }
        EXPECT_FALSE(written());
        EXPECT_TRUE(d.keyEvents.posted.isEmpty());
        EXPECT_TRUE(window->actions.isEmpty());
    }
}

// A program with two windows: the one that held the selection at the capture is raised before the guard
// reads again, not the one the program has in front now.
TEST_F(Guard, TheWindowThatHeldTheSelectionIsTheOneRaised) {
    const FakeElementRef first = d.window(pid);
    first->onAction(ax::RaiseAction, [] { return kAXErrorSuccess; });
    const auto snapshot = adapter.readSelection(500, 500, true, SelectionPurpose::plain);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->window, AXElementRef(first));
    auto other = FakeElement::make(QStringLiteral("other window"), pid);
    other->onAction(ax::RaiseAction, [] { return kAXErrorSuccess; });
    app->set(ax::FocusedWindow, AXElementRef(other));

    auto sharedAdapter = std::shared_ptr<MacOSAccessibilityAdapter>(&adapter, [](auto*) {});
    AppSelectionSession session(sharedAdapter, *snapshot, true);
    EXPECT_TRUE(session.raiseWindow());
    EXPECT_TRUE(session.replaceIfCurrent(QStringLiteral("slow")));
    EXPECT_EQ(first->actions, (QList<QString>{ax::RaiseAction, ax::RaiseAction}));
    EXPECT_TRUE(other->actions.isEmpty());
    EXPECT_EQ(session.lastWrite().check, WriteCheck::seenInPlace);

    // A window closed since: the program's own is raised instead.
    first->onAction(ax::RaiseAction, [] { return kAXErrorInvalidUIElement; });
    field->set(ax::SelectedText, QStringLiteral("quick"));
    EXPECT_TRUE(session.replaceIfCurrent(QStringLiteral("slow")));
    EXPECT_EQ(other->actions, QList<QString>{ax::RaiseAction});
}

TEST_F(Guard, SessionDetailsAndSubmissionMoment) {
    const auto snapshot = adapter.readSelection(500, 500, true, SelectionPurpose::plain);
    ASSERT_TRUE(snapshot);
    auto sharedAdapter = std::shared_ptr<MacOSAccessibilityAdapter>(&adapter, [](auto*) {});
    AppSelectionSession session(sharedAdapter, *snapshot, true);
    EXPECT_EQ(session.details(),
              (AppSelectionDetails{QStringLiteral("Editor"), QStringLiteral("quick"), QStringLiteral("The "),
                                   QStringLiteral(" brown fox"), QStringLiteral("accessibility"), false}));
    SelectionSnapshot unnamed = *snapshot;
    unnamed.payload.applicationName.reset();
    unnamed.replacementStrategy = ReplacementStrategy::keyboardClipboard;
    const AppSelectionSession other(sharedAdapter, unnamed, false);
    EXPECT_EQ(other.details().applicationName, QString());
    EXPECT_TRUE(other.details().usesClipboardFallback);

    // Without a range, typing before the submission is forgiven; typing after it is not.
    field->unset(ax::SelectedTextRange);
    const auto rangeless = adapter.readSelection(500, 500, true, SelectionPurpose::plain);
    AppSelectionSession session2(sharedAdapter, *rangeless, true);
    d.inputCounters.press(InputEventType::keyDown);
    session2.markSubmitted();
    EXPECT_TRUE(session2.replaceIfCurrent(QStringLiteral("slow")));
    d.inputCounters.press(InputEventType::keyDown);
    field->set(ax::SelectedText, QStringLiteral("quick"));
    const auto refused = session2.replaceIfCurrent(QStringLiteral("slow"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(guardTrace().first().second, 5);
}

// A paste is only keys sent: the text around the target's selection is read back afterwards, where it shows
// any, and the clipboard tells whether the target's own process took the text. Three outcomes: seen in place
// (applied); never taken by the target (not applied: a clipboard manager reading it is no paste); or taken
// but not seen where the selection was, or taken where no text shows (unverified: the document may have
// changed).
TEST_F(Guard, APasteIsReadBackInTheTargetsText) {
    d.addFrontApplication(pid, QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
    setFamily(pid, ApplicationFamily::browser);
    const QString text = QStringLiteral("page text and page");
    field = d.addTextField(pid, text, {0, 4});
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    // Another program that reads the clipboard whenever something is pasted, as a clipboard manager does.
    // Or one the desktop cannot name, such as a one-shot reader whose connection is gone when asked.
    // Or a sandboxed program whose number in its own namespace is the target's.
    enum class Other { none, manager, unnamed, sandboxedNamesake };
    Other otherReads = Other::none;
    const int manager = d.keyEvents.addListener([&](const PostedKey& key) {
        if (key.keyCode != keycode::V || otherReads == Other::none) return;
        if (otherReads == Other::sandboxedNamesake) {
            d.pasteboard.stringReadBy(QList<std::int32_t>{5000, pid});
            return;
        }
        d.pasteboard.stringReadBy(otherReads == Other::manager ? std::optional<std::int32_t>(4242)
                                                               : std::nullopt);
    });
    const auto stopManager = qScopeGuard([&] { d.keyEvents.removeListener(manager); });

    struct Case {
        const char* name;
        bool showsPaste;  // the field's text takes what is pasted
        bool readsClipboard;
        bool exposesText;
        bool written;
        WriteCheck check;
        double shownAfter = 0;  // after the target took the text
        Other otherReads = Other::none;
        AXTextRange selection = {0, 4};
        QString replacement = QStringLiteral("site");
        bool pastedAtEnd = false;  // the paste goes to the end of the text, the selection stays
    };
    const Case cases[] = {
        {"the text arrives", true, true, true, true, WriteCheck::seenInPlace},
        {"taken at once, shown seconds later", true, true, true, true, WriteCheck::seenInPlace, 5.0},
        // A read is no paste: it is told as a read, and the clipboard keeps the rewrite for a late paste.
        {"read, never shown", false, true, true, true, WriteCheck::readNotSeen},
        // Told as soon as the text settled, not after the longest wait.
        {"taken, shown at the end of the text",
         true,
         true,
         true,
         true,
         WriteCheck::seenAbsent,
         0,
         Other::none,
         {0, 4},
         QStringLiteral("site"),
         true},
        {"taken, shown at the end of the text a second later",
         true,
         true,
         true,
         true,
         WriteCheck::seenAbsent,
         1.0,
         Other::none,
         {0, 4},
         QStringLiteral("site"),
         true},
        // Not taken yet: it may still land, so nothing says the document was left unchanged.
        {"never taken from the clipboard", false, false, true, true, WriteCheck::pasteNotYetTaken},
        {"read only by a clipboard manager", false, false, true, true, WriteCheck::pasteNotYetTaken, 0,
         Other::manager},
        {"read only by a reader nobody can name", false, false, true, true, WriteCheck::pasteNotYetTaken, 0,
         Other::unnamed},
        {"read only by another sandbox's program with the target's number", false, false, true, true,
         WriteCheck::pasteNotYetTaken, 0, Other::sandboxedNamesake},
        {"a prefix of a selection that ends the text, never taken",
         false,
         false,
         true,
         true,
         WriteCheck::pasteNotYetTaken,
         0,
         Other::none,
         {14, 4},
         QStringLiteral("pa")},
        {"a prefix of a selection that ends the text, arrives",
         true,
         true,
         true,
         true,
         WriteCheck::seenInPlace,
         0,
         Other::none,
         {14, 4},
         QStringLiteral("pa")},
        {"a suffix of a selection that begins the text, never taken",
         false,
         false,
         true,
         true,
         WriteCheck::pasteNotYetTaken,
         0,
         Other::none,
         {0, 4},
         QStringLiteral("ge")},
        {"no text to read back, taken", false, true, false, true, WriteCheck::noText},
        {"no text to read back, read only by a clipboard manager", false, false, false, true,
         WriteCheck::pasteNotYetTaken, 0, Other::manager},
        {"no text to read back, read only by a reader nobody can name", false, false, false, true,
         WriteCheck::pasteNotYetTaken, 0, Other::unnamed},
        {"no text to read back, never taken", false, false, false, true, WriteCheck::pasteNotYetTaken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->unset(ax::Value)
            .set(ax::Value, text)
            .set(ax::SelectedTextRange, c.selection)
            .set(ax::SelectedText, text.mid(c.selection.location, c.selection.length));
        target.selection = text.mid(c.selection.location, c.selection.length);
        const auto request = requestFromCapture(c.replacement);
        if (!c.exposesText) field->fail(ax::Value, kAXErrorAttributeUnsupported);
        target.pasteReadDelay = c.readsClipboard ? std::optional<double>(0.05) : std::nullopt;
        otherReads = c.otherReads;
        std::optional<PasteTaker> takesPastes;
        if (c.showsPaste) takesPastes.emplace(d, field, 0.2, c.shownAfter, c.pastedAtEnd);

        ReplacementWrite write;
        const double started = d.clock.now();
        const auto result = adapter.replaceSelectionIfCurrent(request, 500, 500, true, &write);
        ASSERT_EQ(result.has_value(), c.written) << (result ? "" : result.error().message().toStdString());
        EXPECT_EQ(write.check, c.check);
        EXPECT_EQ(write.route, ReplacementStrategy::keyboardClipboard);
        EXPECT_EQ(write.readBack(), c.check == WriteCheck::seenInPlace);
        // Read back as soon as the text arrives (and settles, where it arrives elsewhere); a few seconds at
        // most otherwise, longer once it was taken.
        EXPECT_LT(d.clock.now() - started, c.showsPaste ? c.shownAfter + 1.0 : c.readsClipboard ? 9.0 : 4.0);
        EXPECT_EQ(guardTrace(),
                  (TracePairs{{"reason", 0}, {"error", 0}, {"expected_chars", 0}, {"current_chars", 0}}));
        d.clock.runEventLoop(c.shownAfter + ClipboardHold::kLongestHold);
    }
}

// A program may read the clipboard as soon as it changes and paste only later, busy, from what the clipboard
// then holds: the person's contents go back only once the paste was seen (or looking for it is over), so
// that the late paste still gets the rewrite, never the person's clipboard. A rewrite that changes nothing
// is not pasted at all.
TEST_F(Guard, AProgramThatReadsTheClipboardEarlyAndPastesLateGetsTheRewrite) {
    d.addFrontApplication(pid, QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
    setFamily(pid, ApplicationFamily::browser);
    field = d.addTextField(pid, QStringLiteral("page text and page"), {0, 4});
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("page");
    target.pasteReadDelay = 0.05;  // its early read
    d.pasteboard.copyString(QStringLiteral("the person's clipboard"));
    PasteTaker takesPastes(d, field, 1.5);  // its paste
    const auto request = requestFromCapture(QStringLiteral("site"));
    ReplacementWrite write;
    ASSERT_TRUE(adapter.replaceSelectionIfCurrent(request, 500, 500, true, &write));
    EXPECT_EQ(write.check, WriteCheck::seenInPlace);
    EXPECT_EQ(field->copyAttributeValue(ax::Value).value, AXValue(QStringLiteral("site text and page")));
    d.clock.runEventLoop(1.0);
    EXPECT_EQ(d.pasteboard.storedString(), QStringLiteral("the person's clipboard"));

    d.keyEvents.posted.clear();
    field->set(ax::SelectedTextRange, AXTextRange{0, 4}).set(ax::SelectedText, QStringLiteral("site"));
    target.selection = QStringLiteral("site");
    const auto same = requestFromCapture(QStringLiteral("site"));
    ASSERT_TRUE(adapter.replaceSelectionIfCurrent(same, 500, 500, true, &write));
    EXPECT_EQ(write.check, WriteCheck::seenInPlace);
    for (const auto& key : d.keyEvents.posted) EXPECT_NE(key.keyCode, keycode::V);
}

// A busy program may first read the clipboard after the grace time, while the paste is still being looked
// for: it gets the rewrite, never the person's old clipboard, and what it is told is what it got; the
// person's clipboard comes back once the check is over. With text to read back and without.
TEST_F(Guard, AProgramThatReadsTheClipboardLateGetsTheRewrite) {
    const double lateRead = fallback_timing::graceWait + 0.3;
    d.addFrontApplication(pid, QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
    setFamily(pid, ApplicationFamily::browser);
    const QString text = QStringLiteral("page text and page");
    field = d.addTextField(pid, text, {0, 4});
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("page");
    target.pasteReadDelay = lateRead;
    for (const bool exposesText : {true, false}) {
        SCOPED_TRACE(exposesText ? "text read back" : "no text to read back");
        field->set(ax::Value, text)
            .set(ax::SelectedTextRange, AXTextRange{0, 4})
            .set(ax::SelectedText, QStringLiteral("page"));
        target.pasted.clear();
        d.pasteboard.copyString(QStringLiteral("the person's clipboard"));
        std::optional<PasteTaker> takesPastes;
        if (exposesText) takesPastes.emplace(d, field, lateRead);
        const auto request = requestFromCapture(QStringLiteral("site"));
        if (!exposesText) field->fail(ax::Value, kAXErrorAttributeUnsupported);
        ReplacementWrite write;
        EXPECT_TRUE(adapter.replaceSelectionIfCurrent(request, 500, 500, true, &write));
        ASSERT_FALSE(target.pasted.isEmpty());
        EXPECT_EQ(target.pasted[0].first, QStringLiteral("site"));
        EXPECT_EQ(write.check, exposesText ? WriteCheck::seenInPlace : WriteCheck::noText);
        if (exposesText) {
            EXPECT_EQ(field->copyAttributeValue(ax::Value).value,
                      AXValue(QStringLiteral("site text and page")));
        }
        // Seen, the paste keys were handled: the person's clipboard comes back. Only read, they may not have
        // been: it comes back once nothing of ours can be pasted any more.
        d.clock.runEventLoop(exposesText ? 1.0 : ClipboardHold::kLongestHold);
        EXPECT_EQ(d.pasteboard.storedString(), QStringLiteral("the person's clipboard"));
    }
}

// A busy program may handle the paste keys only after the paste was looked for: the clipboard keeps the
// rewrite for it, so it pastes the rewrite, never the person's clipboard (a password they copied, say), and
// what is told is that it may still land, then what became of it. After the bound, the person's clipboard
// comes back.
TEST_F(Guard, AProgramThatHandlesThePasteKeysLatePastesTheRewriteNeverThePersonsClipboard) {
    d.addFrontApplication(pid, QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
    setFamily(pid, ApplicationFamily::browser);
    const QString text = QStringLiteral("page text and page");
    field = d.addTextField(pid, text, {0, 4});
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("page");
    const struct {
        const char* name;
        std::optional<double> pastesAfter;
        bool exposesText;
    } cases[] = {
        {"5 s late", 5.0, true},
        {"9 s late", 9.0, true},
        {"9 s late, no text to read back", 9.0, false},
        {"never", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->unset(ax::Value)
            .set(ax::Value, text)
            .set(ax::SelectedTextRange, AXTextRange{0, 4})
            .set(ax::SelectedText, QStringLiteral("page"));
        target.pasted.clear();
        target.pasteReadDelay = c.pastesAfter;
        d.pasteboard.copyString(QStringLiteral("the person's password"), 77);
        const auto request = requestFromCapture(QStringLiteral("site"));
        if (!c.exposesText) field->fail(ax::Value, kAXErrorAttributeUnsupported);
        ReplacementWrite write;
        const double started = d.clock.now();
        ASSERT_TRUE(adapter.replaceSelectionIfCurrent(request, 500, 500, true, &write));
        EXPECT_EQ(write.check, WriteCheck::pasteNotYetTaken);
        EXPECT_LT(d.clock.now() - started, 4.0);
        std::optional<LatePaste> late;
        adapter.keyboardClipboardFallback().lastPaste()->whenLateOutcome(
            [&](LatePaste outcome) { late = outcome; });
        EXPECT_FALSE(late);

        d.clock.runEventLoop(ClipboardHold::kLongestHold);
        if (c.pastesAfter) {
            ASSERT_EQ(target.pasted.size(), 1);
            EXPECT_EQ(target.pasted[0].first, QStringLiteral("site"));
        }
        // Its read is told as a read: nothing saw the rewrite arrive.
        EXPECT_EQ(late, (LatePaste{LatePaste::Ending::restored, c.pastesAfter.has_value()}));
        EXPECT_EQ(d.pasteboard.storedString(), QStringLiteral("the person's password"));
    }
}

// Someone copying between the paste and the target's read (the person, in another program): the target
// pastes that copy, which is never overwritten afterwards, and what is told says so, never that the document
// was left unchanged.
TEST_F(Guard, ACopyMadeBeforeTheTargetTookThePasteIsKeptAndTold) {
    d.addFrontApplication(pid, QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
    setFamily(pid, ApplicationFamily::browser);
    field = d.addTextField(pid, QStringLiteral("page text and page"), {0, 4});
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("page");
    target.pasteReadDelay = 1.0;
    d.pasteboard.copyString(QStringLiteral("the person's clipboard"), 77);
    const QString copied = QStringLiteral("copied meanwhile");
    const int copier = d.keyEvents.addListener([&](const PostedKey& key) {
        if (key.keyCode == keycode::V)
            d.clock.scheduleAfter(0.2, [&] { d.pasteboard.personCopies(copied, 77); });
    });
    const auto stopCopier = qScopeGuard([&] { d.keyEvents.removeListener(copier); });
    const auto request = requestFromCapture(QStringLiteral("site"));
    ReplacementWrite write;
    ASSERT_TRUE(adapter.replaceSelectionIfCurrent(request, 500, 500, true, &write));
    EXPECT_EQ(write.check, WriteCheck::pasteOverwritten);
    EXPECT_EQ(writeOutcome(write.check), WriteOutcome::unverified);
    d.clock.runEventLoop(ClipboardHold::kLongestHold);
    ASSERT_EQ(target.pasted.size(), 1);
    EXPECT_EQ(target.pasted[0].first, copied);
    EXPECT_EQ(d.pasteboard.storedString(), copied);
}

// What a paste is checked by: the person's text right around the selection, before and after it, and the
// selection gone from there. Near an end of the text the end is part of the anchor, so that the unchanged
// text never reads as a replacement that is a part of the selection.
TEST(PastedText, TheReplacementMustStandBetweenThePersonsTextAroundTheSelection) {
    // A read of the text around a selection that reaches neither end of the text, or (`ends`) both: a side
    // that came back shorter than asked for reached that end.
    const auto read = [](const char16_t* before, const char16_t* selected, const char16_t* after, bool ends) {
        const AXSelectionContext context{QString::fromUtf16(before), QString::fromUtf16(selected),
                                         QString::fromUtf16(after), std::nullopt};
        return TextAround{context, context.before.size() + (ends ? 1 : 0),
                          context.after.size() + (ends ? 1 : 0)};
    };
    const auto around = [&](const char16_t* before, const char16_t* selected, const char16_t* after) {
        return read(before, selected, after, false);
    };
    const auto whole = [&](const char16_t* before, const char16_t* selected, const char16_t* after) {
        return read(before, selected, after, true);
    };
    // Text further off than the anchors reach, before the selection "ba" and after the rewrite "b".
    const char16_t* kFar0 = u"0000000000xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxb";
    const char16_t* kFar1 = u"1111111111xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxbb";
    const char16_t* kAs = u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    // A filler longer than the anchors: blocks it separates have the same text around them.
    const char16_t* kDashes = u"----------------------------------------";
    const auto join = [](std::initializer_list<const char16_t*> parts) {
        QString text;
        for (const char16_t* part : parts) text += QString::fromUtf16(part);
        return text;
    };
    const QString rewrittenBlock = join({kDashes, u"The cat", kDashes});
    const QString twoBlocks = join({kDashes, u"teh cat", kDashes});
    const auto dashes = [&](const QString& before, const char16_t* selected, const char16_t* after) {
        const AXSelectionContext context{before, QString::fromUtf16(selected), QString::fromUtf16(after),
                                         std::nullopt};
        return TextAround{context, context.before.size() + 1000, context.after.size() + 1000};
    };
    const struct {
        const char* name;
        TextAround probe;
        const char16_t* selected;
        TextAround after;
        const char16_t* replacement;
        bool holds;
        bool taken = false;
    } cases[] = {
        {"arrived", around(u"Intro ", u"teh cat", u" sat."), u"teh cat",
         around(u"Intro The cat", u"", u" sat."), u"The cat", true},
        {"arrived and still selected", around(u"Intro ", u"teh cat", u" sat."), u"teh cat",
         around(u"Intro ", u"The cat", u" sat."), u"The cat", true},
        {"nothing arrived", around(u"Intro ", u"teh cat", u" sat."), u"teh cat",
         around(u"Intro ", u"teh cat", u" sat."), u"The cat", false},
        {"inserted, not replaced", around(u"Intro ", u"teh cat", u" sat."), u"teh cat",
         around(u"Intro The cat", u"", u"teh cat sat."), u"The cat", false},
        {"only deleted", around(u"Intro ", u"teh cat", u" sat."), u"teh cat",
         around(u"Intro ", u"", u" sat."), u"The cat", false},
        {"the text changed elsewhere", around(u"xxxxIntro ", u"teh cat", u" sat. yyy"), u"teh cat",
         around(u"more text. xxxxIntro The cat", u"", u" sat. yyy and more"), u"The cat", true},
        {"offsets reported a few units off", around(u"Intro te", u"h cat s", u"at."), u"teh cat",
         around(u"Intro The cat s", u"", u"at."), u"The cat", true},
        {"stored line breaks", around(u"one\r\n", u"two", u"\r\nend"), u"two",
         around(u"one\nTWO", u"", u"\nend"), u"TWO", true},
        {"canonically equal", around(u"caf\u00e9 ", u"x", u""), u"x", around(u"cafe\u0301 y", u"", u""), u"y",
         true},
        {"nothing to change", around(u"a ", u"same", u" b"), u"same", around(u"a same", u"", u" b"), u"same",
         true},
        // A shorter rewrite at the end of the text: the unchanged text holds its letters right after the
        // person's text, but not at the end.
        {"a prefix of a selection that ends the text, nothing arrived", whole(u"Intro ", u"SELECTME", u""),
         u"SELECTME", whole(u"Intro ", u"SELECTME", u""), u"SELECT", false},
        {"a prefix of a selection that ends the text, arrived", whole(u"Intro ", u"SELECTME", u""),
         u"SELECTME", whole(u"Intro SELECT", u"", u""), u"SELECT", true},
        {"a suffix of a selection that begins the text, nothing arrived", whole(u"", u"SELECTME", u" tail."),
         u"SELECTME", whole(u"", u"SELECTME", u" tail."), u"ME", false},
        {"a suffix of a selection that begins the text, arrived", whole(u"", u"SELECTME", u" tail."),
         u"SELECTME", whole(u"ME", u"", u" tail."), u"ME", true},
        {"a longer rewrite that begins with the selection at the end", whole(u"the ", u"cat", u""), u"cat",
         whole(u"the cats", u"", u""), u"cats", true},
        // The selection and the rewrite could both be read there: only a paste the program took, which
        // changed its text, tells them apart.
        {"both readable, not taken", around(u"xxxxxxxb", u"ba", u"aaaaaaaa"), u"ba",
         around(u"xxxxxxxb", u"ba", u"aaaaaaaa"), u"b", false},
        {"both readable, taken, text as it was", around(u"xxxxxxxb", u"ba", u"aaaaaaaa"), u"ba",
         around(u"xxxxxxxb", u"ba", u"aaaaaaaa"), u"b", false, true},
        {"both readable, text changed further off, not taken", around(kFar0, u"ba", kAs), u"ba",
         around(kFar1, u"", kAs), u"b", false},
        {"both readable, text changed further off, taken", around(kFar0, u"ba", kAs), u"ba",
         around(kFar1, u"", kAs), u"b", true, true},
        // A like block nearby already holds the same rewrite: only where the selection stood counts.
        {"a rewritten like block nearby, nothing arrived", dashes(rewrittenBlock, u"teh cat", kDashes),
         u"teh cat", dashes(rewrittenBlock, u"teh cat", kDashes), u"The cat", false},
        {"a rewritten like block nearby, nothing arrived, taken", dashes(rewrittenBlock, u"teh cat", kDashes),
         u"teh cat", dashes(rewrittenBlock, u"teh cat", kDashes), u"The cat", false, true},
        {"a rewritten like block nearby, arrived", dashes(rewrittenBlock, u"teh cat", kDashes), u"teh cat",
         dashes(rewrittenBlock + QStringLiteral("The cat"), u"", kDashes), u"The cat", true},
        {"an unchanged like block nearby, arrived", dashes(twoBlocks, u"teh cat", kDashes), u"teh cat",
         dashes(twoBlocks + QStringLiteral("The cat"), u"", kDashes), u"The cat", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto anchors = pasteAnchors(c.probe, QString::fromUtf16(c.selected));
        ASSERT_TRUE(anchors);
        EXPECT_EQ(holdsPastedReplacement(c.after, *anchors, QString::fromUtf16(c.replacement), c.taken,
                                         c.probe.around),
                  c.holds);
    }
    // Text that does not show the selection cannot anchor a check.
    EXPECT_FALSE(pasteAnchors(around(u"Intro ", u"other", u" sat."), QStringLiteral("teh cat")));
    EXPECT_FALSE(pasteAnchors(around(u"Intro ", u"", u" sat."), QString()));
}

// A paste into a long document reads only the text around the selection, so that neither its size nor a text
// that is slow to compare (1 MB of decomposed letters: each "e" with a combining accent) costs the check.
TEST_F(Guard, APasteIntoALongDocumentIsCheckedAroundTheSelectionOnly) {
    d.addFrontApplication(pid, QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
    setFamily(pid, ApplicationFamily::browser);
    const QString document = QStringLiteral("e\u0301").repeated(500'000) + QStringLiteral(" teh cat sat.");
    field = d.addTextField(pid, document, {1'000'001, 7});
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("teh cat");
    PasteTaker takesPastes(d, field);
    const auto request = requestFromCapture(QStringLiteral("The cat"));
    ReplacementWrite write;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(adapter.replaceSelectionIfCurrent(request, 500, 500, true, &write));
    EXPECT_EQ(write.check, WriteCheck::seenInPlace);
    EXPECT_LT(timer.elapsed(), 3000);
}

// Terminals of the xterm family take every Ctrl chord on C as an interrupt: the keyboard route sends them
// nothing and leaves the clipboard alone.
TEST_F(Guard, AnInterruptingTerminalIsSentNoKeyAndTheClipboardIsLeftAlone) {
    d.addFrontApplication(pid, std::nullopt, QStringLiteral("xterm"));
    setFamily(pid, ApplicationFamily::interruptingTerminal);
    const std::int64_t changes = d.pasteboard.changeCount();
    d.keyEvents.posted.clear();
    for (const auto purpose : {SelectionPurpose::plain, SelectionPurpose::shortcut}) {
        const auto read = adapter.readSelection(500, 500, true, purpose);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), BridgeError::terminalCopyInterrupts());
    }
    EXPECT_TRUE(d.keyEvents.posted.isEmpty());
    EXPECT_EQ(d.pasteboard.changeCount(), changes);
}

TEST(GuardedReplacementRequest, DecodesStrictlyAndIgnoresUnknownKeys) {
    const QByteArray counters =
        R"("expectedInputActivity":{"keyDownCount":1,"leftMouseDownCount":2,"rightMouseDownCount":3,"otherMouseDownCount":4})";
    auto json = [&](const QByteArray& rest) { return "{" + counters + "," + rest + "}"; };
    const auto full = GuardedReplacementRequest::fromJsonBytes(
        json(R"("expectedText":"a/b","expectedProcessIdentifier":42,"expectedBundleIdentifier":"com.x",)"
             R"("expectedSelectedRange":{"location":3,"length":1.0},"replacementText":"c","extra":[1])"));
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (GuardedReplacementRequest{QStringLiteral("a/b"), 42, QStringLiteral("com.x"),
                                                SelectionRangePayload{3, 1},
                                                InputActivitySnapshot{1, 2, 3, 4}, QStringLiteral("c")}));
    EXPECT_EQ(GuardedReplacementRequest::fromJson(full->toJson()), full);

    // The ends of the ranges are valid: the lowest process id and the highest counters.
    const auto bounds = GuardedReplacementRequest::fromJsonBytes(
        R"({"expectedText":"a","expectedProcessIdentifier":-2147483648,"replacementText":"b",)"
        R"("expectedInputActivity":{"keyDownCount":4294967295,"leftMouseDownCount":0,)"
        R"("rightMouseDownCount":0,"otherMouseDownCount":0}})");
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->expectedProcessIdentifier, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(bounds->expectedInputActivity.keyDownCount, 4294967295u);

    const auto nulls = GuardedReplacementRequest::fromJsonBytes(
        json(R"("expectedText":"a","expectedProcessIdentifier":1,"expectedBundleIdentifier":null,)"
             R"("expectedSelectedRange":null,"replacementText":"b")"));
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->expectedBundleIdentifier || nulls->expectedSelectedRange);

    const QByteArray invalid[] = {
        "   \n",
        "[]",
        json(R"("expectedText":"a","expectedProcessIdentifier":1)"),
        json(R"("expectedText":"a","expectedProcessIdentifier":2147483648,"replacementText":"b")"),
        json(R"("expectedText":"a","expectedProcessIdentifier":"1","replacementText":"b")"),
        json(R"("expectedText":null,"expectedProcessIdentifier":1,"replacementText":"b")"),
        json(R"("expectedText":"a","expectedProcessIdentifier":1.5,"replacementText":"b")"),
        json(
            R"("expectedText":"a","expectedProcessIdentifier":1,"replacementText":"b","expectedBundleIdentifier":7)"),
        json(
            R"("expectedText":"a","expectedProcessIdentifier":1,"replacementText":"b","expectedSelectedRange":{"location":1})"),
        R"({"expectedText":"a","expectedProcessIdentifier":1,"replacementText":"b","expectedInputActivity":)"
        R"({"keyDownCount":-1,"leftMouseDownCount":0,"rightMouseDownCount":0,"otherMouseDownCount":0}})",
        R"({"expectedText":"a","expectedProcessIdentifier":1,"replacementText":"b","expectedInputActivity":)"
        R"({"keyDownCount":4294967296,"leftMouseDownCount":0,"rightMouseDownCount":0,"otherMouseDownCount":0}})",
        "{\"expectedText\":\"\xff\"}",
        R"({"expectedText":"a","expectedProcessIdentifier":1,"replacementText":"b"})",
        R"({"expectedText":"a","expectedProcessIdentifier":1,"replacementText":"b","expectedInputActivity":[]})",
        R"({"expectedText":"a","expectedProcessIdentifier":1,"replacementText":"b","expectedInputActivity":)"
        R"({"keyDownCount":0,"leftMouseDownCount":0,"rightMouseDownCount":0}})",
        R"({"expectedText":"a","expectedProcessIdentifier":1,"replacementText":"b","expectedInputActivity":)"
        R"({"keyDownCount":0.5,"leftMouseDownCount":0,"rightMouseDownCount":0,"otherMouseDownCount":0}})",
        json(R"("expectedText":"a","expectedProcessIdentifier":-2147483649,"replacementText":"b")"),
        json(R"("expectedText":7,"expectedProcessIdentifier":1,"replacementText":"b")"),
        json(R"("expectedText":"a","expectedProcessIdentifier":1,"replacementText":["b"])"),
        json(
            R"("expectedText":"a","expectedProcessIdentifier":1,"replacementText":"b","expectedSelectedRange":[1,2])"),
        json(R"("expectedText":"a","expectedProcessIdentifier":1,"replacementText":"b"} trailing)"),
    };
    for (const QByteArray& bytes : invalid) {
        EXPECT_FALSE(GuardedReplacementRequest::fromJsonBytes(bytes)) << bytes.toStdString();
    }
}

}  // namespace
