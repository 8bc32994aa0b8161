/*
 * Drives QuenmarAccessibilityService against a fake desktop, checking which calls touch the
 * target, which go through the clipboard and which are refused first. Each test starts from the
 * same text field with "two" selected, then bends one condition, such as a field that refuses
 * direct writes, and calls the service. Results are judged from what the fakes recorded: writes to
 * the field, posted keys, attribute reads and permission checks. Time comes from the fake clock
 * that the desktop and the release scheduler share, so clipboard restores need no real waiting.
 */
#include "SelectionFixture.h"

#include "selection/QuenmarAccessibilityService.h"

using namespace quenmar;
using namespace quenmar::test;
using namespace quenmar::platform;

namespace {

class Service : public ::testing::Test {
protected:
    // Both traces are process-wide, so counts left by an earlier test would leak into this one
    // without the resets. The range {4, 3} starts after "one " and covers "two".
    Service() {
        SelectionCaptureTrace::shared().reset();
        ReplacementGuardTrace::shared().reset();
        app = d.addFrontApplication(42, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        field = d.addTextField(42, QStringLiteral("one two three"), {4, 3});
    }

    // Declaration order matters: the scheduler takes the desktop's clock and the service takes
    // both, so the desktop must be built first and destroyed last.
    FakeDesktop d;
    std::shared_ptr<FakeReleaseScheduler> scheduler = std::make_shared<FakeReleaseScheduler>(d.clock);
    QuenmarAccessibilityService service{d.desktop(), scheduler};
    FakeElementRef app;
    FakeElementRef field;
};

TEST_F(Service, PermissionCheckPassesThePromptWish) {
    d.accessibility.trusted = false;
    EXPECT_FALSE(service.hasPermission(false));
    EXPECT_FALSE(service.hasPermission(true));
    EXPECT_EQ(d.accessibility.trustChecks, (QList<bool>{false, true}));
}

// An empty replacement is refused even before the permission check, which is why the list of trust
// checks stays empty as well as the focus read count.
TEST_F(Service, EmptyReplacementFailsBeforeTheTargetIsTouched) {
    const auto result = service.replaceCurrentSelection(QString(), 500, 500);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), QStringLiteral("Replacement text must not be empty."));
    EXPECT_EQ(app->readCount(ax::FocusedUIElement), 0);
    EXPECT_TRUE(d.accessibility.trustChecks.isEmpty());
}

TEST_F(Service, ReplaceCurrentSelectionWritesWithoutGuard) {
    // Five key presses since the start do not stop this write, because the call carries no
    // expected input activity to compare them with.
    d.inputCounters.press(InputEventType::keyDown, 5);
    ASSERT_TRUE(service.replaceCurrentSelection(QStringLiteral("2"), 500, 500));
    ASSERT_EQ(field->writes.size(), 1);
    EXPECT_EQ(std::get<QString>(field->writes[0].second), QStringLiteral("2"));
    EXPECT_FALSE(service.hasPendingPasteboardRestore());
}

TEST_F(Service, KeyboardRoutePasteLeavesARestorePendingUntilTheEventLoopRuns) {
    // With the selected text not settable, the write has to go through the clipboard and the paste
    // keys instead of the field's attribute.
    field->setSettable(ax::SelectedText, false);
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, 42);
    PasteTaker takesPastes(d, field);
    target.selection = QStringLiteral("two");
    d.pasteboard.copyString(QStringLiteral("the user's clipboard"));

    ASSERT_TRUE(service.replaceCurrentSelection(QStringLiteral("2"), 500, 500));
    ASSERT_EQ(d.keyEvents.posted.size(), 2);  // a fresh copy to compare, then the paste
    EXPECT_EQ(d.keyEvents.posted[1].keyCode, keycode::V);
    EXPECT_TRUE(service.hasPendingPasteboardRestore());

    // The wait must come before the clipboard is compared: until the restore has run, the
    // pasteboard is still held for the paste.
    service.waitForPendingPasteboardRestores();
    EXPECT_FALSE(service.hasPendingPasteboardRestore());
    EXPECT_EQ(target.pasted.last().first, QStringLiteral("2"));
    EXPECT_EQ(d.pasteboard.storedString(), QStringLiteral("the user's clipboard"));
    EXPECT_LT(d.clock.now(), 3.5);
}

// The same field gives two answers: a capture with its last argument false reports the disabled
// fallback, while readSelectionText, which takes no such argument, still returns "two".
TEST_F(Service, ApplicationSettingCanForbidTheFallbackWhileTheBridgeMayUseIt) {
    field->setSettable(ax::SelectedText, false);
    const auto session = service.captureSelection(500, 500, false);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error(), BridgeError::clipboardFallbackDisabled());
    EXPECT_EQ(service.readSelectionText(500, 500).value(), QStringLiteral("two"));
}

