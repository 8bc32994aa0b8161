// The person's clipboard while a paste of ours waits for its target: every way that wait can end, in this
// process and beside another process of ours on the same clipboard.

#include "SelectionFixture.h"

#include "selection/ClipboardHold.h"

namespace quenmar::test::clipboard_hold_test {
namespace {

using namespace quenmar::platform;
using Ending = LatePaste::Ending;

constexpr std::int32_t pid = 42;
constexpr std::int32_t secondProcess = 2;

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

    const QString person = QStringLiteral("the person's password");
    const QString rewrite = QStringLiteral("new words");
    FakeTargetApplication target{d.clock, d.keyEvents, d.pasteboard, pid};
    // Another process of ours (a second bridge, or the tray beside a bridge) on the same clipboard.
    FakeProcessPasteboard secondsClipboard{d.pasteboard, secondProcess};
    KeyboardClipboardFallback second{secondsClipboard, d.keyEvents, d.workspace, d.clock,
                                     std::make_shared<FakeReleaseScheduler>(d.clock)};
    std::optional<LatePaste> late;
};

// Whatever happens while the rewrite waits for its paste, the person's contents are never lost, never stay
// behind a staged rewrite, and come back once; the outcome speaks of this paste only.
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
        {"someone copies", [&](Hold& h) { h.d.pasteboard.copyString(theirCopy, 77); }, theirCopy,
         LatePaste{Ending::newerCopyKept, false}, 5.0},
        {"the process ends", [](Hold& h) { ClipboardHold::endEvery(h.d.pasteboard); }, person,
         LatePaste{Ending::restored, false}, 5.0},
        {"another process of ours reads a selection",
         [](Hold& h) {
             EXPECT_TRUE(h.second.readSelectedText(pid, ClipboardSelectionReadPolicy::plain, {}));
         },
         person, LatePaste{Ending::handedOn, false}, 5.0},
        {"another process of ours pastes",
         [](Hold& h) { EXPECT_TRUE(h.second.replaceSelectedText(QStringLiteral("second"), pid)); }, person,
         LatePaste{Ending::handedOn, false}, 5.0 + fallback_timing::graceWait},
        {"this process pastes again",
         [](Hold& h) { EXPECT_TRUE(h.fallback->replaceSelectedText(QStringLiteral("second"), pid)); }, person,
         LatePaste{Ending::handedOn, false}, 5.0 + fallback_timing::graceWait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.pasteboard.copyString(person, 77);
        late.reset();
        const double start = d.clock.now();
        const auto hold = pasteNotSeen();
        d.clock.runEventLoop(start + 5.0 - d.clock.now());
        ASSERT_EQ(d.pasteboard.string(), rewrite) << "the rewrite waits for its paste";
        c.at5s(*this);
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
// in their place; where it cannot get them, it leaves the clipboard alone.
TEST_F(Hold, AStagedRewriteIsNeverSavedAsThePersonsClipboard) {
    pasteNotSeen();
    d.pasteboard.unlistedUnanswered = true;  // the first process does not give them in time
    const auto refused = second.replaceSelectedText(QStringLiteral("second"), pid);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), BridgeError::clipboardFallbackFailed(bridge_text::couldNotStage));
    d.pasteboard.unlistedUnanswered = false;
    EXPECT_EQ(d.pasteboard.string(), rewrite);
    d.clock.runEventLoop(ClipboardHold::kLongestHold);
    EXPECT_EQ(d.pasteboard.storedString(), person);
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
