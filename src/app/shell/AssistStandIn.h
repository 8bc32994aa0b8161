#pragma once

// The Assist conversations until their own classes are wired in: no keeper and no chat; it keeps the
// counts and the limit that the shell's rules read, the conversations that selection work ran in (each
// with a plain window for the redacted copy, the rewrite that could not be written back and errors), and
// records every other action asked of it.

#include "app/shell/AssistServices.h"
#include "app/shell/AssistWindowStandIn.h"

#include <QStringList>

#include <map>
#include <set>

namespace quenmar {

class AssistStandIn final : public AssistServices {
public:
    // Windows come from `makeWindowView`; without one they keep their state only.
    explicit AssistStandIn(AssistConstruction construction,
                           std::function<std::unique_ptr<AssistWindowStandInView>()> makeWindowView = {});

    void setRunnerFactory(std::function<std::shared_ptr<RewriteRunner>()> factory) override;

    bool tabsEnabled() const override;
    bool sidebarInEffect() const override;
    int openCount() const override { return open_; }
    bool anythingRunning() const override { return outside_ > 0 || !running_.empty(); }
    bool keepsConversations() const override { return false; }
    int parallelLimit() const override { return limit_; }

    void outsideStarted() override { ++outside_; }
    void outsideEnded() override { outside_ = std::max(0, outside_ - 1); }
    AssistStartCheck startCheck(int outside) const override;

    void settingsChanged() override;
    void updateConfiguration(const AppConfiguration& configuration) override;
    void setAvailableExtensions(const QList<ExtensionDescription>& extensions) override;

    void revealActive() override { record(QStringLiteral("revealActive")); }
    void bringForwardLastNotified() override { record(QStringLiteral("bringForwardLastNotified")); }
    void tabsSettingMayHaveChanged() override { record(QStringLiteral("tabsSettingMayHaveChanged")); }
    void startAskSession(bool fromDock, bool forceNewTab) override;
    void runAssistTask(AssistTask task) override;
    void showTabLimit() override { record(QStringLiteral("showTabLimit")); }
    void openNewAssistTab() override { record(QStringLiteral("openNewAssistTab")); }
    void showConversationHistory() override { record(QStringLiteral("showConversationHistory")); }
    void renameAssistTab() override { record(QStringLiteral("renameAssistTab")); }
    void showNextAssistTab() override { record(QStringLiteral("showNextAssistTab")); }
    void showPreviousAssistTab() override { record(QStringLiteral("showPreviousAssistTab")); }

    std::optional<int> conversationForSelectionWork() override;
    int active() const override { return active_; }
    void requestStarted(int conversation) override { running_.insert(conversation); }
    void requestEnded(int conversation) override { running_.erase(conversation); }
    void opened(int conversation) override;
    std::shared_ptr<RewriteRunner> runnerOf(int conversation) override;
    void setTranslationSelection(int conversation, std::shared_ptr<AppSelectionSession> selection) override;
    void startAssist(AssistTask task, std::shared_ptr<AppSelectionSession> selection,
                     std::optional<TranslationLanguage> language, std::optional<int> conversation) override;

    void showRedacting(int conversation, std::function<void()> onCancel) override;
    void showSanitized(int conversation, const QString& text, const QStringList& placeholders) override;
    void showUnappliedRewrite(int conversation, const QString& text, const QString& modeName) override;
    void showError(int conversation, const QString& message) override;

    // What was asked of it, in order ("runAssistTask explain", "startAskSession dock", ...).
    const QStringList& actions() const { return actions_; }
    const QList<ExtensionDescription>& availableExtensions() const { return extensions_; }
    const std::optional<AppConfiguration>& configuration() const { return configuration_; }
    bool hasRunnerFactory() const { return static_cast<bool>(runnerFactory_); }
    // For tests: how many conversations count as open, and which are running.
    void setOpenCount(int open) { open_ = open; }
    bool isRunning(int conversation) const { return running_.contains(conversation); }
    // The window of a conversation, made on first use.
    AssistWindowStandIn& window(int conversation);
    std::shared_ptr<AppSelectionSession> translationSelection(int conversation) const;
    int conversationCount() const { return count_; }

private:
    void record(const QString& action) { actions_ << action; }
    static int clampedLimit(int limit) { return std::clamp(limit, 1, 4); }

    AssistConstruction construction_;
    std::function<std::unique_ptr<AssistWindowStandInView>()> makeWindowView_;
    std::function<std::shared_ptr<RewriteRunner>()> runnerFactory_;
    int limit_ = 1;
    int open_ = 0;
    int outside_ = 0;
    int count_ = 1;  // the first conversation exists from the start
    int active_ = 0;
    std::set<int> running_;
    std::map<int, std::unique_ptr<AssistWindowStandIn>> windows_;
    std::map<int, std::shared_ptr<RewriteRunner>> runners_;
    std::map<int, std::shared_ptr<AppSelectionSession>> selections_;
    QStringList actions_;
    QList<ExtensionDescription> extensions_;
    std::optional<AppConfiguration> configuration_;
};

}  // namespace quenmar
