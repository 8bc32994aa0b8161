#include "app/knowledge/KnowledgeActionPlan.h"

#include "app/knowledge/core/KnowledgeChangeCommands.h"
#include "app/knowledge/core/KnowledgeEmbeddingCommands.h"

namespace quenmar {

namespace {

using Control = KnowledgeActionPlan::Control;

const QString officialName = QStringLiteral("postgresql-docs");

Control hidden() {
    return {false, true, {}};
}

}  // namespace

const QList<KnowledgeActionPlan::AddChoice>& KnowledgeActionPlan::addChoiceOrder() {
    static const QList<AddChoice> order = {AddChoice::documents,  AddChoice::website,
                                           AddChoice::confluence, AddChoice::officialDocumentation,
                                           AddChoice::bundle,     AddChoice::centralStore};
    return order;
}

const QString& KnowledgeActionPlan::officialNameTakenReason() {
    static const QString reason = QStringLiteral("A source named ") + officialName +
                                  QStringLiteral(
                                      " already exists and is not the PostgreSQL documentation. Remove "
                                      "or rename it first.");
    return reason;
}

KnowledgeActionPlan KnowledgeActionPlan::make(const Inputs& in) {
    QString busy;
    if (in.blockedByPolicy)
        busy = policyReason;
    else if (in.working)
        busy = busyReason;
    const Control unlessBusy{true, busy.isEmpty(), busy};
    auto disabled = [&](const QString& reason) {
        return Control{true, false, busy.isEmpty() ? reason : busy};
    };

    KnowledgeActionPlan plan;
    const KnowledgeExtension::PostgresqlDocsOffer offer = KnowledgeExtension::postgresqlDocsOffer(in.sources);
    using Offer = KnowledgeExtension::PostgresqlDocsOffer::Case;
    for (AddChoice choice : addChoiceOrder()) {
        Control control = unlessBusy;
        if (choice == AddChoice::officialDocumentation && offer.kind() == Offer::nameTaken)
            control = disabled(officialNameTakenReason());
        else if (choice == AddChoice::officialDocumentation && offer.kind() == Offer::included)
            control = disabled(QStringLiteral("The PostgreSQL documentation is included with this build."));
        plan.addChoices.insert(choice, control);
    }
    plan.addSource = unlessBusy;
    plan.more = Control{};
    plan.manifest = unlessBusy;
    plan.replace = unlessBusy;
    plan.replace.shown = in.replaceOffered;

    if (!in.selected) {
        plan.update = plan.test = plan.remove = plan.rebuild = plan.rollback = plan.finish = hidden();
        return plan;
    }
    const KnowledgeSource& source = *in.selected;
    const bool shipped = source.shipped.value_or(false);
    if (source.kind == QStringLiteral("documents"))
        plan.updateKind = UpdateKind::documents;
    else if (source.isWebsite())
        plan.updateKind = UpdateKind::website;
    else if (source.isConfluence())
        plan.updateKind = UpdateKind::confluence;
    else if (!shipped)
        plan.updateKind = offer.kind() == Offer::update && source.name == officialName
                              ? UpdateKind::officialDocumentation
                              : UpdateKind::bundleVersions;
    plan.update = plan.updateKind ? unlessBusy : hidden();
    plan.test = plan.remove = unlessBusy;
    plan.rebuildTitle = shipped ? rebuildTitleCopy : rebuildTitleDefault;
    if (!busy.isEmpty())
        plan.rebuild = disabled({});
    else if (!in.embedding)
        plan.rebuild = disabled(embeddingNotLoaded);
    else if (KnowledgeEmbeddingCommands::canRebuild(source, in.embedding))
        plan.rebuild = Control{};
    else
        plan.rebuild =
            disabled(source.name + QStringLiteral(" already uses the default profile for new sources, "
                                                  "so there is nothing to rebuild."));
    plan.rollback = plan.finish = unlessBusy;
    plan.rollback.shown = plan.finish.shown = in.previousIndex;
    return plan;
}

QStringList KnowledgeActionPlan::unavailableReasons() const {
    QStringList reasons;
    for (const Control* control : {&addSource, &update, &test, &remove, &replace}) {
        if (control->shown && !control->enabled && !control->toolTip.isEmpty() &&
            !reasons.contains(control->toolTip))
            reasons.append(control->toolTip);
    }
    return reasons;
}

}  // namespace quenmar
