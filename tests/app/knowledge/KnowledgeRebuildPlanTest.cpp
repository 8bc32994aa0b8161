// The rebuild cycle's rules: which sources can be rebuilt, the argument lists, and the plan answer (an
// unreadable plan is a failure, not "nothing to rebuild").

#include "app/knowledge/core/KnowledgeEmbeddingCommands.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using namespace KnowledgeEmbeddingCommands;
using State = KnowledgeEmbeddingState;

// Serves two tests: one reads it whole, the other swaps the exact text "seconds":420 for a quoted
// number. Changing the spacing or value there would make that replacement find nothing, and the
// altered reply would then read as a good plan.
const char planJson[] = R"({"plan":{
  "from":"built-in bge-small","to":"org/m at abcdef12","sendsTo":"e.example",
  "destination":{"kind":"sqlite","file":"/k/docs.next.sqlite","replaces":true},
  "work":{"sections":12345,"requests":97,"seconds":420,"basis":"Measured on the last import."},
  "rollback":{"available":true,"how":"Roll Back puts the old index back."},
  "resume":{"supported":false,"text":"A stopped rebuild starts over."},
  "policyNote":"The policy allows this host.",
  "retained":{"previous":{"schema":"kb_old","text":"The index of March stays until you finish."}},
  "candidates":[{"file":"/k/docs.cand.sqlite","discard":"quenmar knowledge rebuild docs --discard-candidate"}]
}})";

// The name is fixed because the cases differ only in profile; nullopt stands for a source that
// reports none.
KnowledgeSource source(std::optional<KnowledgeEmbeddingProfile> profile) {
    KnowledgeSource s;
    s.name = "docs";
    s.embeddingProfile = std::move(profile);
    return s;
}

// Fills the kind, model and revision by position and leaves the last three members unset. The kind
// can be overridden to try "bundled" or a capital letter.
KnowledgeEmbeddingProfile remote(std::optional<QString> model, std::optional<QString> revision,
                                 QString kind = "remote") {
    return {kind, std::move(model), std::move(revision), std::nullopt, std::nullopt, std::nullopt};
}

// A default that points at a service; either argument may be nullopt to describe it incompletely.
State serviceDefault(std::optional<QString> model, std::optional<QString> revision) {
    State state;
    state.mode = "remote";
    state.remote = State::Remote{.model = std::move(model), .revision = std::move(revision)};
    return state;
}

