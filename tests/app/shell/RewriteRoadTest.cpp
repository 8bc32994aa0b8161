// The road from the shortcut to a rewritten selection, over the fake desktop, the fake engine and the fake
// clock: the registration, the waits for released keys, the capture, the panel's actions and the rewrite's
// outcomes.

#include "ShellTestSupport.h"
#include "app/assistwindow/AssistWindowTexts.h"
#include "platform/Accessibility.h"
#include "selection/AppSelectionSession.h"
#include "selection/ClipboardHold.h"
#include "selection/FakePasteTaker.h"
#include "support/FakeTargetApplication.h"
#include "support/assistwindow/FakeAssistTabHost.h"

#include <QFile>
#include <QJsonValue>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace rewrite_road_test {
namespace {

constexpr std::uint32_t kR = 15;
constexpr std::uint32_t kV = 9;
constexpr std::uint32_t kCommandShift = 0x0300;
constexpr std::int32_t kEditor = 42;

int position(PanelAction action) {
    return action.position();
}

// Public so that tables of cases can build a fresh road per case.
struct RoadWorld {
    RoadWorld() {
        fixture.desktop.addFrontApplication(kEditor, QStringLiteral("com.example.Editor"),
                                            QStringLiteral("Editor"));
        field = fixture.desktop.addTextField(kEditor, QStringLiteral("one two three"), {4, 3});
    }

    AppDelegate& launch() {
        AppDelegate& delegate = fixture.launch();
        fixture.desktop.clock.runEventLoop(0);
        return delegate;
    }

    // The shortcut pressed now; runs the fake event loop for `seconds`.
    void pressShortcut(double seconds = 1.0) {
        EXPECT_TRUE(fixture.hotKeys.press(kR, kCommandShift));
        fixture.desktop.clock.runEventLoop(seconds);
    }

    void choose(PanelAction action) { fixture.panel->onAction(position(action)); }

    int rewriteRuns() {
        int count = 0;
        for (const FakeEngineRun& run : fixture.engine.runs())
            count += run.arguments.value(0) == QStringLiteral("rewrite-request") ? 1 : 0;
        return count;
    }

    QStringList logLines(const QString& event) const {
        QStringList lines;
        for (const QString& line : fixture.log().split('\n')) {
            if (line.contains(QStringLiteral(" ") + event + QStringLiteral(" "))) lines << line;
        }
        return lines;
    }

    ShellFixture fixture;
    FakeElementRef field;
    std::unique_ptr<PasteTaker> pasteTaker;  // the field takes what is pasted, when set
    bool takesPastes = true;                 // the program reads what a paste stages on the clipboard
};

class RewriteRoad : public ::testing::Test, public RoadWorld {};

TEST_F(RewriteRoad, TheShortcutRegistersItsKeyPositionAndOnlyIdOneIsHandled) {
    AppDelegate& delegate = launch();
    EXPECT_EQ(fixture.hotKeys.registered(), (QList<FakeHotKeys::Registration>{{kR, kCommandShift, 1}}));
    EXPECT_FALSE(fixture.hotKeys.pressId(2));
    fixture.desktop.clock.runEventLoop(1.0);
    EXPECT_EQ(delegate.panelController()->presentationState(), PresentationState::hidden);

    // Super+Shift+V is the V position with the same modifiers.
    AppConfiguration configuration = delegate.configuration();
    configuration.hotKey = HotKeyChoice::commandShiftV;
    EXPECT_FALSE(delegate.applyConfiguration(configuration).has_value());
    EXPECT_EQ(fixture.hotKeys.registered(), (QList<FakeHotKeys::Registration>{{kV, kCommandShift, 1}}));
    EXPECT_EQ(fixture.hotKeys.handlerCount(), 1);  // the old handler went with the old registration
}

TEST_F(RewriteRoad, AShortcutThatIsTakenKeepsTheOldOne) {
    AppDelegate& delegate = launch();
    fixture.hotKeys.taken = {{kV, kCommandShift}};
    AppConfiguration configuration = delegate.configuration();
    configuration.hotKey = HotKeyChoice::commandShiftV;
    const auto failure = delegate.applyConfiguration(configuration);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message(), QString("Could not register Super+Shift+V: the key is taken by another "
                                          "program. Choose another shortcut."));
    EXPECT_EQ(delegate.hotKeyChoice(), HotKeyChoice::commandShiftR);
    EXPECT_EQ(fixture.hotKeys.registered(), (QList<FakeHotKeys::Registration>{{kR, kCommandShift, 1}}));
    EXPECT_EQ(fixture.hotKeys.handlerCount(), 1);
    pressShortcut();
    EXPECT_EQ(delegate.panelController()->presentationState(), PresentationState::actions);

    // Without a desktop that takes shortcuts, registration fails with the event system's status.
    fixture.hotKeys.installStatus = platform::hotKeyStatus::internalError;
    configuration.hotKey = HotKeyChoice::controlShiftR;
    EXPECT_EQ(delegate.applyConfiguration(configuration)->message(),
              QString("Could not register Ctrl+Shift+R: global shortcuts need an X11 session. Choose another "
                      "shortcut."));

    // The other refusals in the desktop's words; a status it has no words for adds nothing.
    const std::pair<std::int32_t, QString> refusals[] = {
        {platform::hotKeyStatus::invalidKey, ": this keyboard cannot type that combination"}, {-50, ""}};
    for (const auto& [status, reason] : refusals) {
        EXPECT_EQ(GlobalHotKeyError::registrationFailed(HotKeyChoice::controlShiftR, status).message(),
                  "Could not register Ctrl+Shift+R" + reason + ". Choose another shortcut.");
    }
}

TEST_F(RewriteRoad, ThePanelWaitsForTheShortcutsKeysToBeReleased) {
    const struct {
        const char* name;
        double modifiersUntil;
        double shortcutKeyUntil;
        double opensAt;
    } cases[] = {
        {"released at once", -1, -1, 0.0},
        {"released within the first step", 0.03, -1, 0.04},
        {"the shortcut's own key still down", -1, 0.1, 0.12},
        {"held for a second: opens at the eleventh look", 1.0, -1, 0.40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShellFixture local;
        local.desktop.addFrontApplication(kEditor, QStringLiteral("com.example.Editor"),
                                          QStringLiteral("Editor"));
        local.desktop.addTextField(kEditor, QStringLiteral("one two three"), {4, 3});
        local.launch();
        const double start = local.desktop.clock.now();
        local.desktop.heldKeys.modifiersUntil = start + c.modifiersUntil;
        local.desktop.heldKeys.key = std::uint16_t(kR);
        local.desktop.heldKeys.keyUntil = start + c.shortcutKeyUntil;
        ASSERT_TRUE(local.hotKeys.press(kR, kCommandShift));
        local.desktop.clock.runEventLoop(2.0);
        ASSERT_EQ(local.panel->presentedAt.size(), 1);
        EXPECT_NEAR(local.panel->presentedAt[0] - start, c.opensAt, 1e-6);
        EXPECT_LE(local.desktop.heldKeys.readings.size(), 11);
    }
}

TEST_F(RewriteRoad, TheCaptureOpensThePanelWithThePreviewAndLogsOneLine) {
    launch();
    pressShortcut();
    const RewritePanelContent& content = fixture.panel->content;
    EXPECT_EQ(content.previewLine, QString("“two”"));
    EXPECT_EQ(content.countLine, QString("3 characters selected"));
    EXPECT_EQ(content.footer, QString("gemma3 on 127.0.0.1"));
    EXPECT_EQ(content.enabledActions, QList<bool>(11, true));
    EXPECT_EQ(fixture.delegate->rewriteTargetApplication(), kEditor);
    EXPECT_FALSE(fixture.delegate->selectionCaptureInProgress);
    const QStringList lines = logLines("shortcut.capture");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(" route=1 error=0 copy_item=0 key_presses=0 menu_presses=0 web=0 ms=0"))
        << lines[0].toStdString();

    // A second press while the actions show leaves the one panel and captures nothing.
    pressShortcut();
    EXPECT_EQ(fixture.panel->presentedAt.size(), 1);
    EXPECT_EQ(logLines("shortcut.capture").size(), 1);

    // Escape dismisses and hands the focus back to the application the panel worked on.
    fixture.panel->onEscape();
    EXPECT_EQ(fixture.delegate->panelController()->presentationState(), PresentationState::hidden);
    EXPECT_EQ(fixture.desktop.workspace.activations, QList<std::int32_t>{kEditor});
}

