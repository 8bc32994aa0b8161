/*
 * Compares the service's selection, compatibility and diagnostic JSON byte for byte with golden
 * files, and checks the limits of the diagnostic walk behind it. A test arranges applications and
 * elements on the fake desktop, asks the service for a document, and in some cases decodes the
 * bytes through the payload types to look at single fields. The desktop stays live between calls:
 * tests change a field, a window or the trust flag and ask the same service again. The last test
 * needs no desktop, since it judges hand-built nodes.
 */
#include "SelectionFixture.h"

#include "selection/AccessibilityDiagnosticPayload.h"
#include "selection/CompatibilityDiagnosticPayload.h"
#include "selection/QuenmarAccessibilityService.h"

#include <QFile>
#include <QJsonDocument>

using namespace quenmar;
using namespace quenmar::test;
using namespace quenmar::platform;

namespace {

// The directory macro has to be a string literal, because it is joined to "/" at compile time. A
// file that can't be opened fails the expectation but the test goes on: the read then gives empty
// bytes, so the comparison with the document fails as well.
QByteArray golden(const char* name) {
    QFile file(QStringLiteral(QUENMAR_SELECTION_GOLDEN_DIR "/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

class Documents : public ::testing::Test {
protected:
    // Both traces are single objects shared by the whole process, so without the resets values
    // recorded by an earlier test would still be there.
    Documents() {
        SelectionCaptureTrace::shared().reset();
        ReplacementGuardTrace::shared().reset();
    }

    // The editor scene of the golden selection and compatibility documents.
    void editorScene() {
        d.addFrontApplication(42, QStringLiteral("com.example.Editor"), QStringLiteral("\u00C9diteur"));
        // The range {9, 3} covers "a/b": the quotes take units 4 and 7, the tab unit 8. Around it
        // stand characters that JSON has to escape (quotes, tab, newline, U+0001), and the slash
        // and accented letters pin how the writer spells those.
        d.addTextField(42, QStringLiteral("Say \"hi\"\ta/b\n\u0001 caf\u00E9"), {9, 3});
        d.inputCounters.keyDown = 3;
        d.inputCounters.leftMouseDown = 1;
        d.inputCounters.otherMouseDown = 2;
    }

    // The order of these members matters: the scheduler is built on the desktop's clock, and the
    // service on the desktop and the scheduler.
    FakeDesktop d;
    std::shared_ptr<FakeReleaseScheduler> scheduler = std::make_shared<FakeReleaseScheduler>(d.clock);
    QuenmarAccessibilityService service{d.desktop(), scheduler};
};

TEST_F(Documents, SelectionDocumentOfTheDirectRoute) {
    editorScene();
    const auto bytes = service.readSelectionJSON(500, 500);
    ASSERT_TRUE(bytes) << bytes.error().message().toStdString();
    EXPECT_EQ(*bytes, golden("selection-direct.json"));
    const auto decoded = SelectionPayload::fromJson(QJsonDocument::fromJson(*bytes).object());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->selectedText, QStringLiteral("a/b"));
    // Comparing parsed objects checks the round trip: a field that fromJson dropped or changed
    // would be missing or different here, even though the bytes matched the golden file.
    EXPECT_EQ(decoded->toJson(), QJsonDocument::fromJson(*bytes).object());
}

TEST_F(Documents, SelectionDocumentOfTheKeyboardRouteWithoutBundleIdentifier) {
    d.addFrontApplication(43, std::nullopt, QStringLiteral("Notes"));
    // No text field is added for process 43, so the text exists only in this fake target, which
    // works on the same clock, key events and pasteboard as the desktop.
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, 43);
    target.selection = QStringLiteral("x/y");
    const auto bytes = service.readSelectionJSON(500, 500);
    ASSERT_TRUE(bytes) << bytes.error().message().toStdString();
    EXPECT_EQ(*bytes, golden("selection-keyboard.json"));
}

TEST_F(Documents, CompatibilityReportCountsCharactersWithFixedLimits) {
    editorScene();
    const auto bytes = service.compatibilityDiagnosticJSON();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, golden("compatibility.json"));

    // An emoji of several code points is one character, while its range counts UTF-16 units.
    d.addTextField(42, QStringLiteral("\U0001F469\u200D\U0001F4BB"), {0, 5});
    const auto emoji = service.compatibilityDiagnosticJSON();
    ASSERT_TRUE(emoji);
    const auto report = CompatibilityDiagnosticPayload::fromJson(QJsonDocument::fromJson(*emoji).object());
    ASSERT_TRUE(report);
    // The two emoji code points take two units each and the joiner one, hence the range {0, 5} for
    // a single character.
    EXPECT_EQ(report->selectionLength, 1);

    // A context longer than 500 units is cut at 500, whatever limits others use.
    d.addTextField(42, QString(600, QLatin1Char('b')) + QStringLiteral("x") + QString(700, QLatin1Char('a')),
                   {600, 1});
    // The selected "x" sits at unit 600, with 600 units before it and 700 after it, so both sides
    // exceed the limit and both lengths come out as 500.
    const auto longContext = CompatibilityDiagnosticPayload::fromJson(
        QJsonDocument::fromJson(*service.compatibilityDiagnosticJSON()).object());
    ASSERT_TRUE(longContext);
    EXPECT_EQ(longContext->contextBeforeLength, 500);
    EXPECT_EQ(longContext->contextAfterLength, 500);

    // The editor is still in front, so the error can come only from the lost permission. This step
    // stands last because reports need the permission.
    d.accessibility.trusted = false;
    EXPECT_EQ(service.compatibilityDiagnosticJSON().error(), BridgeError::accessibilityPermissionRequired());
}

TEST_F(Documents, DiagnosticDocumentListsRelevantNodesWithEscapedSlashes) {
    d.addFrontApplication(44, QStringLiteral("com.example.Code"), QStringLiteral("Code/Editor"));
    auto editor = FakeElement::make("editor", 44);
    // The identifier is the only attribute set on this element, so it alone has to make the node
    // relevant.
    editor->set(ax::Identifier, QStringLiteral("SourceEditorView/main"));
    auto search = FakeElement::make("search", 44);
    // The attributes agree with each other: the range {1, 1} of "abc" is "b", the selected text.
    search->set(ax::Role, QStringLiteral("AXTextField"))
        .set(ax::Subrole, QStringLiteral("AXSearchField"))
        .set(ax::Focused, true)
        .set(ax::Value, QStringLiteral("abc"))
        .set(ax::SelectedText, QStringLiteral("b"))
        .set(ax::SelectedTextRange, AXTextRange{1, 1})
        .setSettable(ax::SelectedText, true);
    d.window(44)->addChildren({editor, search});
    const auto bytes = service.selectionDiagnosticJSON();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, golden("diagnostic.json"));
    const auto decoded = AccessibilityDiagnosticPayload::fromJson(QJsonDocument::fromJson(*bytes).object());
    ASSERT_TRUE(decoded);
    // Only the two children are listed. The window above them is walked too, but has nothing that
    // makes it relevant.
    ASSERT_EQ(decoded->relevantNodes.size(), 2);
    EXPECT_EQ(decoded->relevantNodes[0].identifier, QStringLiteral("SourceEditorView/main"));

