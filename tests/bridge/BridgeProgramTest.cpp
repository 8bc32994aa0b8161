#include "bridge/BridgeProgram.h"
#include "bridge/CommandLineOptions.h"

#include "selection/FakePasteTaker.h"
#include "selection/ReplacementGuardTrace.h"
#include "selection/SelectionCaptureTrace.h"
#include "support/FakeDesktop.h"
#include "support/FakeReleaseScheduler.h"
#include "support/FakeTargetApplication.h"
#include "support/GTestQtPrinters.h"

#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace quenmar;
using namespace quenmar::bridge;
using namespace quenmar::test;
using namespace quenmar::platform;

namespace {

class Bridge : public ::testing::Test {
protected:
    Bridge() {
        SelectionCaptureTrace::shared().reset();
        ReplacementGuardTrace::shared().reset();
        app = d.addFrontApplication(42, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        field = d.addTextField(42, QStringLiteral("one a/b three"), {4, 3});
        streams.readStandardInput = [this] {
            ++stdinReads;
            stdinReadAt = d.clock.now();
            return stdinBytes;
        };
        streams.writeStandardOutput = [this](const QByteArray& b) { out += b; };
        streams.writeStandardError = [this](const QByteArray& b) { errWrites.append(b); };
        streams.flushStandardOutput = [this] {
            ++flushes;
            return outputFailure;
        };
    }

    int run(const QStringList& arguments) {
        return runBridgeProgram(arguments, streams, [this]() -> Result<BridgeSession, QString> {
            ++sessionsOpened;
            if (sessionFailure) return unexpected(*sessionFailure);
            auto service = std::make_shared<QuenmarAccessibilityService>(d.desktop(), scheduler);
            services.append(service);
            return BridgeSession{
                nullptr, service, &d.clock, [this] {
                    givenBack.append({flushes, scheduler->hasPending(), d.pasteboard.storedString()});
                }};
        });
    }

    QByteArray err() const { return errWrites.join(); }
    // The guarded request for the field's current selection.
    QByteArray request(const QString& replacement) const {
        return QStringLiteral(
                   R"({"expectedText":"a/b","expectedProcessIdentifier":42,)"
                   R"("expectedBundleIdentifier":"com.example.Editor","expectedSelectedRange":)"
                   R"({"location":4,"length":3},"replacementText":"%1","expectedInputActivity":)"
                   R"({"keyDownCount":0,"leftMouseDownCount":0,"rightMouseDownCount":0,"otherMouseDownCount":0}})")
            .arg(replacement)
            .toUtf8();
    }
    QString lastWrite() const { return std::get<QString>(field->writes.last().second); }

    FakeDesktop d;
    std::shared_ptr<FakeReleaseScheduler> scheduler = std::make_shared<FakeReleaseScheduler>(d.clock);
    QList<std::shared_ptr<QuenmarAccessibilityService>> services;
    FakeElementRef app;
    FakeElementRef field;
    BridgeStreams streams;
    QByteArray stdinBytes;
    int stdinReads = 0;
    double stdinReadAt = -1;
    QByteArray out;
    QByteArrayList errWrites;
    int sessionsOpened = 0;
    std::optional<QString> sessionFailure;
    int flushes = 0;
    std::optional<QString> outputFailure;
    // Each time the session gave back what it held: how many flushes came before, whether a restore was
    // still pending, and the clipboard's text then.
    struct GivenBack {
        int flushesBefore;
        bool restorePending;
        std::optional<QString> clipboard;
    };
    QList<GivenBack> givenBack;
};

TEST_F(Bridge, HelpPrintsTheUsageWithoutOpeningTheDesktop) {
    for (const QStringList& arguments :
         {QStringList{}, QStringList{"--help"}, QStringList{"-h", "anything"}}) {
        out.clear();
        EXPECT_EQ(run(arguments), 0);
        EXPECT_EQ(out, (CommandLineOptions::usageText() + QLatin1Char('\n')).toUtf8());
    }
    EXPECT_EQ(sessionsOpened, 0);
    EXPECT_TRUE(errWrites.isEmpty());
}

TEST_F(Bridge, ParseFailureIsOnePrefixedLineOnStandardError) {
    EXPECT_EQ(run({"read-selection", "--delay", "99"}), 1);
    ASSERT_EQ(errWrites.size(), 1);
    EXPECT_EQ(err(), QByteArray("Quenmar macOS bridge: --delay must be between 0 and 60 seconds.\n"));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(sessionsOpened, 0);
    EXPECT_TRUE(d.clock.eventLoopRuns.isEmpty());
}

TEST_F(Bridge, PermissionStatusReportsOnStandardOutputOnly) {
    d.accessibility.trusted = false;
    EXPECT_EQ(run({"permission-status", "--prompt"}), 2);
    EXPECT_EQ(out, QByteArray("not-granted\n"));
    EXPECT_TRUE(errWrites.isEmpty());
    EXPECT_EQ(d.accessibility.trustChecks, QList<bool>{true});

    out.clear();
    d.accessibility.trusted = true;
    EXPECT_EQ(run({"permission-status"}), 0);
    EXPECT_EQ(out, QByteArray("granted\n"));
    EXPECT_EQ(d.accessibility.trustChecks.last(), false);
}

TEST_F(Bridge, ReadSelectionPrintsTextOrDocumentAfterTheDelay) {
    EXPECT_EQ(run({"read-selection", "--delay", "0.5"}), 0);
    EXPECT_EQ(out, QByteArray("a/b\n"));
    EXPECT_EQ(d.clock.eventLoopRuns, QList<double>{0.5});

    out.clear();
    d.clock.eventLoopRuns.clear();
    EXPECT_EQ(run({"read-selection", "--json", "--before-chars", "2"}), 0);
    EXPECT_TRUE(d.clock.eventLoopRuns.isEmpty());  // a delay of 0 does not wait at all
    ASSERT_TRUE(out.endsWith("}\n"));
    EXPECT_FALSE(out.endsWith("\n\n"));
    EXPECT_TRUE(out.contains(R"("selectedText" : "a/b")"));
    EXPECT_TRUE(out.contains(R"("contextBefore" : "e ")"));
    EXPECT_TRUE(QJsonDocument::fromJson(out).isObject());
}

TEST_F(Bridge, SplitSurrogatePairPrintsAsReplacementCharacterInTextAndDocument) {
    // A range that cuts an emoji in half: the element exposes the range but not the selected text.
    field->set(ax::Value, QStringLiteral("x\U0001F600y"))
        .set(ax::SelectedTextRange, AXTextRange{0, 2})
        .fail(ax::SelectedText, kAXErrorAttributeUnsupported);
    EXPECT_EQ(run({"read-selection"}), 0);
    EXPECT_EQ(out, QByteArray("x\xEF\xBF\xBD\n"));
    out.clear();
    EXPECT_EQ(run({"read-selection", "--json"}), 0);
    EXPECT_TRUE(out.contains("\"selectedText\" : \"x\xEF\xBF\xBD\"")) << out.toStdString();
}

TEST_F(Bridge, LibraryFailureIsReportedWithNothingOnStandardOutput) {
    d.accessibility.trusted = false;
    EXPECT_EQ(run({"diagnose-selection"}), 1);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(err(),
              (kErrorPrefix + BridgeError::accessibilityPermissionRequired().message() + "\n").toUtf8());

    errWrites.clear();
    sessionFailure = QStringLiteral("No graphical session is available (DISPLAY is not set).");
    EXPECT_EQ(run({"read-selection"}), 1);
    EXPECT_EQ(err(),
              QByteArray("Quenmar macOS bridge: No graphical session is available (DISPLAY is not set).\n"));
}

TEST_F(Bridge, DiagnosticsPrintTheirDocuments) {
    EXPECT_EQ(run({"compatibility-check", "--delay", "1"}), 0);
    EXPECT_TRUE(out.startsWith("{\n  \"applicationName\" : \"Editor\""));
    EXPECT_TRUE(out.endsWith("\"usesClipboardFallback\" : false\n}\n"));
    out.clear();
    EXPECT_EQ(run({"diagnose-selection"}), 0);
    EXPECT_TRUE(out.contains("\"relevantNodes\" : ["));
}

TEST_F(Bridge, ReplacementTextComesFromTheOptionOrStandardInputUnchanged) {
    EXPECT_EQ(run({"replace-selection", "--replacement", "x/y"}), 0);
    EXPECT_EQ(out, QByteArray("replaced\n"));
    EXPECT_EQ(lastWrite(), QStringLiteral("x/y"));
    EXPECT_EQ(stdinReads, 0);

    // Piped text is read to its end before the delay, and a final line feed stays part of it.
    out.clear();
    field->set(ax::SelectedText, QStringLiteral("a/b"));
    stdinBytes = "piped\n";
    EXPECT_EQ(run({"replace-selection", "--delay", "2"}), 0);
    EXPECT_EQ(lastWrite(), QStringLiteral("piped\n"));
    EXPECT_EQ(stdinReadAt, 0.0);
    EXPECT_EQ(d.clock.eventLoopRuns, QList<double>{2});
}

TEST_F(Bridge, BadReplacementInputFailsBeforeTheDelay) {
    const struct {
        QStringList arguments;
        QByteArray input;
        const char* message;
    } cases[] = {
        {{"replace-selection", "--delay", "3"},
         "",
         "Replacement text is empty. Supply --replacement <text> or pipe text to stdin."},
        {{"replace-selection", "--delay", "3"}, "caf\xC3", "Replacement input must be valid UTF-8."},
        {{"replace-selection", "--delay", "3"}, "\xED\xA0\x80", "Replacement input must be valid UTF-8."},
        {{"replace-selection-request", "--delay", "3"},
         "",
         "Expected a guarded replacement request on stdin."},
    };
    for (const auto& c : cases) {
        errWrites.clear();
        stdinBytes = c.input;
        EXPECT_EQ(run(c.arguments), 1);
        EXPECT_EQ(err(), QByteArray("Quenmar macOS bridge: ") + c.message + "\n");
        EXPECT_TRUE(d.clock.eventLoopRuns.isEmpty());
        EXPECT_TRUE(out.isEmpty());
    }
    EXPECT_EQ(app->readCount(ax::FocusedUIElement), 0);

    // An empty --replacement counts as given: standard input is not read, the library refuses it.
    errWrites.clear();
    stdinReads = 0;
    EXPECT_EQ(run({"replace-selection", "--replacement", ""}), 1);
    EXPECT_EQ(stdinReads, 0);
    EXPECT_EQ(err(), QByteArray("Quenmar macOS bridge: Replacement text must not be empty.\n"));
}

TEST_F(Bridge, GuardedRequestIsHandedToTheLibraryAfterTheDelay) {
    stdinBytes = "   \n";
    EXPECT_EQ(run({"replace-selection-request", "--delay", "1"}), 1);
    EXPECT_EQ(err(), QByteArray("Quenmar macOS bridge: Guarded replacement request is invalid JSON.\n"));
    EXPECT_EQ(d.clock.eventLoopRuns, QList<double>{1});

    errWrites.clear();
    stdinBytes = request(QStringLiteral("c/d"));
    EXPECT_EQ(run({"replace-selection-request"}), 0);
    EXPECT_EQ(out, QByteArray("replaced\n"));
    EXPECT_EQ(lastWrite(), QStringLiteral("c/d"));

    out.clear();
    d.workspace.addApplication({7, QStringLiteral("com.example.Other"), QStringLiteral("Other")});
    d.workspace.frontmost = 7;  // the person went on in another program: told so
    EXPECT_EQ(run({"replace-selection-request"}), 1);
    EXPECT_EQ(err(), (kErrorPrefix + BridgeError::movedOn().message() + "\n").toUtf8());
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(Bridge, KeyboardRoutePasteStaysUntilTheClipboardIsRestored) {
    field->setSettable(ax::SelectedText, false);
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, 42);
    PasteTaker takesPastes(d, field);
    target.selection = QStringLiteral("a/b");
    d.pasteboard.copyString(QStringLiteral("user clipboard"));
    EXPECT_EQ(run({"replace-selection", "--replacement", "pasted"}), 0);
    EXPECT_EQ(out, QByteArray("replaced\n"));
    EXPECT_FALSE(scheduler->hasPending());
    ASSERT_FALSE(target.pasted.isEmpty());
    EXPECT_EQ(target.pasted.last().first, QStringLiteral("pasted"));
    EXPECT_EQ(d.pasteboard.storedString(), QStringLiteral("user clipboard"));
}

// Whatever becomes of the output, the person's clipboard is back and handed over first: nothing is printed
// before. An output that cannot take what is printed (a pipe whose reader has gone) is the bridge's failure.
TEST_F(Bridge, TheClipboardIsGivenBackBeforeAnythingIsPrintedAndAnOutputErrorIsAFailure) {
    field->setSettable(ax::SelectedText, false);
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, 42);
    PasteTaker takesPastes(d, field);
    target.selection = QStringLiteral("a/b");
    d.pasteboard.copyString(QStringLiteral("user clipboard"));
    EXPECT_EQ(run({"replace-selection", "--replacement", "pasted"}), 0);
    EXPECT_EQ(out, QByteArray("replaced\n"));
    ASSERT_EQ(givenBack.size(), 1);
    EXPECT_EQ(givenBack[0].flushesBefore, 0);
    EXPECT_FALSE(givenBack[0].restorePending);
    EXPECT_EQ(givenBack[0].clipboard, QStringLiteral("user clipboard"));
    EXPECT_GT(flushes, 0);

