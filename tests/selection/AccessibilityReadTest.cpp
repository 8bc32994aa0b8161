/*
 * Checks how the adapter turns a selection in the front application into a SelectionSnapshot, and
 * which route it takes when the accessibility read gives no text. A test first builds a fake world
 * (front application, window, text elements, menus, a clipboard target), then calls the adapter
 * and compares the snapshot or the error. The shared capture trace is compared as well, because
 * two routes can end in the same text or the same error. Time comes from a fake clock, so retry
 * pauses are measured without waiting. Two of the tables build a fresh SelectionWorld per row; the
 * other tests change one world step by step, so the order of their statements matters.
 */
#include "SelectionFixture.h"

using namespace quenmar;
using namespace quenmar::test;
using namespace quenmar::platform;
using Purpose = SelectionPurpose;

namespace {

class AccessibilityRead : public SelectionFixture {
protected:
    // The elements, the front application and the copy target of a test must agree on this id. The
    // depth and breadth test writes it as a literal 42 in one helper, so the two have to change
    // together.
    static constexpr std::int32_t pid = 42;
    // The arguments are ordered by how often tests vary them, not as readSelection takes them:
    // purpose comes first here and last there. The default limits of 500 units are larger than the
    // texts used in this fixture, so context is cut only where a test passes smaller ones.
    BridgeResult<SelectionSnapshot> read(Purpose purpose = Purpose::plain, bool allowFallback = true,
                                         std::int64_t before = 500, std::int64_t after = 500) {
        return adapter.readSelection(before, after, allowFallback, purpose);
    }
};

TEST_F(AccessibilityRead, DirectRouteReadsTextRangeAndContext) {
    d.addFrontApplication(pid, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    const QString before = QString(100, QLatin1Char('b'));
    // The value is 100 + 6 + 30 units long and the range is start and length, so {100, 6} covers
    // exactly "picked". Both sides are shorter than the 500 asked for and must come back whole.
    auto field =
        d.addTextField(pid, before + QStringLiteral("picked") + QString(30, QLatin1Char('a')), {100, 6});
    // An arbitrary count that is not zero, so that finding 7 in the payload shows the counters
    // were copied from the input source at capture.
    d.inputCounters.keyDown = 7;

    const auto snapshot = read();
    ASSERT_TRUE(snapshot) << snapshot.error().message().toStdString();
    const SelectionPayload& p = snapshot->payload;
    EXPECT_EQ(p.selectedText, QStringLiteral("picked"));
    EXPECT_EQ(p.contextBefore, before);
    EXPECT_EQ(p.contextAfter, QString(30, QLatin1Char('a')));
    EXPECT_EQ(p.selectedRange, (SelectionRangePayload{100, 6}));
    EXPECT_EQ(p.processIdentifier, pid);
    EXPECT_EQ(p.applicationName, QStringLiteral("Editor"));
    EXPECT_EQ(p.bundleIdentifier, QStringLiteral("com.example.Editor"));
    EXPECT_EQ(p.inputActivity.keyDownCount, 7u);
    EXPECT_TRUE(p.supportsDirectReplacement);
    EXPECT_EQ(p.selectionMethod, QStringLiteral("accessibility"));
    EXPECT_EQ(snapshot->replacementStrategy, ReplacementStrategy::directAccessibility);
    EXPECT_EQ(snapshot->element, field);
    // The direct route leaves 1 in the first place and zeros after it: no direct error, no search
    // for a Copy item and no copy. The empty list of posted keys confirms it from the keyboard's
    // side.
    EXPECT_EQ(trace(), captureTrace(1, 0, 0, 0, 0, 0));
    EXPECT_TRUE(d.keyEvents.posted.isEmpty());

    // Context is kept nearest the selection: of the 100 units before it the last 2 remain, of the
    // 30 after it the first 4.
    const auto small = read(Purpose::plain, true, 2, 4);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->payload.contextBefore, QStringLiteral("bb"));
    EXPECT_EQ(small->payload.contextAfter, QStringLiteral("aaaa"));
}

TEST_F(AccessibilityRead, ReadOnlyFieldNeedsTheFallbackToBeWritable) {
    d.addFrontApplication(pid, QStringLiteral("com.example.Viewer"), QStringLiteral("Viewer"));
    d.addTextField(pid, QStringLiteral("hello world"), {0, 5}, /*settable=*/false);

    // Not being settable affects the way back, not the read: text, range and context still come
    // from accessibility, while the replacement is planned through the keyboard and clipboard.
    const auto allowed = read(Purpose::plain, true);
    ASSERT_TRUE(allowed);
    EXPECT_FALSE(allowed->payload.supportsDirectReplacement);
    EXPECT_EQ(allowed->replacementStrategy, ReplacementStrategy::keyboardClipboard);
    EXPECT_EQ(allowed->payload.selectionMethod, QStringLiteral("accessibility"));
    EXPECT_TRUE(allowed->payload.selectedRange.has_value());
    EXPECT_EQ(allowed->payload.contextAfter, QStringLiteral(" world"));

    // The text is just as readable as above, but with no direct write and no fallback there is no
    // way to replace it, so the whole read is refused.
    const auto refused = read(Purpose::plain, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), BridgeError::clipboardFallbackDisabled());
}

