// The rewrite road at its edges, in the headless session: one table of cases, each a hostile editor of our
// own (targets/HostileTarget.c) that makes writing hard in one way, rewritten through the road (the
// delegate in this process, the shortcut and the panel's keys pressed through XTest) or through the bridge
// program. Each case names the outcome it must give: applied (the rewrite stands where the selection
// stood), unapplied (offered, the document as it was) or unverified; and in none of them does the document
// lose a character of its own.

#include "DesktopFixture.h"
#include "RealPrograms.h"
#include "RewriteRoadDesktopFixture.h"

#include "app/assistwindow/AssistWindowTexts.h"
#include "platform/Desktop.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace rewrite_edges_test {
namespace {

const QString kText = QStringLiteral("Intro SELECTME tail.");
const QString kSelected = QStringLiteral("SELECTME");
const QString kRewrite = QStringLiteral("DONE");

enum class Through { road, bridge };

struct EdgeCase {
    const char* name;
    QStringList arguments;  // the hostile editor's, besides its text and selection
    Through through;
    // The road: the log's event and its write check ("check=N"), none for an applied one; the bridge: its
    // exit status.
    QString outcome;
    bool rewritten;  // the document holds the rewrite in place; otherwise its text as it was
    bool accessible = true;
    QString text = kText;  // the editor's text, its selection and the engine's rewrite
    QString selected = kSelected;
    QString rewrite = kRewrite;
    QString document = {};            // what the document holds afterwards, where neither of the above
    bool clipboardManager = false;    // another program reads the clipboard whenever it changes
    QByteArray personClipboard = {};  // what the person copied before, another program's: it comes back
};

void PrintTo(const EdgeCase& c, std::ostream* out) {
    *out << c.name;
}

bool xdotool(const QStringList& arguments) {
    const auto run = desktoptest::runProgram(QStringLiteral("xdotool"), arguments);
    return run && run->exitCode == 0;
}

// The editor's text less what a growing document added at its end since.
QString withoutGrowth(QString text) {
    while (text.endsWith(QLatin1Char('+'))) text.chop(1);
    return text;
}

class RewriteEdges : public RewriteRoadDesktopFixture {
protected:
    // The road's line of "rewrite.<outcome>", without its time.
    QString rewriteLine() const {
        static const QRegularExpression line(
            QStringLiteral(" (rewrite\\.(applied|unapplied|unverified) [^\\n]*)"));
        const auto match = line.match(log());
        return match.hasMatch() ? match.captured(1) : QString();
    }

    // The shortcut, then Fix grammar (Ctrl+1) with the engine answering `rewrite`, until the road logs how
    // the rewrite ended.
    void rewriteThroughTheRoad(const QString& rewrite = kRewrite) {
        QJsonObject reply{{QStringLiteral("replacementText"), rewrite}};
        engine.setScript(FakeEngineScript()
                             .when({"rewrite-request", "..."})
                             .readInput()
                             .out(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        launch();
        ASSERT_TRUE(xdotool({"key", "super+shift+r"}));
        // Shown, and with the keyboard for its keys (a busy window manager gives it later than it shows).
        ASSERT_TRUE(desktoptest::waitUntil(
            [&] { return panel && panel->isVisible() && panel->isActiveWindow(); }, 20.0))
            << roadState();
        ASSERT_EQ(delegate->panelController()->presentationState(), PresentationState::actions)
            << roadState();
        ASSERT_TRUE(xdotool({"key", "ctrl+1"}));
        ASSERT_TRUE(desktoptest::waitUntil([&] { return !rewriteLine().isEmpty(); }, 40.0)) << roadState();
    }
};

class RewriteEdgesDesktop : public RewriteEdges, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(RewriteEdgesDesktop, EachCaseGivesItsOutcomeAndKeepsEveryCharacter) {
    const EdgeCase& c = GetParam();
    desktoptest::WindowManager windowManager;
    std::optional<desktoptest::ClipboardManager> clipboardManager;
    if (c.clipboardManager) {
        clipboardManager.emplace();
        ASSERT_TRUE(clipboardManager->started());
    }
    std::optional<desktoptest::ClipboardOwner> personsCopy;
    if (!c.personClipboard.isEmpty()) {
        personsCopy.emplace(c.personClipboard);
        ASSERT_TRUE(personsCopy->started());
    }
    desktoptest::HostileTarget target(QStringList(c.arguments) << QStringLiteral("--text") << c.text
                                                               << QStringLiteral("--select") << c.selected,
                                      c.accessible);
    ASSERT_TRUE(target.started());
    // A padded document is laid out in full before its window shows: ten megabytes take GTK 9 s on an idle
    // machine, more beside other tests.
    const double startBound = c.arguments.contains(QStringLiteral("--pad")) ? 60.0 : 10.0;
    ASSERT_TRUE(target.bringToFront(QStringLiteral("Hostile first"), startBound));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return target.text().has_value(); }));
    const QString before = withoutGrowth(*target.text());
    ASSERT_TRUE(before.endsWith(c.text));
    QString rewritten = c.text;
    rewritten.replace(c.text.indexOf(c.selected), c.selected.size(), c.rewrite);
    const QString expected = before.chopped(c.text.size()) + (!c.document.isEmpty() ? c.document
                                                              : c.rewritten         ? rewritten
                                                                                    : c.text);

