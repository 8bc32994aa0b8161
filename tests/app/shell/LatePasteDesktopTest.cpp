// A late paste in a busy program, told by what the document shows: gedit and Writer (GTK 3) are stopped
// (SIGSTOP) once the rewrite stands on the clipboard and before the paste keys reach them, and continued once
// the write's check gave up (the panel says the program has not read the rewrite yet). The paste keys wait
// for a key the test holds (Ctrl: a paste waits until no key is down), so the program is stopped when they
// come. Then:
// - in place: the program pastes over its selection, and the panel says so as soon as it shows, long before
//   the clipboard's bound, the person's copy back on the clipboard;
// - beside: the person moved the caret (Ctrl+Home, in the program's queue before the paste keys), so the
//   rewrite goes in front of the selection: told as beside the person's text;
// - the rewrite never reaches the document: the program stays stopped past the bound, and is told as not
//   having read the rewrite in time, the person's copy back, which is what it then pastes.
// A paste told in place or beside is taken back by one Ctrl+Z in the program, pressed as the person presses
// it while the panel says so: the panel leaves the keyboard with the document.
// Each program starts once for its suite, under a window manager as on a desktop.

#include "RealPrograms.h"
#include "RewriteRoadDesktopFixture.h"

#include "DesktopFixture.h"
#include "platform/Clock.h"
#include "selection/ClipboardHold.h"

#include <QLabel>
#include <QScopeGuard>

#include <signal.h>

#include <iostream>

namespace quenmar::test::late_paste_desktop_test {
namespace {

using desktoptest::HeldKey;
using desktoptest::LibreOfficeTarget;
using desktoptest::OfficeDocument;
using desktoptest::RealProgram;
using desktoptest::RealProgramTarget;

// A bound for a failure on a machine whose every core is busy, not the time of a good run.
constexpr double kLoadedBound = 90.0;
const QByteArray kPersonsCopy = "the person's own copy";

double now() {
    return platform::systemClock().now();
}

// How the case goes once the program is stopped with the paste keys on their way.
enum class Busy {
    untilTheCheckGaveUp,            // continued once the panel says the rewrite was not read yet
    untilTheCheckGaveUpCaretMoved,  // the same, the person having pressed Ctrl+Home meanwhile
    pastTheBound,                   // continued only once the late outcome was told
};

// The road over a program of the desktop: its text element holds `text` with `selected` selected; the
// engine answers `rewrite`.
class BusyProgram : public RewriteRoadDesktopFixture {
protected:
    static std::unique_ptr<desktoptest::WindowManager>& windowManager() {
        static std::unique_ptr<desktoptest::WindowManager> manager;
        return manager;
    }

    void SetUp() override {
        if (!windowManager()) windowManager() = std::make_unique<desktoptest::WindowManager>();
        ASSERT_TRUE(windowManager()->running());
    }

    std::string state(const std::optional<QString>& text) const {
        return "document: " + text.value_or(QStringLiteral("(none)")).toStdString() + "; " + roadState();
    }