TEST_F(AccessibilityRead, TextIsCutFromTheValueWhenOnlyTheRangeIsExposed) {
    d.addFrontApplication(pid, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    auto field = d.addTextField(pid, QStringLiteral("hello world"), {4, 3});
    // With the selected text unsupported, the adapter has the value and the range left. Units 4, 5
    // and 6 of "hello world" are "o", the space and "w".
    field->fail(ax::SelectedText, kAXErrorAttributeUnsupported);
    const auto snapshot = read();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->payload.selectedText, QStringLiteral("o w"));

    // A range past the value's end still gives the reported text, without context.
    field->set(ax::SelectedText, QStringLiteral("abc"))
        .set(ax::Value, QStringLiteral("twelve units"))
        .set(ax::SelectedTextRange, AXTextRange{10, 5});
    // The range ends at 10 + 5 = 15 while the value has 12 units, so context cannot be cut from
    // it. Setting SelectedText has also lifted the earlier failure, which is why "abc" is reported
    // instead of a cut.
    const auto outside = read();
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->payload.selectedText, QStringLiteral("abc"));
    EXPECT_TRUE(outside->payload.contextBefore.isEmpty());
    EXPECT_TRUE(outside->payload.contextAfter.isEmpty());
}

TEST_F(AccessibilityRead, FocusedDescendantWithASelectionIsUsedInsteadOfAnEmptyFocusedElement) {
    auto app = d.addFrontApplication(pid, QStringLiteral("com.example.Mail"), QStringLiteral("Mail"));
    // A caret at the start, with nothing selected: the focused element answers properly, and its
    // answer is simply empty. That must send the adapter on to search the window.
    auto focused = d.addTextField(pid, QStringLiteral("subject"), {0, 0});
    auto group = FakeElement::make("group", pid);
    auto body = FakeElement::make("body", pid);
    body->set(ax::Value, QStringLiteral("dear team, thanks"))
        .set(ax::SelectedText, QStringLiteral("team"))
        .set(ax::SelectedTextRange, AXTextRange{5, 4})
        .setSettable(ax::SelectedText, true);
    // The body hangs below a group, so the search has to go deeper than the window's direct
    // children to reach it.
    group->addChild(body);
    d.window(pid)->addChild(group);

    const auto snapshot = read();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->element, body);
    EXPECT_EQ(snapshot->payload.selectedText, QStringLiteral("team"));
    EXPECT_EQ(snapshot->payload.contextBefore, QStringLiteral("dear "));
    EXPECT_EQ(snapshot->payload.selectedRange, (SelectionRangePayload{5, 4}));
}

// What the window's text descendant does when the focused element gave no text (nothing else offers one, and
// the fallback is not allowed, so the direct error shows in the trace).
TEST(AccessibilityReadDescendant, FocusedElementWithoutTextAndTheDescendantsRead) {
    enum class Focused { unreadable, empty };
    enum class Descendant { selection, empty, unreadable };
    const struct {
        const char* name;
        Focused focused;
        Descendant descendant;
        std::optional<QString> text;  // captured from the descendant; none: the read fails
        // Compared only in rows that fail. It follows the descendant, not the focused element: an
        // empty focused element with an unreadable descendant gives 2, the same as when both are
        // unreadable, and an empty descendant gives 1.
        std::int64_t traceError;
    } cases[] = {
        {"unreadable, descendant selected", Focused::unreadable, Descendant::selection,
         QStringLiteral("team"), 0},
        {"unreadable, descendant unreadable", Focused::unreadable, Descendant::unreadable, std::nullopt, 2},
        {"empty, descendant selected", Focused::empty, Descendant::selection, QStringLiteral("team"), 0},
        {"empty, descendant empty", Focused::empty, Descendant::empty, std::nullopt, 1},
        {"empty, descendant unreadable", Focused::empty, Descendant::unreadable, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        // A world per row, so that no body or focus from the row before is left for the search to
        // find.
        SelectionWorld w;
        constexpr std::int32_t pid = 42;
        auto app = w.d.addFrontApplication(pid, QStringLiteral("com.example.Mail"), QStringLiteral("Mail"));
        auto focused = FakeElement::make("focused", pid);
        focused->set(ax::Value, QStringLiteral("subject"));
        if (c.focused == Focused::empty) {
            focused->set(ax::SelectedText, QString()).set(ax::SelectedTextRange, AXTextRange{0, 0});
        } else {
            // The value "subject" stays readable, but no range is set with it, so there is nothing
            // to cut the text by either.
            focused->fail(ax::SelectedText, kAXErrorNoValue);
        }
        // The focused element is named by the application but not added to the window here, so the
        // search below the window is about body alone.
        app->set(ax::FocusedUIElement, AXElementRef(focused));
        auto body = FakeElement::make("body", pid);
        body->set(ax::Value, QStringLiteral("dear team")).setSettable(ax::SelectedText, true);
        switch (c.descendant) {
            case Descendant::selection:
                body->set(ax::SelectedText, QStringLiteral("team"))
                    .set(ax::SelectedTextRange, AXTextRange{5, 4});
                break;
            case Descendant::empty:
                body->set(ax::SelectedText, QString()).set(ax::SelectedTextRange, AXTextRange{5, 0});
                break;
            case Descendant::unreadable:
                // The range keeps body recognisable as a text element although its text cannot be
                // read; an element with a range and no text is accepted as a candidate by the
                // search. Being of length 0, the range offers no text of its own.
                body->fail(ax::SelectedText, kAXErrorCannotComplete)
                    .set(ax::SelectedTextRange, AXTextRange{5, 0});
                break;
        }
        w.d.window(pid)->addChild(body);

        // With the fallback off, the failing rows all end in the same error, so the trace is what
        // tells them apart.
        const auto result = w.adapter.readSelection(500, 500, false, SelectionPurpose::plain);
        if (c.text) {
            ASSERT_TRUE(result) << c.name << ": " << result.error().message().toStdString();
            EXPECT_EQ(result->payload.selectedText, *c.text) << c.name;
            EXPECT_EQ(result->element, body) << c.name;
            EXPECT_EQ(result->payload.contextBefore, QStringLiteral("dear ")) << c.name;
        } else {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), BridgeError::clipboardFallbackDisabled()) << c.name;
            // The 3 in the first place records that the capture had turned to the fallback route,
            // even though that route was then refused.
            EXPECT_EQ(SelectionWorld::trace(), captureTrace(3, c.traceError, 0, 0, 0, 0)) << c.name;
        }
    }
}

