#pragma once

// The Knowledge pane of the Extensions tab: the sources the engine keeps, the detail of the selected one,
// the actions that add, update, test, rebuild, roll back and remove sources, and the Embeddings block. It
// drives a passive KnowledgePaneView and asks every question through KnowledgeDialogs; which control may be
// used, and why not, is KnowledgeActionPlan's decision, and the texts are KnowledgePaneText's.
//
// Three reads (default embedding, statuses, sources) each carry a RequestGeneration; a result whose read
// was superseded, or hidden with the pane, is dropped. Engine answers come back through deliverOn(this).
// One action runs at a time (`working`). Main thread only.

#include "app/engine/ExtensionRuns.h"
#include "app/engine/RunningEngine.h"
#include "app/extensions/core/ExtensionHelpPanel.h"
#include "app/extensions/core/RequestGeneration.h"
#include "app/knowledge/KnowledgeActionPlan.h"
#include "app/knowledge/KnowledgeDialogs.h"
#include "app/knowledge/KnowledgePaneView.h"
#include "app/knowledge/core/KnowledgeEmbeddingForm.h"
#include "app/ui/WorkEvent.h"
#include "common/Result.h"

#include <QMap>

#include <QObject>

#include <memory>
#include <optional>

namespace quenmar {

namespace platform {
class Clock;
class Preferences;
}  // namespace platform

class KnowledgeConfluenceSession;
class KnowledgeWebsiteSession;

class KnowledgeViewController final : public QObject, public ExtensionHelpPanel {
    Q_OBJECT

public:
    // The preferences hold the document roots; the clock dates the last list read. Both, the view and
    // the runner outlive the controller.
    KnowledgeViewController(std::shared_ptr<ExtensionRuns> runner, platform::Preferences& preferences,
                            platform::Clock& clock, KnowledgePaneView& view, KnowledgeDialogs dialogs,
                            QObject* parent = nullptr);
    ~KnowledgeViewController() override;

    void showStaticHelp(std::optional<int> sourceCount) override;
    void panelWasHidden() override;
    void refreshIfStale(double maxAge) override;
    // An open website or Confluence sheet holding what was typed and never taken, else a central store
    // typed and not added.
    std::optional<QString> unsavedWork() const override;

    // Reads (KnowledgeViewReads.cpp). reload() starts all three.
    void reload();
    void reloadStatuses();
    void reloadEmbedding();

    // The buttons and menu items. Each action copies the selected source before asking anything, since
    // reads may land while a question is open.
    void addDocuments();
    void updateDocuments();
    void addBundle();
    void importIntoStore();
    void addPostgresqlDocs();
    void replaceWholeSource();
    void stop();
    void addCentralStore();
    void importManifest();
    void testSource();
    void removeSource();
    void rebuildWithProfile();
    void rollBackRebuild();
    void finishRebuild();
    void addWebsite();
    void updateWebsite();
    void addConfluence();
    void updateConfluence();

    // What the pane holds, for its owner and tests.
    const QList<KnowledgeSource>& sources() const { return sources_; }
    const KnowledgeActionPlan& actionPlan() const { return actionPlan_; }
    const ui::StatusText& status() const { return status_; }
    bool working() const { return working_; }
    std::optional<double> refreshedAt() const { return refreshedAt_; }
    qint64 pendingReads() const { return pendingReads_; }
    const std::optional<KnowledgeExtension::ReplaceOffer>& replaceOffer() const { return replaceOffer_; }
    const std::shared_ptr<KnowledgeWebsiteSession>& websiteSession() const { return websiteSession_; }
    const std::shared_ptr<KnowledgeConfluenceSession>& confluenceSession() const {
        return confluenceSession_;
    }

private:
    // One streamed load: what runLoad is given and finishLoad gets back.
    struct Load {
        QStringList arguments;
        QString name;
        QString verb;
        std::optional<QString> file;                  // a bundle that may be offered as a whole replacement
        std::optional<KnowledgeDocumentRoots> roots;  // remembered on success
        bool rerunnable = false;                      // may run again once unverified downloads are confirmed
        // The success sentence and whether it is an error; loadedSentence without one.
        std::function<ui::StatusText(const QString& output)> sentence;
    };
    // A single-shot action's request: calls its argument with the success status, or with the error.
    using Done = std::function<void(Result<ui::StatusText, ExtensionRunError>)>;
    struct SingleShot {
        QString name;
        QString waiting;  // the status while the request runs; empty: none
        std::function<void(Done)> request;
        bool announce = false;
        bool reload = false;
        std::function<void()> onSuccess;  // before the status is set
    };