    // The hot key, Ctrl+1 and the paste keys reaching `pid` while it is stopped, continued as `busy` says;
    // returns what the panel said once the late outcome was known, and when it said it, after the rewrite
    // was staged.
    void rewriteWhileBusy(std::int32_t pid, const QString& selected, const QString& rewrite, Busy busy,
                          QString& told, double& toldAfterStaging) {
        engine.setScript(FakeEngineScript()
                             .when({"rewrite-request", "..."})
                             .readInput()
                             .out(QStringLiteral("{\"replacementText\":\"%1\"}").arg(rewrite).toUtf8()));
        // One program of ours at a time holds the hot key.
        delegate.reset();
        launch();
        ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("super+shift+r")}));
        ASSERT_TRUE(desktoptest::waitUntil(
            [&] { return panel && panel->isVisible() && desktoptest::inputFocusWithin(panel->winId()); },
            kLoadedBound))
            << roadState();
        ASSERT_EQ(panel->findChild<QLabel*>(QStringLiteral("selectionPreview"))->text(),
                  QStringLiteral("“%1”").arg(selected))
            << roadState();

        ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("ctrl+1")}));
        std::optional<HeldKey> control;
        control.emplace("Control_L");
        ASSERT_TRUE(control->held());
        platform::Pasteboard& pasteboard = *desktoptest::desktop().pasteboard;
        ASSERT_TRUE(desktoptest::waitUntil([&] { return desktoptest::rewriteStaged(pasteboard, rewrite); },
                                           kLoadedBound))
            << roadState();
        const double staged = now();
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        const auto continued = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
        if (busy == Busy::untilTheCheckGaveUpCaretMoved) {
            ASSERT_TRUE(control->tap("Home"));
        }
        control.reset();

        // The check gives up: not read yet, the clipboard keeps the rewrite a while longer.
        const RewritePanelContent& content = delegate->panelController()->content();
        ASSERT_TRUE(desktoptest::waitUntil([&] { return !delegate->requestInProgress; }, kLoadedBound))
            << roadState();
        EXPECT_TRUE(content.status.startsWith(writeSentence(WriteCheck::pasteNotYetTaken))) << roadState();
        const QString notice = content.status;
        if (busy != Busy::pastTheBound) ::kill(pid, SIGCONT);
        ASSERT_TRUE(desktoptest::waitUntil([&] { return content.status != notice; }, kLoadedBound))
            << roadState();
        told = content.status;
        toldAfterStaging = now() - staged;
    }

    // The person, reading the panel, presses Ctrl+Z once: it reaches the program, not a window of ours.
    void undoOnce() {
        ASSERT_TRUE(panel->isVisible()) << roadState();
        EXPECT_FALSE(desktoptest::inputFocusWithin(panel->winId())) << "the notice took the keyboard";
        ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("ctrl+z")}));
    }
};

class BusyGedit : public BusyProgram {
protected:
    static std::unique_ptr<RealProgramTarget>& gedit() {
        static std::unique_ptr<RealProgramTarget> target;
        return target;
    }
    static void TearDownTestSuite() {
        gedit().reset();
        windowManager().reset();
    }

    void SetUp() override {
        ASSERT_TRUE(desktoptest::realProgramInstalled(RealProgram::gedit))
            << "gedit is not installed (scripts/install-deps installs it)";
        BusyProgram::SetUp();
        if (!gedit()) {
            gedit() = std::make_unique<RealProgramTarget>(RealProgram::gedit);
            ASSERT_TRUE(gedit()->started()) << "gedit did not start";
            std::cout << "gedit started in " << gedit()->startSeconds() << " s\n";
        }
    }

    const QString kText = QStringLiteral("teh cat sat on the mat");
    const QString kSelected = QStringLiteral("teh cat");
    const QString kRewrite = QStringLiteral("The cat");
};

