// The quenmar-macos-bridge program against real GTK 3 and Qt 6 programs.
#include "DesktopFixture.h"

#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "selection/BridgeError.h"
#include "selection/WriteOutcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>

using namespace quenmar;
using namespace quenmar::desktoptest;

namespace {

const QString kBefore = QStringLiteral("Caf\u00e9 \U0001F600 na\u00efve: ");
const QString kSelected = QStringLiteral("select me");
const QString kAfter = QStringLiteral(" please");
const QString kText = kBefore + kSelected + kAfter;
const QString kReplacement = QStringLiteral("r\u00e9sum\u00e9 \U0001F680 done");

QString bridge() {
    return QStringLiteral(QUENMAR_BIN_DIR "/quenmar-macos-bridge");
}

// The clipboard hold's bound for the bridges a test starts (QUENMAR_CLIPBOARD_HOLD_BOUND_MS), shortened so
// that a test that waits for it takes seconds, not the twelve people get.
class HoldBound {
public:
    explicit HoldBound(int milliseconds) {
        qputenv("QUENMAR_CLIPBOARD_HOLD_BOUND_MS", QByteArray::number(milliseconds));
    }
    ~HoldBound() { qunsetenv("QUENMAR_CLIPBOARD_HOLD_BOUND_MS"); }
    HoldBound(const HoldBound&) = delete;
    HoldBound& operator=(const HoldBound&) = delete;
};

std::optional<Run> runBridge(const QStringList& arguments, const QByteArray& input = {}) {
    return runProgram(bridge(), arguments, input);
}

QJsonObject jsonOf(const Run& run) {
    return QJsonDocument::fromJson(run.out).object();
}

class BridgeByToolkit : public ::testing::TestWithParam<Toolkit> {};

TEST_P(BridgeByToolkit, ReadsTheSelectionAsTextAndAsJson) {
    Target target({GetParam(), kText, {}, QStringLiteral("entry"), kSelected});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());

    auto text = runBridge({QStringLiteral("read-selection")});
    ASSERT_TRUE(text);
    EXPECT_EQ(text->exitCode, 0) << text->err.toStdString();
    EXPECT_EQ(QString::fromUtf8(text->out), kSelected + QLatin1Char('\n'));

    auto json = runBridge({QStringLiteral("read-selection"), QStringLiteral("--json")});
    ASSERT_TRUE(json);
    ASSERT_EQ(json->exitCode, 0) << json->err.toStdString();
    const QJsonObject doc = jsonOf(*json);
    EXPECT_EQ(doc[QStringLiteral("selectedText")].toString(), kSelected);
    EXPECT_EQ(doc[QStringLiteral("contextBefore")].toString(), kBefore);
    EXPECT_EQ(doc[QStringLiteral("contextAfter")].toString(), kAfter);
    const QJsonObject range = doc[QStringLiteral("selectedRange")].toObject();
    EXPECT_EQ(range[QStringLiteral("location")].toInteger(), kBefore.size());  // UTF-16 units
    EXPECT_EQ(range[QStringLiteral("length")].toInteger(), kSelected.size());
    EXPECT_EQ(doc[QStringLiteral("processIdentifier")].toInteger(), target.pid());
    EXPECT_EQ(doc[QStringLiteral("selectionMethod")].toString(), QStringLiteral("accessibility"));
    EXPECT_TRUE(doc[QStringLiteral("supportsDirectReplacement")].toBool());
    EXPECT_TRUE(doc[QStringLiteral("inputActivity")].toObject().contains(QStringLiteral("keyDownCount")));
}