TEST_F(AccessibilityRead, DescendantSearchStopsAt3000NodesAndDepth30) {
    auto app = d.addFrontApplication(pid, QStringLiteral("com.example.Big"), QStringLiteral("Big"));
    app->fail(ax::FocusedUIElement, kAXErrorNoValue);
    d.accessibility.systemWide->fail(ax::FocusedUIElement, kAXErrorNoValue);
    auto selected = [] {
        auto e = FakeElement::make("selected", 42);
        // Text alone, with no range and no focus flag, is enough for the search to accept an
        // element.
        e->set(ax::SelectedText, QStringLiteral("found"));
        return e;
    };

    // A chain: the window is depth 0, so the element at depth 30 is visited and one at depth 31 is not.
    auto chain = [&](int depth) {
        auto root = FakeElement::make("root", pid);
        auto node = root;
        // The loop adds depth - 1 plain nodes. For chain(30) these fill depths 1 to 29 and the
        // selected element lands at 30, the last depth visited; chain(31) puts it one level too
        // deep.
        for (int i = 1; i < depth; ++i) {
            auto next = FakeElement::make("node", pid);
            node->addChild(next);
            node = next;
        }
        node->addChild(selected());
        return root;
    };
    app->set(ax::FocusedWindow, AXElementRef(chain(30)));
    EXPECT_TRUE(adapter.findFocusedTextDescendant(app));
    app->set(ax::FocusedWindow, AXElementRef(chain(31)));
    EXPECT_FALSE(adapter.findFocusedTextDescendant(app));

    // Breadth: 2999 plain children after the window make the selected one node 3001.
    auto wide = [&](int plain) {
        auto root = FakeElement::make("root", pid);
        QList<FakeElementRef> children;
        // The plain leaves come first, so the selected element is the last node counted: window 1,
        // then 2998 leaves, then the selected one as number 3000. One more leaf makes it 3001.
        for (int i = 0; i < plain; ++i) children.append(FakeElement::make("leaf", pid));
        children.append(selected());
        root->addChildren(children);
        return root;
    };
    app->set(ax::FocusedWindow, AXElementRef(wide(2998)));
    EXPECT_TRUE(adapter.findFocusedTextDescendant(app));
    app->set(ax::FocusedWindow, AXElementRef(wide(2999)));
    EXPECT_FALSE(adapter.findFocusedTextDescendant(app));
}

TEST_F(AccessibilityRead, DescendantSearchPrefersTheFocusedEmptyCandidate) {
    auto app = d.addFrontApplication(pid, std::nullopt, std::nullopt);
    auto first = FakeElement::make("first", pid);
    first->set(ax::SelectedText, QString());
    auto focused = FakeElement::make("focused", pid);
    // Neither candidate has selected text: the first offers an empty text, this one a caret.
    // Standing later in the window, it can win only through its Focused flag.
    focused->set(ax::SelectedTextRange, AXTextRange{3, 0}).set(ax::Focused, true);
    d.window(pid)->addChildren({first, focused});
    EXPECT_EQ(adapter.findFocusedTextDescendant(app), focused);
    // Without the flag the two rank alike, and the one met first in the window is returned.
    focused->set(ax::Focused, false);
    EXPECT_EQ(adapter.findFocusedTextDescendant(app), first);
}