// Pasted late, over the selection or beside it: told so as soon as it shows, well before the clipboard's
// bound, and the person's copy is back on the clipboard then.
TEST_F(BusyGedit, APasteHandledLateIsToldAsWhatTheDocumentShowsOnceItShows) {
    const struct {
        const char* name;
        Busy busy;
        LatePaste::Found found;
        QString document;
    } cases[] = {
        {"over the selection", Busy::untilTheCheckGaveUp, LatePaste::Found::inPlace,
         QStringLiteral("The cat sat on the mat")},
        {"at the caret the person moved", Busy::untilTheCheckGaveUpCaretMoved, LatePaste::Found::beside,
         QStringLiteral("The catteh cat sat on the mat")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(gedit()->prepare(RealProgram::gedit, kText, int(kSelected.size())))
            << state(gedit()->text());
        desktoptest::ClipboardOwner person(kPersonsCopy);
        ASSERT_TRUE(person.started());
        QString told;
        double toldAfter = 0;
        ASSERT_NO_FATAL_FAILURE(
            rewriteWhileBusy(gedit()->pid(), kSelected, kRewrite, c.busy, told, toldAfter));
        EXPECT_EQ(told, latePasteSentence({LatePaste::Ending::restored, true, c.found}))
            << state(gedit()->text());
        EXPECT_LT(toldAfter, ClipboardHold::longestHold()) << "told only at the clipboard's bound";
        EXPECT_TRUE(gedit()->waitForText(c.document)) << state(gedit()->text());
        EXPECT_EQ(desktoptest::desktop().pasteboard->string(), QString::fromUtf8(kPersonsCopy));
        ASSERT_NO_FATAL_FAILURE(undoOnce());
        EXPECT_TRUE(gedit()->waitForText(kText, kLoadedBound)) << state(gedit()->text());
    }
}

// Stopped past the bound, the program has not read the rewrite when the clipboard stops keeping it: told so,
// the person's copy back, which is what the program pastes once it goes on; no rewrite in the document.
TEST_F(BusyGedit, AProgramBusyPastTheBoundIsToldAsNotHavingReadTheRewrite) {
    ASSERT_TRUE(gedit()->prepare(RealProgram::gedit, kText, int(kSelected.size()))) << state(gedit()->text());
    desktoptest::ClipboardOwner person(kPersonsCopy);
    ASSERT_TRUE(person.started());
    QString told;
    double toldAfter = 0;
    ASSERT_NO_FATAL_FAILURE(
        rewriteWhileBusy(gedit()->pid(), kSelected, kRewrite, Busy::pastTheBound, told, toldAfter));
    EXPECT_TRUE(told.startsWith(latePasteSentence({LatePaste::Ending::restored, false})))
        << told.toStdString();
    EXPECT_GE(toldAfter, ClipboardHold::longestHold() - 0.5);
    ::kill(gedit()->pid(), SIGCONT);
    EXPECT_TRUE(gedit()->waitForText(QString::fromUtf8(kPersonsCopy) + QStringLiteral(" sat on the mat")))
        << state(gedit()->text());
}

class BusyWriter : public BusyProgram {
protected:
    static std::unique_ptr<LibreOfficeTarget>& writer() {
        static std::unique_ptr<LibreOfficeTarget> target;
        return target;
    }
    static void TearDownTestSuite() {
        writer().reset();
        windowManager().reset();
    }

    const QString kText = QStringLiteral("Old words stay here");
    const QString kSelected = QStringLiteral("Old words");
};

TEST_F(BusyWriter, APasteHandledLateOverTheSelectionIsToldAsInPlace) {
    ASSERT_TRUE(LibreOfficeTarget::installed()) << "LibreOffice is not installed (scripts/install-deps)";
    writer() = std::make_unique<LibreOfficeTarget>(OfficeDocument::writer, kText);
    ASSERT_TRUE(writer()->started()) << "LibreOffice did not start";
    std::cout << "LibreOffice started in " << writer()->startSeconds() << " s\n";
    ASSERT_TRUE(writer()->prepareText(kText, int(kSelected.size()))) << state(writer()->text());
    desktoptest::ClipboardOwner person(kPersonsCopy);
    ASSERT_TRUE(person.started());
    QString told;
    double toldAfter = 0;
    ASSERT_NO_FATAL_FAILURE(rewriteWhileBusy(writer()->pid(), kSelected, QStringLiteral("New words"),
                                             Busy::untilTheCheckGaveUp, told, toldAfter));
    EXPECT_EQ(told, latePasteSentence({LatePaste::Ending::restored, true, LatePaste::Found::inPlace}))
        << state(writer()->text());
    EXPECT_LT(toldAfter, ClipboardHold::longestHold()) << "told only at the clipboard's bound";
    EXPECT_TRUE(writer()->waitForText(QStringLiteral("New words stay here"))) << state(writer()->text());
    EXPECT_EQ(desktoptest::desktop().pasteboard->string(), QString::fromUtf8(kPersonsCopy));
    ASSERT_NO_FATAL_FAILURE(undoOnce());
    EXPECT_TRUE(writer()->waitForText(kText, kLoadedBound)) << state(writer()->text());
}

}  // namespace
}  // namespace quenmar::test::late_paste_desktop_test
