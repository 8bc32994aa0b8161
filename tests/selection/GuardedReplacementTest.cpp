#include "SelectionFixture.h"

#include "selection/AppSelectionSession.h"
#include "selection/GuardedReplacementRequest.h"
#include "selection/PastedText.h"

#include <functional>
#include <limits>

#include <QElapsedTimer>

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
    } cases[] = {
        {"another application in front", [](GuardWorld& g, auto&) { g.d.workspace.frontmost = 77; },
         TracePairs{{"reason", 1}, {"error", 0}, {"expected_chars", 0}, {"current_chars", 0}}},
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
        EXPECT_EQ(result.error(), BridgeError::selectionChanged()) << c.name;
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
    EXPECT_EQ(adapter.replaceSelection(*snapshot, QStringLiteral("x"), true, false).error().message(),
              QStringLiteral("Could not replace the selected text (AX error -25204)."));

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

// A paste is only keys sent: the target's text is read back afterwards, where it shows any, and a paste that
// never arrives there leaves the rewrite unapplied.
TEST_F(Guard, APasteIsReadBackInTheTargetsText) {
    d.addFrontApplication(pid, QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
    setFamily(pid, ApplicationFamily::browser);
    field = d.addTextField(pid, QStringLiteral("page text and page"), {0, 4});
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, pid);
    target.selection = QStringLiteral("page");

    struct Case {
        const char* name;
        bool takesPaste;
        bool showsText;
        bool written;
        bool readBack;
        double shownAfter = 0;  // after the target took the text
    };
    const Case cases[] = {
        {"the text arrives", true, true, true, true},
        {"the text is taken at once and shows seconds later", true, true, true, true, 5.0},
        {"the text never arrives", false, true, false, false},
        {"no text to read back", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->set(ax::Value, QStringLiteral("page text and page"))
            .set(ax::SelectedTextRange, AXTextRange{0, 4})
            .set(ax::SelectedText, QStringLiteral("page"));
        const auto request = requestFromCapture(QStringLiteral("site"));
        if (!c.showsText) field->fail(ax::Value, kAXErrorAttributeUnsupported);
        std::optional<PasteTaker> takesPastes;
        if (c.takesPaste) takesPastes.emplace(d, field, 0.2, c.shownAfter);

        ReplacementWrite write;
        const double started = d.clock.now();
        const auto result = adapter.replaceSelectionIfCurrent(request, 500, 500, true, &write);
        EXPECT_EQ(result.has_value(), c.written) << (result ? "" : result.error().message().toStdString());
        if (!c.written) {
            EXPECT_EQ(result.error(), BridgeError::replacementNotApplied());
            // A few seconds at most when the text never arrives; the target here takes the paste (which
            // earns it longer) without ever showing it.
            EXPECT_LT(d.clock.now() - started, 9.0);
        }
        EXPECT_EQ(write.route, ReplacementStrategy::keyboardClipboard);
        EXPECT_EQ(write.readBack, c.readBack);
        if (c.takesPaste) {
            EXPECT_LT(d.clock.now() - started, c.shownAfter + 1.0);  // read back as soon as the text arrives
        }
        EXPECT_EQ(guardTrace(),
                  (TracePairs{{"reason", 0}, {"error", 0}, {"expected_chars", 0}, {"current_chars", 0}}));
        d.clock.runEventLoop(c.shownAfter + 3.0);
    }
}

TEST(PastedText, TheReplacementMustStandWhereTheSelectedTextStood) {
    const struct {
        const char16_t* before;
        const char16_t* after;
        const char16_t* selected;
        const char16_t* replacement;
        bool holds;
    } cases[] = {
        {u"teh cat sat", u"The cat sat", u"teh cat", u"The cat", true},
        {u"a teh cat, teh cat", u"a teh cat, The cat", u"teh cat", u"The cat", true},  // any occurrence
        {u"teh cat sat", u"teh cat sat", u"teh cat", u"The cat", false},               // nothing arrived
        {u"teh cat sat", u"The catteh cat sat", u"teh cat", u"The cat", false},  // inserted, not replaced
        {u"teh cat sat", u" sat", u"teh cat", u"The cat", false},                // only deleted
        {u"teh cat sat", u"The cat satX", u"teh cat", u"The cat", false},        // more changed
        {u"one\r\ntwo", u"one\nTWO", u"two", u"TWO", true},                      // stored line breaks
        {u"caf\u00e9 x", u"cafe\u0301 y", u"x", u"y", true},                     // canonically equal
        {u"same", u"same", u"same", u"same", true},                              // nothing to change
        {u"text", u"", u"", u"x", false},
    };
    for (const auto& c : cases) {
        const QString before = QString::fromUtf16(c.before), after = QString::fromUtf16(c.after);
        EXPECT_EQ(holdsPastedReplacement(before, after, QString::fromUtf16(c.selected),
                                         QString::fromUtf16(c.replacement)),
                  c.holds)
            << before.toStdString() << " -> " << after.toStdString();
    }
}

// A long text where the selection stands many times is checked in time that grows with the text: 100 KB
// and 1 MB of "the cat " with the last one replaced (each poll of the paste's arrival reads it again).
TEST(PastedText, ALongTextWithTheSelectionEverywhereIsCheckedInLinearTime) {
    for (const int copies : {12'500, 125'000}) {
        const QString before = QStringLiteral("the cat ").repeated(copies);
        const QString after = before.chopped(8) + QStringLiteral("The dog ");
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(
            holdsPastedReplacement(before, after, QStringLiteral("the cat"), QStringLiteral("The dog")));
        EXPECT_FALSE(
            holdsPastedReplacement(before, before, QStringLiteral("the cat"), QStringLiteral("The dog")));
        EXPECT_LT(clock.elapsed(), 2000) << copies;
    }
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