TEST_F(AccessibilityRead, BusyTargetIsAskedAgainFiveTimesAtMost) {
    auto app = d.addFrontApplication(pid, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    d.addTextField(pid, QStringLiteral("hello"), {0, 5});
    // Four failures are queued, so the fifth read is the first to succeed. That is the last try
    // allowed: one more failure would lose the focused element, as the second half shows.
    app->failNext(ax::FocusedUIElement, {kAXErrorCannotComplete, kAXErrorCannotComplete,
                                         kAXErrorCannotComplete, kAXErrorCannotComplete});
    const auto snapshot = read();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(app->readCount(ax::FocusedUIElement), 5);
    // Four pauses lie between five reads, 0.1 s each on average. The tolerance is there because
    // sums of doubles need not give 0.4 exactly.
    EXPECT_NEAR(d.clock.now(), 0.4, 1e-9);

    // Five busy answers: the focused element is given up (and nothing else offers one).
    app->failNext(ax::FocusedUIElement, {-25204, -25204, -25204, -25204, -25204});
    // The text field would otherwise still be found by the window search. Its window's children,
    // both ways to a window and the system-wide focus are all removed, so giving up on the focused
    // element leaves nothing to read.
    d.window(pid)->unset(ax::Children);
    app->unset(ax::FocusedWindow).unset(ax::Windows);
    d.accessibility.systemWide->fail(ax::FocusedUIElement, kAXErrorNoValue);
    d.accessibility.trusted = true;
    const auto failed = read(Purpose::plain, /*allowFallback=*/false);
    ASSERT_FALSE(failed);
    // The direct error leads to the fallback route, which is not allowed here.
    EXPECT_EQ(failed.error(), BridgeError::clipboardFallbackDisabled());
    // The second number is 3, as in the decision table's rows without a focused element: a target
    // that stays busy ends up the same as one that names no focus.
    EXPECT_EQ(trace(), captureTrace(3, 3, 0, 0, 0, 0));
}

TEST_F(AccessibilityRead, SystemWideFocusIsTheLastResort) {
    auto app = d.addFrontApplication(pid, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    app->fail(ax::FocusedUIElement, kAXErrorFailure);
    auto field = FakeElement::make("field", pid);
    // The element is not added to the window, so the window search cannot find it and the
    // system-wide focus is the one way to it.
    field->set(ax::SelectedText, QStringLiteral("elsewhere")).setSettable(ax::SelectedText, true);
    d.accessibility.systemWide->set(ax::FocusedUIElement, AXElementRef(field));

    // The front application names no focused element and its window has no text: the system-wide focus is
    // read, and the capture belongs to the front application.
    const auto fromFront = read();
    ASSERT_TRUE(fromFront) << fromFront.error().message().toStdString();
    EXPECT_EQ(fromFront->element, field);
    EXPECT_EQ(fromFront->payload.applicationName, QStringLiteral("Editor"));

    // Nothing in front: the application is the one that owns the element.
    d.workspace.frontmost.reset();
    // Only the front application was cleared; the editor is still registered under its id. The
    // element carries that id, and the name and identifier are found through it.
    const auto unowned = read();
    ASSERT_TRUE(unowned);
    EXPECT_EQ(unowned->payload.processIdentifier, pid);
    EXPECT_EQ(unowned->payload.bundleIdentifier, QStringLiteral("com.example.Editor"));

    // Nothing has a focus at all: the direct read fails with no focused element and the fallback is tried.
    d.workspace.frontmost = pid;
    // The application's own focus has been failing since the top of the test, so this takes away
    // the last source.
    d.accessibility.systemWide->fail(ax::FocusedUIElement, kAXErrorNoValue);
    const auto failed = adapter.readSelection(500, 500, false, Purpose::plain);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), BridgeError::clipboardFallbackDisabled());
    EXPECT_EQ(trace(), captureTrace(3, 3, 0, 0, 0, 0));
}