TEST_P(BridgeByToolkit, ReplacesTheSelectionInTheFieldAndTheEditor) {
    for (const QString& focus : {QStringLiteral("entry"), QStringLiteral("editor")}) {
        const bool editor = focus == QLatin1String("editor");
        Target target({GetParam(), editor ? QString() : kText, editor ? kText : QString(), focus, kSelected});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        auto run =
            runBridge({QStringLiteral("replace-selection"), QStringLiteral("--replacement"), kReplacement});
        ASSERT_TRUE(run);
        EXPECT_EQ(run->exitCode, 0) << run->err.toStdString();
        EXPECT_EQ(run->out, "replaced\n");
        EXPECT_TRUE(target.waitForText(kBefore + kReplacement + kAfter, editor)) << focus.toStdString();
        // Written as the program's own paste, which its undo takes back (GTK 3's fields keep no undo).
        if (GetParam() == Toolkit::qt) {
            const auto undo =
                runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+z")});
            ASSERT_TRUE(undo && undo->exitCode == 0);
            EXPECT_TRUE(target.waitForText(kText, editor)) << focus.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Toolkits, BridgeByToolkit, ::testing::Values(Toolkit::gtk, Toolkit::qt),
                         [](const auto& info) {
                             return std::string(info.param == Toolkit::gtk ? "Gtk" : "Qt");
                         });

// The request a script builds from a selection document read by an earlier run.
QByteArray requestFrom(const QJsonObject& selection, const QString& replacement) {
    QJsonObject request;
    request[QStringLiteral("expectedText")] = selection[QStringLiteral("selectedText")];
    request[QStringLiteral("expectedProcessIdentifier")] = selection[QStringLiteral("processIdentifier")];
    if (selection.contains(QStringLiteral("bundleIdentifier"))) {
        request[QStringLiteral("expectedBundleIdentifier")] = selection[QStringLiteral("bundleIdentifier")];
    }
    if (selection.contains(QStringLiteral("selectedRange"))) {
        request[QStringLiteral("expectedSelectedRange")] = selection[QStringLiteral("selectedRange")];
    }
    request[QStringLiteral("expectedInputActivity")] = selection[QStringLiteral("inputActivity")];
    request[QStringLiteral("replacementText")] = replacement;
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

TEST(BridgeGuardedReplacement, WritesWhenTheSelectionIsUnchangedAndRefusesAfterTheUserChangedIt) {
    {
        Target target({Toolkit::gtk, kText, {}, QStringLiteral("entry"), kSelected});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        auto read = runBridge({QStringLiteral("read-selection"), QStringLiteral("--json")});
        ASSERT_TRUE(read && read->exitCode == 0);
        auto run = runBridge({QStringLiteral("replace-selection-request")},
                             requestFrom(jsonOf(*read), kReplacement));
        ASSERT_TRUE(run);
        EXPECT_EQ(run->exitCode, 0) << run->err.toStdString();
        EXPECT_EQ(run->out, "replaced\n");
        EXPECT_TRUE(target.waitForText(kBefore + kReplacement + kAfter, false));
    }
    {
        Target target({Toolkit::qt, {}, kText, QStringLiteral("editor"), kSelected});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        auto read = runBridge({QStringLiteral("read-selection"), QStringLiteral("--json")});
        ASSERT_TRUE(read && read->exitCode == 0);
        // The user types over the selection between the read and the write, and selects what they typed.
        auto typing = runProgram(QStringLiteral("xdotool"),
                                 {QStringLiteral("key"), QStringLiteral("x"), QStringLiteral("shift+Left")});
        ASSERT_TRUE(typing && typing->exitCode == 0);
        const QString typed = kBefore + QStringLiteral("x") + kAfter;
        ASSERT_TRUE(target.waitForText(typed, true));
        auto run = runBridge({QStringLiteral("replace-selection-request")},
                             requestFrom(jsonOf(*read), kReplacement));
        ASSERT_TRUE(run);
        EXPECT_EQ(run->exitCode, 1);
        EXPECT_TRUE(run->out.isEmpty());
        EXPECT_TRUE(run->err.startsWith("Quenmar macOS bridge: The original selection changed"))
            << run->err.toStdString();
        EXPECT_TRUE(target.waitForText(typed, true, 0.3));
    }
}

TEST(BridgeClipboardRoute, ReadsAnApplicationWithoutAccessibleTextAndPutsTheClipboardBack) {
    Target target({Toolkit::gtk, kText, {}, QStringLiteral("entry"), kSelected, false});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    auto d = desktop();
    const QString mine = QStringLiteral("the user's own clipboard \u2713");
    d.pasteboard->clearContents();
    platform::PasteboardItem item;
    item.data = {{platform::pasteboard::StringType, mine.toUtf8()},
                 {QStringLiteral("text/html"), QByteArrayLiteral("<b>mine</b>")}};
    ASSERT_TRUE(d.pasteboard->writeItems({item}));

    auto run = runBridge({QStringLiteral("read-selection"), QStringLiteral("--json")});
    ASSERT_TRUE(run);
    ASSERT_EQ(run->exitCode, 0) << run->err.toStdString();
    const QJsonObject doc = jsonOf(*run);
    EXPECT_EQ(doc[QStringLiteral("selectedText")].toString(), kSelected);
    EXPECT_EQ(doc[QStringLiteral("selectionMethod")].toString(), QStringLiteral("keyboardClipboardFallback"));
    EXPECT_FALSE(doc.contains(QStringLiteral("selectedRange")));
    EXPECT_EQ(doc[QStringLiteral("contextBefore")].toString(), QString());
    EXPECT_FALSE(doc[QStringLiteral("supportsDirectReplacement")].toBool());
    EXPECT_EQ(doc[QStringLiteral("processIdentifier")].toInteger(), target.pid());

    // The bridge has exited; the clipboard holds the user's contents again, every type of them, kept by
    // the keeper program until someone else copies.
    EXPECT_TRUE(waitUntil([&] { return d.pasteboard->string() == mine; }));
    EXPECT_EQ(d.pasteboard->data(0, QStringLiteral("text/html")), QByteArrayLiteral("<b>mine</b>"));
    EXPECT_EQ(target.state()->first, kText);
    EXPECT_TRUE(waitUntil([&] { return clipboardKeepers().size() == 1; }));
    d.pasteboard->clearContents();
    EXPECT_TRUE(waitUntil([&] { return clipboardKeepers().isEmpty(); }));
}

// The bridge serves the staged replacement when the application pastes, while it waits to put the
// user's clipboard back; the user's clipboard outlives the bridge.
// A terminal of the xterm family takes every Ctrl chord on C as an interrupt of the program it runs: it is
// sent no key at all, and the message says why nothing could be copied.
TEST(BridgeClipboardRoute, AnXtermLikeTerminalIsSentNoKeyAndTheMessageSaysWhy) {
    Target target({Toolkit::gtk,
                   kText,
                   {},
                   QStringLiteral("entry"),
                   kSelected,
                   false,
                   {QStringLiteral("xterm"), QStringLiteral("XTerm")}});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    auto run = runBridge({QStringLiteral("read-selection")});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exitCode, 1);
    EXPECT_EQ(
        QString::fromUtf8(run->err).trimmed(),
        QStringLiteral("Quenmar macOS bridge: This terminal would take Ctrl+C as an interrupt, so Quenmar "
                       "cannot copy from it. What you select in it is ready to paste with the middle mouse "
                       "button: paste it into an editor that way and rewrite it there."));
    EXPECT_TRUE(target.keysPressed().isEmpty()) << target.keysPressed().join(' ').toStdString();
}

TEST(BridgeClipboardRoute, PastesIntoAnApplicationWithoutAccessibleTextAndPutsTheClipboardBack) {
    const HoldBound bound(4000);
    Target target({Toolkit::gtk, kText, {}, QStringLiteral("entry"), kSelected, false});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    auto d = desktop();
    const QByteArray mine = QStringLiteral("copied by the user \u2713").toUtf8();
    std::optional<ClipboardOwner> owner;
    owner.emplace(mine);
    ASSERT_TRUE(owner->started());

    // The application read the paste, but shows no text to see it in: not "replaced", and not a failure.
    auto run =
        runBridge({QStringLiteral("replace-selection"), QStringLiteral("--replacement"), kReplacement});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exitCode, 3) << run->err.toStdString();
    EXPECT_EQ(run->out, "");
    // A read is no paste: the clipboard keeps the rewrite until nothing of ours can be pasted any more.
    EXPECT_EQ(QString::fromUtf8(run->err), QStringLiteral("Quenmar macOS bridge: ") +
                                               latePasteSentence({LatePaste::Ending::restored, true}) +
                                               QLatin1Char('\n'));
    EXPECT_TRUE(target.waitForText(kBefore + kReplacement + kAfter, false));

    // The application that copied it has gone meanwhile: the keeper holds the user's clipboard.
    owner.reset();
    EXPECT_TRUE(waitUntil([&] { return clipboardKeepers().size() == 1; }));
    EXPECT_EQ(d.pasteboard->string(), QString::fromUtf8(mine));
    EXPECT_EQ(clipboardTextReadElsewhere(), mine);
    CopiedByHand next("copied next");
    ASSERT_TRUE(next.copied());
    EXPECT_TRUE(waitUntil([&] { return clipboardKeepers().isEmpty(); }));
}

// The bridge replacing a selection in a program that has not handled the paste keys yet: the rewrite stands
// on the clipboard in the person's place, `bridge` still running.
bool rewriteHeld(QProcess& bridgeProcess, platform::Pasteboard& pasteboard, const QString& rewrite) {
    bridgeProcess.start(bridge(),
                        {QStringLiteral("replace-selection"), QStringLiteral("--replacement"), rewrite});
    if (!bridgeProcess.waitForStarted(5000)) return false;
    return waitUntil(
        [&] { return bridgeProcess.state() == QProcess::Running && rewriteStaged(pasteboard, rewrite); },
        15.0);
}

// A busy program that handles Ctrl+V only after the paste was looked for: the bridge owns the clipboard that
// holds the rewrite, so it stays until the clipboard's bound passed, then looks at the document again and
// tells what stands there: the rewrite in place is "replaced" (status 0); pasted beside the person's text
// (the program lost its selection meanwhile), or never read, what became of it (status 3). The person's copy
// is back on the clipboard after it ended.
TEST(BridgeClipboardRoute, ALatePasteIsLookedForAgainAndThePersonsCopyOutlivesTheBridge) {
    const QString text = QStringLiteral("Intro SELECTME tail.");
    // The paste comes well after the bridge stopped looking for it (2.5 s), and well before the bound.
    const HoldBound bound(7000);
    const QStringList slowPaste{QStringLiteral("--slow-paste"), QStringLiteral("4000")};
    const struct {
        const char* name;
        QStringList arguments;
        bool selectionLost;  // the person moves the caret while the program is busy
        int status;
        QString told;  // on standard output for status 0, else after the prefix on standard error
        QString document;
    } cases[] = {
        {"pasted after four seconds", slowPaste, false, 0, QStringLiteral("replaced"),
         QStringLiteral("Intro DONE tail.")},
        {"pasted after four seconds at the caret", slowPaste, true, 3,
         latePasteSentence({LatePaste::Ending::restored, true, LatePaste::Found::beside}),
         QStringLiteral("Intro DONESELECTME tail.")},
        {"never read",
         {QStringLiteral("--swallow-paste")},
         false,
         3,
         latePasteSentence({LatePaste::Ending::restored, false, LatePaste::Found::absent}),
         text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray mine = QStringLiteral("copied by the person \u2713").toUtf8();
        std::optional<ClipboardOwner> owner;
        owner.emplace(mine);
        ASSERT_TRUE(owner->started());
        HostileTarget target(QStringList(c.arguments)
                             << QStringLiteral("--read-only-a11y") << QStringLiteral("--text") << text
                             << QStringLiteral("--select") << QStringLiteral("SELECTME"));
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        auto d = desktop();

        QProcess running;
        ASSERT_TRUE(rewriteHeld(running, *d.pasteboard, QStringLiteral("DONE")));
        // The selection collapses to its start: the paste, once handled, goes in front of the text.
        if (c.selectionLost) {
            ASSERT_TRUE(simulateUserKey(QStringLiteral("Left")));
        }
        ASSERT_TRUE(waitUntil([&] { return running.state() == QProcess::NotRunning; }, 40.0))
            << "the bridge did not end";
        const QByteArray out = running.readAllStandardOutput();
        const QByteArray err = running.readAllStandardError();
        EXPECT_EQ(running.exitCode(), c.status) << err.toStdString();
        if (c.status == 0) {
            EXPECT_EQ(QString::fromUtf8(out), c.told + QLatin1Char('\n'));
            EXPECT_EQ(err, QByteArray());
        } else {
            EXPECT_EQ(out, QByteArray());
            EXPECT_EQ(QString::fromUtf8(err),
                      QStringLiteral("Quenmar macOS bridge: ") + c.told + QLatin1Char('\n'));
        }
        EXPECT_TRUE(waitUntil([&] { return target.text() == c.document; }));

        // The program that copied it has gone: the person's copy is served by whoever took it over.
        owner.reset();
        EXPECT_EQ(clipboardTextReadElsewhere(), mine);
        CopiedByHand next("copied next");
        ASSERT_TRUE(next.copied());
        EXPECT_TRUE(waitUntil([&] { return clipboardKeepers().isEmpty(); }));
    }
}

// Ctrl+C in the bridge's terminal, the terminal closed or the session ending while it holds the person's
// clipboard for a paste: the rewrite is handed over to stay for the paste's time before the bridge ends,
// which it does by that signal; the paste never came, so nothing reaches the document.
TEST(BridgeClipboardRoute, ASignalDuringAHoldHandsTheClipboardOverAndEndsTheBridgeByIt) {
    const QString text = QStringLiteral("Intro SELECTME tail.");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const QByteArray mine = QStringLiteral("copied by the person \u2713").toUtf8();
        std::optional<ClipboardOwner> owner;
        owner.emplace(mine);
        ASSERT_TRUE(owner->started());
        HostileTarget target({QStringLiteral("--swallow-paste"), QStringLiteral("--read-only-a11y"),
                              QStringLiteral("--text"), text, QStringLiteral("--select"),
                              QStringLiteral("SELECTME")});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        auto d = desktop();
        QProcess running;
        ASSERT_TRUE(rewriteHeld(running, *d.pasteboard, QStringLiteral("DONE")));

        ::kill(pid_t(running.processId()), signal);
        ASSERT_TRUE(waitUntil([&] { return running.state() == QProcess::NotRunning; }, 10.0));
        EXPECT_EQ(running.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(running.exitCode(), signal);

        owner.reset();
        EXPECT_EQ(clipboardTextReadElsewhere(), QByteArray("DONE"));
        EXPECT_EQ(target.text(), text);
        CopiedByHand next("copied next");
        ASSERT_TRUE(next.copied());
        EXPECT_TRUE(waitUntil([&] { return clipboardKeepers().isEmpty(); }));
    }
}

// A second bridge started while the first holds the person's clipboard for a paste the program may still
// handle replaces nothing the first staged: it waits a moment, then declines and leaves the clipboard alone.
// The first is told only of its own paste, and the person's copy outlives both.
TEST(BridgeClipboardRoute, ASecondBridgeDuringAnAwaitedPasteDeclinesAndLeavesTheRewriteInPlace) {
    // Long enough for the second bridge's wait (2.5 s) to end well inside the first one's hold.
    const HoldBound bound(6000);
    const QString text = QStringLiteral("Intro SELECTME tail.");
    const QByteArray mine = QStringLiteral("copied by the person \u2713").toUtf8();
    std::optional<ClipboardOwner> owner;
    owner.emplace(mine);
    ASSERT_TRUE(owner->started());
    // A program that shows no accessibility: both bridges read it through the clipboard.
    HostileTarget target({QStringLiteral("--swallow-paste"), QStringLiteral("--text"), text,
                          QStringLiteral("--select"), QStringLiteral("SELECTME")},
                         false);
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    auto d = desktop();
    QProcess first;
    first.setProcessChannelMode(QProcess::SeparateChannels);
    ASSERT_TRUE(rewriteHeld(first, *d.pasteboard, QStringLiteral("DONE")));

    const auto second = runBridge({QStringLiteral("read-selection")});
    ASSERT_TRUE(second);
    EXPECT_NE(second->exitCode, 0);
    EXPECT_TRUE(second->out.isEmpty()) << second->out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(second->err).contains(BridgeError::earlierPasteAwaited().message()))
        << second->err.toStdString();
    EXPECT_EQ(d.pasteboard->string(), QStringLiteral("DONE")) << "the rewrite stays for the late paste";

    // The first ends at its bound, with the person's copy back.
    ASSERT_TRUE(waitUntil([&] { return first.state() == QProcess::NotRunning; }, 6.0 + 10.0))
        << first.readAllStandardError().toStdString();
    EXPECT_EQ(first.exitCode(), 3);
    const QString told = QString::fromUtf8(first.readAllStandardError());
    EXPECT_FALSE(told.contains(writeSentence(WriteCheck::pasteSuperseded))) << told.toStdString();
    EXPECT_FALSE(told.contains(latePasteSentence({LatePaste::Ending::handedOn, false})))
        << told.toStdString();

    owner.reset();
    EXPECT_EQ(clipboardTextReadElsewhere(), mine);
    EXPECT_EQ(target.text(), text);
    CopiedByHand next("copied next");
    ASSERT_TRUE(next.copied());
    EXPECT_TRUE(waitUntil([&] { return clipboardKeepers().isEmpty(); }));
}

// A sandboxed program (in a process namespace of its own) names its window by its number there, while
// accessibility knows it by its number here: its document is found by the one through the other, and the
// paste into it is read back and seen, not left unchecked.
TEST(BridgeClipboardRoute, APasteIntoASandboxedProgramIsReadBack) {
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-Urpf"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "this session cannot make process namespaces";
    TargetOptions options{Toolkit::gtk, {}, kText, QStringLiteral("editor"), kSelected};
    options.launcher = {QStringLiteral("unshare"), QStringLiteral("-Urpf"), QStringLiteral("--kill-child")};
    Target target(options);
    ASSERT_TRUE(target.started());
    auto d = desktop();
    // Its window names it by its number in its own namespace, which is not the launcher's.
    const auto window =
        runProgram(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                    QStringLiteral("GTK target"), QStringLiteral("windowfocus"), QStringLiteral("--sync")});
    ASSERT_TRUE(window && window->exitCode == 0);
    ASSERT_TRUE(waitUntil([&] {
        const auto front = d.workspace->frontmostApplication();
        return front && front->processIdentifier != target.pid() &&
               d.workspace->processNumbers(front->processIdentifier).size() > 1;
    }));

    auto run =
        runBridge({QStringLiteral("replace-selection"), QStringLiteral("--replacement"), kReplacement});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exitCode, 0) << run->err.toStdString();
    EXPECT_EQ(run->out, "replaced\n");
    EXPECT_TRUE(target.waitForText(kBefore + kReplacement + kAfter, true));
}