    outputFailure = QStringLiteral("Broken pipe");
    const QByteArray told = "Quenmar macOS bridge: Standard output could not be written: Broken pipe.\n";
    for (const QStringList& arguments : {QStringList{"read-selection"}, QStringList{"--help"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        errWrites.clear();
        EXPECT_EQ(run(arguments), 1);
        EXPECT_EQ(err(), told);
    }
    EXPECT_EQ(givenBack.size(), 2);
}

// "replaced" and status 0 only for a replacement seen where the selection was, while it was looked for or
// once the clipboard stopped keeping it for a late paste; one the target took but that could not be seen
// there is neither a success nor a failure to retry: what was checked, and status 3; one the target never
// took is a failure.
TEST_F(Bridge, OnlyAReplacementSeenInPlaceIsReplaced) {
    // A fresh bridge and desktop per case.
    struct World : Bridge {
        void TestBody() override {}
        using Bridge::d;
        using Bridge::err;
        using Bridge::field;
        using Bridge::out;
        using Bridge::run;
        using Bridge::scheduler;
    };
    const struct {
        const char* name;
        std::function<void(World&, FakeTargetApplication&, std::optional<PasteTaker>&)> arrange;
        int status;
        QByteArray out;
        QString err;
    } cases[] = {
        {"written and seen", [](World&, auto&, auto&) {}, 0, "replaced\n", {}},
        {"pasted and seen",
         [](World& b, auto&, std::optional<PasteTaker>& taker) {
             b.field->setSettable(ax::SelectedText, false);
             taker.emplace(b.d, b.field);
         },
         0,
         "replaced\n",
         {}},
        // Not seen while it was looked for: the bridge stays while the clipboard keeps the rewrite, and tells
        // what became of it. A read is told as a read, never as "replaced": nothing saw the rewrite in place.
        {"read, not seen",
         [](World& b, auto&, auto&) { b.field->setSettable(ax::SelectedText, false); },
         3,
         {},
         latePasteSentence({LatePaste::Ending::restored, true, LatePaste::Found::absent})},
        {"read where no text shows",
         [](World& b, auto&, auto&) {
             b.field->setSettable(ax::SelectedText, false);
             b.field->fail(ax::Value, kAXErrorAttributeUnsupported);
         },
         3,
         {},
         latePasteSentence({LatePaste::Ending::restored, true})},
        // Never read: it may still paste (the person's copy), so not unchanged either.
        {"never read",
         [](World& b, FakeTargetApplication& target, auto&) {
             b.field->setSettable(ax::SelectedText, false);
             target.pasteReadDelay.reset();
         },
         3,
         {},
         latePasteSentence({LatePaste::Ending::restored, false})},
        {"read late",
         [](World& b, FakeTargetApplication& target, auto&) {
             b.field->setSettable(ax::SelectedText, false);
             target.pasteReadDelay = 6.0;
         },
         3,
         {},
         latePasteSentence({LatePaste::Ending::restored, true, LatePaste::Found::absent})},
        // Pasted while the clipboard still kept it: the document is looked at again once it stops.
        {"pasted late",
         [](World& b, FakeTargetApplication& target, std::optional<PasteTaker>& taker) {
             b.field->setSettable(ax::SelectedText, false);
             target.pasteReadDelay.reset();
             taker.emplace(b.d, b.field, 6.0);
         },
         0,
         "replaced\n",
         {}},
        {"pasted late at the end of the text",
         [](World& b, FakeTargetApplication& target, std::optional<PasteTaker>& taker) {
             b.field->setSettable(ax::SelectedText, false);
             target.pasteReadDelay.reset();
             taker.emplace(b.d, b.field, 6.0, 0.0, true);
         },
         3,
         {},
         latePasteSentence({LatePaste::Ending::restored, true, LatePaste::Found::beside})},
        {"written elsewhere by the toolkit",
         [](World& b, auto&, auto&) { b.field->failWrites(ax::SelectedText, kAXErrorWriteElsewhere); },
         3,
         {},
         writeSentence(WriteCheck::elsewhere)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World b;
        FakeTargetApplication target(b.d.clock, b.d.keyEvents, b.d.pasteboard, 42);
        target.selection = QStringLiteral("a/b");
        b.d.pasteboard.copyString(QStringLiteral("the person's copy"), 77);
        std::optional<PasteTaker> taker;
        c.arrange(b, target, taker);
        EXPECT_EQ(b.run({"replace-selection", "--replacement", "x/y"}), c.status);
        EXPECT_EQ(b.out, c.out);
        EXPECT_EQ(b.err(),
                  c.err.isEmpty() ? QByteArray() : (kErrorPrefix + c.err + QLatin1Char('\n')).toUtf8());
        // The clipboard dies with the bridge: the person's copy is back before it ends.
        EXPECT_FALSE(b.scheduler->hasPending());
        EXPECT_EQ(b.d.pasteboard.storedString(), QStringLiteral("the person's copy"));
    }
}

// Where no write replaces the selection (Emacs pastes beside its region, a terminal's selection is its
// output) both replace commands refuse with the sentence that says why and status 1, before any key: a read
// there may take keys, and Emacs's copy key ends its region.
TEST_F(Bridge, WhereNoWriteReplacesTheSelectionTheReplaceCommandsRefuseWithoutAKey) {
    const struct {
        ApplicationFamily family;
        BridgeError error;
    } cases[] = {
        {ApplicationFamily::emacs, BridgeError::pastesBesideSelection()},
        {ApplicationFamily::terminal, BridgeError::terminalSelectionNotReplaceable()},
    };
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, 42);
    target.selection = QStringLiteral("a/b");
    stdinBytes = request("x/y");
    for (const auto& c : cases) {
        d.workspace.applications.first().family = c.family;
        for (const QStringList& command : {QStringList{"replace-selection", "--replacement", "x/y"},
                                           QStringList{"replace-selection-request"}}) {
            SCOPED_TRACE(int(c.family));
            SCOPED_TRACE(command.first().toStdString());
            out.clear();
            errWrites.clear();
            EXPECT_EQ(run(command), 1);
            EXPECT_TRUE(out.isEmpty());
            EXPECT_EQ(err(), (kErrorPrefix + c.error.message() + "\n").toUtf8());
            EXPECT_TRUE(d.keyEvents.posted.isEmpty());
            EXPECT_TRUE(field->writes.isEmpty());
        }
    }
}

// The real program: what needs no desktop works without a display.
TEST(BridgeProgramProcess, HelpAndArgumentErrorsNeedNoDisplay) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromUtf8(name));
    auto runProgram = [&](const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUENMAR_BRIDGE_PROGRAM), arguments);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(20000));
        return std::tuple{process.exitCode(), process.readAllStandardOutput(),
                          process.readAllStandardError()};
    };

    const auto [helpStatus, helpOut, helpErr] = runProgram({QStringLiteral("--help")});
    EXPECT_EQ(helpStatus, 0);
    EXPECT_EQ(helpOut, (CommandLineOptions::usageText() + QLatin1Char('\n')).toUtf8());
    EXPECT_TRUE(helpErr.isEmpty());

    const auto [badStatus, badOut, badErr] =
        runProgram({QStringLiteral("read-selection"), QStringLiteral("--delay"), QStringLiteral("99")});
    EXPECT_EQ(badStatus, 1);
    EXPECT_TRUE(badOut.isEmpty());
    EXPECT_EQ(badErr, QByteArray("Quenmar macOS bridge: --delay must be between 0 and 60 seconds.\n"));

    // A desktop command without a reachable X display: one error line and status 1, never Qt's abort.
    const struct {
        const char* variable;
        const char* value;
        const char* message;
    } sessions[] = {
        {nullptr, nullptr, "No graphical session is available (DISPLAY is not set)."},
        {"WAYLAND_DISPLAY", "wayland-4711", "No graphical session is available (DISPLAY is not set)."},
        {"DISPLAY", ":4711", "No graphical session is available (cannot connect to display :4711)."},
    };
    for (const auto& s : sessions) {
        if (s.variable) environment.insert(QString::fromUtf8(s.variable), QString::fromUtf8(s.value));
        const auto [status, out, err] = runProgram({QStringLiteral("read-selection")});
        EXPECT_EQ(status, 1) << s.message;
        EXPECT_TRUE(out.isEmpty());
        EXPECT_EQ(err, QByteArray("Quenmar macOS bridge: ") + s.message + "\n");
        if (s.variable) environment.remove(QString::fromUtf8(s.variable));
    }
}

// The real program writing to a pipe whose reader has gone (`quenmar-macos-bridge --help | true`): an
// output error, told and ended with status 1, not the end of the process by SIGPIPE.
TEST(BridgeProgramProcess, AnOutputWhoseReaderHasGoneIsAFailure) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const int writer = ends[1];
    QProcess process;
    process.setChildProcessModifier([writer] { ::dup2(writer, STDOUT_FILENO); });
    process.start(QStringLiteral(QUENMAR_BRIDGE_PROGRAM), {QStringLiteral("--help")});
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(20000);
    ::close(writer);
    ASSERT_TRUE(finished);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError(),
              QByteArray("Quenmar macOS bridge: Standard output could not be written: Broken pipe.\n"));
}

}  // namespace
