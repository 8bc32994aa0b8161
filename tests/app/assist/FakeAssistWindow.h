/*
 * Stands in for the Assist window by turning each call of the port into plain fields a test can
 * read. Work starts through beginBusy, which stores the caller's Stop, and ends either through
 * endBusy, which drops it without a call, or through pressStop, which runs it. The methods that
 * show a chat, a question, an answer or a bubble also keep the transcript that transcriptRecord
 * hands back. With a host set, showing, presenting and closing reach the page there; without one
 * they are only recorded.
 */
#pragma once

// The Assist window controller for tests of the conversations: every call is recorded in order (its name
// and, for the ones that matter, its main argument, as "showAsking: question"), the busy state and its
// Stop are kept as the window keeps them, and the handlers the owners installed can be fired. Its
// transcript record holds the questions, answers and bubbles shown since the last chat began, or what was
// restored.

#include "app/assist/AssistWindowPort.h"
#include "support/assistwindow/FakeAssistTabHost.h"

#include <QObject>
#include <QStringList>

namespace quenmar::testing {

class FakeAssistWindow final : public AssistWindowPort {
public:
    // Plain setters, setChips, configureWebToggle and updateSidebar add nothing here; a test reads
    // their fields and counters instead.
    QStringList calls;
    struct Bubble {
        MessageRole role;
        QString text;
        bool reopenNote;
    };
    // No method empties this list: showChat and conversationCleared clear only the transcript, so
    // notes from an earlier chat still show up in notes().
    QList<Bubble> bubbles;
    QList<SavedTranscriptEntry> transcript;
    int presented = 0;
    std::function<void()> cancelHandler;  // the Stop of the running work
    // Empty until showWebApproval sets it, and kept after a decision, so decide() needs a
    // showWebApproval before it: calling an empty std::function throws.
    std::function<void(const QList<WebApprovalDecision>&)> approvalDecided;
    QList<PendingWebApproval> approvalItems;
    // Not emptied when new work begins, so steps of successive questions add up.
    QList<AssistProgress> steps;  // shown while busy
    QList<AssistSource> chipsAttached;
    QStringList chipsKnowledge;
    QStringList chipsFiles;
    QStringList chipsAddedFiles;
    QString chipsModel;
    int chipsSet = 0;
    std::optional<QString> askedSource;
    std::optional<AssistResult> shownResult;
    bool shownKeeping = false;
    QList<bool> webToggleStates;  // `on` of each configureWebToggle
    int reasonAssignments = 0;

    bool processing = false;
    bool content = false;
    QString composer;
    bool reasoning = false;
    AnswerDetail detail = AnswerDetail::normal;
    bool isTabbed = false;
    bool sidebar = false;
    bool isStandalone = false;
    std::optional<QString> title;
    std::optional<QString> automaticTitle;
    std::optional<QString> first;
    std::optional<QString> blockedReason;
    // The window's page; with a host, showing, presenting and closing act on it there.
    mutable QObject page;
    // Not owned, and must outlive its use here. Null means no tab host.
    test::FakeAssistTabHost* host = nullptr;
    // The sidebar's last update.
    QList<AssistSidebarEntry> sidebarEntries;
    bool sidebarNewTabEnabled = true;
    std::optional<QString> sidebarToolTip;
    int sidebarUpdates = 0;

    // The user presses Stop (or the window's Cancel while busy).
    void pressStop() {
        // Idle is a plain return, so a second press does not run the callback again.
        if (!processing) return;
        processing = false;
        // The handler is moved out before it runs. If the callback calls showStopped, endBusy
        // clears the member without destroying the function being executed, and if it starts new
        // work, the Stop of that work is not lost.
        if (auto cancel = std::exchange(cancelHandler, nullptr)) cancel();
    }
    // The user decides on the web-search approvals shown last.
    void decide(const QList<WebApprovalDecision>& decisions) { approvalDecided(decisions); }
    // Matches the bare name or the name followed by a colon, so the argument can be left out:
    // "showAsking" counts "showAsking: Why?", while "present" does not count "presentBlockedSend:
    // ...". Passing the full "showAsking: Why?" counts that one question.
    int count(const QString& call) const {
        int found = 0;
        for (const QString& each : calls) found += each == call || each.startsWith(call + QLatin1Char(':'));
        return found;
    }
    // Includes reopen notes, which the transcript leaves out.
    QStringList notes() const {
        QStringList texts;
        for (const Bubble& bubble : bubbles) {
            if (bubble.role == MessageRole::note) texts << bubble.text;
        }
        return texts;
    }

