#pragma once

// The Assist operations of the application: it wires every conversation's window to the engine and back.
// Chat questions with their progress, answers, web-search approvals and Stop; clearing; the selection
// tasks (explain, draft a reply, translate) with regenerating and the guarded Replace; added files. The
// window reaches it only through the handlers installed by wireAssist; it reaches the window only through
// the window's show operations. Main thread only: engine callbacks are moved to the main thread, and
// dropped once the controller is gone.

#include "app/assist/AssistConversation.h"
#include "app/assist/AssistConversations.h"
#include "app/assist/AssistHost.h"
#include "app/assist/AssistSelection.h"
#include "app/assist/AssistSourcesRefresher.h"
#include "app/assist/ConversationRunner.h"
#include "app/config/DiagnosticLog.h"
#include "app/engine/ChatRuns.h"
#include "app/engine/EngineQueries.h"
#include "app/engine/EngineSettings.h"
#include "app/engine/TranslationLanguage.h"
#include "platform/Workspace.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

namespace platform {
class Preferences;
}

class AssistController final : public QObject {
    Q_OBJECT

public:
    // The application's main runner: the fallback runner of a conversation, the runner of file reads and
    // web-status queries, and the settings the tasks read.
    struct MainRunner {
        std::shared_ptr<ChatRuns> runs;
        std::shared_ptr<EngineQueries> queries;
        std::shared_ptr<EngineSettings> settings;
    };

    struct Dependencies {
        AssistHost* host = nullptr;
        MainRunner runner;
        platform::Preferences* defaults = nullptr;
        platform::Workspace* workspace = nullptr;
        // The capture through the main runner's accessibility service.
        std::shared_ptr<SelectionCapturing> capture;
        // Runs a step on the main thread after this many milliseconds (Replace's polling); a main-thread
        // timer unless a test steps it itself.
        std::function<void(int milliseconds, std::function<void()> step)> schedule;
        // Writes a diagnostic event; the diagnostic log unless a test records it.
        std::function<void(const QString& event, const DiagnosticLog::Fields& fields)> diagnostic;
        // This process, which never counts as the application a selection came from.
        std::int64_t ownProcessId = 0;
    };

    // Limits of the selection tasks and Replace.
    static constexpr std::int64_t kContextLimit = 500;
    static constexpr int kReplacePollMilliseconds = 40;
    static constexpr int kReplacePolls = 12;

    explicit AssistController(Dependencies dependencies, QObject* parent = nullptr);
    ~AssistController() override;

    // The collection, made at launch before any Assist work.
    void setConversations(AssistConversations* conversations) { conversations_ = conversations; }
    AssistConversations* conversations() const { return conversations_; }
    // Made on first use.
    AssistSourcesRefresher& sourcesRefresher();

    // --- Question road ---------------------------------------------------------------------------------
    // Installs the conversation's callbacks and its window's handlers; the collection's `configure`.
    void wireAssist(const std::shared_ptr<AssistConversation>& conversation);
    // True when new work may start now, in the conversation or (none) outside the tabs; shows the refusal
    // itself otherwise.
    bool mayStartInTab(AssistConversation* conversation);
    ConversationRunner runnerOf(AssistConversation& conversation);
    void askFollowUp(const QString& question, bool resuming,
                     const std::shared_ptr<AssistConversation>& conversation);
    void clearAssistConversation(AssistConversation& conversation);

    // --- Selection tasks and Replace --------------------------------------------------------------------
    // The status menu's task items, by engine word; any other word does nothing.
    void runAssistTask(const QString& word);
    void startAssist(AssistTask task, const std::shared_ptr<AssistSelection>& selection,
                     std::optional<TranslationLanguage> language,
                     std::shared_ptr<AssistConversation> conversation);
    void regenerateAssist(AnswerDetail detail, const std::shared_ptr<AssistConversation>& conversation);
    void replaceSelection(const QString& text, const std::shared_ptr<AssistConversation>& conversation);

    // --- Added files ------------------------------------------------------------------------------------
    // Reads the files one after another (later, on the main thread) and adds them to the conversation.
    void addAssistFiles(const QStringList& paths, const std::shared_ptr<AssistConversation>& conversation);
    void detachAllForFiles(AssistConversation& conversation);

    // --- Opening, tab commands, export and commands ------------------------------------------------------
    // Their bodies hold until the tab commands and the slash commands replace them.
    void startAskSession(bool fromDock, bool forceNewTab);
    void showTabLimit();
    void openNewAssistTab();
    void showConversationHistory();
    void saveTranscript(const QString& text, const std::shared_ptr<AssistConversation>& conversation);
    void runAssistCommand(const QString& text, const std::shared_ptr<AssistConversation>& conversation);

private:
    // The Stop of a busy window: ends the runner's request with cancelled.
    static std::function<void()> stopHandler(const ConversationRunner& runner);
    std::unique_ptr<AssistWebToggleModel> makeWebToggle(
        const std::shared_ptr<AssistConversation>& conversation);
    void applyWebToggle(bool on, AssistConversation& conversation);
    void removeFile(const QString& name, AssistConversation& conversation);
    void becameKey(const std::shared_ptr<AssistConversation>& conversation);
    void sessionEnded(const std::shared_ptr<AssistConversation>& conversation);
    void readFiles(QStringList paths, std::weak_ptr<AssistConversation> conversation,
                   QList<AssistAddedFile> added);
    void replaceNow(const QString& text, AssistSelection& selection, AssistConversation& conversation);
    void replaceAfterFocusRestoration(const QString& text, std::shared_ptr<AssistSelection> selection,
                                      platform::RunningApplication target, int attempt,
                                      std::shared_ptr<AssistConversation> conversation);
    bool targetIsFrontmost(const platform::RunningApplication& target) const;
    bool historyAvailable() const;

    Dependencies dependencies_;
    QPointer<AssistConversations> conversations_;
    std::optional<AssistSourcesRefresher> sourcesRefresher_;
};

}  // namespace quenmar