TEST_F(RewriteRoad, CaptureOutcomes) {
    // An application without a readable text field that ignores the copy keys (or takes them for something
    // else): its selection could not be read, which is not the same as nothing selected (of no known family,
    // it gets one Ctrl+C, waited for as long as two). No permission: the error state. Each capture logs its
    // line with the time last.
    launch();
    fixture.desktop.addFrontApplication(43, QStringLiteral("com.example.Silent"), QStringLiteral("Silent"));
    pressShortcut(5.0);
    EXPECT_EQ(fixture.delegate->panelController()->presentationState(), PresentationState::actions);
    EXPECT_EQ(fixture.panel->content.previewLine, QString("Could not read the selection from this program"));
    EXPECT_EQ(fixture.panel->content.countLine, QString());
    EXPECT_EQ(fixture.panel->content.footer,
              QString("gemma3 on 127.0.0.1\nNothing was copied · only Explain / Ask is available"));
    QList<bool> onlyExplain(11, false);
    onlyExplain[8] = true;
    EXPECT_EQ(fixture.panel->content.enabledActions, onlyExplain);
    EXPECT_EQ(fixture.panel->content.contentSize, QSize(306, 278));
    EXPECT_EQ(fixture.delegate->rewriteTargetApplication(), 43);

    // Buttons other than Explain / Ask only say why they cannot act; Explain / Ask opens a plain chat.
    choose(PanelAction::rewrite(RewriteMode::grammar));
    EXPECT_EQ(fixture.delegate->panelController()->presentationState(), PresentationState::actions);
    EXPECT_TRUE(fixture.panel->content.status.startsWith("Nothing was copied from this program"));
    choose(PanelAction::assist(AssistTask::explain));
    EXPECT_EQ(fixture.delegate->panelController()->presentationState(), PresentationState::hidden);
    ASSERT_EQ(fixture.assistWindows.size(), 1);
    EXPECT_EQ(fixture.assistWindows.last()->controls.heading, QString("Ask Quenmar"));
    EXPECT_TRUE(fixture.assistWindows.last()->visible);

    fixture.desktop.accessibility.trusted = false;
    pressShortcut();
    EXPECT_EQ(fixture.delegate->panelController()->presentationState(), PresentationState::error);
    EXPECT_EQ(fixture.panel->content.status, BridgeError::accessibilityPermissionRequired().message());
    EXPECT_EQ(fixture.panel->content.contentSize, QSize(306, 368));
    const QStringList lines = logLines("shortcut.capture");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(
        QRegularExpression(" key_presses=1 menu_presses=0 web=0 ms=2[0-9]{3}$").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" ms=0")) << lines[1].toStdString();
    EXPECT_FALSE(fixture.delegate->selectionCaptureInProgress);
}

// A capture that fails after one that read a selection shows only what it found: the earlier read's text is
// not beside the message, no action is offered (Ctrl+1 would do nothing), and the message is in this
// desktop's words; the accessibility code it leaves out is in the capture's log line.
TEST_F(RewriteRoad, AFailedCaptureShowsOnlyWhatItFound) {
    launch();
    pressShortcut();
    ASSERT_EQ(fixture.panel->content.previewLine, QString("“two”"));
    fixture.panel->onEscape();
    // A window in front that no program can be named for yet.
    fixture.desktop.workspace.frontmost.reset();
    fixture.desktop.accessibility.systemWide->fail(platform::ax::FocusedUIElement, platform::kAXErrorNoValue);
    pressShortcut();
    const RewritePanelContent& content = fixture.panel->content;
    EXPECT_EQ(fixture.delegate->panelController()->presentationState(), PresentationState::error);
    EXPECT_EQ(content.status, QString("Could not tell which program is in front."));
    EXPECT_EQ(content.previewLine, QString("No selection was read"));
    EXPECT_EQ(content.countLine, QString());
    EXPECT_EQ(content.footer, QString("gemma3 on 127.0.0.1"));
    EXPECT_EQ(content.enabledActions, QList<bool>(11, false));
    choose(PanelAction::rewrite(RewriteMode::grammar));
    fixture.desktop.clock.runEventLoop(1.0);
    EXPECT_EQ(rewriteRuns(), 0);
    const QStringList lines = logLines("shortcut.capture");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(QRegularExpression(" error=3 .* code=-25212 ms=[0-9]+$").match(lines[1]).hasMatch())
        << lines[1].toStdString();
}

TEST_F(RewriteRoad, ARewriteIsWrittenBackAndTheRoadEndsIdle) {
    fixture.engine.setScript(FakeEngineScript().whenAny().readInput().out("{\"replacementText\":\"2\"}"));
    AppDelegate& delegate = launch();
    pressShortcut();
    // The panel's Control is held a little after the choice: the rewrite waits for it.
    fixture.desktop.heldKeys.modifiersUntil = fixture.desktop.clock.now() + 0.15;
    fixture.desktop.workspace.frontmost = FakeWorkspace().frontmost;  // the panel took the front
    choose(PanelAction::rewrite(RewriteMode::grammar));
    EXPECT_EQ(fixture.desktop.workspace.activations, QList<std::int32_t>{kEditor});
    EXPECT_TRUE(delegate.requestInProgress);
    EXPECT_TRUE(fixture.status->busy);
    EXPECT_TRUE(fixture.assist->anythingRunning());
    EXPECT_FALSE(fixture.panel->visible);
    fixture.desktop.clock.runEventLoop(0.12);
    EXPECT_EQ(rewriteRuns(), 0);  // still held at 0.08 and 0.12
    fixture.desktop.clock.runEventLoop(0.1);
    ASSERT_TRUE(waitUntil([&] { return !delegate.requestInProgress; }));
    EXPECT_EQ(fixture.engine.runs().last().arguments, (QStringList{"rewrite-request", "--mode", "grammar"}));
    ASSERT_EQ(field->writes.size(), 1);
    EXPECT_EQ(std::get<QString>(field->writes[0].second), QString("2"));
    EXPECT_FALSE(fixture.status->busy);
    EXPECT_FALSE(fixture.assist->anythingRunning());
    EXPECT_EQ(delegate.panelController()->presentationState(), PresentationState::hidden);
    EXPECT_TRUE(delegate.mayStartOutsideTab());
    const QStringList applied = logLines("rewrite.applied");
    ASSERT_EQ(applied.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(" rewrite.applied route=1 readback=1 ms=[0-9]+$").match(applied[0]).hasMatch())
        << applied[0].toStdString();
}