TEST_F(Service, CapturesWrapTheSelectionInASession) {
    const auto session = service.captureSelection(2, 2, true);
    ASSERT_TRUE(session);
    EXPECT_EQ((*session)->details().selectedText, QStringLiteral("two"));
    // The limit of 2 keeps the characters nearest the selection: "one " before "two" is cut to "e
    // ".
    EXPECT_EQ((*session)->details().contextBefore, QStringLiteral("e "));
    EXPECT_TRUE((*session)->replaceIfCurrent(QStringLiteral("2")));

    // The new front application has "file" of "file.txt" selected, yet captureSelectionOrChat
    // reports no selected text where the plain capture of the same field succeeds.
    d.addFrontApplication(43, QStringLiteral("com.cocoatech.PathFinder"), QStringLiteral("Path Finder"));
    d.addTextField(43, QStringLiteral("file.txt"), {0, 4});
    EXPECT_EQ(service.captureSelectionOrChat(500, 500, true).error(), BridgeError::noTextSelected());
    EXPECT_TRUE(service.captureSelection(500, 500, true));
}

TEST_F(Service, GuardedRequestIsDecodedBeforeTheGuardRuns) {
    // Seeds one entry, so a rejected request that cleared the trace or counted the same reason
    // again would change the 1 checked after the loop.
    ReplacementGuardTrace::shared().record(ReplacementGuardTrace::Reason::notFrontmost, 0, 0, 0);
    // A request whose expected text is written as given, byte for byte.
    const auto withExpectedText = [](const QByteArray& text) {
        // The text is spliced in without escaping, so control characters and broken escapes reach
        // the decoder as they are.
        return R"({"expectedText":")" + text +
               R"(","expectedProcessIdentifier":42,"replacementText":"2","expectedInputActivity":)"
               R"({"keyDownCount":0,"leftMouseDownCount":0,"rightMouseDownCount":0,"otherMouseDownCount":0}})";
    };
    // A missing replacementText counts as invalid JSON, while one that is present but empty gets
    // the message about empty text. The NUL case passes its length of 4 explicitly, since a plain
    // C string would end after "tw".
    const struct {
        QByteArray data;
        const char* message;
    } cases[] = {
        {"  \n", "Guarded replacement request is invalid JSON."},
        // Not JSON to a standard decoder, though Qt's parser takes them.
        {withExpectedText(QByteArray("tw\0o", 4)), "Guarded replacement request is invalid JSON."},
        {withExpectedText("tw\no"), "Guarded replacement request is invalid JSON."},
        {withExpectedText("tw\to"), "Guarded replacement request is invalid JSON."},
        {withExpectedText(R"(tw\xo)"), "Guarded replacement request is invalid JSON."},
        {withExpectedText(R"(\ud83d)"), "Guarded replacement request is invalid JSON."},
        {R"({"expectedText":"two","expectedProcessIdentifier":42,"expectedInputActivity":{"keyDownCount":0,)"
         R"("leftMouseDownCount":0,"rightMouseDownCount":0,"otherMouseDownCount":0}})",
         "Guarded replacement request is invalid JSON."},
        {R"({"expectedText":"","expectedProcessIdentifier":42,"replacementText":"2","expectedInputActivity":)"
         R"({"keyDownCount":0,"leftMouseDownCount":0,"rightMouseDownCount":0,"otherMouseDownCount":0}})",
         "Expected and replacement text must not be empty."},
        {R"({"expectedText":"two","expectedProcessIdentifier":42,"replacementText":"","expectedInputActivity":)"
         R"({"keyDownCount":0,"leftMouseDownCount":0,"rightMouseDownCount":0,"otherMouseDownCount":0}})",
         "Expected and replacement text must not be empty."},
    };
    for (const auto& c : cases) {
        const auto result = service.replaceSelectionIfCurrent(c.data, 500, 500);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), BridgeError::invalidInput(QString::fromUtf8(c.message)));
    }
    EXPECT_EQ(ReplacementGuardTrace::shared().snapshot().first().second, 1);  // untouched
    EXPECT_EQ(app->readCount(ax::FocusedUIElement), 0);

    // Matches the fixture in process, bundle, text and range, and its zero counts hold because no
    // input was pressed in this test.
    const QByteArray valid =
        R"({"expectedText":"two","expectedProcessIdentifier":42,"expectedBundleIdentifier":"com.example.Editor",)"
        R"("expectedSelectedRange":{"location":4,"length":3},"replacementText":"2","expectedInputActivity":)"
        R"({"keyDownCount":0,"leftMouseDownCount":0,"rightMouseDownCount":0,"otherMouseDownCount":0}})";
    ASSERT_TRUE(service.replaceSelectionIfCurrent(valid, 500, 500));
    EXPECT_EQ(std::get<QString>(field->writes.last().second), QStringLiteral("2"));
}

}  // namespace
