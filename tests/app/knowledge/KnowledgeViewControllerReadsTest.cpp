// The knowledge pane's reads and what it shows from them: generations that a newer read or hiding the pane
// supersedes, the help-panel protocol with its 30-second rule, errors and the organization's refusal, the
// list's height, the detail, and the plan applied to the buttons and menus.

#include "app/knowledge/KnowledgePaneFixture.h"
#include "support/GTestQtPrinters.h"

namespace quenmar::test {
namespace {

// Every name gets the same 3 chunks and 1 document, so a number that differs from these in an
// expected row must come from another read. Names go in unescaped, so they must not hold quotes or
// backslashes. An empty list gives {"sources":[]}, which is a successful read of nothing, not a
// failure.
QString listOf(const QStringList& names) {
    QStringList items;
    for (const QString& name : names)
        items << QStringLiteral(R"({"name":"%1","chunks":3,"documents":1})").arg(name);
    return QStringLiteral(R"({"sources":[%1]})").arg(items.join(','));
}

// Tests send this through the same engineFailure helper as ordinary errors. Its wording is what
// differs, and the pane answers it with the secondary tone and disabled actions where another
// failure shows in red.
const QString policyRefusal = "Refused by your organization's privacy policy: knowledge is off.";

TEST(KnowledgeViewControllerReads, HidingDropsTheThreeReadsInFlight) {
    KnowledgePaneFixture f;
    // Nothing has been read yet, so the 30-second rule does not hold this refresh back, and it
    // starts all three reads at once.
    f.pane->refreshIfStale(30);
    ASSERT_EQ(f.pendingCount(), 3);
    EXPECT_EQ(f.pane->pendingReads(), 3);
    f.pane->panelWasHidden();
    // The answers come after the pane was hidden. They are well formed and would fill the list and
    // the Embeddings block, so the empty state checked below shows that they were dropped and not
    // merely unreadable.
    f.answerReads(listOf({"a", "b"}), R"({"sources":[{"name":"a","store":"sqlite","chunks":99}]})",
                  R"({"mode":"remote"})");
    EXPECT_EQ(f.pane->pendingReads(), 0);
    EXPECT_TRUE(f.pane->sources().isEmpty());
    EXPECT_TRUE(f.view.rows.isEmpty());
    EXPECT_FALSE(f.view.embeddingsModel.state());
    // A dropped read must not count as a refresh. If it left a time here, the refresh below would
    // find the pane fresh and start nothing.
    EXPECT_FALSE(f.pane->refreshedAt());
    // Shown again: read anew.
    f.pane->refreshIfStale(30);
    EXPECT_EQ(f.pendingCount(), 3);
    f.answerReads(listOf({"a", "b"}));
    EXPECT_EQ(f.view.rows.size(), 2);
    EXPECT_EQ(f.pane->status(), (ui::StatusText{"2 sources.", ui::Tone::secondary}));
}

TEST(KnowledgeViewControllerReads, OnlyTheNewestReloadIsApplied) {
    KnowledgePaneFixture f;
    f.pane->reload();
    f.pane->reload();
    // Each reload starts three runs without waiting for those before it: indexes 0 to 2 belong to
    // the first reload and 3 to 5 to the second.
    ASSERT_EQ(f.runs->runs.size(), 6u);
    // The second reload's answers first, then the first's.
    f.reply(5, listOf({"new"}));
    f.reply(4, R"({"sources":[{"name":"new","store":"sqlite","chunks":7,"documents":2}]})");
    f.reply(3, R"({"mode":"bundled"})");
    f.reply(2, listOf({"old1", "old2"}));
    f.reply(1, R"({"sources":[]})");
    f.reply(0, engineFailure("old failure"));
    // The row joins two answers of the second reload: the name comes from the list, while 2 pages
    // and 7 sections come from the detailed answer in reply 4, not from the list's 1 document and
    // 3 chunks.
    EXPECT_EQ(f.view.rows,
              (QStringList{"new   Bundle   Nothing imported yet   2 pages, 7 sections   model not checked"}));
    EXPECT_EQ(f.pane->status().text, "1 source.");
    EXPECT_TRUE(f.view.embeddingsModel.state());
    // The late answers must leave the count at zero too, neither keeping the pane busy nor taking
    // the count below it.
    EXPECT_EQ(f.pane->pendingReads(), 0);
}

TEST(KnowledgeViewControllerReads, AnErrorOutlivesLaterSuccessfulReads) {
    KnowledgePaneFixture f;
    f.showWith(listOf({"a"}));
    ASSERT_TRUE(f.pane->refreshedAt());
    f.pane->reload();
    // Only the list run is answered. The reload's other two reads are still open when the next
    // reload supersedes them.
    f.reply(listArguments, engineFailure("The engine is missing."));
    EXPECT_EQ(f.pane->status(), (ui::StatusText{"The engine is missing.", ui::Tone::red}));
    // A failed read clears the time of the earlier good one, so the list on show no longer counts
    // as fresh.
    EXPECT_FALSE(f.pane->refreshedAt());
    EXPECT_EQ(f.view.rows.size(), 1);  // the list keeps what it had
    f.pane->reload();
    f.answerReads(listOf({"a", "b"}));
    EXPECT_EQ(f.view.rows.size(), 2);
    // The rows follow the new read while the status does not: a good read writes its count only
    // when no error is standing there.
    EXPECT_EQ(f.view.status, (ui::StatusText{"The engine is missing.", ui::Tone::red}));
    // Hiding the pane lets the next read write the count again.
    f.pane->panelWasHidden();
    f.pane->reload();
    f.answerReads(listOf({"a", "b"}));
    EXPECT_EQ(f.view.status.text, "2 sources.");
}

TEST(KnowledgeViewControllerReads, ThePolicyRefusalDisablesEveryActionButMore) {
    KnowledgePaneFixture f;
    f.showWith(listOf({"a"}));
    f.view.selectRow(0);
    f.pane->reload();
    f.reply(listArguments, engineFailure(policyRefusal));
    // Unlike an ordinary failure, which leaves the old rows in place, the refusal empties the
    // list. The selection goes with it, and the detail gives the reason instead.
    EXPECT_TRUE(f.view.rows.isEmpty());
    EXPECT_EQ(f.view.detail, "Decided by your organization.");
    EXPECT_EQ(f.view.status, (ui::StatusText{policyRefusal, ui::Tone::secondary}));
    // The button stays visible but disabled and carries the reason as its explanation, so the user
    // can see why it does not work.
    EXPECT_EQ(f.view.buttons[KnowledgeButton::addSource],
              (ui::ControlLook{true, false, "Decided by your organization."}));
    EXPECT_TRUE(f.view.buttons[KnowledgeButton::more].enabled);
    EXPECT_EQ(f.view.actionNote, "Decided by your organization.");
    // The refusal was of the source list: the Embeddings block keeps its own rule.
    EXPECT_TRUE(f.view.embeddingsModel.look().saveEnabled);
    // The More button has to stay enabled so that its menu can open; the refusal is then applied
    // to the entry inside.
    f.view.actions.more();
    const KnowledgeMenuEntry* manifest = f.view.entry("Import Update Manifest…");
    ASSERT_TRUE(manifest);
    EXPECT_FALSE(manifest->enabled);
    EXPECT_EQ(manifest->reason, "Decided by your organization.");
    // The next successful read lifts it.
    f.pane->reload();
    f.answerReads(listOf({"a"}));
    EXPECT_TRUE(f.view.buttons[KnowledgeButton::addSource].enabled);
    EXPECT_EQ(f.view.actionNote, "");
}

TEST(KnowledgeViewControllerReads, StaticHelpAndTheThirtySecondRule) {
    const std::pair<std::optional<int>, QString> cases[] = {
        {std::nullopt, "Reading the list…"},
        {3, "3 sources. Reading…"},
        {1, "1 source. Reading…"},
        {0, "No knowledge sources yet. Choose Add Source…"},
    };
    // An unknown count gives the plain reading text, 1 takes the singular, and 0 shows the
    // empty-list advice without "Reading…". Static help starts no engine run in any of these
    // cases.
    for (const auto& [count, text] : cases) {
        KnowledgePaneFixture f;
        f.pane->showStaticHelp(count);
        EXPECT_EQ(f.view.status, (ui::StatusText{text, ui::Tone::secondary}));
        EXPECT_TRUE(f.runs->runs.empty());
    }
    KnowledgePaneFixture f;
    f.showWith(listOf({"a", "b"}));
    // At 29.9 seconds the last read still counts as fresh, so the count of 7 is ignored and no
    // read starts. The further 0.1 reaches exactly 30, which already counts as stale: the limit
    // itself is included.
    f.clock.runEventLoop(29.9);
    f.pane->showStaticHelp(7);
    EXPECT_EQ(f.view.status.text, "2 sources.");
    f.pane->refreshIfStale(30);
    EXPECT_EQ(f.pendingCount(), 0);
    f.clock.runEventLoop(0.1);
    f.pane->showStaticHelp(7);
    EXPECT_EQ(f.view.status.text, "7 sources. Reading…");
    f.pane->refreshIfStale(30);
    EXPECT_EQ(f.pendingCount(), 3);
}

TEST(KnowledgeViewControllerReads, ListHeightDetailAndSelection) {
    // The expected heights fit 22 per row plus 6, with no fewer than 3 rows and no more than 6:
    // four names give 4 × 22 + 6 = 94, and seven stop at 6 × 22 + 6 = 138.
    const std::pair<QStringList, int> heights[] = {
        {{}, 72}, {{"a", "b"}, 72}, {{"a", "b", "c", "d"}, 94}, {{"a", "b", "c", "d", "e", "f", "g"}, 138}};
    for (const auto& [names, height] : heights) {
        KnowledgePaneFixture f;
        f.showWith(listOf(names));
        EXPECT_EQ(f.view.listHeight, height) << names.size();
    }
    KnowledgePaneFixture f;
    f.showWith(listOf({}));
    EXPECT_EQ(f.view.detail, "");
    EXPECT_EQ(f.view.status.text, "No knowledge sources yet. Choose Add Source…");
    f.pane->reload();
    // Only b has a detailed answer, and its error has to reach the detail text once row 1 is
    // selected. Until then the detail shows a hint and the Test button is hidden.
    f.answerReads(listOf({"a", "b"}), R"({"sources":[{"name":"b","store":"sqlite","errors":["broken"]}]})");
    EXPECT_EQ(f.view.detail, "Select a source to see what it holds.");
    EXPECT_FALSE(f.view.buttons[KnowledgeButton::test].shown);
    f.view.selectRow(1);
    EXPECT_TRUE(f.view.detail.startsWith("Name: b\n"));
    EXPECT_TRUE(f.view.detail.endsWith("Errors: broken"));
    EXPECT_EQ(f.view.buttons[KnowledgeButton::test],
              (ui::ControlLook{true, true,
                               "Check the selected source: it opens, holds what it should and answers "
                               "a sample lookup."}));
    // A reload keeps the selected source, wherever the list puts it now.
    f.pane->reload();
    // In this order b stays at row 1; in the next it moves to row 0. Only the second tells
    // following the source by name from keeping a row number.
    f.answerReads(listOf({"c", "b", "a"}));
    EXPECT_EQ(f.view.selected, 1);
    f.pane->reload();
    f.answerReads(listOf({"b", "a"}));
    EXPECT_EQ(f.view.selected, 0);
}

TEST(KnowledgeViewControllerReads, MenusWhileAnActionRuns) {
    KnowledgePaneFixture f;
    f.showWith(listOf({"a"}));
    f.view.selectRow(0);
    // The dialogs' answers are queued before the menu entry is picked, so that the action can go
    // ahead to its engine run. That run is left unanswered, which keeps the pane working for the
    // rest of the test.
    f.dialogs.documents.push_back(KnowledgeDocumentRoots{{"/docs"}, {}});
    f.dialogs.names.push_back(QString("docs"));
    f.view.actions.addSource();
    ASSERT_TRUE(f.view.pick("Documents (files or folders)…"));
    ASSERT_TRUE(f.pane->working());
    f.view.actions.addSource();
    const QString busy = "A load, rebuild or other action is running. It can be used when that ends.";
    // The exact size matters for the loop too, which would pass without checking anything on an
    // empty menu.
    ASSERT_EQ(f.view.menus.last().menu.size(), 6);
    for (const KnowledgeMenuEntry& entry : f.view.menus.last().menu) {
        EXPECT_FALSE(entry.enabled) << entry.title.toStdString();
        EXPECT_EQ(entry.reason, busy);
        EXPECT_EQ(entry.toolTip, busy);
    }
    EXPECT_FALSE(f.view.embeddingsModel.look().saveEnabled);
    EXPECT_EQ(f.view.actionNote, busy);
}

}  // namespace
}  // namespace quenmar::test