// A paste is only keys sent, and a busy program may handle them late: one the program has not taken while it
// was looked for is told as not taken yet (never as a document left unchanged, while it may still land), the
// rewrite a click away. The rewrite pasted late in place is told as soon as it shows (nothing more to look
// at); otherwise, once its time is up and the person's clipboard is back, the document is looked at again and
// the notice says what stands there: the person's text as it was, read or never taken.
TEST_F(RewriteRoad, APasteTheProgramHasNotTakenYetIsToldSoThenWhatBecameOfIt) {
    const struct {
        const char* name;
        std::optional<double> pastesAfter;  // the program pastes that late
        bool read;                          // it reads the clipboard without pasting
        LatePaste late;
        bool lookAtDocument;
    } cases[] = {
        {"pasted late", 9.0, false, {LatePaste::Ending::restored, true, LatePaste::Found::inPlace}, false},
        {"read, never pasted",
         std::nullopt,
         true,
         {LatePaste::Ending::restored, true, LatePaste::Found::absent},
         true},
        {"never taken",
         std::nullopt,
         false,
         {LatePaste::Ending::restored, false, LatePaste::Found::absent},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoadWorld t;
        t.fixture.engine.setScript(
            FakeEngineScript().whenAny().readInput().out(R"({"replacementText":"2"})"));
        t.field->setSettable(platform::ax::SelectedText, false);
        FakeTargetApplication target(t.fixture.desktop.clock, t.fixture.desktop.keyEvents,
                                     t.fixture.desktop.pasteboard, kEditor);
        target.selection = QStringLiteral("two");
        target.pasteReadDelay.reset();
        std::optional<PasteTaker> taker;
        if (c.pastesAfter) taker.emplace(t.fixture.desktop, t.field, *c.pastesAfter);
        AppDelegate& delegate = t.launch();
        t.pressShortcut();
        t.choose(PanelAction::rewrite(RewriteMode::grammar));
        t.fixture.desktop.clock.runEventLoop(0.1);
        ASSERT_TRUE(waitUntil([&] { return !delegate.requestInProgress; }));
        EXPECT_TRUE(t.fixture.assistWindows.isEmpty());
        EXPECT_EQ(delegate.panelController()->presentationState(), PresentationState::notice);
        const RewritePanelContent& content = t.fixture.panel->content;
        EXPECT_TRUE(content.status.startsWith(writeSentence(WriteCheck::pasteNotYetTaken)))
            << content.status.toStdString();
        EXPECT_TRUE(content.offersRewrite);
        const QStringList lines = t.logLines("rewrite.unverified");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(
            QRegularExpression(" rewrite.unverified route=2 check=10 ms=[0-9]+$").match(lines[0]).hasMatch())
            << lines[0].toStdString();

        // Read or not, nothing saw it arrive: the clipboard keeps it until nothing of ours can be pasted.
        if (c.read) {
            EXPECT_EQ(t.fixture.desktop.pasteboard.stringReadBy(kEditor), QStringLiteral("2"));
        }
        // Pasted late, it is told half a second after it arrived, long before the bound.
        const double keysAt = t.fixture.desktop.keyEvents.posted.last().time;
        t.fixture.desktop.clock.runEventLoop(keysAt + c.pastesAfter.value_or(ClipboardHold::kLongestHold) +
                                             0.5 - t.fixture.desktop.clock.now());
        const QString late = latePasteSentence(c.late);
        ASSERT_TRUE(waitUntil([&] { return content.status.startsWith(late); }))
            << content.status.toStdString();
        EXPECT_EQ(content.status != late, c.lookAtDocument) << content.status.toStdString();
        EXPECT_TRUE(content.offersRewrite);
        t.fixture.desktop.clock.runEventLoop(ClipboardHold::kLongestHold);
    }
}

// A second rewrite while the first one's rewrite is still kept on the clipboard for a late paste replaces
// nothing the first staged: it waits a moment, then is declined with its own sentence (its rewrite offered in
// a window, nothing typed). The first's outcome speaks of the first only, and the person's clipboard comes
// back once, at the first's bound.
TEST_F(RewriteRoad, ASecondRewriteDuringAHoldIsDeclinedAndThePersonsClipboardComesBackOnce) {
    FakeAssistTabHost host;  // outlives the windows it holds
    RoadWorld t;
    t.fixture.assistTabHost = &host;
    t.fixture.engine.setScript(FakeEngineScript().whenAny().readInput().out(R"({"replacementText":"2"})"));
    t.field->setSettable(platform::ax::SelectedText, false);
    FakeTargetApplication target(t.fixture.desktop.clock, t.fixture.desktop.keyEvents,
                                 t.fixture.desktop.pasteboard, kEditor);
    target.selection = QStringLiteral("two");
    target.pasteReadDelay.reset();
    const QString password = QStringLiteral("the person's password");
    t.fixture.desktop.pasteboard.copyString(password, 77);
    AppDelegate& delegate = t.launch();
    const RewritePanelContent& content = t.fixture.panel->content;
    const double first = t.fixture.desktop.clock.now();
    t.pressShortcut();
    t.choose(PanelAction::rewrite(RewriteMode::grammar));
    t.fixture.desktop.clock.runEventLoop(0.1);
    ASSERT_TRUE(waitUntil([&] { return !delegate.requestInProgress; }));
    ASSERT_EQ(delegate.panelController()->presentationState(), PresentationState::notice);
    EXPECT_TRUE(content.status.startsWith(writeSentence(WriteCheck::pasteNotYetTaken)))
        << content.status.toStdString();

    const qsizetype keys = t.fixture.desktop.keyEvents.posted.size();
    const qsizetype changes = t.fixture.desktop.pasteboard.changeCount();
    t.pressShortcut();
    t.choose(PanelAction::rewrite(RewriteMode::grammar));
    t.fixture.desktop.clock.runEventLoop(0.1);
    ASSERT_TRUE(waitUntil([&] { return !delegate.requestInProgress; }));
    ASSERT_EQ(t.fixture.assistWindows.size(), 1);
    EXPECT_EQ(t.fixture.assistWindows.last()->controls.status,
              AssistWindowTexts::unwrittenStatus(BridgeError::earlierPasteAwaited().message()));
    EXPECT_EQ(t.fixture.desktop.keyEvents.posted.size(), keys);
    EXPECT_EQ(t.fixture.desktop.pasteboard.changeCount(), changes) << "the clipboard is left alone";

    t.fixture.desktop.clock.runEventLoop(first + ClipboardHold::kLongestHold + 3.0 -
                                         t.fixture.desktop.clock.now());
    EXPECT_EQ(t.fixture.desktop.pasteboard.storedString(), password);
    for (const auto& posted : t.fixture.notifications.posted)
        EXPECT_NE(posted.body, latePasteSentence({LatePaste::Ending::handedOn, false}));
    EXPECT_TRUE(target.pasted.isEmpty());
}

// A person who brings another program up after choosing the rewrite has moved on: the road does not raise
// the target again nor type into either program, even once the target is back in front, and offers the
// rewrite saying what it saw, in a window that leaves the keyboard with the program in front. Only a program
// that stays in front half a second shows it: a window manager slow to give the focus back, or a window
// another program raised for a moment, is in front for less, and the rewrite is then written. A choice
// taken up late may find the person already elsewhere: nothing is raised over that program while it is in
// front, and the target comes back only once no other program is.
TEST_F(RewriteRoad, OnlyAProgramThatStaysInFrontMeansThePersonMovedOn) {
    constexpr std::int32_t kChat = 77;
    using Front = std::pair<double, std::optional<std::int32_t>>;  // from this time after the choice
    const struct {
        const char* name;
        bool inFrontAtTheChoice;  // another program, when the choice is taken up
        QList<Front> fronts;
        bool movedOn;
    } cases[] = {
        {"another program in front for one look", false, {{0, kChat}, {0.1, kEditor}}, false},
        {"a window of another program in front for 0.2 s", false, {{0, kChat}, {0.22, kEditor}}, false},
        {"a window of another program in front as the wait for the target ends",
         false,
         {{0, std::nullopt}, {0.9, kChat}, {1.1, kEditor}},
         false},
        // The target's window comes up once more after the road stopped waiting for it (the raise that
        // followed the choice, handled late by a busy program): that undoes nothing the person did.
        {"another program stays in front", false, {{0, kChat}, {1.2, kEditor}}, true},
        {"the person went on before the choice was taken up", true, {{1.2, kEditor}}, true},
        {"a window of another program in front as the choice is taken up",
         true,
         {{0.22, std::nullopt}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAssistTabHost host;  // outlives the windows it holds
        RoadWorld t;
        t.fixture.assistTabHost = &host;
        t.fixture.engine.setScript(
            FakeEngineScript().whenAny().readInput().out(R"({"replacementText":"2"})"));
        FakeWorkspace& workspace = t.fixture.desktop.workspace;
        workspace.addApplication({kChat, QStringLiteral("com.example.Chat"), QStringLiteral("Chat")});
        const FakeElementRef window = t.fixture.desktop.window(kEditor);
        AppDelegate& delegate = t.launch();
        t.pressShortcut();
        window->actions.clear();
        if (c.inFrontAtTheChoice) workspace.frontmost = kChat;
        t.choose(PanelAction::rewrite(RewriteMode::grammar));
        if (c.inFrontAtTheChoice) {
            EXPECT_TRUE(window->actions.isEmpty());
            EXPECT_TRUE(workspace.activations.isEmpty());
        }
        window->actions.clear();
        for (const Front& change : c.fronts) {
            const std::optional<std::int32_t> front = change.second;
            if (change.first == 0) {
                workspace.frontmost = front;  // the person's click on another program, or a slow focus
            } else {
                t.fixture.desktop.clock.scheduleAfter(change.first,
                                                      [&workspace, front] { workspace.frontmost = front; });
            }
        }
        const qsizetype activations = workspace.activations.size();
        t.fixture.desktop.keyEvents.posted.clear();
        t.fixture.desktop.clock.runEventLoop(c.fronts.last().first + 0.1);
        ASSERT_TRUE(waitUntil([&] { return !delegate.requestInProgress; }));
        EXPECT_EQ(t.rewriteRuns(), 1);
        if (!c.movedOn) {
            EXPECT_EQ(t.field->writes.size(), 1);
            if (!t.field->writes.isEmpty()) {
                EXPECT_EQ(std::get<QString>(t.field->writes[0].second), QString("2"));
            }
            EXPECT_TRUE(t.fixture.assistWindows.isEmpty());
            EXPECT_EQ(t.logLines("rewrite.applied").size(), 1);
            continue;
        }
        EXPECT_TRUE(window->actions.isEmpty());
        EXPECT_EQ(workspace.activations.size(), activations);
        EXPECT_TRUE(t.fixture.desktop.keyEvents.posted.isEmpty());
        EXPECT_TRUE(t.field->writes.isEmpty());
        ASSERT_EQ(t.fixture.assistWindows.size(), 1);
        RecordingAssistWindow& offered = *t.fixture.assistWindows.last();
        EXPECT_EQ(offered.outline().last(), QString("quenmar:2"));
        EXPECT_EQ(offered.controls.status,
                  AssistWindowTexts::unwrittenStatus(BridgeError::movedOn().message()));
        // Shown and raised, counted among the windows shown, and never made key.
        EXPECT_TRUE(offered.isShown());
        EXPECT_EQ(offered.count("present"), 0);
        EXPECT_FALSE(host.calls.contains("present page1")) << host.calls.join(", ").toStdString();
        EXPECT_TRUE(host.calls.contains("orderFront page1")) << host.calls.join(", ").toStdString();
        EXPECT_TRUE(host.page(offered.windowObject()).recorded);
        EXPECT_EQ(host.key, nullptr);
    }
}

// A window of ours in front where the target should be (the notice of a second shortcut, left open as the
// engine answers or answered before it, the focus then nowhere) is no change of the person's: the write
// waits while it is there, and goes in once the person is back at the target (raised where nothing is in
// front). A person who goes on to another program from it has moved on; keys typed into our window are not
// taken for typing in the document. One who stays at work in ours as long as a paste may wait for its
// program has moved on too: the rewrite is offered without taking the keyboard from our window, the road
// is free for the next shortcut, and the target is neither raised nor written once ours goes.
TEST_F(RewriteRoad, AWindowOfOursInFrontIsNotTakenForAChangedSelection) {
    constexpr std::int32_t kChat = 77;
    const std::int32_t ours = std::int32_t(QCoreApplication::applicationPid());
    const struct {
        const char* name;
        std::optional<std::int32_t> afterOurs;  // in front once our window goes
        bool withoutRange;                      // the field tells no range: keys would count against it
        bool written;
        bool oursStays = false;  // our window stays in front past the hold's bound
    } cases[] = {
        {"answered, the focus back on the target", kEditor, false, true},
        {"answered, the focus nowhere (no window manager)", std::nullopt, false, true},
        {"keys typed into ours over a field without a range", kEditor, true, true},
        {"the person went on to another program from it", kChat, false, false},
        {"the person stays in our window", kEditor, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAssistTabHost host;  // outlives the windows it holds
        RoadWorld t;
        t.fixture.assistTabHost = &host;
        t.fixture.processIdentifier = ours;
        t.fixture.engine.setScript(FakeEngineScript()
                                       .whenAny()
                                       .readInput()
                                       .touch(t.fixture.engine.path("started"))
                                       .waitForFile(t.fixture.engine.path("gate"))
                                       .out(R"({"replacementText":"2"})"));
        FakeWorkspace& workspace = t.fixture.desktop.workspace;
        workspace.addApplication({ours, QStringLiteral("com.quenmar.app"), QStringLiteral("Quenmar")});
        workspace.addApplication({kChat, QStringLiteral("com.example.Chat"), QStringLiteral("Chat")});
        if (c.withoutRange) t.field->unset(platform::ax::SelectedTextRange);
        AppDelegate& delegate = t.launch();
        t.pressShortcut();
        t.choose(PanelAction::rewrite(RewriteMode::grammar));
        t.fixture.desktop.clock.runEventLoop(0.1);
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(t.fixture.engine.path("started")); }));
        // The shortcut again: our notice takes the front, and the engine answers while it is there.
        workspace.frontmost = ours;
        if (c.withoutRange) t.fixture.desktop.inputCounters.press(platform::InputEventType::keyDown, 4);
        t.fixture.engine.open("gate");
        ASSERT_TRUE(waitUntil([&] { return !delegate.runner()->isRunning(); }));
        // Nothing ends while ours is in front, in the rounds the road looks in.
        const auto ends = [&] { return !delegate.requestInProgress; };
        EXPECT_FALSE(waitUntil(ends, std::chrono::milliseconds(300)));
        t.fixture.desktop.clock.runEventLoop(2.0);
        EXPECT_FALSE(waitUntil(ends, std::chrono::milliseconds(100)));
        EXPECT_TRUE(t.field->writes.isEmpty());
        EXPECT_TRUE(t.fixture.assistWindows.isEmpty());
        EXPECT_TRUE(t.fixture.status->busy);

        if (c.oursStays) {
            const qsizetype activations = workspace.activations.size();
            t.fixture.desktop.clock.runEventLoop(ClipboardHold::longestHold());
            ASSERT_TRUE(waitUntil(ends));
            EXPECT_FALSE(t.fixture.status->busy);
            ASSERT_EQ(t.fixture.assistWindows.size(), 1);
            RecordingAssistWindow& offered = *t.fixture.assistWindows.last();
            EXPECT_EQ(offered.outline().last(), QString("quenmar:2"));
            EXPECT_EQ(
                offered.controls.status,
                AssistWindowTexts::unwrittenStatus(
                    "A Quenmar window stayed in front of your document, so your document was left as it "
                    "is and nothing was written anywhere."));
            // Shown without taking the keyboard from the window of ours the person is at work in.
            EXPECT_EQ(offered.count("present"), 0);
            EXPECT_FALSE(host.calls.contains("present page1")) << host.calls.join(", ").toStdString();
            EXPECT_TRUE(host.calls.contains("orderFront page1")) << host.calls.join(", ").toStdString();
            EXPECT_EQ(host.key, nullptr);
            EXPECT_EQ(t.logLines("rewrite.unapplied").size(), 1);
            // The shortcut is the person's again: a panel, not the notice of a request in progress.
            const qsizetype asked = t.fixture.dialogs.asked.size();
            t.pressShortcut();
            EXPECT_EQ(t.fixture.dialogs.asked.size(), asked);
            EXPECT_NE(delegate.panelController()->presentationState(), PresentationState::hidden);
            t.fixture.panel->onEscape();
            // Ours gone, nothing of the ended road comes back.
            workspace.frontmost = c.afterOurs;
            t.fixture.desktop.clock.runEventLoop(1.0);
            EXPECT_TRUE(t.field->writes.isEmpty());
            EXPECT_EQ(t.rewriteRuns(), 1);
            EXPECT_TRUE(delegate.panelController()->presentationState() == PresentationState::hidden);
            EXPECT_LE(workspace.activations.size(), activations + 1);  // the panel's Escape alone
            continue;
        }

        workspace.frontmost = c.afterOurs;
        const qsizetype activations = workspace.activations.size();
        t.fixture.desktop.clock.runEventLoop(1.0);
        ASSERT_TRUE(waitUntil(ends));
        EXPECT_FALSE(t.fixture.status->busy);
        if (c.written) {
            ASSERT_EQ(t.field->writes.size(), 1);
            EXPECT_EQ(std::get<QString>(t.field->writes[0].second), QString("2"));
            EXPECT_TRUE(t.fixture.assistWindows.isEmpty());
            EXPECT_EQ(t.logLines("rewrite.applied").size(), 1);
            EXPECT_TRUE(t.logLines("rewrite.unapplied").isEmpty());
            continue;
        }
        EXPECT_TRUE(t.field->writes.isEmpty());
        ASSERT_EQ(t.fixture.assistWindows.size(), 1);
        EXPECT_EQ(t.fixture.assistWindows.last()->controls.status,
                  AssistWindowTexts::unwrittenStatus(BridgeError::movedOn().message()));
        EXPECT_EQ(workspace.activations.size(), activations);
    }
}

// Replace in the Assist window pastes as the rewrite does, through the selection library: a paste the program
// has not taken yet is told so, and once the program takes it after all, or its time is up and the person's
// clipboard is back, the window says which where it stands: taken late, a notice, Replace still withdrawn;
// never taken, nothing was written and Replace is back.
TEST_F(RewriteRoad, AReplaceWhosePasteWasNotTakenYetIsFollowedUpInItsWindow) {
    for (const bool takenLate : {true, false}) {
        SCOPED_TRACE(takenLate ? "taken late" : "never taken");
        RoadWorld t;
        t.fixture.engine.setScript(FakeEngineScript()
                                       .when({"assist-request", "--task", "translate", "..."})
                                       .readInput()
                                       .out(R"({"text":"2","model":"m"})"));
        t.field->setSettable(platform::ax::SelectedText, false);
        FakeTargetApplication target(t.fixture.desktop.clock, t.fixture.desktop.keyEvents,
                                     t.fixture.desktop.pasteboard, kEditor);
        target.selection = QStringLiteral("two");
        target.pasteReadDelay.reset();
        t.launch();
        t.pressShortcut();
        t.choose(PanelAction::assist(AssistTask::translate));
        ASSERT_FALSE(t.fixture.assistControllers.empty());
        const std::shared_ptr<AssistWindowController> window = t.fixture.assistControllers.back().lock();
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] { return window->latestAnswer() == "2"; }));
        ASSERT_TRUE(window->controls().replaceEnabled);

        window->replaceSelection();
        EXPECT_EQ(window->controls().status,
                  AssistWindowTexts::uncheckedStatus(writeSentence(WriteCheck::pasteNotYetTaken)));
        EXPECT_FALSE(window->controls().replaceEnabled);
        const int presented = t.fixture.assistWindows.last()->count("present");
        if (takenLate) {
            EXPECT_EQ(t.fixture.desktop.pasteboard.stringReadBy(kEditor), QStringLiteral("2"));
        }
        t.fixture.desktop.clock.runEventLoop(ClipboardHold::kLongestHold);
        const QString sentence =
            latePasteSentence({LatePaste::Ending::restored, takenLate, LatePaste::Found::absent});
        const QString late = takenLate ? AssistWindowTexts::uncheckedStatus(sentence)
                                       : sentence + " Select the text and try again.";
        const bool whole = takenLate || AssistWindowTexts::statusHoldsWhole(late);
        const QString status = whole ? late : AssistWindowTexts::failedReasonBelowStatus;
        ASSERT_TRUE(waitUntil([&] { return window->controls().status == status; }))
            << window->controls().status.toStdString();
        EXPECT_EQ(window->controls().replaceEnabled, !takenLate);
        EXPECT_EQ(t.fixture.assistWindows.last()->count("present"), presented);
        EXPECT_TRUE(t.field->writes.isEmpty());
        t.fixture.desktop.clock.runEventLoop(ClipboardHold::kLongestHold);
    }
}