    // The view (KnowledgeViewController.cpp).
    void show(ui::StatusText status);
    void showError(const QString& text) { show({text, ui::Tone::red}); }
    void showProgressText(const QString& text);
    void select(int row);
    void reselect(const std::optional<QString>& name);
    void showRows();
    QStringList rowTexts() const;
    void showDetail();
    void updateEnabled();
    void syncVisibility();
    void setWorking(bool working);
    void announceChange(const QStringList& names);
    void notifyIndexing(const QString& name, WorkEvent::Outcome outcome);
    void showAddMenu();
    void updateSelected();
    void showMoreMenu();
    void saveEmbedding(const KnowledgeEmbeddingForm& form);
    void testEmbedding(const KnowledgeEmbeddingForm& form);
    std::optional<KnowledgeSource> selectedSource() const;
    const KnowledgeStatus* statusOf(const QString& name) const;

    // Reads (KnowledgeViewReads.cpp).
    void readSources();
    void handle(const ExtensionRunError& error);

    // Loads (KnowledgeViewLoads.cpp).
    std::optional<QString> validated(const std::optional<QString>& name);
    void startImport(const KnowledgeSource& source, const QString& file);
    void runLoad(Load load);
    void finishLoad(const Load& load, const Result<QString, ExtensionRunError>& outcome);
    void confirmUnverified(const QList<UnverifiedFile>& files, const Load& refused);

    // Single-shot actions (KnowledgeViewActions.cpp).
    void runSingleShot(SingleShot action);

    // Website and Confluence flows (KnowledgeViewFlows.cpp).
    void openWebsite(std::shared_ptr<KnowledgeWebsiteSession> session);
    void openConfluence(std::shared_ptr<KnowledgeConfluenceSession> session);
    void stopFlowsIfSourceChanged();
    template <class Session>
    void openFlow(
        std::shared_ptr<Session> KnowledgeViewController::*field, std::shared_ptr<Session> session,
        const std::function<void(std::shared_ptr<Session>, QObject*, std::function<void()>)>& present);

    std::shared_ptr<ExtensionRuns> runner_;
    platform::Preferences& preferences_;
    platform::Clock& clock_;
    KnowledgePaneView& view_;
    KnowledgeDialogs dialogs_;

    std::optional<KnowledgeExtension::ReplaceOffer> replaceOffer_;
    std::optional<KnowledgeEmbeddingState> embeddingState_;
    QList<KnowledgeSource> sources_;
    QMap<QString, KnowledgeStatus> statuses_;
    std::shared_ptr<RunningEngine> runningProcess_;
    bool stopRequested_ = false;
    bool working_ = false;
    bool blockedByPolicy_ = false;
    KnowledgeActionPlan actionPlan_;
    int selectedRow_ = -1;
    std::optional<QString> selectAfterReload_;
    RequestGeneration reads_;
    RequestGeneration embeddingReads_;
    RequestGeneration statusReads_;
    std::optional<double> refreshedAt_;
    qint64 pendingReads_ = 0;
    std::shared_ptr<KnowledgeWebsiteSession> websiteSession_;
    std::shared_ptr<KnowledgeConfluenceSession> confluenceSession_;
    // What the central store question held when it last ended without a store added: the next one opens
    // with it, and Quit names it.
    KnowledgeQuestions::StoreSheetValues storeDraft_;
    bool statusIsFromAction_ = false;
    ui::StatusText status_;
    QString progressText_;
    bool spinning_ = false;
};

}  // namespace quenmar