TEST_F(AccessibilityRead, OtherFailuresAreNotRetried) {
    auto app = d.addFrontApplication(pid, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    // A single failure is queued. One read and a clock still at 0 show that this error is accepted
    // at once, unlike kAXErrorCannotComplete, which is asked again after a pause.
    app->failNext(ax::FocusedUIElement, {kAXErrorFailure});
    d.accessibility.systemWide->fail(ax::FocusedUIElement, kAXErrorNoValue);
    app->unset(ax::FocusedWindow).unset(ax::Windows);
    const auto failed = read(Purpose::plain, false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(app->readCount(ax::FocusedUIElement), 1);
    EXPECT_EQ(d.clock.now(), 0.0);
}

TEST_F(AccessibilityRead, UntrustedProcessIsRefused) {
    d.addFrontApplication(pid, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    d.addTextField(pid, QStringLiteral("hello"), {0, 5});
    d.accessibility.trusted = false;
    // The field is readable and the fallback is allowed, yet neither is used. A missing permission
    // ends the capture, which the trace shows with 0 in the first place where failures that go on
    // have 3.
    const auto failed = read();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), BridgeError::accessibilityPermissionRequired());
    EXPECT_EQ(trace(), captureTrace(0, 4, 0, 0, 0, 0));
    EXPECT_FALSE(d.accessibility.trustChecks.contains(true));
}

TEST_F(AccessibilityRead, FileManagerIsRefusedUnderTheHotKeyOnly) {
    auto app = d.addFrontApplication(pid, QStringLiteral("com.apple.finder"), QStringLiteral("Finder"));
    d.addTextField(pid, QStringLiteral("report.txt"), {0, 6});
    const auto refused = read(Purpose::shortcut);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), BridgeError::noTextSelected());
    // The refusal comes before the application is asked for its focus, so a selected file name is
    // not even read. Under the plain purpose the same selection is returned.
    EXPECT_EQ(app->readCount(ax::FocusedUIElement), 0);
    EXPECT_TRUE(read(Purpose::plain));
}

// Emacs shows no text to accessibility and copies with its own key: its window is never searched for a text
// element, nor its menus for a Copy item (seconds on a large frame, during which the panel waits).
TEST_F(AccessibilityRead, EmacsIsReadWithItsCopyKeyWithoutSearchingItsWindowOrMenus) {
    auto app = d.addFrontApplication(pid, QStringLiteral("emacs"), QStringLiteral("Emacs"));
    for (RunningApplication& running : d.workspace.applications) running.family = ApplicationFamily::emacs;
    // The menu is there so that the count of 0 for the menu bar means it was not looked at, and
    // not that there was none.
    addEditMenu(app);
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("the region");
    d.pasteboard.primary = QStringLiteral("the region");
    const auto snapshot = read(Purpose::shortcut);
    ASSERT_TRUE(snapshot) << snapshot.error().message().toStdString();
    EXPECT_EQ(snapshot->payload.selectedText, QStringLiteral("the region"));
    EXPECT_EQ(app->readCount(ax::FocusedUIElement), 0);
    EXPECT_EQ(app->readCount(ax::MenuBar), 0);
}

TEST_F(AccessibilityRead, BrowsersAndCodeEditorsAreReadThroughTheClipboard) {
    const struct {
        const char* bundle;
        ApplicationFamily family;
        bool hasCopyItem;
        TracePairs expectedTrace;
    } cases[] = {
        {"com.google.Chrome.canary", ApplicationFamily::browser, true, captureTrace(2, 0, 0, 1, 0, 1)},
        {"com.microsoft.VSCodeInsiders", ApplicationFamily::codeEditor, false,
         captureTrace(2, 0, 0, 2, 0, 1)},
    };
    for (const auto& c : cases) {
        // The rows share the fixture's world, so the trace is cleared to keep the numbers of the
        // row before out of this one.
        SelectionCaptureTrace::shared().reset();
        auto app = d.addFrontApplication(pid, QString::fromUtf8(c.bundle), QStringLiteral("App"));
        for (RunningApplication& running : d.workspace.applications) running.family = c.family;
        // This selection, "ax", is perfectly readable. If the direct route were taken, the payload
        // would hold it instead of "copied text".
        d.addTextField(pid, QStringLiteral("ax text is stale"), {0, 2});
        FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
        target.selection = QStringLiteral("copied text");
        if (c.hasCopyItem) {
            target.attachCopyMenuItem(*addEditMenu(app));
        } else {
            target.ignoredCopies = 1;  // the second Command-C brings the text
        }
        const auto snapshot = read();
        ASSERT_TRUE(snapshot) << c.bundle << ": " << snapshot.error().message().toStdString();
        const SelectionPayload& p = snapshot->payload;
        EXPECT_EQ(p.selectedText, QStringLiteral("copied text"));
        // The clipboard brings text and nothing about its place, so range and context stay empty,
        // direct replacement is off, and the snapshot names the application itself as its element.
        EXPECT_FALSE(p.selectedRange.has_value());
        EXPECT_TRUE(p.contextBefore.isEmpty() && p.contextAfter.isEmpty());
        EXPECT_EQ(p.selectionMethod, QStringLiteral("keyboardClipboardFallback"));
        EXPECT_FALSE(p.supportsDirectReplacement);
        EXPECT_EQ(snapshot->element, app);
        // The fourth number separates the rows: 1 where the first copy brings the text, 2 where
        // the first is ignored and a second is needed.
        EXPECT_EQ(trace(), c.expectedTrace) << c.bundle;
    }
}