// Every way a write can end, as the road tells it: the log names applied, unapplied or unverified with why,
// the document never holds a rewrite the road offers again, and one it could not check stays a click away.
TEST_F(RewriteRoad, EveryRewriteEndsAppliedUnappliedOrUnverifiedAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(RoadWorld&)> arrange;
        QString logLine;  // the line's event and fields, without its time
        std::optional<QString> offeredStatus;
        PresentationState panel;
    };
    const auto pasteRoute = [](RoadWorld& t) { t.field->setSettable(platform::ax::SelectedText, false); };
    const Case cases[] = {
        {"written and seen in place", [](RoadWorld&) {}, "rewrite.applied route=1 readback=1", std::nullopt,
         PresentationState::hidden},
        // The target refuses the direct write: pasted instead, after a copy proved the selection.
        {"refused by the target, pasted",
         [](RoadWorld& t) {
             t.field->failWrites(platform::ax::SelectedText, platform::kAXErrorFailure);
             t.pasteTaker = std::make_unique<PasteTaker>(t.fixture.desktop, t.field);
         },
         "rewrite.applied route=2 readback=1", std::nullopt, PresentationState::hidden},
        // ... and when the program has not taken the paste either, it may still: told so, the rewrite a click
        // away.
        {"refused by the target, the paste not taken yet",
         [](RoadWorld& t) {
             t.field->failWrites(platform::ax::SelectedText, platform::kAXErrorFailure);
             t.takesPastes = false;
         },
         "rewrite.unverified route=2 check=10", std::nullopt, PresentationState::notice},
        // The program read the paste, but its text does not show it: a read is no paste, so the person is
        // told what was seen, to look, and that the clipboard keeps the rewrite a while for a late paste.
        {"refused by the target, the paste read but not seen",
         [](RoadWorld& t) { t.field->failWrites(platform::ax::SelectedText, platform::kAXErrorFailure); },
         "rewrite.unverified route=2 check=13", std::nullopt, PresentationState::notice},
        {"pasted where no text shows",
         [&](RoadWorld& t) {
             pasteRoute(t);
             t.field->fail(platform::ax::Value, platform::kAXErrorAttributeUnsupported);
         },
         "rewrite.unverified route=2 check=6", std::nullopt, PresentationState::notice},
        // The toolkit put the direct write at another place: nothing is pasted over it.
        {"written elsewhere by the toolkit",
         [](RoadWorld& t) {
             t.field->failWrites(platform::ax::SelectedText, platform::kAXErrorWriteElsewhere);
         },
         "rewrite.unverified route=1 check=9", std::nullopt, PresentationState::notice},
        {"a terminal",
         [](RoadWorld& t) {
             for (platform::RunningApplication& a : t.fixture.desktop.workspace.applications)
                 a.family = platform::ApplicationFamily::terminal;
         },
         "rewrite.unapplied reason=0 error=0 expected_chars=0 current_chars=0 route=0 written=0 check=5 "
         "code=0",
         AssistWindowTexts::unwrittenStatus(writeSentence(WriteCheck::terminal)), PresentationState::hidden},
        // Emacs shows no text to accessibility: read with its copy key, and its rewrite offered rather than
        // pasted beside its region.
        {"Emacs",
         [](RoadWorld& t) {
             for (platform::RunningApplication& a : t.fixture.desktop.workspace.applications)
                 a.family = platform::ApplicationFamily::emacs;
             t.fixture.desktop.pasteboard.primary = QStringLiteral("two");
             t.field->unset(platform::ax::SelectedText).unset(platform::ax::SelectedTextRange);
         },
         "rewrite.unapplied reason=0 error=0 expected_chars=0 current_chars=0 route=0 written=0 check=12 "
         "code=0",
         AssistWindowTexts::unwrittenStatus(writeSentence(WriteCheck::pastesBeside)),
         PresentationState::hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadWorld t;
        t.fixture.engine.setScript(
            FakeEngineScript().whenAny().readInput().out(R"({"replacementText":"2"})"));
        FakeTargetApplication target(t.fixture.desktop.clock, t.fixture.desktop.keyEvents,
                                     t.fixture.desktop.pasteboard, kEditor);
        target.selection = QStringLiteral("two");
        c.arrange(t);
        if (!t.takesPastes) target.pasteReadDelay.reset();
        AppDelegate& delegate = t.launch();
        t.pressShortcut();
        EXPECT_EQ(t.fixture.panel->content.previewLine, QStringLiteral("“two”"));
        t.fixture.desktop.keyEvents.posted.clear();
        t.choose(PanelAction::rewrite(RewriteMode::grammar));
        t.fixture.desktop.clock.runEventLoop(0.1);
        ASSERT_TRUE(waitUntil([&] { return !delegate.requestInProgress; }));
        const QStringList lines = t.logLines(c.logLine.section(' ', 0, 0));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(c.logLine) + "( ms=[0-9]+)?$")
                        .match(lines[0])
                        .hasMatch())
            << lines[0].toStdString();
        EXPECT_EQ(delegate.panelController()->presentationState(), c.panel);
        if (c.offeredStatus) {
            ASSERT_EQ(t.fixture.assistWindows.size(), 1);
            EXPECT_EQ(t.fixture.assistWindows.last()->controls.status, *c.offeredStatus);
            EXPECT_EQ(t.fixture.assistWindows.last()->outline().last(), QString("quenmar:2"));
        } else {
            EXPECT_TRUE(t.fixture.assistWindows.isEmpty());
        }
        if (c.panel == PresentationState::notice) {
            // Written but unchecked: the panel says so, and the rewrite is one step away.
            const RewritePanelContent& content = t.fixture.panel->content;
            EXPECT_TRUE(content.offersRewrite);
            EXPECT_FALSE(content.statusIsError);
            const WriteCheck check = WriteCheck(c.logLine.section(QStringLiteral("check="), 1).toInt());
            EXPECT_TRUE(content.status.startsWith(writeSentence(check))) << content.status.toStdString();
            t.fixture.panel->onCopyRewrite();
            EXPECT_EQ(t.fixture.copied, QStringList{"2"});
            t.fixture.panel->onShowRewrite();
            EXPECT_EQ(delegate.panelController()->presentationState(), PresentationState::hidden);
            ASSERT_EQ(t.fixture.assistWindows.size(), 1);
            EXPECT_EQ(t.fixture.assistWindows.last()->controls.status,
                      AssistWindowTexts::uncheckedStatus(writeSentence(check)));
        }
        // Nothing is ever typed into a terminal, nor pasted into Emacs.
        if (QString(c.name) == "a terminal" || QString(c.name) == "Emacs") {
            EXPECT_TRUE(t.fixture.desktop.keyEvents.posted.isEmpty());
            EXPECT_TRUE(t.field->writes.isEmpty());
        }
        t.fixture.desktop.clock.runEventLoop(ClipboardHold::kLongestHold);
    }
}

