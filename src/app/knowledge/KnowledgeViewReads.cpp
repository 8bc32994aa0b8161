// The knowledge pane's three reads: default embedding, statuses and sources, each dropped when a newer
// read of its kind, or hiding the pane, superseded it.

#include "app/knowledge/KnowledgeEmbeddingsModel.h"
#include "app/knowledge/KnowledgePaneText.h"
#include "app/knowledge/KnowledgeViewController.h"
#include "app/knowledge/core/KnowledgeEmbeddingExtension.h"
#include "app/knowledge/core/KnowledgeText.h"
#include "app/ui/StatusText.h"
#include "common/DeliverOn.h"
#include "platform/Clock.h"

namespace quenmar {

void KnowledgeViewController::reload() {
    reloadEmbedding();
    reloadStatuses();
    readSources();
}

void KnowledgeViewController::reloadEmbedding() {
    const std::int64_t token = embeddingReads_.bump();
    ++pendingReads_;
    auto apply = deliverOn(
        this, [this, token](Result<KnowledgeEmbeddingState, ExtensionRunError> read, bool keySaved) {
            --pendingReads_;
            if (!embeddingReads_.isCurrent(token)) return;
            if (!read) {
                view_.embeddings().show(ui::StatusText::failure(read.error().message()));
                return;
            }
            embeddingState_ = std::move(read.value());
            view_.embeddings().apply(*embeddingState_, keySaved);
            updateEnabled();
            showDetail();
        });
    // The keyring is asked on the engine's thread, not on the main thread. The runner is held weakly: it
    // may keep the completion while the completion would keep it.
    KnowledgeExtension::embeddingState(runner_, [weakRunner = std::weak_ptr(runner_), apply](
                                                    Result<KnowledgeEmbeddingState, ExtensionRunError> read) {
        const std::shared_ptr<ExtensionRuns> runner = weakRunner.lock();
        const bool keySaved =
            read && runner && KnowledgeExtension::hasEmbeddingKey(read.value().credentialName(), runner);
        apply(std::move(read), keySaved);
    });
}

void KnowledgeViewController::reloadStatuses() {
    const std::int64_t token = statusReads_.bump();
    ++pendingReads_;
    KnowledgeExtension::statuses(
        runner_, deliverOn(this, [this, token](Result<QList<KnowledgeStatus>, ExtensionRunError> read) {
            --pendingReads_;
            if (!statusReads_.isCurrent(token) || !read) return;
            statuses_.clear();
            for (const KnowledgeStatus& status : read.value()) statuses_.insert(status.name, status);
            KnowledgeDocumentLinks::rememberEngine(read.value(), preferences_);
            const std::optional<KnowledgeSource> selected = selectedSource();
            showRows();
            reselect(selected ? std::optional(selected->name) : std::nullopt);
            showDetail();
        }));
}

void KnowledgeViewController::readSources() {
    const std::int64_t token = reads_.bump();
    ++pendingReads_;
    const std::optional<KnowledgeSource> selected = selectedSource();
    const std::optional<QString> name = selectAfterReload_ ? selectAfterReload_
                                        : selected         ? std::optional(selected->name)
                                                           : std::nullopt;
    KnowledgeExtension::sources(
        runner_, deliverOn(this, [this, token, name](Result<QList<KnowledgeSource>, ExtensionRunError> read) {
            --pendingReads_;
            if (!reads_.isCurrent(token)) return;
            if (!read) {
                refreshedAt_.reset();
                handle(read.error());
                return;
            }
            selectAfterReload_.reset();
            sources_ = std::move(read.value());
            blockedByPolicy_ = false;
            showRows();
            reselect(name);
            updateEnabled();
            refreshedAt_ = clock_.now();
            if (!statusIsFromAction_ || status_.text.isEmpty()) {
                show({KnowledgePaneText::sourcesStatus(sources_.size()), ui::Tone::secondary});
                statusIsFromAction_ = false;
            }
            showDetail();
        }));
}

void KnowledgeViewController::handle(const ExtensionRunError& error) {
    const QString text = error.message();
    ui::Tone tone = ui::Tone::red;
    if (KnowledgeText::isPolicyRefusal(text)) {
        blockedByPolicy_ = true;
        sources_.clear();
        selectedRow_ = -1;
        showRows();
        view_.showDetail(KnowledgeActionPlan::policyReason);
        tone = ui::Tone::secondary;
        updateEnabled();
    }
    show({text, tone});
}

}  // namespace quenmar