TEST_F(AccessibilityRead, TerminalSelectionWithoutRangeIsCopiedUnderTheHotKey) {
    auto app = d.addFrontApplication(pid, QStringLiteral("com.googlecode.iterm2"), QStringLiteral("iTerm"));
    auto field = d.addTextField(pid, QStringLiteral("$ make test"), {0, 0});
    // This replaces the empty text that goes with the {0, 0} range, leaving a selection whose text
    // is known but whose place is not.
    field->set(ax::SelectedText, QStringLiteral("make test"));
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("make test");
    auto copy = addEditMenu(app);
    target.attachCopyMenuItem(*copy);

    const auto copied = read(Purpose::shortcut);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->payload.selectionMethod, QStringLiteral("keyboardClipboardFallback"));
    // The direct error is 1, the number of an empty selection: under the hot key, text without a
    // range is not taken at its word. The 2 after it is an enabled Copy item, which then does the
    // copying.
    EXPECT_EQ(trace(), captureTrace(3, 1, 2, 1, 0, 0));

    // The same selection read on request is taken directly.
    SelectionCaptureTrace::shared().reset();
    const auto direct = read(Purpose::plain);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->payload.selectionMethod, QStringLiteral("accessibility"));

    // A disabled Copy item means nothing is selected.
    SelectionCaptureTrace::shared().reset();
    // The accessibility text still reads "make test", but under the hot key the disabled item
    // outweighs it and no copy is attempted.
    copy->set(ax::Enabled, false);
    const auto nothing = read(Purpose::shortcut);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error(), BridgeError::noTextSelected());
    EXPECT_EQ(trace(), captureTrace(0, 1, 3, 0, 0, 0));
}

// After a failed direct read: which failures go on to the keyboard-and-clipboard route, when the Copy item is
// looked for (and looked for again after 0.05 s), and what a disabled one means.
TEST(AccessibilityReadFallback, DirectFailureDecisionTable) {
    enum class Direct { noFocus, noSelectedText, emptySelection, emptySelectionBesideTheFocus, untrusted };
    enum class CopyItem { none, enabled, disabled };
    const struct {
        const char* name;
        Purpose purpose;
        Direct direct;
        CopyItem copyItem;
        std::optional<BridgeError> error;  // none: the copied text is returned
        // Read across the rows, the second number follows the direct failure: 1 empty selection, 2
        // no selected text, 3 no focused element, 4 untrusted. The third follows the Copy item: 0
        // not looked for, 1 not found, 2 enabled, 3 disabled. Plain rows have 0 there although an
        // enabled item exists.
        TracePairs trace;
        // The whole list is compared, so an empty one also demands that no pause was made. Only
        // the row without a Copy item has one, before the second look.
        QList<double> sleeps;
    } cases[] = {
        {"plain, no focused element",
         Purpose::plain,
         Direct::noFocus,
         CopyItem::enabled,
         std::nullopt,
         captureTrace(3, 3, 0, 1, 0, 0),
         {}},
        {"plain, no selected text",
         Purpose::plain,
         Direct::noSelectedText,
         CopyItem::enabled,
         std::nullopt,
         captureTrace(3, 2, 0, 1, 0, 0),
         {}},
        {"plain, empty selection",
         Purpose::plain,
         Direct::emptySelection,
         CopyItem::enabled,
         std::nullopt,
         captureTrace(3, 1, 0, 1, 0, 0),
         {}},
        {"plain, untrusted",
         Purpose::plain,
         Direct::untrusted,
         CopyItem::enabled,
         BridgeError::accessibilityPermissionRequired(),
         captureTrace(0, 4, 0, 0, 0, 0),
         {}},
        {"hot key, empty selection, Copy enabled",
         Purpose::shortcut,
         Direct::emptySelection,
         CopyItem::enabled,
         std::nullopt,
         captureTrace(3, 1, 2, 1, 0, 0),
         {}},
        {"hot key, empty selection, Copy disabled",
         Purpose::shortcut,
         Direct::emptySelection,
         CopyItem::disabled,
         BridgeError::noTextSelected(),
         captureTrace(0, 1, 3, 0, 0, 0),
         {}},
        // A text the program does not say holds the focus (found beside it, such as a slide's title box
        // while its text is being edited): the selection may be elsewhere, and a menu item's state may be
        // as the program last opened the menu.
        {"hot key, empty selection beside the focus, Copy disabled",
         Purpose::shortcut,
         Direct::emptySelectionBesideTheFocus,
         CopyItem::disabled,
         std::nullopt,
         captureTrace(3, 1, 3, 1, 0, 0),
         {}},
        {"hot key, empty selection, no Copy item",
         Purpose::shortcut,
         Direct::emptySelection,
         CopyItem::none,
         std::nullopt,
         captureTrace(3, 1, 1, 1, 0, 0),
         {0.05}},
        {"hot key, no focused element, Copy disabled",
         Purpose::shortcut,
         Direct::noFocus,
         CopyItem::disabled,
         std::nullopt,
         captureTrace(3, 3, 3, 1, 0, 0),
         {}},
        {"hot key, untrusted",
         Purpose::shortcut,
         Direct::untrusted,
         CopyItem::enabled,
         BridgeError::accessibilityPermissionRequired(),
         captureTrace(0, 4, 0, 0, 0, 0),
         {}},
        {"guard, empty selection, Copy disabled",
         Purpose::guardedReread,
         Direct::emptySelection,
         CopyItem::disabled,
         std::nullopt,
         captureTrace(3, 1, 3, 1, 0, 0),
         {}},
        {"guard, no selected text, Copy enabled",
         Purpose::guardedReread,
         Direct::noSelectedText,
         CopyItem::enabled,
         std::nullopt,
         captureTrace(3, 2, 2, 1, 0, 0),
         {}},
    };
    for (const auto& c : cases) {
        SelectionWorld w;
        constexpr std::int32_t pid = 42;
        auto app = w.d.addFrontApplication(pid, QStringLiteral("com.example.App"), QStringLiteral("App"));
        switch (c.direct) {
            case Direct::noFocus:
                app->fail(ax::FocusedUIElement, kAXErrorFailure);
                w.d.accessibility.systemWide->fail(ax::FocusedUIElement, kAXErrorNoValue);
                break;
            case Direct::noSelectedText:
                // The range has to go along with the text: if {1, 2} stayed, "el" would be cut
                // from "hello" and the direct read would succeed.
                w.d.addTextField(pid, QStringLiteral("hello"), {1, 2})
                    ->fail(ax::SelectedText, kAXErrorAttributeUnsupported)
                    .unset(ax::SelectedTextRange);
                break;
            case Direct::emptySelection:
                w.d.addTextField(pid, QStringLiteral("hello"), {2, 0});
                break;
            case Direct::emptySelectionBesideTheFocus:
                // The same caret as in the case above, apart from the flag. With Copy disabled
                // under the hot key, that flag decides between "no text selected" and going on to
                // copy.
                w.d.addTextField(pid, QStringLiteral("hello"), {2, 0})->set(ax::Focused, false);
                break;
            case Direct::untrusted:
                // A real selection, "el", so that the missing permission is the one thing that can
                // make this read fail.
                w.d.addTextField(pid, QStringLiteral("hello"), {1, 2});
                w.d.accessibility.trusted = false;
                break;
        }
        FakeTargetApplication target(w.d.clock, w.d.keyEvents, w.d.pasteboard, pid);
        // Differs from the field's "hello", so a row that returns it must have gone through the
        // clipboard.
        target.selection = QStringLiteral("copied");
        // Without an item the target is left with the keyboard, and the copy still has to succeed.
        if (c.copyItem != CopyItem::none) {
            target.attachCopyMenuItem(*w.addEditMenu(app, c.copyItem == CopyItem::enabled));
        }

        const auto result = w.adapter.readSelection(500, 500, true, c.purpose);
        if (c.error) {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), *c.error) << c.name;
        } else {
            ASSERT_TRUE(result) << c.name << ": " << result.error().message().toStdString();
            EXPECT_EQ(result->payload.selectedText, QStringLiteral("copied")) << c.name;
            EXPECT_EQ(result->payload.selectionMethod, QStringLiteral("keyboardClipboardFallback")) << c.name;
        }
        EXPECT_EQ(SelectionWorld::trace(), c.trace) << c.name;
        EXPECT_EQ(w.d.clock.sleeps, c.sleeps) << c.name;
    }
}

