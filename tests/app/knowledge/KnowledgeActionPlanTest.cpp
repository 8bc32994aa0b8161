#include "app/knowledge/KnowledgeActionPlan.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace knowledge_action_plan_test {
namespace {

using Plan = KnowledgeActionPlan;
using Choice = Plan::AddChoice;
using Kind = Plan::UpdateKind;

KnowledgeSource source(QString name, std::optional<QString> kind = std::nullopt, bool shipped = false,
                       QString store = QStringLiteral("sqlite")) {
    KnowledgeSource made;
    made.name = std::move(name);
    made.kind = std::move(kind);
    if (shipped) made.shipped = true;
    made.store = std::move(store);
    return made;
}

KnowledgeEmbeddingState builtInState() {
    return KnowledgeEmbeddingState{};
}

KnowledgeSource onService(KnowledgeSource made) {
    KnowledgeEmbeddingProfile profile;
    profile.kind = QStringLiteral("remote");
    profile.model = QStringLiteral("m");
    made.embeddingProfile = profile;
    return made;
}

TEST(KnowledgeActionPlan, DecidesEachControlFromThePanesState) {
    const QString nameTaken = Plan::officialNameTakenReason();
    const QString included = QStringLiteral("The PostgreSQL documentation is included with this build.");
    const KnowledgeSource official = source("postgresql-docs");
    const KnowledgeSource shippedDocs = source("postgresql-docs", std::nullopt, true);
    const KnowledgeSource takenByStore = source("postgresql-docs", std::nullopt, false, "postgres");
    const KnowledgeSource bundle = source("vendor");
    struct Case {
        const char* name;
        Plan::Inputs inputs;
        std::optional<Kind> updateKind;
        bool updateShown;
        Plan::Control official;  // the official-documentation choice
        Plan::Control rebuild;
        QString rebuildTitle;
        bool rollbackShown;
        QStringList reasons;
    };
    const Plan::Control enabled{true, true};
    const Plan::Control hidden{false, true};
    auto off = [](const QString& reason) { return Plan::Control{true, false, reason}; };
    const QString cannotRebuild =
        "vendor already uses the default profile for new sources, so there is nothing to rebuild.";
    const Case cases[] = {
        {"idle, nothing selected",
         {std::nullopt, {bundle}, false, false, builtInState(), true, false},
         std::nullopt,
         false,
         enabled,
         hidden,
         Plan::rebuildTitleDefault,
         false,
         {}},
        {"working and blocked: the organization's reason, once",
         {bundle, {bundle}, true, true, builtInState(), false, true},
         Kind::bundleVersions,
         true,
         off(Plan::policyReason),
         off(Plan::policyReason),
         Plan::rebuildTitleDefault,
         false,
         {Plan::policyReason}},
        {"working",
         {bundle, {bundle}, true, false, builtInState(), false, false},
         Kind::bundleVersions,
         true,
         off(Plan::busyReason),
         off(Plan::busyReason),
         Plan::rebuildTitleDefault,
         false,
         {Plan::busyReason}},
        {"the name taken by a central store",
         {takenByStore, {takenByStore}, false, false, builtInState(), false, false},
         Kind::bundleVersions,
         true,
         off(nameTaken),
         off(QString("postgresql-docs already uses the default profile for "
                     "new sources, so there is nothing to rebuild.")),
         Plan::rebuildTitleDefault,
         false,
         {}},
        {"the name taken, while busy",
         {takenByStore, {takenByStore}, true, false, builtInState(), false, false},
         Kind::bundleVersions,
         true,
         off(Plan::busyReason),
         off(Plan::busyReason),
         Plan::rebuildTitleDefault,
         false,
         {Plan::busyReason}},
        {"the shipped documentation: no Update, a copy",
         {onService(shippedDocs), {shippedDocs}, false, false, builtInState(), false, false},
         std::nullopt,
         false,
         off(included),
         enabled,
         Plan::rebuildTitleCopy,
         false,
         {}},
        {"the installed official documentation",
         {official, {official}, false, false, std::nullopt, true, false},
         Kind::officialDocumentation,
         true,
         enabled,
         off(Plan::embeddingNotLoaded),
         Plan::rebuildTitleDefault,
         true,
         {}},
        {"an added bundle",
         {bundle, {bundle}, false, false, builtInState(), false, false},
         Kind::bundleVersions,
         true,
         enabled,
         off(cannotRebuild),
         Plan::rebuildTitleDefault,
         false,
         {}},
        {"documents",
         {source("d", "documents"), {}, false, false, builtInState(), false, false},
         Kind::documents,
         true,
         enabled,
         off("d already uses the default profile for new sources, so there is nothing to rebuild."),
         Plan::rebuildTitleDefault,
         false,
         {}},
        {"a shipped website still updates",
         {source("w", "website", true), {}, false, false, std::nullopt, false, false},
         Kind::website,
         true,
         enabled,
         off(Plan::embeddingNotLoaded),
         Plan::rebuildTitleCopy,
         false,
         {}},
        {"confluence",
         {source("c", "confluence"), {}, false, false, std::nullopt, false, false},
         Kind::confluence,
         true,
         enabled,
         off(Plan::embeddingNotLoaded),
         Plan::rebuildTitleDefault,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Plan plan = Plan::make(c.inputs);
        EXPECT_EQ(plan.updateKind, c.updateKind);
        EXPECT_EQ(plan.update.shown, c.updateShown);
        EXPECT_EQ(plan.addChoice(Choice::officialDocumentation), c.official);
        EXPECT_EQ(plan.rebuild, c.rebuild);
        EXPECT_EQ(plan.rebuildTitle, c.rebuildTitle);
        EXPECT_EQ(plan.rollback.shown, c.rollbackShown);
        EXPECT_EQ(plan.finish.shown, c.rollbackShown);
        EXPECT_EQ(plan.replace.shown, c.inputs.replaceOffered);
        EXPECT_EQ(plan.unavailableReasons(), c.reasons);
        // More is always usable; its items carry the reasons.
        EXPECT_EQ(plan.more, enabled);
        const bool busy = c.inputs.working || c.inputs.blockedByPolicy;
        for (Choice choice : Plan::addChoiceOrder()) {
            if (choice == Choice::officialDocumentation) continue;
            EXPECT_EQ(plan.addChoice(choice).enabled, !busy);
        }
        EXPECT_EQ(plan.test.shown, c.inputs.selected.has_value());
        EXPECT_EQ(plan.remove.enabled, !busy);
    }
}

TEST(KnowledgeActionPlan, TheEmptyPlanShowsEverything) {
    const Plan plan;
    EXPECT_TRUE(plan.addChoices.isEmpty());
    EXPECT_TRUE(plan.update.shown && plan.update.enabled && plan.update.toolTip.isEmpty());
    EXPECT_EQ(plan.rebuildTitle, "Rebuild with This Profile…");
    EXPECT_FALSE(plan.updateKind);
    // A choice the map lacks counts as enabled without reason.
    EXPECT_EQ(plan.addChoice(Choice::bundle), (Plan::Control{true, true, {}}));
}

}  // namespace
}  // namespace knowledge_action_plan_test
}  // namespace quenmar
