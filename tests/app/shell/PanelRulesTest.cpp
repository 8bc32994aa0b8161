// The rewrite panel's vocabulary and rules without a window: the actions and their keys, the hint, the
// column width, the preview, the model line and the footer.

#include "app/shell/PanelAction.h"
#include "app/shell/PanelContext.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeTextMeasurer.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// The table is in panel order, and that order is part of the contract: an action's index is its
// position, and the digit keys follow from it. Inserting an action in the middle would shift the
// keys after it.
TEST(PanelRulesTest, ElevenActionsWithTheirKeysAndLabels) {
    const QList<PanelAction>& actions = PanelAction::allCases();
    // Must stop the test on a mismatch, because the loop runs over the actions and indexes the
    // expected table, which has eleven rows.
    ASSERT_EQ(actions.size(), 11);
    const struct {
        const char* title;
        const char* symbol;
        const char* key;
        const char* label;
    } expected[] = {
        {"Fix grammar", "checkmark.circle", "1", "Ctrl+1"},
        {"Professional", "briefcase", "2", "Ctrl+2"},
        {"Friendly", "face.smiling", "3", "Ctrl+3"},
        {"Concise", "text.badge.minus", "4", "Ctrl+4"},
        {"Clear technical", "chevron.left.forwardslash.chevron.right", "5", "Ctrl+5"},
        {"Sanitize", "eye.slash", "6", "Ctrl+6"},
        {"Summarize", "text.alignleft", "7", "Ctrl+7"},
        {"Key points", "list.bullet", "8", "Ctrl+8"},
        {"Explain / Ask", "questionmark.bubble", "9", "Ctrl+9"},
        {"Draft a reply", "arrowshape.turn.up.left", "0", "Ctrl+0"},
        {"Translate", "character.bubble", "t", "Ctrl+T"},
    };
    for (int i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actions[i].position(), i);
        EXPECT_EQ(actions[i].title(), QString::fromUtf8(expected[i].title));
        EXPECT_EQ(actions[i].symbolName(), QString::fromUtf8(expected[i].symbol));
        EXPECT_EQ(actions[i].shortcutKey(), QString::fromUtf8(expected[i].key));
        EXPECT_EQ(actions[i].shortcutLabel(), QString::fromUtf8(expected[i].label));
        // The wording of the detail is left free; it only must not be empty.
        EXPECT_FALSE(actions[i].detail().isEmpty());
        // `at` is the inverse of `position`, so a position can be turned back into its action.
        EXPECT_EQ(PanelAction::at(i), actions[i]);
    }
    // Valid positions run from 0 to 10. The first one past the end and a negative one both give no
    // action instead of failing.
    EXPECT_EQ(PanelAction::at(11), std::nullopt);
    EXPECT_EQ(PanelAction::at(-1), std::nullopt);
    // A later position has no key; translate keeps its letter wherever it stands.
    EXPECT_EQ(shortcutKeyAt(10, PanelAction::rewrite(RewriteMode::grammar)), QString());
    // Position 3 would give "4" to an action that takes its key from its place, as Concise does.
    EXPECT_EQ(shortcutKeyAt(3, PanelAction::assist(AssistTask::translate)), QString("t"));
    EXPECT_NE(PanelAction::rewrite(RewriteMode::grammar), PanelAction::rewrite(RewriteMode::concise));
}

TEST(PanelRulesTest, TheHintSummarisesTheKeys) {
    const auto rewrite = [](RewriteMode mode) { return PanelAction::rewrite(mode); };
    // Without an argument the hint covers all the actions. The keys 1 to 9 shrink to a range,
    // while 0 stands apart although it follows 9 in the panel, and the letter comes last.
    EXPECT_EQ(shortcutHint(), QString("Ctrl+1–9, Ctrl+0, Ctrl+T"));
    EXPECT_EQ(shortcutHint({rewrite(RewriteMode::grammar)}), QString("Ctrl+1"));
    // The range names the first and last digit and does not promise those between: Fix grammar has
    // 1 and Friendly has 3, so the hint reads 1–3 although 2 is not in the list.
    EXPECT_EQ(shortcutHint({rewrite(RewriteMode::grammar), rewrite(RewriteMode::friendly)}),
              QString("Ctrl+1–3"));
    EXPECT_EQ(shortcutHint({PanelAction::assist(AssistTask::translate)}), QString("Ctrl+T"));
    EXPECT_EQ(shortcutHint({}), QString());
}