    // The new application takes the front place, so the same service now describes one with no
    // bundle identifier and no relevant nodes.
    d.addFrontApplication(45, std::nullopt, QStringLiteral("Blank"));
    const auto empty = service.selectionDiagnosticJSON();
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, golden("diagnostic-empty.json"));
}

TEST_F(Documents, DiagnosticWalkIsBounded) {
    auto app = d.addFrontApplication(46, std::nullopt, QStringLiteral("Deep"));
    // Each call walks afresh from the current focused window and returns its own copy of the
    // result. The result is dereferenced unchecked, which needs the permission and a front
    // application to be in place.
    auto diagnose = [&] { return *service.adapter()->diagnoseSelection(); };

    // 39 children under the window: 40 elements, all visited.
    QList<FakeElementRef> children;
    for (int i = 0; i < 39; ++i) children.append(FakeElement::make("leaf", 46));
    d.window(46)->addChildren(children);
    auto small = diagnose();
    EXPECT_EQ(small.scannedNodeCount, 40);
    EXPECT_FALSE(small.truncated);

    // 3100 children: the walk stops at 3000.
    auto wide = FakeElement::make("wide", 46);
    QList<FakeElementRef> many;
    for (int i = 0; i < 3100; ++i) many.append(FakeElement::make("leaf", 46));
    wide->addChildren(many);
    // Replacing the focused window moves the start of the walk. With "wide" itself there are 3101
    // elements, so 101 stay unvisited and the result is marked truncated.
    app->set(ax::FocusedWindow, AXElementRef(wide));
    auto big = diagnose();
    EXPECT_EQ(big.scannedNodeCount, 3000);
    EXPECT_TRUE(big.truncated);

    // A chain 31 levels deep: the element at depth 30 is visited and counts its child, which is never
    // visited.
    auto root = FakeElement::make("root", 46);
    auto node = root;
    for (int depth = 1; depth <= 31; ++depth) {
        auto next = FakeElement::make("node", 46);
        // The root is left unfocused, so it is scanned but not listed.
        next->set(ax::Focused, true);  // relevant, so that it shows up
        node->addChild(next);
        node = next;
    }
    app->set(ax::FocusedWindow, AXElementRef(root));
    auto deep = diagnose();
    EXPECT_EQ(deep.scannedNodeCount, 31);
    // Depths 0 to 30 give 31 scanned elements. Stopping at the depth limit doesn't mark the result
    // truncated, unlike stopping at the element limit.
    EXPECT_FALSE(deep.truncated);
    ASSERT_EQ(deep.relevantNodes.size(), 30);
    EXPECT_EQ(deep.relevantNodes.last().depth, 30);
    EXPECT_EQ(deep.relevantNodes.last().childCount, 1);
    EXPECT_EQ(deep.relevantNodes.first().path, QStringLiteral("0.0"));
    // The list starts at depth 1, so index 2 is the node at depth 3: one "0" for the root and one
    // for each step down to a first child.
    EXPECT_EQ(deep.relevantNodes[2].path, QStringLiteral("0.0.0.0"));
}

