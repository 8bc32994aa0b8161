#pragma once

// The Assist conversations until their own classes are wired in: no windows and no keeper; it keeps the
// counts and the limit that the shell's rules read, and records every action asked of it.

#include "app/shell/AssistServices.h"

#include <QStringList>

namespace quenmar {

class AssistStandIn final : public AssistServices {
public:
    explicit AssistStandIn(AssistConstruction construction);

    void setRunnerFactory(std::function<std::shared_ptr<RewriteRunner>()> factory) override;

    bool tabsEnabled() const override;
    bool sidebarInEffect() const override;
    int openCount() const override { return open_; }
    bool anythingRunning() const override { return outside_ > 0; }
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

    // What was asked of it, in order ("runAssistTask explain", "startAskSession dock", ...).
    const QStringList& actions() const { return actions_; }
    const QList<ExtensionDescription>& availableExtensions() const { return extensions_; }
    const std::optional<AppConfiguration>& configuration() const { return configuration_; }
    bool hasRunnerFactory() const { return static_cast<bool>(runnerFactory_); }
    // For tests: how many conversations count as open.
    void setOpenCount(int open) { open_ = open; }

private:
    void record(const QString& action) { actions_ << action; }
    static int clampedLimit(int limit) { return std::clamp(limit, 1, 4); }

    AssistConstruction construction_;
    std::function<std::shared_ptr<RewriteRunner>()> runnerFactory_;
    int limit_ = 1;
    int open_ = 0;
    int outside_ = 0;
    QStringList actions_;
    QList<ExtensionDescription> extensions_;
    std::optional<AppConfiguration> configuration_;
};

}  // namespace quenmar