    if (c.through == Through::bridge) {
        const auto run = desktoptest::runProgram(
            desktoptest::bridgeProgram(),
            {QStringLiteral("replace-selection"), QStringLiteral("--replacement"), c.rewrite});
        ASSERT_TRUE(run);
        EXPECT_EQ(QString::number(run->exitCode), c.outcome) << run->err.toStdString();
        // "replaced" only for a rewrite seen in place.
        EXPECT_EQ(run->out, c.outcome == QLatin1String("0") ? QByteArray("replaced\n") : QByteArray());
    } else {
        ASSERT_NO_FATAL_FAILURE(rewriteThroughTheRoad(c.rewrite));
        EXPECT_TRUE(rewriteLine().startsWith(c.outcome)) << rewriteLine().toStdString();
        // What the document did not take is offered, never left to be lost or written twice.
        const bool offered = c.outcome.startsWith(QStringLiteral("rewrite.unapplied"));
        const auto window = offeredRewriteWindow();
        EXPECT_EQ(window && window->latestAnswer() == c.rewrite, offered) << roadState();
        if (c.outcome.startsWith(QStringLiteral("rewrite.unverified"))) {
            EXPECT_EQ(delegate->panelController()->presentationState(), PresentationState::notice);
        }
        // Nothing the person did not select goes to the engine: no NUL, no program's paragraph mark.
        for (const FakeEngineRun& run : engine.runs()) {
            EXPECT_FALSE(run.input.value_or(QByteArray()).contains("\\u0000"));
        }
    }
    // The editor's own record of its text, also where accessibility shows none.
    EXPECT_TRUE(desktoptest::waitUntil(
        [&] { return withoutGrowth(target.text().value_or(QString())) == expected; }, 10.0))
        << withoutGrowth(target.text().value_or(QString())).right(80).toStdString();
    if (clipboardManager) {
        EXPECT_FALSE(clipboardManager->texts().isEmpty());
    }
    if (!c.personClipboard.isEmpty()) {
        EXPECT_TRUE(desktoptest::waitUntil(
            [&] { return desktoptest::clipboardTextReadElsewhere(5.0) == c.personClipboard; }, 20.0))
            << desktoptest::clipboardTextReadElsewhere(5.0).value_or("(none)").toStdString();
    }
}

const QStringList kPasteRoute = {QStringLiteral("--read-only-a11y")};
// A field written directly: a password field (a one-line field or a document is pasted, for its undo's
// sake).
const QStringList kField = {QStringLiteral("--single-line"), QStringLiteral("--password")};

INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteEdgesDesktop,
    ::testing::Values(
        // Two windows of one program: the one that held the selection comes back, not the other.
        EdgeCase{"TwoWindows", kField + QStringList{"--second", "the other window's text"}, Through::road,
                 "rewrite.applied route=1", true},
        // A document is pasted into, so that one Ctrl+Z there takes the rewrite back; so is a one-line field.
        EdgeCase{"DocumentPasted", {}, Through::road, "rewrite.applied route=2", true},
        EdgeCase{"FieldPasted", {"--single-line"}, Through::road, "rewrite.applied route=2", true},
        // The target refuses accessibility writes: the paste route takes over.
        EdgeCase{"RefusedDirectWrite", kField + QStringList{"--refuse-writes"}, Through::road,
                 "rewrite.applied route=2", true},
        EdgeCase{"RefusedDirectWriteByTheBridge", kField + QStringList{"--refuse-writes"}, Through::bridge,
                 "0", true},
        // It takes only part of a write: undone exactly, then pasted.
        EdgeCase{"ShortenedDirectWrite", kField + QStringList{"--truncate", "2"}, Through::road,
                 "rewrite.applied route=2", true},
        // Its text grows elsewhere while the write runs: written, and no character lost.
        EdgeCase{"GrowingTextDirectWrite", kField + QStringList{"--grow", "5"}, Through::bridge, "0", true},
        EdgeCase{"GrowingTextDirectWriteByTheRoad", kField + QStringList{"--grow", "5"}, Through::road,
                 "rewrite.applied route=1", true},
        // The toolkit puts a direct write at the end of the text: that is said, and nothing is pasted over
        // the selection (which would leave a second copy).
        EdgeCase{"InsertAtAnotherOffset", kField + QStringList{"--insert-at-end"}, Through::bridge, "3",
                 false, true, kText, kSelected, kRewrite, kText + kRewrite},
        EdgeCase{"InsertAtAnotherOffsetByTheRoad", kField + QStringList{"--insert-at-end"}, Through::road,
                 "rewrite.unverified route=1 check=9", false, true, kText, kSelected, kRewrite,
                 kText + kRewrite},
        // A browser's page (copied and pasted), its text growing and its accessible text reported a few
        // characters off its offsets: the paste is seen in place.
        EdgeCase{"GrowingShiftedTextPaste",
                 {"--class=Firefox", "--grow", "5", "--shift", "3"},
                 Through::road,
                 "rewrite.applied route=2",
                 true},
        // Pasted into 1 MB of decomposed letters: checked around the selection only.
        EdgeCase{"DecomposedMegabytePaste",
                 kPasteRoute + QStringList{"--pad", "1000000", "--pad-kind", "decomposed"}, Through::road,
                 "rewrite.applied route=2", true},
        // 10 MB, and Ctrl+V swallowed: not taken (yet: a busy program may still take it), the person told so.
        EdgeCase{"TenMegabytesPasteSwallowed",
                 kPasteRoute + QStringList{"--pad", "10000000", "--swallow-paste"}, Through::road,
                 "rewrite.unverified route=2 check=10", false},
        // A shorter rewrite of a selection that ends the text, Ctrl+V swallowed: the unchanged text holds the
        // rewrite's letters right after the person's text, but nothing arrived.
        EdgeCase{"PrefixRewriteAtTheEndSwallowed", kPasteRoute + QStringList{"--swallow-paste"},
                 Through::road, "rewrite.unverified route=2 check=10", false, true,
                 QStringLiteral("Intro SELECTME"), kSelected, QStringLiteral("SELECT")},
        // The program takes the paste but puts it at the end of its text: the person is told to look, never
        // that the document was left unchanged.
        EdgeCase{"PastePutElsewhere", kPasteRoute + QStringList{"--paste-at-end"}, Through::road,
                 "rewrite.unverified route=2 check=2", false, true, kText, kSelected, kRewrite,
                 kText + kRewrite},
        // No text exposed: a paste taken is unverified, and so is one nobody took yet.
        EdgeCase{"NoTextPasteTaken", {}, Through::road, "rewrite.unverified route=2 check=6", true, false},
        EdgeCase{"NoTextPasteSwallowed",
                 {"--swallow-paste"},
                 Through::road,
                 "rewrite.unverified route=2 check=10",
                 false,
                 false},
        // ... also when a clipboard manager read the clipboard meanwhile: only the target's own read counts.
        EdgeCase{"NoTextPasteSwallowedClipboardRead",
                 {"--swallow-paste"},
                 Through::road,
                 "rewrite.unverified route=2 check=10",
                 false,
                 false,
                 kText,
                 kSelected,
                 kRewrite,
                 {},
                 true},
        // A clipboard manager reads the pasted text at once, the program only a second later: the person's
        // clipboard is not put back before the program took the rewrite.
        EdgeCase{"ClipboardReadFirstPasteTakenLate",
                 kPasteRoute + QStringList{"--slow-paste", "1000"},
                 Through::road,
                 "rewrite.applied route=2",
                 true,
                 true,
                 kText,
                 kSelected,
                 kRewrite,
                 {},
                 true},
        // A busy program that handles Ctrl+V only after the paste was looked for pastes the rewrite, never
        // the person's clipboard, and the person was told it had not taken it yet, not that nothing changed.
        EdgeCase{"PasteHandledLate", kPasteRoute + QStringList{"--slow-paste", "5000"}, Through::road,
                 "rewrite.unverified route=2 check=10", true},
        // A program that puts what it just pasted on the clipboard as its own made no copy of the person's:
        // their clipboard comes back.
        EdgeCase{"PastedTextOwnedByTheProgram",
                 kPasteRoute + QStringList{"--own-pasted"},
                 Through::road,
                 "rewrite.applied route=2",
                 true,
                 true,
                 kText,
                 kSelected,
                 kRewrite,
                 {},
                 false,
                 QByteArray("copied by the person")},
        // A word processor's copy as a C string (a NUL at its end) of a selection that ends its paragraph:
        // the engine gets neither the NUL nor the paragraph mark, and the document no new paragraph.
        EdgeCase{"NulInTheSelection",
                 {"--paragraphs"},
                 Through::road,
                 "rewrite.unverified route=2 check=6",
                 false,
                 false,
                 QStringLiteral("Intro\nSELECTME\ntail."),
                 QStringLiteral("SELECTME\n"),
                 QStringLiteral("DONE\n"),
                 QStringLiteral("Intro\nDONE\ntail.")}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal's selection is its output: the rewrite of a line selected in GNOME Terminal is offered with the
// sentence that says why, and the program running there gets nothing (it records all it gets).
class TerminalEdgeDesktop : public RewriteEdges {};

TEST_F(TerminalEdgeDesktop, ATerminalsSelectionIsOfferedAndNothingIsTypedIntoIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-terminal")).isEmpty()) {
        // scripts/install-deps installs it: under the test command its absence is a broken set-up.
        if (qEnvironmentVariableIsSet("QUENMAR_PROGRAMS_INSTALLED"))
            FAIL() << "gnome-terminal is not installed";
        GTEST_SKIP() << "gnome-terminal is not installed";
    }
    desktoptest::WindowManager windowManager;
    QTemporaryDir dir;
    const QString received = dir.filePath(QStringLiteral("received"));
    QProcess terminal;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("ASAN_OPTIONS"));
    env.remove(QStringLiteral("LSAN_OPTIONS"));
    terminal.setProcessEnvironment(env);
    terminal.start(
        QStringLiteral("gnome-terminal"),
        {QStringLiteral("--wait"), QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
         QStringLiteral("printf 'SELECTME\\n'; stty raw -echo; exec cat > '%1'").arg(received)});
    auto workspace = platform::systemDesktop().workspace;
    std::optional<std::int32_t> server;
    ASSERT_TRUE(desktoptest::waitUntil(
        [&] {
            const auto front = workspace->frontmostApplication();
            if (front && platform::isTerminal(front->family)) server = front->processIdentifier;
            return server.has_value() && QFile::exists(received);
        },
        30.0));
    // The server behind the window outlives the command that asked for it: it is stopped by its own pid.
    const auto stopServer = qScopeGuard([&] {
        ::kill(*server, SIGTERM);
        terminal.waitForFinished(5000);
    });
    // A triple click on the line selects it; where the first line stands below the window's bars is found by
    // trying, until the terminal reports a selection.
    const auto selected = [] {
        const auto focused = platform::systemDesktop().accessibility->systemWideElement()->copyAttributeValue(
            platform::ax::FocusedUIElement);
        const auto* element = focused.ok() ? std::get_if<platform::AXElementRef>(&focused.value) : nullptr;
        if (!element || !*element) return false;
        const auto range = (*element)->copyAttributeValue(platform::ax::SelectedTextRange);
        const auto* r = range.ok() ? std::get_if<platform::AXTextRange>(&range.value) : nullptr;
        return r && r->length > 0;
    };
    for (int y = 20; y < 200 && !selected(); y += 10) {
        ASSERT_TRUE(xdotool({"getactivewindow", "mousemove", "--window", "%1", "20", QString::number(y),
                             "click", "--repeat", "3", "--delay", "80", "1"}));
        desktoptest::waitUntil(selected, 0.3);
    }
    ASSERT_TRUE(selected());

    ASSERT_NO_FATAL_FAILURE(rewriteThroughTheRoad());
    EXPECT_TRUE(rewriteLine().startsWith(
        "rewrite.unapplied reason=0 error=0 expected_chars=0 current_chars=0 route=0 written=0 check=5"))
        << roadState();
    const auto window = offeredRewriteWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->latestAnswer(), kRewrite);
    EXPECT_EQ(window->controls().status,
              AssistWindowTexts::unwrittenStatus(writeSentence(WriteCheck::terminal)));
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray());
}

}  // namespace
}  // namespace rewrite_edges_test
}  // namespace quenmar::test
