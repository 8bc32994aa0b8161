// GNOME Text Editor (GTK 4) restores every document of its earlier runs that was left unsaved as a tab of
// its own, each with all of its objects in the editor's accessibility tree, and tells of no object below its
// window that it is showing: a walk of what is shown found nothing there, and the read's search of
// everything went through every tab, costing more the more documents the editor had restored. The walk now
// takes what is visible and drawn with a size for shown, which no tab in the background is: the read costs
// little more with many tabs than with one (the tabs' own buttons in the bar, which are shown).
#include "DesktopFixture.h"
#include "RealPrograms.h"

#include "platform/Clock.h"
#include "selection/QuenmarAccessibilityService.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quenmar::desktoptest::gnome_text_editor_desktop_test {
namespace {

const QString kText = QStringLiteral("teh cat sat on the mat");
constexpr int kSelected = 7;
// The quickest read with many tabs ends this much later than the quickest with one at most. Searched through,
// each tab cost about 60 ms more, and the walk found nothing at all. The quickest of a few reads: on a small
// machine busy with other work, one read now and then waits for the processor far longer than the bound.
constexpr double kMoreWithManyTabsSeconds = 0.6;
constexpr int kManyTabs = 16;
constexpr int kReads = 3;
// Past the few seconds the focus found for one question is given again for the next.
constexpr double kAWhileLaterSeconds = 3.5;

// How long the quickest of the hot key's reads of the editor's selection took, in seconds; a negative number
// when one failed.
double readSeconds(QuenmarAccessibilityService& service, int documents) {
    RealProgramTarget editor(RealProgram::gnomeTextEditor, documents);
    if (!editor.started() || !editor.prepare(RealProgram::gnomeTextEditor, kText, kSelected)) {
        ADD_FAILURE() << "the editor with " << documents << " documents did not start";
        return -1;
    }
    double quickest = -1;
    for (int read = 0; read < kReads; ++read) {
        // A person presses the hot key a while after selecting: nothing found for an earlier question stands
        // in.
        waitUntil([] { return false; }, kAWhileLaterSeconds);
        const double started = platform::systemClock().now();
        const auto captured = service.captureSelectionOrChat(500, 500, true);
        const double seconds = platform::systemClock().now() - started;
        if (!captured || captured.value()->snapshot().payload.selectedText != kText.left(kSelected)) {
            ADD_FAILURE() << (captured ? captured.value()->snapshot().payload.selectedText
                                       : captured.error().message())
                                 .toStdString();
            return -1;
        }
        quickest = quickest < 0 ? seconds : std::min(quickest, seconds);
    }
    return quickest;
}

TEST(GnomeTextEditorDesktop, TheReadCostsNoMoreWithEveryTabTheEditorHolds) {
    if (!realProgramInstalled(RealProgram::gnomeTextEditor)) {
        if (qEnvironmentVariableIsSet("QUENMAR_PROGRAMS_INSTALLED"))
            FAIL() << "gnome-text-editor is not installed";
        GTEST_SKIP() << "gnome-text-editor is not installed";
    }
    WindowManager windowManager;
    QuenmarAccessibilityService service(desktop());
    ASSERT_TRUE(service.hasPermission(false));

    const double one = readSeconds(service, 1);
    const double many = readSeconds(service, kManyTabs);
    ASSERT_GE(one, 0);
    ASSERT_GE(many, 0);
    EXPECT_LT(many - one, kMoreWithManyTabsSeconds)
        << "one tab: " << one << " s, " << kManyTabs << " tabs: " << many << " s";
}

}  // namespace
}  // namespace quenmar::desktoptest::gnome_text_editor_desktop_test
