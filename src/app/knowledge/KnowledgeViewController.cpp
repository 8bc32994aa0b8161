/*
 * Keeps the pane's view in step with the state that reads and actions leave in the controller.
 * View callbacks enter here and are routed to the action methods, while rows, detail, status,
 * progress and buttons go back out through `view_`. `updateEnabled` is the centre: it recomputes
 * `actionPlan_` from the current state, pushes the button looks and ends in `syncVisibility`.
 * Menus and actions read that plan, so they refresh it first. Selection is an index into
 * `sources_`, and `selectedSource` and `statusOf` turn it into the source and its status.
 */
#include "app/knowledge/KnowledgeViewController.h"

#include "app/knowledge/KnowledgeConfluenceSession.h"
#include "app/knowledge/KnowledgeEmbeddingsModel.h"
#include "app/knowledge/KnowledgeMenus.h"
#include "app/knowledge/KnowledgePaneText.h"
#include "app/knowledge/KnowledgeWebsiteSession.h"
#include "app/knowledge/core/KnowledgeEmbeddingExtension.h"
#include "app/knowledge/core/KnowledgeEmbeddingText.h"
#include "app/knowledge/core/KnowledgeSourcesAnnouncer.h"
#include "app/ui/StatusText.h"
#include "app/ui/WorkNotifier.h"
#include "common/DeliverOn.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"

#include <QPointer>

#include <algorithm>