// A program with two windows: the one that held the selection comes back for the rewrite, not the program's
// other one.
TEST_F(RewriteRoad, TheWindowThatHeldTheSelectionComesBackForTheRewrite) {
    fixture.engine.setScript(FakeEngineScript().whenAny().readInput().out(R"({"replacementText":"2"})"));
    const FakeElementRef window = fixture.desktop.window(kEditor);
    window->onAction(platform::ax::RaiseAction, [] { return platform::kAXErrorSuccess; });
    AppDelegate& delegate = launch();
    pressShortcut();
    choose(PanelAction::rewrite(RewriteMode::grammar));
    EXPECT_EQ(window->actions.value(0), platform::ax::RaiseAction);
    EXPECT_TRUE(fixture.desktop.workspace.activations.isEmpty());
    fixture.desktop.clock.runEventLoop(0.1);
    ASSERT_TRUE(waitUntil([&] { return !delegate.requestInProgress; }));
    EXPECT_EQ(logLines("rewrite.applied").size(), 1);
}

// A terminal that takes every Ctrl chord on C as an interrupt is sent no key; the panel says why, and an
// action key pressed then does not send the person to read the selection there again, which cannot work.
TEST_F(RewriteRoad, AnInterruptingTerminalGetsNoKeyAndThePanelSaysWhy) {
    launch();
    fixture.desktop.addFrontApplication(43, std::nullopt, QStringLiteral("xterm"));
    for (platform::RunningApplication& application : fixture.desktop.workspace.applications) {
        if (application.processIdentifier == 43)
            application.family = platform::ApplicationFamily::interruptingTerminal;
    }
    fixture.desktop.keyEvents.posted.clear();
    pressShortcut();
    EXPECT_EQ(fixture.delegate->panelController()->presentationState(), PresentationState::error);
    EXPECT_EQ(fixture.panel->content.status, BridgeError::terminalCopyInterrupts().message());
    EXPECT_TRUE(fixture.desktop.keyEvents.posted.isEmpty());
    fixture.panel->onAction(0);
    EXPECT_EQ(fixture.panel->content.status,
              BridgeError::terminalCopyInterrupts().message() +
                  "\n\nNo selection was read, so the actions have nothing to act on.");
}