TEST_F(AccessibilityRead, CopyItemIsLookedForInTheEditMenuFirst) {
    auto app = d.addFrontApplication(pid, QStringLiteral("com.example.Files"), QStringLiteral("Files"));
    // An absent character or modifier leaves the attribute unset, which reads differently from an
    // empty text or a 0.
    auto item = [](const char* name, std::optional<QString> character,
                   std::optional<std::int64_t> modifiers) {
        auto e = FakeElement::make(name);
        if (character) e->set(ax::MenuItemCmdChar, *character);
        if (modifiers) e->set(ax::MenuItemCmdModifiers, *modifiers);
        return e;
    };
    auto barItem = [](std::optional<QString> title, const QList<FakeElementRef>& items) {
        auto menu = FakeElement::make("menu");
        menu->addChildren(items);
        auto e = FakeElement::make("bar item");
        if (title) e->set(ax::Title, *title);
        e->addChild(menu);
        return e;
    };
    // Ahead of the Edit menu, under a bar item without a title: an item with a modifier besides Command,
    // and a lowercase c whose modifiers cannot be read (Command alone), found only when Edit has none.
    auto copyPath = item("Copy Path", QStringLiteral("c"), std::nullopt);
    auto shifted = item("Copy Style", QStringLiteral("C"), 1);
    auto editCopy = item("Copy", QStringLiteral("C"), 0);
    auto bar = FakeElement::make("bar");
    bar->addChildren(
        {barItem(std::nullopt, {shifted, copyPath}), barItem(QStringLiteral("Edit"), {editCopy})});
    app->set(ax::MenuBar, AXElementRef(bar));
    const auto front = d.workspace.frontmostApplication();
    ASSERT_TRUE(adapter.findCopyCommand(front));
    // Edit is the second item of the bar, and copyPath ahead of it would match too. Getting
    // editCopy shows that the menu titled Edit is searched before the bar is gone through in
    // order.
    EXPECT_EQ(adapter.findCopyCommand(front)->element, editCopy);
    // The item has no Enabled attribute. That is reported as unknown rather than as disabled, a
    // difference that matters because a disabled Copy item can end a hot key read.
    EXPECT_EQ(adapter.findCopyCommand(front)->isEnabled, std::nullopt);

    // With modifiers of 8 the Edit item no longer counts as Copy, so the search falls back to the
    // rest of the bar. There it passes over shifted, which comes first, and takes copyPath.
    editCopy->set(ax::MenuItemCmdModifiers, std::int64_t(8));
    EXPECT_EQ(adapter.findCopyCommand(front)->element, copyPath);
    copyPath->set(ax::MenuItemCmdChar, QString());
    EXPECT_FALSE(adapter.findCopyCommand(front));
    EXPECT_FALSE(adapter.findCopyCommand(std::nullopt));
}