namespace quenmar {

namespace {

// These tips appear only while their button is enabled. A disabled button shows the tip that the
// action plan supplies instead.
const QString addSourceToolTip =
    QStringLiteral("Add documents, the official documentation, an existing bundle or a central store.");
const QString testToolTip =
    QStringLiteral("Check the selected source: it opens, holds what it should and answers a sample lookup.");
const QString removeToolTip =
    QStringLiteral("Remove the selected source from Quenmar. Your own files are never touched.");
const QString moreToolTip = QStringLiteral(
    "Import an update manifest, rebuild with the default profile, roll back or finish a rebuild.");

}  // namespace

KnowledgeViewController::KnowledgeViewController(std::shared_ptr<ExtensionRuns> runner,
                                                 platform::Preferences& preferences, platform::Clock& clock,
                                                 KnowledgePaneView& view, KnowledgeDialogs dialogs,
                                                 QObject* parent)
    : QObject(parent),
      runner_(std::move(runner)),
      preferences_(preferences),
      clock_(clock),
      view_(view),
      dialogs_(std::move(dialogs)) {
    // The callbacks are matched by position: add, update, test, remove, more, replace, stop and
    // row selection. A change of order here has to go together with the view's own action list.
    view_.setActions({[this] { showAddMenu(); }, [this] { updateSelected(); }, [this] { testSource(); },
                      [this] { removeSource(); }, [this] { showMoreMenu(); },
                      [this] { replaceWholeSource(); }, [this] { stop(); },
                      [this](int row) { select(row); }});
    // QPointer turns null once the controller is destroyed, so a late press on Save or Test in the
    // Embeddings block does nothing.
    const QPointer<KnowledgeViewController> pane(this);
    view_.embeddings().onSave = [pane](const KnowledgeEmbeddingForm& form) {
        if (pane) pane->saveEmbedding(form);
    };
    view_.embeddings().onTest = [pane](const KnowledgeEmbeddingForm& form) {
        if (pane) pane->testEmbedding(form);
    };
    // Gives the view its first button looks. No source is selected yet, so the plan starts from an
    // empty selection.
    updateEnabled();
}

KnowledgeViewController::~KnowledgeViewController() {
    // An open sheet's late reports must not reach a pane that is gone.
    if (websiteSession_) websiteSession_->onFinished = nullptr, websiteSession_->onIndexFinished = nullptr;
    if (confluenceSession_)
        confluenceSession_->onFinished = nullptr, confluenceSession_->onIndexFinished = nullptr;
}

// MARK: help panel

void KnowledgeViewController::showStaticHelp(std::optional<int> sourceCount) {
    // Picks the most reliable count at hand. A list read at 100 still counts at 129 and uses the
    // pane's own `sources_`; from 130 on the caller's count decides. No count means it is not
    // known yet, a positive one is shown with a note that reading goes on, and zero is shown
    // plainly.
    QString text;
    if (refreshedAt_ && clock_.now() - *refreshedAt_ < 30)
        text = KnowledgePaneText::sourcesStatus(sources_.size());
    else if (!sourceCount)
        text = QStringLiteral("Reading the list…");
    else if (*sourceCount > 0)
        text = KnowledgePaneText::sourcesStatus(*sourceCount) + QStringLiteral(" Reading…");
    else
        text = KnowledgePaneText::sourcesStatus(0);
    show({text, ui::Tone::secondary});
    // `show` marks its status as coming from an action, so the mark has to be cleared after the
    // call. Swapping the two lines would leave this standing text marked as an action's result.
    statusIsFromAction_ = false;
}

void KnowledgeViewController::panelWasHidden() {
    statusIsFromAction_ = false;
    // The bumps below make reads still under way drop their results. Forgetting the last read time
    // as well makes the next `refreshIfStale` start a new read instead of trusting a list whose
    // update was cut off.
    if (pendingReads_ > 0) refreshedAt_.reset();
    reads_.bump();
    embeddingReads_.bump();
    statusReads_.bump();
}

void KnowledgeViewController::refreshIfStale(double maxAge) {
    // Reloads when no list was read yet or its age has reached the limit. With a limit of 30 and a
    // read at 100, a call at 129 does nothing and a call at 130 reloads.
    if (!refreshedAt_ || clock_.now() - *refreshedAt_ >= maxAge) reload();
}

// MARK: what the view shows

void KnowledgeViewController::show(ui::StatusText status) {
    // The status is stored before it is shown, so `status()` agrees with what the view displays.
    status_ = std::move(status);
    statusIsFromAction_ = true;
    view_.showStatus(status_);
    syncVisibility();
}

void KnowledgeViewController::showProgressText(const QString& text) {
    progressText_ = text;
    // The new text reaches the view through `syncVisibility`, the last step of `updateEnabled`.
    updateEnabled();
}

void KnowledgeViewController::select(int row) {
    // A row outside the list, including a negative one, becomes -1, the one value that stands for
    // no selection. With 3 sources, rows 0 to 2 are kept and 3 becomes -1.
    selectedRow_ = row >= 0 && row < sources_.size() ? row : -1;
    // Has to follow the assignment above, because it compares the newly selected source with the
    // one an open refresh session belongs to.
    stopFlowsIfSourceChanged();
    showDetail();
}

// Moves the selection to a source by name. Without a name, or with a name that is not in the list,
// the current selection stays. Only the rows are redrawn here; the detail text and the buttons are
// left to `showDetail`.
void KnowledgeViewController::reselect(const std::optional<QString>& name) {
    if (!name || sources_.isEmpty()) return;
    const auto found = std::find_if(sources_.cbegin(), sources_.cend(),
                                    [&](const KnowledgeSource& source) { return source.name == *name; });
    if (found == sources_.cend()) return;
    selectedRow_ = int(found - sources_.cbegin());
    view_.showRows(rowTexts(), selectedRow_);
}

// Builds one text per source in the order of `sources_`. That order is what lets a row number from
// the view serve directly as an index in `select`, so rows must not be filtered or sorted here.
QStringList KnowledgeViewController::rowTexts() const {
    QStringList rows;
    rows.reserve(sources_.size());
    for (const KnowledgeSource& source : sources_)
        rows << KnowledgePaneText::row(source, statusOf(source.name));
    return rows;
}

void KnowledgeViewController::showRows() {
    // A reloaded table keeps the selected row while it is still in the list.
    if (selectedRow_ >= sources_.size()) selectedRow_ = -1;
    view_.showRows(rowTexts(), selectedRow_);
}

void KnowledgeViewController::showDetail() {
    // The text stays empty when there are no sources at all. The hint to select one appears only
    // when the list has something to select.
    QString text;
    if (const std::optional<KnowledgeSource> source = selectedSource()) {
        // The document roots are loaded from the preferences on each call, so a root remembered by
        // a load shows up the next time the detail is drawn. A source without a root is passed as
        // no value.
        const auto roots = KnowledgeDocumentLinks::load(preferences_);
        text = KnowledgePaneText::detail(
            *source, statusOf(source->name),
            roots.contains(source->name) ? std::optional(roots.value(source->name)) : std::nullopt,
            embeddingState_);
    } else if (!sources_.isEmpty()) {
        text = QStringLiteral("Select a source to see what it holds.");
    }
    view_.showDetail(text);
    updateEnabled();
}

// Returns a copy, so an action can keep working with its source even if a read replaces `sources_`
// in the meantime. An index of -1 or past the end gives no value.
std::optional<KnowledgeSource> KnowledgeViewController::selectedSource() const {
    if (selectedRow_ < 0 || selectedRow_ >= sources_.size()) return std::nullopt;
    return sources_[selectedRow_];
}

// Returns null when no status is held for that name, which callers have to check. The pointer
// refers into `statuses_`, so use it at once and do not keep it across a change of that map.
const KnowledgeStatus* KnowledgeViewController::statusOf(const QString& name) const {
    const auto found = statuses_.constFind(name);
    return found == statuses_.cend() ? nullptr : &found.value();
}

// Recomputes the whole action plan and pushes it to the view. Call it after changing anything the
// plan is made from: selection, sources, `working_`, policy block, embedding state, statuses or
// the replacement offer. Otherwise buttons and action checks keep following the old state.
void KnowledgeViewController::updateEnabled() {
    const std::optional<KnowledgeSource> selected = selectedSource();
    const KnowledgeStatus* status = selected ? statusOf(selected->name) : nullptr;
    // Either sign of an earlier index is enough. A missing status, or one that does not say,
    // counts as no, and the source's own `canRollBackBinding` can still make it true.
    const bool previousIndex =
        selected && ((status && status->previousIndex.value_or(false)) || selected->canRollBackBinding);
    actionPlan_ = KnowledgeActionPlan::make({selected, sources_, working_, blockedByPolicy_, embeddingState_,
                                             previousIndex, replaceOffer_.has_value()});

    // Pairs a control with the right tip: the description when it can be used, or the plan's own
    // tip when it cannot.
    auto look = [](const KnowledgeActionPlan::Control& control, const QString& enabledTip) {
        return ui::ControlLook{control.shown, control.enabled,
                               control.enabled ? enabledTip : control.toolTip};
    };
    view_.showButton(KnowledgeButton::addSource, look(actionPlan_.addSource, addSourceToolTip));
    // The update button's tip depends on the kind of the selected source. With no kind there is
    // nothing to describe, so the enabled tip is empty.
    view_.showButton(
        KnowledgeButton::update,
        look(actionPlan_.update,
             actionPlan_.updateKind ? KnowledgeMenus::updateToolTip(*actionPlan_.updateKind) : QString()));
    view_.showButton(KnowledgeButton::test, look(actionPlan_.test, testToolTip));
    view_.showButton(KnowledgeButton::remove, look(actionPlan_.remove, removeToolTip));
    view_.showButton(KnowledgeButton::more, look(actionPlan_.more, moreToolTip));
    view_.showButton(
        KnowledgeButton::replace,
        look(actionPlan_.replace, QStringLiteral("Replace everything in the source with the bundle "
                                                 "that was refused for another embedding model.")));
    view_.showActionNote(actionPlan_.unavailableReasons().join(QLatin1Char('\n')));
    view_.embeddings().setBusy(working_);
    syncVisibility();
}

void KnowledgeViewController::syncVisibility() {
    KnowledgeProgressLook progress;
    progress.text = progressText_;
    progress.spinning = spinning_;
    // Stop is visible as long as a process is held. After a stop request it stays visible but
    // disabled until the process is let go, so the request cannot be pressed twice.
    progress.stopShown = runningProcess_ != nullptr;
    progress.stopEnabled = !stopRequested_;
    view_.showProgress(progress);
    // The list grows by 22 per source plus 6, held between 72 and 138. Three sources give exactly
    // 72 and six give 138, so fewer than three leave spare room and more than six no longer add
    // height. The 64-bit arithmetic happens before the narrowing to int.
    view_.setListHeight(int(std::min<qint64>(138, std::max<qint64>(72, 22 * sources_.size() + 6))));
}

// Marks the pane busy or free. Whoever turns this on has to turn it off on success and on failure
// alike, since the plan takes the flag as input and the Embeddings block is set busy by it.
void KnowledgeViewController::setWorking(bool working) {
    working_ = working;
    updateEnabled();
}

void KnowledgeViewController::announceChange(const QStringList& names) {
    KnowledgeSourcesAnnouncer::center().announceChange(names);
}

void KnowledgeViewController::notifyIndexing(const QString& name, WorkEvent::Outcome outcome) {
    WorkNotifier::shared()->notify(WorkEvent::indexing(name, outcome), view_.presence());
}

// MARK: menus

void KnowledgeViewController::showAddMenu() {
    // The menu is built from `actionPlan_`, so the plan is refreshed first.
    updateEnabled();
    using Choice = KnowledgeActionPlan::AddChoice;
    view_.popUpMenu(KnowledgeButton::addSource,
                    KnowledgeMenus::add(actionPlan_, [pane = QPointer(this)](Choice choice) {
                        // The choice may arrive after the pane is gone, hence the check before any
                        // member is touched.
                        if (!pane) return;
                        switch (choice) {
                            case Choice::documents:
                                return pane->addDocuments();
                            case Choice::website:
                                return pane->addWebsite();
                            case Choice::confluence:
                                return pane->addConfluence();
                            case Choice::officialDocumentation:
                                return pane->addPostgresqlDocs();
                            case Choice::bundle:
                                return pane->addBundle();
                            case Choice::centralStore:
                                return pane->addCentralStore();
                        }
                    }));
}

void KnowledgeViewController::showMoreMenu() {
    updateEnabled();
    using Item = KnowledgeMenus::MoreItem;
    view_.popUpMenu(KnowledgeButton::more,
                    KnowledgeMenus::more(actionPlan_, [pane = QPointer(this)](Item item) {
                        if (!pane) return;
                        switch (item) {
                            case Item::manifest:
                                return pane->importManifest();
                            case Item::rebuild:
                                return pane->rebuildWithProfile();
                            case Item::rollback:
                                return pane->rollBackRebuild();
                            case Item::finish:
                                return pane->finishRebuild();
                        }
                    }));
}

void KnowledgeViewController::updateSelected() {
    updateEnabled();
    // Checked here again rather than relying on the button look, because the state may have
    // changed since that was drawn. The kind is dereferenced below and so must be present.
    if (!actionPlan_.update.enabled || !actionPlan_.updateKind) return;
    using Kind = KnowledgeActionPlan::UpdateKind;
    switch (*actionPlan_.updateKind) {
        case Kind::documents:
            return updateDocuments();
        case Kind::bundleVersions:
            return importIntoStore();
        case Kind::website:
            return updateWebsite();
        case Kind::confluence:
            return updateConfluence();
        // Official documentation can be updated in two ways, so a second menu asks which one.
        // Picking versions runs the same flow as adding the documentation; the other item imports
        // into the selected store.
        case Kind::officialDocumentation: {
            using Item = KnowledgeMenus::OfficialUpdateItem;
            view_.popUpMenu(KnowledgeButton::update,
                            KnowledgeMenus::officialUpdate([pane = QPointer(this)](Item item) {
                                if (!pane) return;
                                if (item == Item::versions)
                                    pane->addPostgresqlDocs();
                                else
                                    pane->importIntoStore();
                            }));
            return;
        }
    }
}

// MARK: the Embeddings block

void KnowledgeViewController::saveEmbedding(const KnowledgeEmbeddingForm& form) {
    setWorking(true);
    view_.embeddings().show({QStringLiteral("Saving…")});
    // Until the embedding state has been read there are no known locks, and an empty list is
    // passed.
    const QStringList locked = embeddingState_ ? embeddingState_->locked : QStringList();
    KnowledgeExtension::saveEmbedding(
        form, locked, embeddingCredentialName(embeddingState_), runner_,
        deliverOn(this, [this, form](Result<void, ExtensionRunError> saved) {
            if (saved) {
                // Uses the captured copy, the values that were sent, not whatever the fields hold
                // when the answer arrives.
                view_.embeddings().markSaved(form);
                // Test is there only for a service.
                view_.embeddings().show(
                    {form.useService
                         ? QStringLiteral("Saved. Nothing was sent anywhere and no source was changed. "
                                          "Press Test to reach the service with sample sentences.")
                         : QStringLiteral("Saved. Nothing was sent anywhere and no source was changed.")});
                reloadEmbedding();
            } else {
                view_.embeddings().show(ui::StatusText::failure(saved.error().message()));
            }
            // Runs after both branches, so a failed save frees the pane too.
            setWorking(false);
        }));
}

void KnowledgeViewController::testEmbedding(const KnowledgeEmbeddingForm& form) {
    // Sends only the form's key and the stored credential name, not the rest of the form. There
    // are three endings: a passed test in the quiet tone, a test that ran but did not pass in red,
    // and an error when no test result came back.
    setWorking(true);
    view_.embeddings().show({QStringLiteral("Testing with built-in sample sentences…")});
    KnowledgeExtension::testEmbedding(
        form.key, embeddingCredentialName(embeddingState_), runner_,
        deliverOn(this, [this](Result<KnowledgeEmbeddingTestResult, ExtensionRunError> tested) {
            if (tested)
                view_.embeddings().show(
                    {KnowledgeEmbeddingText::testLines(tested.value()).join(QLatin1Char('\n')),
                     tested.value().ok ? ui::Tone::secondary : ui::Tone::red});
            else
                view_.embeddings().show(ui::StatusText::failure(tested.error().message()));
            setWorking(false);
        }));
}

}  // namespace quenmar
