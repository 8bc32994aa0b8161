/*
 * Puts an AssistWindowController behind the AssistWindowPort interface, so conversations can drive
 * the window without knowing its concrete type. Control runs two ways: callers go in through the
 * overrides, and the window's actions come back out through the `handlers` slots inherited from
 * the port. The adapter's one data member of its own is the controller, so the fields declared
 * here have no second copy that could drift from the window's state.
 */
#pragma once

// The Assist window controller as the conversations see it (AssistWindowPort). The adapter owns the
// controller, forwards the show operations and fields, and routes every action of the window to the
// handler slot the owners filled in, at the moment it happens.
//
//   auto port = std::make_shared<AssistWindowAdapter>(std::make_unique<AssistWindowController>(...));
//   port->handlers.askHandler = ...;  // the window's questions arrive here

#include "app/assist/AssistWindowPort.h"
#include "app/assistwindow/AssistWindowController.h"

#include <memory>

namespace quenmar {

class AssistWindowAdapter final : public AssistWindowPort {
public:
    // Takes sole ownership, so the caller's pointer is empty afterwards. The controller must not
    // be null, because controller() dereferences it without a check.
    explicit AssistWindowAdapter(std::unique_ptr<AssistWindowController> controller);

    // Const covers the pointer and not the window behind it, so even a const adapter hands out a
    // controller that can be changed. The reference is valid for as long as the adapter lives.
    AssistWindowController& controller() const { return *controller_; }

    void showChat(const QString& model, bool fromDock, bool keeping, AssistPlacement place) override;
    void showRunning(AssistTask task, std::function<void()> onCancel) override;
    void showResult(const AssistResult& result, bool keeping) override;
    void showReplacementSucceeded() override;
    void showError(const QString& message) override;
    void closeOrCancel() override;
    void present() override;
    void configureWebToggle(bool on, bool enabled, const QString& tooltip) override;
    AnswerDetail selectedDetail() const override;

    void showAsking(const QString& question, const std::optional<QString>& source,
                    std::function<void()> onCancel) override;
    void showResuming(std::function<void()> onCancel) override;
    void showStep(const AssistProgress& progress) override;
    void showDatabaseQueries(const QList<AssistDatabaseQuery>& queries,
                             const std::optional<QString>& source) override;
    void appendAnswer(const QString& text, const AssistContext& context, const std::optional<QString>& note,
                      const QString& reasoning, const QString& supporting) override;
    void showWebApproval(const QList<PendingWebApproval>& items,
                         std::function<void(const QList<WebApprovalDecision>&)> onDecided) override;
    void showClarificationOptions(const QList<AssistClarificationOption>& options) override;
    void showStopped() override;
    void conversationCleared(const QString& showing) override;
    void restoreTranscript(const QList<SavedTranscriptEntry>& entries) override;
    void setChips(const QList<AssistSource>& attached, const QStringList& knowledge, const QString& model,
                  const QStringList& files, const QStringList& addedFiles,
                  const QMap<QString, AssistSourceStatus>& statuses) override;

    // A default argument is picked by the static type of the call, so this `false` must match the
    // port's; otherwise the same call would differ through the port and through the adapter.
    void appendBubble(MessageRole role, const QString& text, bool reopenNote = false) override;
    QList<SavedTranscriptEntry> transcriptRecord() const override;
    void updateContext(const AssistContext& context) override;
    void setAutomaticTitle(const QString& title) override;
    void presentBlockedSend(const QString& message) override;
    WorkPresence presence() const override;

    void showRedacting(std::function<void()> onCancel) override;
    void showSanitized(const QString& text, const QStringList& placeholders) override;
    void showUnappliedRewrite(const QString& text, const QString& modeName) override;
    void setAvailableExtensions(const QList<ExtensionDescription>& extensions) override;

    bool isProcessing() const override;
    bool hasContent() const override;
    QString composerText() const override;
    bool showsReasoning() const override;
    void setShowsReasoning(bool shows) override;
    bool tabbed() const override;
    void setTabbed(bool tabbed) override;
    bool usesSidebar() const override;
    void setUsesSidebar(bool usesSidebar) override;
    bool standalone() const override;
    void setStandalone(bool standalone) override;
    QObject* windowObject() const override;
    QString windowTitle() const override;
    void updateSidebar(const QList<AssistSidebarEntry>& entries, bool newTabEnabled,
                       const std::optional<QString>& newTabToolTip) override;
    std::optional<QString> customTitle() const override;
    void setCustomTitle(const std::optional<QString>& title) override;
    std::optional<QString> firstQuestion() const override;
    void setFirstQuestion(const std::optional<QString>& question) override;
    std::optional<QString> sendBlockedReason() const override;
    // Must reach the controller even when the reason is unchanged, since the port promises a
    // restyle on each assignment; a shortcut for equal values would break that.
    void setSendBlockedReason(const std::optional<QString>& reason) override;

private:
    // Slots are usually filled after construction, as with askHandler in the example above, so a
    // route has to read its slot when the action fires; a copy taken earlier would still be empty.
    // An empty std::function throws when called, hence the port's rule that an unset slot answers
    // false or none.
    void routeHandlers();

    // Destroyed before the inherited `handlers`, because derived members go before the base part,
    // so the slots still exist while the controller is being torn down.
    std::unique_ptr<AssistWindowController> controller_;
};

}  // namespace quenmar