TEST_F(RewriteRoad, ASelectionThatMovedLeavesTheDocumentAndShowsTheRewriteForCopying) {
    fixture.engine.setScript(FakeEngineScript().whenAny().readInput().out("{\"replacementText\":\"Two.\"}"));
    AppDelegate& delegate = launch();
    pressShortcut();
    field->set(platform::ax::SelectedText, QStringLiteral("three"));
    choose(PanelAction::rewrite(RewriteMode::professional));
    fixture.desktop.clock.runEventLoop(0.1);
    ASSERT_TRUE(waitUntil([&] { return !delegate.requestInProgress; }));
    EXPECT_TRUE(field->writes.isEmpty());
    ASSERT_EQ(fixture.assistWindows.size(), 1);
    const RecordingAssistWindow& window = *fixture.assistWindows.last();
    EXPECT_EQ(window.shownTitle, QString("Rewrite ready"));
    EXPECT_EQ(window.controls.heading, QString("Professional rewrite ready"));
    EXPECT_EQ(window.outline().last(), QString("quenmar:Two."));
    EXPECT_EQ(window.controls.statusTone, ui::Tone::orange);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(delegate.panelController()->presentationState(), PresentationState::hidden);
    const QStringList lines = logLines("rewrite.unapplied");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        lines[0].endsWith(" rewrite.unapplied reason=4 error=0 expected_chars=3 current_chars=5 route=0 "
                          "written=0 check=0 code=0"))
        << lines[0].toStdString();
    EXPECT_FALSE(fixture.assist->anythingRunning());
}