// A field that reports a selection running past its text (0 to G_MAXINT), or from G_MAXINT to G_MININT: no
// range of it reaches the document; the text is read through the clipboard instead.
TEST(BridgeClipboardRoute, ReadsAFieldWhoseSelectionLiesOutsideItsTextThroughTheClipboard) {
    for (const char* lie : {"huge", "extremes"}) {
        SCOPED_TRACE(lie);
        TargetOptions options{Toolkit::gtk, kText, {}, QStringLiteral("entry"), kSelected};
        options.lie = QString::fromLatin1(lie);
        Target target(options);
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());

        auto run = runBridge({QStringLiteral("read-selection"), QStringLiteral("--json")});
        ASSERT_TRUE(run);
        ASSERT_EQ(run->exitCode, 0) << run->err.toStdString();
        const QJsonObject doc = jsonOf(*run);
        EXPECT_FALSE(doc.contains(QStringLiteral("selectedRange"))) << run->out.toStdString();
        EXPECT_EQ(doc[QStringLiteral("selectedText")].toString(), kSelected);
        EXPECT_EQ(doc[QStringLiteral("selectionMethod")].toString(),
                  QStringLiteral("keyboardClipboardFallback"));
        EXPECT_EQ(target.state()->first, kText);
    }
}

// Reading through the clipboard beside a clipboard owner that is slow, silent or huge, or lists endless
// targets, ends within seconds and fails without touching the clipboard: the owner's contents stay there.
// The bound holds the bridge's start under the sanitizers on a busy two-core machine (a few seconds) and the
// read's 3 s deadline; an owner that held the read on each of its types would take a minute.
TEST(BridgeClipboardRoute, AHostileClipboardOwnerKeepsItsClipboardAndTheReadEndsWithinSeconds) {
    Target target({Toolkit::gtk, kText, {}, QStringLiteral("entry"), kSelected, false});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    auto d = desktop();
    auto& clock = platform::systemClock();
    for (const HostileClipboardKind& kind : hostileClipboardKinds()) {
        SCOPED_TRACE(kind.name);
        HostileClipboardOwner owner(kind.arguments);
        ASSERT_TRUE(owner.started());
        const auto count = d.pasteboard->changeCount();

        const double start = clock.now();
        auto run = runBridge({QStringLiteral("read-selection")});
        ASSERT_TRUE(run) << "the bridge did not end";
        EXPECT_LT(clock.now() - start, 15.0);
        EXPECT_NE(run->exitCode, 0);
        EXPECT_TRUE(run->err.contains("What the clipboard holds now could not be saved"))
            << run->err.toStdString();
        EXPECT_EQ(d.pasteboard->changeCount(), count) << "someone else took the clipboard";
        EXPECT_EQ(target.state()->first, kText);
    }
}