TEST(PanelRulesTest, TheColumnFitsTheWidestActionAndIsNeverBelow132) {
    // Widths are set per font size as a fixed amount for each unit of text, which keeps the sums
    // below independent of the fonts installed.
    FakeTextMeasurer measurer;
    // Narrow text: the floor.
    measurer.setUnitWidth(12, 1);
    measurer.setUnitWidth(10, 1);
    // At one pixel per unit the same sum gives 17 + 8 + 38 = 63, well under the floor, so 132 is
    // returned.
    EXPECT_EQ(actionColumnWidth(measurer), 132);
    // "  Clear technical" (17 units) at 12 px and "  Ctrl+5" (8 units) at 10 px: 17 * 6.5 + 8 * 5.25 + 38.
    measurer.setUnitWidth(12, 6.5);
    measurer.setUnitWidth(10, 5.25);
    EXPECT_EQ(actionColumnWidth(measurer), 191);  // 110.5 + 42 + 38 = 190.5, rounded up
    EXPECT_EQ(actionRowWidth(170), 346);
}

TEST(PanelRulesTest, ThePreviewIsOneLineOfAtMost58Characters) {
    // Blanks are collapsed before the length is judged, and the ellipsis comes on top of the 58
    // characters. With 57 letters, a blank and "b" there are 59 characters; the cut leaves the
    // blank at the end, which is trimmed before the ellipsis is added. With two emoji the text
    // also has 59 characters but 61 UTF-16 units, so cutting by units would split the first
    // emoji's surrogate pair.
    const struct {
        const char* name;
        QString text;
        QString preview;
    } cases[] = {
        {"runs collapse", "  one\n\ttwo   three \n", "one two three"},
        {"58 characters stay whole", QString(58, 'a'), QString(58, 'a')},
        {"59 are cut to 58 and an ellipsis", QString(59, 'a'), QString(58, 'a') + "…"},
        {"the cut is trimmed", QString(57, 'a') + " b", QString(57, 'a') + "…"},
        {"only blanks", " \t\n ", ""},
        {"characters, not UTF-16 units", QString(57, 'a') + "\U0001F600\U0001F600",
         QString(57, 'a') + "\U0001F600…"},
        {"a carriage return is not a line feed", "a\r\nb", "a\r b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PanelContext::previewOf(c.text), c.preview);
    }
    // Four code points but three characters: the "e" with its combining accent counts as one, just
    // as the precomposed "é" does.
    const PanelContext context = PanelContext::forSelection("e\u0301t\u00e9", false, "m");
    EXPECT_EQ(context.characterCount, 3);
    EXPECT_TRUE(context.hasSelection);
}

TEST(PanelRulesTest, TheModelLineAndTheFooter) {
    // For Ollama the line names the host taken from the endpoint, without scheme, port or path. If
    // no host can be read, as in the next case, it falls back to the provider's name.
    EXPECT_EQ(PanelContext::describe(AIProvider::ollama, "gemma3", "http://localhost:11434/api/chat"),
              QString("gemma3 on localhost"));
    EXPECT_EQ(PanelContext::describe(AIProvider::ollama, "gemma3", "not a url"), QString("gemma3 · Ollama"));
    // The other providers show their name even though the endpoint has a readable host.
    EXPECT_EQ(
        PanelContext::describe(AIProvider::openAI, "gpt-5-mini", "https://api.example.com/v1/responses"),
        QString("gpt-5-mini · OpenAI-compatible"));
    EXPECT_EQ(PanelContext::describe(AIProvider::anthropic, "claude", "https://api.example.com/v1/messages"),
              QString("claude · Anthropic API"));

    // A plain selection adds nothing to the model line; each special state below appends exactly
    // one line after it.
    EXPECT_EQ(PanelContext::forSelection("x", false, "m").footerSummary(), QString("m"));
    EXPECT_EQ(PanelContext::forSelection("x", true, "m").footerSummary(),
              QString("m\n⚠ Clipboard fallback active · restored after paste"));
    EXPECT_EQ(PanelContext::withoutSelection("m").footerSummary(),
              QString("m\nNo text selected · only Explain / Ask is available"));
    // The program gave no copy: what is selected there is not known.
    EXPECT_EQ(PanelContext::withoutSelection("m", true).footerSummary(),
              QString("m\nNothing was copied · only Explain / Ask is available"));
}

}  // namespace
}  // namespace quenmar::test