TEST_F(RewriteRoad, ARunnerClaimedMeanwhileReopensThePanelWithItsText) {
    fixture.engine.setScript(FakeEngineScript()
                                 .when({"document-summary-request", "..."})
                                 .waitForFile(fixture.engine.path("gate"))
                                 .out("{}"));
    AppDelegate& delegate = launch();
    pressShortcut();
    // Another request claims the main runner between the panel's opening and the choice.
    Collected<Result<DocumentSummaryResult, RewriteRunnerError>> summary;
    delegate.runner()->runDocumentSummary({}, DocumentSummaryStyle::summary, summary.handler());
    choose(PanelAction::rewrite(RewriteMode::concise));
    fixture.desktop.clock.runEventLoop(0.1);
    ASSERT_TRUE(waitUntil([&] { return !delegate.requestInProgress; }));
    EXPECT_EQ(delegate.panelController()->presentationState(), PresentationState::error);
    EXPECT_EQ(fixture.panel->content.status,
              QString("Another Quenmar request is already in progress. Please wait for it to finish."));
    EXPECT_FALSE(fixture.assist->anythingRunning());
    fixture.engine.open("gate");
    ASSERT_TRUE(summary.waitFor());
}

TEST_F(RewriteRoad, WorkOutsideTheConversationsMayStartOnlyWhenNothingElseRuns) {
    AppDelegate& delegate = launch();
    EXPECT_TRUE(delegate.mayStartOutsideTab());
    delegate.requestInProgress = true;
    EXPECT_FALSE(delegate.mayStartOutsideTab());
    delegate.requestInProgress = false;
    const int first = fixture.assist->active();
    fixture.assist->requestStarted(first);  // a question at the limit of one
    EXPECT_FALSE(delegate.mayStartOutsideTab());
    fixture.assist->requestEnded(first);
    ASSERT_TRUE(delegate.runner()->beginRun());
    EXPECT_FALSE(delegate.mayStartOutsideTab());
}

TEST_F(RewriteRoad, ConsentIsAskedOncePerProviderAndEndpoint) {
    const QString accept = QStringLiteral("I Understand and Use This Endpoint");
    AppDelegate& delegate = launch();
    const auto conversationRunner = fixture.assist->runnerOf(fixture.assist->active());
    auto use = [&](AIProvider provider, const QString& endpoint) {
        AppConfiguration configuration = delegate.configuration();
        configuration.provider = provider;
        configuration.ollamaURL = endpoint;
        configuration.allowRemoteOllama = true;
        ASSERT_FALSE(delegate.applyConfiguration(configuration).has_value());
    };
    auto tryShortcut = [&] {
        fixture.panel->onEscape();
        pressShortcut();
        return delegate.panelController()->presentationState() == PresentationState::actions;
    };

    // Ollama never asks, wherever it is.
    use(AIProvider::ollama, "http://10.0.0.5:11434/api/chat");
    EXPECT_TRUE(tryShortcut());
    EXPECT_TRUE(fixture.dialogs.asked.isEmpty());

    // Cancel stores nothing and the next use asks again.
    use(AIProvider::openAI, "https://api.example.com/v1/responses");
    fixture.dialogs.answerNextAlert(QStringLiteral("Cancel"));
    EXPECT_FALSE(tryShortcut());
    ASSERT_EQ(fixture.dialogs.asked.size(), 1);
    const ui::Alert& alert = fixture.dialogs.asked[0].alert;
    EXPECT_EQ(alert.title, QString("Selected text will leave your private environment"));
    EXPECT_TRUE(
        alert.text.startsWith("Public OpenAI-compatible endpoint. Quenmar sends text to api.example.com. "));
    EXPECT_TRUE(
        alert.text.endsWith("\n\nDo not send secrets, regulated data, customer data, or other sensitive "
                            "content unless your organization explicitly permits it for this endpoint. "
                            "Quenmar sends only the active selection, bounded context, and rewrite "
                            "instructions; it does not send the entire document or silently switch "
                            "providers."));
    EXPECT_EQ(alert.buttonTitles(), (QStringList{accept, "Cancel"}));
    EXPECT_FALSE(fixture.defaults.userValue("cloudConsentProvider").has_value());
    EXPECT_EQ(logLines("shortcut.capture").size(), 1);  // no capture without consent

    // Accepting stores the provider and endpoint, hands them to the runners, and is not asked again.
    fixture.dialogs.answerNextAlert(accept);
    EXPECT_TRUE(tryShortcut());
    EXPECT_EQ(fixture.defaults.userValue("cloudConsentProvider"), QJsonValue("openai"));
    EXPECT_EQ(fixture.defaults.userValue("cloudConsentEndpoint"),
              QJsonValue("https://api.example.com/v1/responses"));
    EXPECT_EQ(delegate.runner()->configuration().cloudConsentProvider, AIProvider::openAI);
    EXPECT_EQ(conversationRunner->configuration().cloudConsentEndpoint,
              QString("https://api.example.com/v1/responses"));
    EXPECT_TRUE(tryShortcut());
    EXPECT_EQ(fixture.dialogs.asked.size(), 2);

    // A changed endpoint asks again; one on this computer is confirmed rather than warned about.
    use(AIProvider::openAI, "http://localhost:8080/v1/responses");
    fixture.dialogs.answerNextAlert(QStringLiteral("Cancel"));
    EXPECT_FALSE(tryShortcut());
    ASSERT_EQ(fixture.dialogs.asked.size(), 3);
    EXPECT_EQ(fixture.dialogs.asked[2].alert.title, QString("Confirm where your selected text is sent"));
}

