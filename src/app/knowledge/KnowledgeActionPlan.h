#pragma once

// Which of the knowledge pane's controls are shown and usable, and for each one that is not, the sentence
// that says why. A pure decision over the pane's state: the same inputs always give the same plan.

#include "app/knowledge/core/KnowledgeEmbeddingState.h"
#include "app/knowledge/core/KnowledgeSource.h"
#include "app/ui/ControlLook.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeActionPlan {
    // A control's look; its tool tip says why it cannot be used (enabled controls carry the busy reason
    // too while the pane is busy), empty when nothing stands in its way.
    using Control = ui::ControlLook;

    // The Add Source menu's items, in menu order.
    enum class AddChoice { documents, website, confluence, officialDocumentation, bundle, centralStore };
    static const QList<AddChoice>& addChoiceOrder();

    // What Update does for the selected source.
    enum class UpdateKind { documents, officialDocumentation, bundleVersions, website, confluence };

    static inline const QString policyReason = QStringLiteral("Decided by your organization.");
    static inline const QString busyReason =
        QStringLiteral("A load, rebuild or other action is running. It can be used when that ends.");
    static inline const QString embeddingNotLoaded =
        QStringLiteral("The embedding settings have not loaded yet.");
    static inline const QString rebuildTitleDefault = QStringLiteral("Rebuild with This Profile…");
    static inline const QString rebuildTitleCopy = QStringLiteral("Create a Copy with This Profile…");
    static const QString& officialNameTakenReason();

    Control addSource;
    QMap<AddChoice, Control> addChoices;
    Control update;
    std::optional<UpdateKind> updateKind;
    Control test;
    Control remove;
    Control more;
    Control manifest;
    Control rebuild;
    QString rebuildTitle = rebuildTitleDefault;
    Control rollback;
    Control finish;
    Control replace;

    bool operator==(const KnowledgeActionPlan&) const = default;

    struct Inputs {
        std::optional<KnowledgeSource> selected;
        QList<KnowledgeSource> sources;
        bool working = false;
        bool blockedByPolicy = false;
        std::optional<KnowledgeEmbeddingState> embedding;
        bool previousIndex = false;
        bool replaceOffered = false;
    };
    static KnowledgeActionPlan make(const Inputs& inputs);

    // The reasons to show under the buttons: of Add Source, Update, Test, Remove and Replace, each one
    // shown, disabled and with a reason, once each.
    QStringList unavailableReasons() const;
    // The entry of a choice; a missing one counts as enabled without reason.
    Control addChoice(AddChoice choice) const { return addChoices.value(choice); }
};

}  // namespace quenmar