TEST(KnowledgeRebuildPlan, WhichSourcesCanBeRebuilt) {
    const State builtIn;
    // The mode says remote, but the remote member stays unset, unlike in the states made by
    // serviceDefault.
    State serviceWithoutRemote;
    serviceWithoutRemote.mode = "remote";
    struct Case {
        const char* name;
        std::optional<KnowledgeEmbeddingProfile> profile;
        std::optional<State> state;
        bool expected;
    };
    // With a built-in default, only a profile whose kind is exactly "remote" can be rebuilt. With
    // a service as default, its model and revision must both be known; then any difference counts,
    // including a missing profile or a member the profile lacks. For example r0 against r gives
    // true, while m and r on both sides give false. Without a state the answer is false.
    const Case cases[] = {
        {"built-in default, source on a service", remote("m", "r"), builtIn, true},
        {"built-in default, source built in", remote(std::nullopt, std::nullopt, "bundled"), builtIn, false},
        {"built-in default, no profile", std::nullopt, builtIn, false},
        {"built-in default, capitalised Remote", remote("m", "r", "Remote"), builtIn, false},
        {"same model and revision", remote("m", "r"), serviceDefault("m", "r"), false},
        {"other revision", remote("m", "r0"), serviceDefault("m", "r"), true},
        {"other model", remote("n", "r"), serviceDefault("m", "r"), true},
        {"profile without model", remote(std::nullopt, "r"), serviceDefault("m", "r"), true},
        {"profile without revision", remote("m", std::nullopt), serviceDefault("m", "r"), true},
        {"source built in, default a service", std::nullopt, serviceDefault("m", "r"), true},
        {"default without a revision", remote("n", "x"), serviceDefault("m", std::nullopt), false},
        {"default without a model", std::nullopt, serviceDefault(std::nullopt, "r"), false},
        {"default service not described", remote("m", "r"), serviceWithoutRemote, false},
        {"no state", remote("m", "r"), std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(canRebuild(source(c.profile), c.state), c.expected) << c.name;
}

// The whole lists are compared, so both the order and the absence of extra arguments are fixed.
// Planning and rebuilding differ only by "--yes", which must never slip into a plan request.
TEST(KnowledgeRebuildPlan, ArgumentLists) {
    EXPECT_EQ(planArguments("docs", std::nullopt),
              (QStringList{"knowledge", "rebuild", "docs", "--embedding", "default", "--json"}));
    EXPECT_EQ(rebuildArguments("docs", std::nullopt),
              (QStringList{"knowledge", "rebuild", "docs", "--embedding", "default", "--yes", "--json"}));
    EXPECT_EQ(planArguments("pg", "pg-org"), (QStringList{"knowledge", "rebuild", "pg", "--embedding",
                                                          "default", "--as", "pg-org", "--json"}));
    // An empty new name is not the same as none: "--as" is still passed, followed by an empty
    // argument. Only nullopt leaves the pair out.
    EXPECT_EQ(rebuildArguments("pg", ""), (QStringList{"knowledge", "rebuild", "pg", "--embedding", "default",
                                                       "--as", "", "--yes", "--json"}));
    // The name goes in as it stands, even when it begins with a dash.
    EXPECT_EQ(rollbackArguments("-x"), (QStringList{"knowledge", "rollback", "-x", "--json"}));
    EXPECT_EQ(finishArguments("docs"), (QStringList{"knowledge", "rebuild", "docs", "--finish", "--json"}));
}

TEST(KnowledgeRebuildPlan, ReadsAWholePlan) {
    const auto plan = parsePlan(planJson);
    // Two layers are tested: the outer one says whether the reply could be read, the inner one
    // whether it holds a plan. Both must hold before the double dereference below.
    ASSERT_TRUE(plan && plan.value());
    const KnowledgeRebuildPlan& p = *plan.value();
    EXPECT_EQ(p.destination.replaces, true);
    EXPECT_EQ(p.work.sections, 12345);
    EXPECT_EQ(p.work.seconds, 420);
    EXPECT_TRUE(p.rollback.available);
    EXPECT_FALSE(p.resume.supported);
    EXPECT_EQ(p.retained->previous.schema, "kb_old");
    // The size is asserted first because at(0) needs an element.
    ASSERT_EQ(p.candidates->size(), 1);
    EXPECT_EQ(p.candidates->at(0).file, "/k/docs.cand.sqlite");
}

// Keeps a failed reading apart from "nothing to rebuild", since taking one for the other would
// tell the user that all is up to date.
TEST(KnowledgeRebuildPlan, OnlyAnEmptyAnswerOrAMissingPlanMeansNothingToRebuild) {
    struct Case {
        const char* name;
        QString reply;
        QString expected;  // "plan", "none" or the error's message
    };
    // Leaves out "work", while the destination has only its kind. The case expects an error, so a
    // plan without its work is not taken for an empty one.
    const QString noWork =
        R"({"plan":{"from":"a","to":"b","destination":{"kind":"sqlite"},)"
        R"("rollback":{"available":true,"how":"h"},"resume":{"supported":true,"text":"t"}}})";
    // Turns the number 420 into the text "420", which must be refused and not converted.
    QString textSeconds = QString::fromUtf8(planJson).replace("\"seconds\":420", "\"seconds\":\"420\"");
    // Where reading fails, the expected text is the reply itself: the error's message carries the
    // whole answer, whether it is plain words, a list or JSON of the wrong shape. An explicit null
    // plan counts as none, but a plan that is text is an error.
    const Case cases[] = {
        {"a plan", planJson, "plan"},
        {"empty", "", "none"},
        {"object without a plan", "{}", "none"},
        {"null plan", R"({"plan":null,"note":"already there"})", "none"},
        {"a plan without work", noWork, noWork},
        {"seconds as text", textSeconds, textSeconds},
        {"not JSON", "Quenmar: planning failed", "Quenmar: planning failed"},
        {"a list", "[]", "[]"},
        {"a plan of the wrong type", R"({"plan":"none"})", R"({"plan":"none"})"},
    };
    for (const Case& c : cases) {
        const auto plan = parsePlan(c.reply);
        // Folds the three outcomes into one text, so that a mismatch prints which outcome came
        // instead.
        const QString got = !plan ? plan.error().message() : plan.value() ? QString("plan") : QString("none");
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace quenmar::test