    void showChat(const QString& model, bool, bool keeping, AssistPlacement place) override {
        endBusy();
        // A given placement replaces the host's own presenting, but it is consulted only when a
        // host is set. This does not raise `presented`, which counts calls of present() alone.
        if (host) place ? place(&page) : host->present(&page);
        calls << QStringLiteral("showChat: ") + model;
        shownKeeping = keeping;
        // A new chat starts empty, without a first question or transcript; the titles and the
        // composer text stay as they were.
        content = false;
        first.reset();
        transcript.clear();
    }
    void showRunning(AssistTask task, std::function<void()> onCancel) override {
        calls << QStringLiteral("showRunning: ") + rawValue(task);
        beginBusy(std::move(onCancel));
        // A task forgets the first question but leaves the transcript alone.
        first.reset();
    }
    void showResult(const AssistResult& result, bool keeping) override {
        endBusy();
        calls << QStringLiteral("showResult: ") + result.text;
        shownResult = result;
        shownKeeping = keeping;
        content = true;
    }
    void showReplacementSucceeded() override { calls << QStringLiteral("showReplacementSucceeded"); }
    void showError(const QString& message) override {
        endBusy();
        calls << QStringLiteral("showError: ") + message;
        content = true;
    }
    void closeOrCancel() override {
        calls << QStringLiteral("closeOrCancel");
        // Recorded before Stop runs, so whatever the callback shows comes after "closeOrCancel" in
        // the list. Closing goes on even when there was work to stop.
        pressStop();
        // The session ends before the window closes, as the window controller does it.
        if (handlers.sessionEndedHandler) handlers.sessionEndedHandler();
        // Comes last, so the session handler still finds the page in its host.
        if (host) host->closePage(&page);
    }
    void present() override {
        calls << QStringLiteral("present");
        ++presented;
        if (host) host->present(&page);
    }
    void configureWebToggle(bool on, bool, const QString&) override {
        webToggleStates << on;  // kept apart: the toggle model pushes its state whenever it likes
    }
    AnswerDetail selectedDetail() const override { return detail; }

    void showAsking(const QString& question, const std::optional<QString>& source,
                    std::function<void()> onCancel) override {
        calls << QStringLiteral("showAsking: ") + question;
        askedSource = source;
        beginBusy(std::move(onCancel));
        content = true;
        // The question moves from the composer into the transcript, as the role "you".
        composer.clear();
        transcript << message(QStringLiteral("you"), question);
    }
    void showResuming(std::function<void()> onCancel) override {
        calls << QStringLiteral("showResuming");
        beginBusy(std::move(onCancel));
    }
    void showStep(const AssistProgress& progress) override {
        calls << QStringLiteral("showStep");
        // A step arriving after the work ended is still listed in `calls` but not kept here, so a
        // test can tell late progress from progress shown.
        if (processing) steps << progress;
    }
    void showDatabaseQueries(const QList<AssistDatabaseQuery>&, const std::optional<QString>&) override {
        calls << QStringLiteral("showDatabaseQueries");
    }
    void appendAnswer(const QString& text, const AssistContext&, const std::optional<QString>&,
                      const QString&, const QString&) override {
        endBusy();
        calls << QStringLiteral("appendAnswer: ") + text;
        transcript << message(QStringLiteral("quenmar"), text);
    }
    void showWebApproval(const QList<PendingWebApproval>& items,
                         std::function<void(const QList<WebApprovalDecision>&)> onDecided) override {
        // Waiting for the user's decision is not busy: isProcessing() is false and pressStop does
        // nothing until other work begins.
        endBusy();
        calls << QStringLiteral("showWebApproval");
        approvalItems = items;
        approvalDecided = std::move(onDecided);
    }
    void showClarificationOptions(const QList<AssistClarificationOption>&) override {
        calls << QStringLiteral("showClarificationOptions");
    }
    void showStopped() override {
        endBusy();
        calls << QStringLiteral("showStopped");
    }
    void conversationCleared(const QString& showing) override {
        calls << QStringLiteral("conversationCleared: ") + showing;
        // Only the custom title goes; an automatic title set earlier shows again in windowTitle().
        title.reset();
        transcript.clear();
    }
    void restoreTranscript(const QList<SavedTranscriptEntry>& entries) override {
        calls << QStringLiteral("restoreTranscript");
        transcript = entries;
    }
    void setChips(const QList<AssistSource>& attached, const QStringList& knowledge, const QString& model,
                  const QStringList& files, const QStringList& addedFiles,
                  const QMap<QString, AssistSourceStatus>&) override {
        // Counts updates even when the chips are unchanged.
        ++chipsSet;
        chipsAttached = attached;
        chipsKnowledge = knowledge;
        chipsModel = model;
        chipsFiles = files;
        chipsAddedFiles = addedFiles;
    }