// Agreeing to an endpoint stores the agreement and nothing else: the environment's values stay unstored and
// a value launch set aside stays as the person stored it.
TEST_F(RewriteRoad, AgreeingToAnEndpointStoresTheAgreementAlone) {
    fixture.environment.insert("QUENMAR_PROVIDER", "openai");
    fixture.environment.insert("QUENMAR_ENDPOINT_URL", "https://api.example.com/v1/responses");
    fixture.environment.insert("QUENMAR_MODEL", "gpt-corp");
    fixture.environment.insert("QUENMAR_API_KEY", "sk-1");
    fixture.defaults.setValue("timeoutMilliseconds", -1);
    fixture.defaults.setValue("hotKey", "commandShiftR");
    fixture.dialogs.answerNextAlert(0);  // the time-out set aside, told
    AppDelegate& delegate = launch();
    ASSERT_EQ(fixture.dialogs.asked.size(), 1);
    const auto stored = [&] {
        QMap<QString, QJsonValue> values;
        for (const QString& key : fixture.defaults.userKeys())
            values.insert(key, *fixture.defaults.userValue(key));
        return values;
    };
    const QMap<QString, QJsonValue> before = stored();

    fixture.dialogs.answerNextAlert(QStringLiteral("I Understand and Use This Endpoint"));
    pressShortcut();
    ASSERT_EQ(fixture.dialogs.asked.size(), 2);
    EXPECT_EQ(delegate.panelController()->presentationState(), PresentationState::actions);

    QMap<QString, QJsonValue> expected = before;
    expected.insert("cloudConsentProvider", "openai");
    expected.insert("cloudConsentEndpoint", "https://api.example.com/v1/responses");
    EXPECT_EQ(stored(), expected);
    // What runs takes the agreement.
    EXPECT_TRUE(delegate.configuration().hasCurrentEndpointConsent());
    EXPECT_TRUE(delegate.runner()->configuration().hasCurrentEndpointConsent());
    EXPECT_EQ(delegate.configuration().timeoutMilliseconds, 30000);
}

TEST_F(RewriteRoad, AnotherRequestInProgressIsRefusedWithTheNotice) {
    AppDelegate& delegate = launch();
    delegate.requestInProgress = true;
    fixture.dialogs.answerNextAlert(0);
    pressShortcut();
    ASSERT_EQ(fixture.dialogs.asked.size(), 1);
    const ui::Alert& alert = fixture.dialogs.asked[0].alert;
    EXPECT_EQ(alert.title, QString("Another Quenmar request is in progress"));
    EXPECT_EQ(alert.text, QString("Please wait for it to finish before starting another request. The current "
                                  "request will continue."));
    EXPECT_EQ(alert.buttonTitles(), QStringList{"OK"});
    EXPECT_EQ(delegate.panelController()->presentationState(), PresentationState::hidden);
    EXPECT_TRUE(delegate.requestInProgress);
}

// The notice is modal and runs its own event loop: the request may end and the shortcut come again while it
// is open. That press opens no panel behind it (the alert would keep the panel's keys from it, and a panel
// left showing its actions ignores every later shortcut); once the notice is closed the road is free.
TEST_F(RewriteRoad, AShortcutWhileTheNoticeIsOpenLeavesNothingBehindIt) {
    fixture.engine.setScript(FakeEngineScript().whenAny().readInput().out("{\"replacementText\":\"2\"}"));
    AppDelegate& delegate = launch();
    delegate.requestInProgress = true;
    fixture.dialogs.answerNextAlert(0);
    fixture.dialogs.whileNextAlertOpen = [&] {
        delegate.requestInProgress = false;
        pressShortcut();
    };
    pressShortcut();
    EXPECT_EQ(fixture.dialogs.asked.size(), 1);
    EXPECT_TRUE(logLines("shortcut.capture").isEmpty());
    EXPECT_EQ(delegate.panelController()->presentationState(), PresentationState::hidden);

    pressShortcut();
    ASSERT_EQ(delegate.panelController()->presentationState(), PresentationState::actions);
    choose(PanelAction::rewrite(RewriteMode::grammar));
    fixture.desktop.clock.runEventLoop(0.2);
    ASSERT_TRUE(waitUntil([&] { return !delegate.requestInProgress; }));
    EXPECT_EQ(rewriteRuns(), 1);
    EXPECT_EQ(logLines("rewrite.applied").size(), 1);
}

TEST_F(RewriteRoad, WithThisApplicationInFrontThePanelWorksOnTheOneBefore) {
    AppDelegate& delegate = launch();
    pressShortcut();
    EXPECT_EQ(delegate.rewriteTargetApplication(), kEditor);
    fixture.panel->onEscape();
    fixture.desktop.workspace.addApplication(
        {ShellFixture::ownProcess, QString("com.quenmar.app"), QString("Quenmar")});
    fixture.desktop.workspace.frontmost = ShellFixture::ownProcess;
    pressShortcut();
    EXPECT_EQ(delegate.rewriteTargetApplication(), kEditor);
}

TEST_F(RewriteRoad, AssistActionsGoToTheConversations) {
    launch();
    pressShortcut();
    choose(PanelAction::assist(AssistTask::translate));
    // The conversations run the task in a window of its own.
    ASSERT_EQ(fixture.assistWindows.size(), 1);
    EXPECT_EQ(fixture.assistWindows.last()->controls.heading, QString("Translation"));
    EXPECT_EQ(fixture.delegate->panelController()->presentationState(), PresentationState::hidden);
    EXPECT_FALSE(fixture.delegate->requestInProgress);
}

}  // namespace
}  // namespace rewrite_road_test
}  // namespace quenmar::test