TEST_F(AccessibilityRead, CopyItemBeyondThe400thIsNotFound) {
    auto app = d.addFrontApplication(pid, QStringLiteral("com.example.Busy"), QStringLiteral("Busy"));
    auto copy = addEditMenu(app);  // Undo, Copy Style, Copy: the Copy item is the third examined
    // The casts rely on the fake handing back the very elements it was given. std::get throws if
    // the attribute holds another type, so a changed menu helper fails the test here.
    auto bar = std::static_pointer_cast<FakeElement>(
        std::get<AXElementRef>(app->copyAttributeValue(ax::MenuBar).value));
    EXPECT_EQ(adapter.findCopyCommand(d.workspace.frontmostApplication())->element, copy);

    // 398 items ahead of the Edit menu's three in a menu titled Edit make Copy the 401st.
    auto edit2 = FakeElement::make("Edit");
    auto menu = FakeElement::make("menu");
    QList<FakeElementRef> filler;
    for (int i = 0; i < 398; ++i) filler.append(FakeElement::make("item"));
    menu->addChildren(filler);
    edit2->set(ax::Title, QStringLiteral("Edit")).addChild(menu);
    auto bar2 = FakeElement::make("bar");
    auto original = std::static_pointer_cast<FakeElement>(
        std::get<QList<AXElementRef>>(bar->copyAttributeValue(ax::Children).value)[1]);
    // Both bar items have the title Edit, so preferring that title does not let the search skip
    // the filler. The filler items have no command character but still use up the limit: 398 + 3 =
    // 401.
    bar2->addChildren({edit2, original});
    app->set(ax::MenuBar, AXElementRef(bar2));
    EXPECT_FALSE(adapter.findCopyCommand(d.workspace.frontmostApplication()));

    // One filler item fewer gives 397 + 3 = 400, the last position examined. The menu, its bar
    // item and the bar are built anew because the earlier ones already hold the 398.
    filler.removeLast();
    auto menu3 = FakeElement::make("menu");
    menu3->addChildren(filler);
    auto edit3 = FakeElement::make("Edit");
    edit3->set(ax::Title, QStringLiteral("Edit")).addChild(menu3);
    auto bar3 = FakeElement::make("bar");
    bar3->addChildren({edit3, original});
    app->set(ax::MenuBar, AXElementRef(bar3));
    EXPECT_TRUE(adapter.findCopyCommand(d.workspace.frontmostApplication()));
}

TEST_F(AccessibilityRead, NoFrontApplicationForTheFallback) {
    d.workspace.frontmost.reset();
    d.accessibility.systemWide->fail(ax::FocusedUIElement, kAXErrorNoValue);
    // The fallback is allowed, but there is no application to copy from. The error carries the
    // code with which the system-wide focus failed, while its message stays free of it.
    const auto failed = read();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), BridgeError::focusedApplicationUnavailable(kAXErrorNoValue));
    EXPECT_EQ(failed.error().message(), QStringLiteral("Could not tell which program is in front."));
}

TEST_F(AccessibilityRead, WindowRaiseMakesTheWindowMainAndFocused) {
    d.addFrontApplication(pid, std::nullopt, std::nullopt);
    auto window = d.window(pid);
    adapter.raiseFocusedWindow(pid);
    EXPECT_EQ(window->actions, QList<QString>{ax::RaiseAction});
    // An assertion that stops the test, because the next lines index the list. They also fix the
    // order: the window is made main first and focused second.
    ASSERT_EQ(window->writes.size(), 2);
    EXPECT_EQ(window->writes[0].first, ax::Main);
    EXPECT_EQ(window->writes[1].first, ax::Focused);
    EXPECT_NEAR(d.clock.now(), 0.1, 1e-9);
}

}  // namespace
