// Tab follows the rows on screen in the program's windows and dialogs outside the settings window (whose
// forms, panes and sheets FormsTabOrderUiTest goes over): the document summary, History, the questions an
// Assist window asks, and an alert. About has nothing Tab stops at; the Assist window keeps an order of its
// own, its sidebar beside the conversation (AssistWindowKeyboardUiTest), and so does the rewrite panel
// (RewritePanelUiTest).

#include "app/assistwindow/views/AssistChoiceSheet.h"
#include "app/assistwindow/views/AssistRenamePrompt.h"
#include "app/conversations/views/ConversationHistoryWindow.h"
#include "app/shell/views/DocumentSummaryWindow.h"
#include "app/ui/views/AlertBox.h"
#include "support/widgets/WindowChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quenmar::test::windows_tab_order_ui_test {
namespace {

TEST(WindowsTabOrder, EveryWindowAndDialogOutsideTheSettings) {
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> windows[] = {
        {"document summary",
         [] {
             auto window = std::make_unique<DocumentSummaryWindow>();
             DocumentSummaryViewState state;
             state.title = QStringLiteral("report.pdf");
             state.status = QStringLiteral("Generated from 3 sections");
             state.text = QStringLiteral("## Summary\n\nRevenue grew.");
             state.copyEnabled = state.saveEnabled = true;
             state.closeTitle = QStringLiteral("Close");
             window->setState(state, true);
             return window;
         }},
        {"History",
         [] {
             auto window = std::make_unique<ConversationHistoryWindow>();
             window->showRows({{QStringLiteral("a"),
                                QStringLiteral("Checkout latency"),
                                std::nullopt,
                                {QStringLiteral("pg")},
                                false}});
             window->enableButtons(true, true);
             return window;
         }},
        {"rename",
         [] {
             return std::make_unique<AssistRenamePromptDialog>(
                 QStringLiteral("Checkout"), QStringLiteral("Rename Tab"), QStringLiteral("The name."));
         }},
        {"choice",
         [] {
             return std::make_unique<AssistChoiceSheet>(
                 ui::Alert{QStringLiteral("Which one?"),
                           QStringLiteral("Quenmar did not guess."),
                           {{QStringLiteral("Search this")}, {QStringLiteral("Cancel")}}},
                 QStringList{QStringLiteral("orders-db"), QStringLiteral("billing-db")});
         }},
        {"alert",
         [] {
             return std::make_unique<ui::AlertBox>(
                 ui::Alert{QStringLiteral("Remove docs?"),
                           QStringLiteral("Your files are kept."),
                           {{QStringLiteral("Remove"), true}, {QStringLiteral("Cancel")}}});
         }},
    };
    for (const auto& [what, make] : windows) {
        const std::unique_ptr<QWidget> window = make();
        EXPECT_EQ(tabOrderAgainstRows(*window), QStringList()) << what;
        EXPECT_GE(walkByTab(*window).reached.size(), 2) << what << ": nothing to go round";
    }
}

}  // namespace
}  // namespace quenmar::test::windows_tab_order_ui_test
