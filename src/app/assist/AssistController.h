#pragma once

// The Assist operations of the application: it wires every conversation's window to the engine and back.
// Chat questions with their progress, answers, web-search approvals and Stop; clearing; the selection
// tasks (explain, draft a reply, translate) with regenerating and the guarded Replace; added files. The
// window reaches it only through the handlers installed by wireAssist; it reaches the window only through
// the window's show operations. Main thread only: engine callbacks are moved to the main thread, and
// dropped once the controller is gone.
//
// The "/" commands that read the engine are main-thread coroutines: each holds the controller by QPointer
// and the conversation by weak_ptr, checks both whenever it resumes and reads the session afresh, since
// other commands of the same conversation may have run meanwhile.

#include "app/assist/AssistConversation.h"
#include "app/assist/AssistConversations.h"
#include "app/assist/AssistHost.h"
#include "app/assist/AssistSelection.h"
#include "app/assist/AssistSourcesRefresher.h"
#include "app/assist/AssistTabHistory.h"
#include "app/assist/ConversationRunner.h"
#include "app/config/DiagnosticLog.h"
#include "app/engine/ChatRuns.h"
#include "app/engine/EngineQueries.h"
#include "app/engine/EngineSettings.h"
#include "app/engine/ExtensionRuns.h"
#include "app/engine/TranslationLanguage.h"
#include "app/extensions/core/ExtensionDescription.h"
#include "app/knowledge/core/KnowledgeSourcesAnnouncer.h"
#include "platform/Workspace.h"

#include <QCoroTask>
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
        // Catalogue, knowledge list and status reads of the "/" commands.
        std::shared_ptr<ExtensionRuns> extensions;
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
        // Brings the History window of saved conversations forward; none while nothing is saved.
        std::function<void()> showHistory;
        // The saved conversations' tabs and History window; none without a keeper.
        std::function<AssistTabHistory*()> history;
        // Asks for a tab's name over its window: the text as typed later, none when cancelled.
        AssistNamePrompt renamePrompt;
        // Asks where to save a transcript, on `window` (a sheet): the chosen path later on the main
        // thread, none when cancelled.
        struct ExportRequest {
            QString suggestedName;
            QString filter;
            std::optional<QString> message;
        };
        std::function<void(QObject* window, const ExportRequest&,
                           std::function<void(std::optional<QString>)>)>
            exportPanel;
        // Where the Knowledge pane announces changed sources; the application's announcer when none.
        KnowledgeSourcesAnnouncer* knowledgeChanges = nullptr;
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

    // --- Opening, tab commands and export ---------------------------------------------------------------
    void startAskSession(bool fromDock, bool forceNewTab);
    // Reopens the remembered tabs once per run, after the window asked for is shown: they come back as
    // tabs beside it, and the first fills it while it is still empty.
    void restoreSavedTabs();
    // Brings the remembered tabs back when the Tabs switch has just been turned on.
    void tabsSettingMayHaveChanged();
    void showTabLimit();
    void openNewAssistTab();
    void renameAssistTab();
    void showNextAssistTab();
    void showPreviousAssistTab();
    void showConversationHistory();
    // After a saved conversation came back (History, the remembered tabs), holding the sources refresher:
    // the refresher opens and the catalogue is read again.
    void conversationReopened();
    void saveTranscript(const QString& text, const std::shared_ptr<AssistConversation>& conversation);

    // --- "/" commands and sources ----------------------------------------------------------------------
    // One command typed in the conversation's window (the text begins with "/"); answers in its
    // transcript. Returns at once; commands that read the engine finish later.
    void runAssistCommand(const QString& text, const std::shared_ptr<AssistConversation>& conversation);
    // The text of /context.
    QString assistContextHelp(const AssistConversation& conversation) const;
    // A catalogue command with its trimmed argument: usage, attach, database switch or detach.
    QCoro::Task<> attachAssistSource(ExtensionDescription entry, QString argument,
                                     std::weak_ptr<AssistConversation> conversation);
    // Asks the engine for an attached source's status and hands it to the conversation, which is held
    // until the answer came.
    QCoro::Task<> readSourceStatus(AssistSource source, std::shared_ptr<AssistConversation> conversation);
    // /knowledge with its trimmed argument.
    QCoro::Task<> runKnowledgeCommand(QString argument, std::weak_ptr<AssistConversation> conversation);
    // The knowledge sources attached automatically while a PostgreSQL system is attached.
    QCoro::Task<QStringList> automaticKnowledgeNames(std::weak_ptr<AssistConversation> conversation);
    // A freshly read catalogue after the knowledge sources changed: removed sources leave every session
    // that named them, and the catalogue is taken when a conversation holds a session.
    void mergeKnowledgeSources(const QList<ExtensionDescription>& fresh);

private:
    bool tabsSwitch() const;
    bool keepsConversations() const;
    AssistTabHistory* tabHistory() const;

    bool didRestoreTabs_ = false;
    // What the next opening restores in place of the remembered tabs, after a restore brought none back.
    QStringList tabsToRestore_;
    bool retriedRestore_ = false;
    bool tabsWereOn_ = false;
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
    // A selection task whose selection could not be read.
    void refuseTask(AssistTask task, const BridgeError& error);
    void replaceAfterFocusRestoration(const QString& text, std::shared_ptr<AssistSelection> selection,
                                      platform::RunningApplication target, int attempt,
                                      std::shared_ptr<AssistConversation> conversation);
    bool targetIsFrontmost(const platform::RunningApplication& target) const;
    bool historyAvailable() const;
    // "/" commands.
    QCoro::Task<> listSources(std::weak_ptr<AssistConversation> conversation);
    void switchDatabase(const QString& database, const std::shared_ptr<AssistConversation>& conversation);
    void setReasoning(const QString& argument, AssistConversation& conversation);
    // Reads the catalogue again; the list as the application now holds it.
    QCoro::Task<QList<ExtensionDescription>> reloadedCatalogue();
    // The end of every source and knowledge command: web toggle and chips, then saving.
    void finishSourceCommand(AssistConversation& conversation);

    Dependencies dependencies_;
    QPointer<AssistConversations> conversations_;
    std::optional<AssistSourcesRefresher> sourcesRefresher_;
};

}  // namespace quenmar