TEST(BridgeDiagnostics, DiagnoseAndCompatibilityCheckDescribeTheFocusedField) {
    Target target({Toolkit::qt, kText, {}, QStringLiteral("entry"), kSelected});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());

    auto diagnose = runBridge({QStringLiteral("diagnose-selection")});
    ASSERT_TRUE(diagnose);
    ASSERT_EQ(diagnose->exitCode, 0) << diagnose->err.toStdString();
    const QJsonObject tree = jsonOf(*diagnose);
    EXPECT_EQ(tree[QStringLiteral("processIdentifier")].toInteger(), target.pid());
    EXPECT_FALSE(tree[QStringLiteral("truncated")].toBool());
    bool foundField = false;
    for (const auto& node : tree[QStringLiteral("relevantNodes")].toArray()) {
        const QJsonObject n = node.toObject();
        if (n[QStringLiteral("focused")].toBool() &&
            n[QStringLiteral("role")].toString() == QLatin1String("AXTextField")) {
            foundField = true;
            EXPECT_EQ(n[QStringLiteral("selectedTextLength")].toInteger(), kSelected.size());
            EXPECT_EQ(n[QStringLiteral("valueLength")].toInteger(), kText.size());
            EXPECT_TRUE(n[QStringLiteral("selectedTextSettable")].toBool());
        }
    }
    EXPECT_TRUE(foundField) << diagnose->out.toStdString();

    auto check = runBridge({QStringLiteral("compatibility-check")});
    ASSERT_TRUE(check);
    ASSERT_EQ(check->exitCode, 0) << check->err.toStdString();
    const QJsonObject report = jsonOf(*check);
    EXPECT_EQ(report[QStringLiteral("schemaVersion")].toInteger(), 1);
    EXPECT_TRUE(report[QStringLiteral("selectionReadable")].toBool());
    EXPECT_EQ(report[QStringLiteral("selectionLength")].toInteger(), kSelected.size());
    EXPECT_EQ(report[QStringLiteral("contextBeforeLength")].toInteger(), 14);  // the emoji is one character
    EXPECT_EQ(report[QStringLiteral("selectionMethod")].toString(), QStringLiteral("accessibility"));
    EXPECT_FALSE(report[QStringLiteral("usesClipboardFallback")].toBool());
}

}  // namespace
