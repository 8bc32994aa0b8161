// Every question that deletes or discards something, across the program: one Return never answers it with
// the deleting button, and the deleting button is marked so that the alert can tell.

#include "app/assistwindow/AssistClosePrompt.h"
#include "app/conversations/ConversationsAlerts.h"
#include "app/knowledge/KnowledgeQuestions.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

struct DeletingPrompt {
    const char* name;
    ui::Alert alert;
    QString deletingButton;
};

KnowledgeSource localSource() {
    KnowledgeSource source;
    source.name = QStringLiteral("Runbooks");
    source.kind = QStringLiteral("documents");
    return source;
}

TEST(DeletingPrompts, ReturnNeverAnswersWithTheDeletingButton) {
    const QList<DeletingPrompt> prompts = {
        {"closing a kept tab",
         AssistClosePrompt::alert({.tabs = 1, .groupName = std::nullopt, .savedCopy = true}),
         QStringLiteral("Close and Delete")},
        {"closing a tab with a typed question",
         AssistClosePrompt::alert({.tabs = 1,
                                   .groupName = std::nullopt,
                                   .savedCopy = false,
                                   .deletesConversations = false,
                                   .typedQuestions = 1}),
         QStringLiteral("Close Tab")},
        {"deleting every kept conversation", ConversationsAlerts::deleteAllAlert(3),
         QStringLiteral("Delete All")},
        {"no longer keeping conversations", ConversationsAlerts::turnOffAlert(2),
         QStringLiteral("Delete Them")},
        {"removing a knowledge source", KnowledgeQuestions::confirmRemove(localSource()),
         QStringLiteral("Remove")},
        {"finishing a rebuild, which removes the previous index",
         KnowledgeQuestions::confirmFinish(QStringLiteral("Runbooks")), QStringLiteral("Finish")},
    };
    for (const DeletingPrompt& prompt : prompts) {
        SCOPED_TRACE(prompt.name);
        const int deleting = int(prompt.alert.buttonTitles().indexOf(prompt.deletingButton));
        ASSERT_GE(deleting, 0);
        EXPECT_TRUE(prompt.alert.buttons[deleting].destructive);
        const std::optional<int> chosen = prompt.alert.defaultButton();
        ASSERT_TRUE(chosen.has_value());
        EXPECT_NE(*chosen, deleting);
        EXPECT_FALSE(prompt.alert.buttons[*chosen].destructive);
    }
}

}  // namespace
}  // namespace quenmar
