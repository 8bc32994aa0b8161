#pragma once

// What opening and the tab commands use of the saved conversations: the tabs remembered at the last quit,
// bringing them back, and the History window. The application's is ConversationTabHistory (over the
// conversation keeper and the Conversation History); tests answer it themselves.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenmar {

class ConversationHistory;
class ConversationKeeper;

class AssistTabHistory {
public:
    virtual ~AssistTabHistory() = default;

    virtual QStringList rememberedTabs() const = 0;
    virtual std::optional<QString> rememberedSelectedTab() const = 0;
    // Reopens the conversations as tabs beside those open, behind the window in front; the first one
    // fills an open window that is still empty. `done` gets how many tabs were added (0 when the keeper
    // failed). The tabs remembered meanwhile are left as they were until the answer came.
    virtual void restoreTabs(const QStringList& ids, std::function<void(int added)> done) = 0;
    // Adds the remembered tabs to those open.
    virtual void bringBackTabs(const QStringList& remembered, const std::optional<QString>& selecting,
                               bool inFront) = 0;
    virtual void show() = 0;
};

class ConversationTabHistory final : public AssistTabHistory {
public:
    ConversationTabHistory(ConversationKeeper& keeper, ConversationHistory& history)
        : keeper_(keeper), history_(history) {}

    QStringList rememberedTabs() const override;
    std::optional<QString> rememberedSelectedTab() const override;
    void restoreTabs(const QStringList& ids, std::function<void(int added)> done) override;
    void bringBackTabs(const QStringList& remembered, const std::optional<QString>& selecting,
                       bool inFront) override;
    void show() override;

private:
    ConversationKeeper& keeper_;
    ConversationHistory& history_;
};

}  // namespace quenmar