TEST_F(Documents, DiagnosticFailsWithoutPermissionOrFrontApplication) {
    d.accessibility.trusted = false;
    // Neither the permission nor a front application is there yet, so this also pins that the
    // permission is checked first.
    EXPECT_EQ(service.selectionDiagnosticJSON().error(), BridgeError::accessibilityPermissionRequired());
    d.accessibility.trusted = true;
    EXPECT_EQ(service.selectionDiagnosticJSON().error(),
              BridgeError::focusedApplicationUnavailable(kAXErrorNoValue));
}

TEST(AccessibilityDiagnostic, RelevanceTable) {
    // Builds a node that no rule finds relevant; its status is nonzero because 0 would count. The
    // values are positional, so a field added in the middle of the struct has to be added at the
    // same place here.
    auto node = [] {
        return AccessibilityNodeDiagnostic{
            QStringLiteral("0"), 0, {}, {}, {}, false, -25205, {}, {}, {}, false, 0};
    };
    // Each case changes one field of a fresh node, so a result can be traced to that field. An
    // empty range {0, 0} is enough, as its presence counts and not its length. Identifiers match
    // in capitals too ("EDITOR-pane"), while the shorter "edit" does not.
    const struct {
        std::function<void(AccessibilityNodeDiagnostic&)> change;
        bool relevant;
    } cases[] = {
        {[](auto&) {}, false},
        {[](auto& n) { n.focused = true; }, true},
        {[](auto& n) { n.selectedTextStatus = 0; }, true},
        {[](auto& n) {
             n.selectedRange = SelectionRangePayload{0, 0};
         },
         true},
        {[](auto& n) { n.role = QStringLiteral("AXWebArea"); }, true},
        {[](auto& n) { n.role = QStringLiteral("AXStaticText"); }, true},
        {[](auto& n) { n.role = QStringLiteral("AXButton"); }, false},
        {[](auto& n) { n.identifier = QStringLiteral("SourceEditorView"); }, true},
        {[](auto& n) { n.identifier = QStringLiteral("EDITOR-pane"); }, true},
        {[](auto& n) { n.identifier = QStringLiteral("edit"); }, false},
    };
    for (const auto& c : cases) {
        auto n = node();
        c.change(n);
        EXPECT_EQ(MacOSAccessibilityAdapter::isRelevantDiagnostic(n), c.relevant) << n.toJson().size();
    }
}

}  // namespace