    void appendBubble(MessageRole role, const QString& text, bool reopenNote) override {
        calls << QStringLiteral("appendBubble: ") + text;
        bubbles.append({role, text, reopenNote});
        content = true;
        // A reopen note is visible but must not enter the record, or it would come back as part of
        // the conversation. Others are stored under their role: a note "Stopped" becomes a message
        // entry with role "note".
        if (!reopenNote) transcript << message(roleName(role), text);
    }
    QList<SavedTranscriptEntry> transcriptRecord() const override { return transcript; }
    void updateContext(const AssistContext&) override { calls << QStringLiteral("updateContext"); }
    void setAutomaticTitle(const QString& text) override { automaticTitle = text; }
    void presentBlockedSend(const QString& message) override {
        calls << QStringLiteral("presentBlockedSend: ") + message;
    }
    WorkPresence presence() const override { return {}; }

    void showRedacting(std::function<void()> onCancel) override {
        calls << QStringLiteral("showRedacting");
        beginBusy(std::move(onCancel));
    }
    void showSanitized(const QString& text, const QStringList&) override {
        endBusy();
        calls << QStringLiteral("showSanitized: ") + text;
        content = true;
    }
    void showUnappliedRewrite(const QString& text, const QString&) override {
        // Unlike showSanitized, this leaves the busy state untouched.
        calls << QStringLiteral("showUnappliedRewrite: ") + text;
        content = true;
    }
    void setAvailableExtensions(const QList<ExtensionDescription>& list) override { extensions = list; }

    bool isProcessing() const override { return processing; }
    bool hasContent() const override { return content; }
    QString composerText() const override { return composer; }
    bool showsReasoning() const override { return reasoning; }
    void setShowsReasoning(bool shows) override { reasoning = shows; }
    bool tabbed() const override { return isTabbed; }
    void setTabbed(bool value) override { isTabbed = value; }
    bool usesSidebar() const override { return sidebar; }
    void setUsesSidebar(bool value) override { sidebar = value; }
    bool standalone() const override { return isStandalone; }
    void setStandalone(bool value) override { isStandalone = value; }
    QObject* windowObject() const override { return &page; }
    QString windowTitle() const override {
        // The custom title wins over the automatic one, and the fixed text appears only when
        // neither is set. An empty string counts as set.
        return title.value_or(automaticTitle.value_or(QStringLiteral("New conversation")));
    }
    void updateSidebar(const QList<AssistSidebarEntry>& entries, bool newTabEnabled,
                       const std::optional<QString>& toolTip) override {
        sidebarEntries = entries;
        sidebarNewTabEnabled = newTabEnabled;
        sidebarToolTip = toolTip;
        ++sidebarUpdates;
    }
    std::optional<QString> customTitle() const override { return title; }
    void setCustomTitle(const std::optional<QString>& value) override { title = value; }
    std::optional<QString> firstQuestion() const override { return first; }
    void setFirstQuestion(const std::optional<QString>& value) override { first = value; }
    std::optional<QString> sendBlockedReason() const override { return blockedReason; }
    void setSendBlockedReason(const std::optional<QString>& reason) override {
        blockedReason = reason;
        // Counts each assignment, also of an equal reason, so a test can notice repeated pushes.
        ++reasonAssignments;
    }

    QList<ExtensionDescription> extensions;

private:
    // Builds the entry for a spoken line; the kind is "message" and the last field stays unset.
    static SavedTranscriptEntry message(const QString& role, const QString& text) {
        return SavedTranscriptEntry{QStringLiteral("message"), role, text, std::nullopt};
    }
    static QString roleName(MessageRole role) {
        // Without a default case, compilers can warn when a role is added and has no name here.
        switch (role) {
            case MessageRole::you:
                return QStringLiteral("you");
            case MessageRole::quenmar:
                return QStringLiteral("quenmar");
            case MessageRole::note:
                return QStringLiteral("note");
            case MessageRole::output:
                return QStringLiteral("output");
        }
        return {};
    }
    void beginBusy(std::function<void()> onCancel) {
        processing = true;
        // Replaces the Stop of work still running without calling it, so only the latest work can
        // be stopped.
        cancelHandler = std::move(onCancel);
    }
    void endBusy() {
        processing = false;
        // Also releases what the callback captured.
        cancelHandler = nullptr;
    }
};

}  // namespace quenmar::testing
