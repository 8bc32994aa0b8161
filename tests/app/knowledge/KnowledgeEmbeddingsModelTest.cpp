// The Embeddings block's rules without widgets: what a refresh pass shows, which edits survive a new
// state, and when Save and Test hand the form on.

#include "app/knowledge/KnowledgeEmbeddingsModel.h"
#include "app/knowledge/core/KnowledgeEmbeddingCommands.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace knowledge_embeddings_model_test {
namespace {

using State = KnowledgeEmbeddingState;

// Builds a state that is already on the service, with an address, a model and a revision and the
// other members at their defaults. The callback runs last, so a case can override what is set
// here: it may reset the endpoint, replace the revision or add locks, and what it leaves alone
// keeps these values.
State serviceState(auto change) {
    State state;
    state.mode = "remote";
    state.remote = State::Remote{.endpoint = "https://stored.example/v1", .model = "org/m", .revision = "r1"};
    change(state);
    return state;
}
State serviceState() {
    return serviceState([](State&) {});
}

TEST(KnowledgeEmbeddingsModel, AFreshBlockShowsTheBuiltInChoiceAlone) {
    KnowledgeEmbeddingsModel model;
    const KnowledgeEmbeddingsLook& look = model.look();
    EXPECT_EQ(look.privacy, KnowledgeEmbeddingsModel::builtInPrivacy);
    EXPECT_FALSE(look.serviceRowsShown || look.advancedRowsShown || look.disclosureShown);
    EXPECT_TRUE(look.saveEnabled && look.modeEnabled && look.serviceItemEnabled);
    EXPECT_TRUE(look.notice.isEmpty());
    EXPECT_TRUE(look.result.text.isEmpty());
    EXPECT_FALSE(look.fields.value("queryTask").enabled);
    EXPECT_TRUE(look.fields.value("endpoint").enabled);
    EXPECT_EQ(look.keyPlaceholder, "Not saved");
}

// Tells apart two kinds of input: choosing from a popup or opening the advanced part runs a
// refresh pass, while typing stores the text and its dirty mark and leaves the look as it was.
TEST(KnowledgeEmbeddingsModel, ChoicesRefreshAndTextEditsDoNot) {
    KnowledgeEmbeddingsModel model;
    int changed = 0;
    // The counter is compared with a value taken just before the edit, as the calls above have
    // already raised it.
    QObject::connect(&model, &KnowledgeEmbeddingsModel::changed, [&changed] { ++changed; });
    model.choose("mode", 1);
    EXPECT_TRUE(model.dirty().contains("mode"));
    EXPECT_TRUE(model.look().serviceRowsShown && model.look().disclosureShown);
    EXPECT_FALSE(model.look().advancedRowsShown);
    model.setAdvancedOpen(true);
    EXPECT_TRUE(model.look().advancedRowsShown);
    EXPECT_FALSE(model.dirty().contains("advanced"));

    // The privacy line follows the address at the next refresh only.
    const int before = changed;
    // The typed address is in the form from here on, yet no signal is sent, so the privacy line
    // still has its wording for an unknown host.
    model.editText("endpoint", "https://typed.example:9/v1");
    EXPECT_EQ(changed, before);
    EXPECT_TRUE(model.look().privacy.contains("the address above"));
    model.choose("encoding", 1);
    EXPECT_TRUE(model.look().privacy.contains("sent to typed.example."));
    EXPECT_TRUE(model.look().fields.value("queryTask").enabled);
    // The query task belongs to the encoding at index 1. Moving to index 2 turns its field off
    // again, so the enabled state has to be worked out at every pass and not just when first
    // switched on.
    model.choose("encoding", 2);
    EXPECT_FALSE(model.look().fields.value("queryTask").enabled);

    // The advanced part is still open here, but the built-in choice hides its rows too. Dirty
    // marks record that a field was touched, not that it differs: "mode" stays marked although it
    // is back at 0, and the hidden endpoint keeps its mark.
    model.choose("mode", 0);
    EXPECT_FALSE(model.look().serviceRowsShown || model.look().advancedRowsShown);
    EXPECT_EQ(model.dirty(), (QSet<QString>{"mode", "endpoint", "encoding"}));
}

TEST(KnowledgeEmbeddingsModel, PrivacyHostFallsBackToTheStoredEndpoint) {
    struct Case {
        QString typed;
        std::optional<State> state;
        QString host;
    };
    // The host is looked for in three steps: the typed address, then the stored one, then the
    // general wording. "plain words" has no host, so it falls through to stored.example, and with
    // the stored endpoint reset as well the line says "the address above".
    const Case cases[] = {
        {"https://typed.example/v1", serviceState(), "typed.example"},
        {"plain words", serviceState(), "stored.example"},
        {"plain words", serviceState([](State& s) { s.remote->endpoint.reset(); }), "the address above"},
        {"", std::nullopt, "the address above"},
    };
    for (const Case& c : cases) {
        KnowledgeEmbeddingsModel model;
        // Without a state the model keeps what it was built with, which is how the last case has
        // no stored endpoint to fall back on.
        if (c.state) model.apply(*c.state, false);
        model.choose("mode", 1);
        model.editText("endpoint", c.typed);
        // The advanced part is closed already. The call is here for its refresh pass, since the
        // text edit before it does not renew the privacy line.
        model.setAdvancedOpen(false);
        EXPECT_TRUE(model.look().privacy.contains("are sent to " + c.host + ".")) << c.typed.toStdString();
    }
}

TEST(KnowledgeEmbeddingsModel, EditsSurviveANewStateUnlessItLocksThem) {
    KnowledgeEmbeddingsModel model;
    model.apply(serviceState(), false);
    model.editText("model", "typed/m");
    model.editText("revision", "typed-r");
    model.editText("key", "k");
    // The second state brings a lock on the revision and a new value for it. The lock wins over
    // the typed text: "typed-r" gives way to "r2" and loses its dirty mark, while the model and
    // the key, edited but not locked, keep both text and mark. The second argument is what the
    // key's placeholder follows, "Saved. Type to replace." for true.
    model.apply(serviceState([](State& s) {
                    s.locked = {"remote.revision"};
                    s.remote->revision = "r2";
                }),
                true);
    EXPECT_EQ(model.form().model, "typed/m");
    EXPECT_EQ(model.form().revision, "r2");
    EXPECT_EQ(model.form().key, "k");
    EXPECT_EQ(model.dirty(), (QSet<QString>{"model", "key"}));
    EXPECT_FALSE(model.look().fields.value("revision").enabled);
    EXPECT_EQ(model.look().fields.value("revision").lock, "Set by your organization");
    EXPECT_EQ(model.look().keyPlaceholder, "Saved. Type to replace.");
    // A locked field takes no dirty mark.
    model.editText("revision", "again");
    EXPECT_FALSE(model.dirty().contains("revision"));
}

// Save hands the service form to the engine as it is: a service reached by its deployment alone, or one
// whose address and model the engine fills, is the engine's to accept or refuse, not the form's.
TEST(KnowledgeEmbeddingsModel, SaveLeavesTheServiceFieldsToTheEngine) {
    struct Case {
        const char* what;
        QString address;
        QString deployment;
        QString model;
        QStringList arguments;
    };
    // The arguments that stay the same in all the cases. The encoding and the input contract at
    // the end are what the form holds when an empty state was applied and nobody touched those
    // fields.
    const QStringList start{"knowledge", "embedding", "set", "--mode", "remote"};
    const QStringList end{"--encoding", "plain", "--input-contract", "unverified", "--json"};
    // An empty field gives no option at all, not an option with an empty value. Blanks count as
    // empty: the address of two spaces leaves just --model in the middle.
    const Case cases[] = {
        {"all empty", "", "", "", start + end},
        {"by its deployment alone", "", "embed-prod", "",
         start + QStringList{"--deployment", "embed-prod"} + end},
        {"no model", "https://e.example/v1", "", "",
         start + QStringList{"--endpoint", "https://e.example/v1"} + end},
        {"blank address", "  ", "", "org/m", start + QStringList{"--model", "org/m"} + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KnowledgeEmbeddingsModel model;
        model.apply(State(), false);
        model.choose("mode", 1);
        model.editText("endpoint", c.address);
        model.editText("deployment", c.deployment);
        model.editText("model", c.model);
        std::optional<KnowledgeEmbeddingForm> saved;
        // The handler must be in place before save(), which calls it directly. The assertion after
        // it stops the case when no form arrived, as the next line reads through the optional.
        model.onSave = [&](const KnowledgeEmbeddingForm& form) { saved = form; };
        model.save();
        ASSERT_TRUE(saved);
        EXPECT_EQ(KnowledgeEmbeddingCommands::setArguments(*saved, {}), c.arguments);
        EXPECT_TRUE(model.look().result.text.isEmpty());
    }
}

TEST(KnowledgeEmbeddingsModel, MarkSavedKeepsAFieldEditedDuringTheSave) {
    KnowledgeEmbeddingsModel model;
    model.apply(serviceState(), false);
    model.editText("model", "first");
    model.editText("dimensions", "768");
    model.editText("key", "k");
    // The copy stands for the form a save has sent off. The edit that follows is what a user types
    // while that save is still running.
    const KnowledgeEmbeddingForm saved = model.form();
    model.editText("model", "second");
    // Marks are cleared field by field, by comparing the form with the copy. Dimensions and key
    // still equal it and become clean; the model is "second" against "first" in the copy, so its
    // mark stays and protects the newer text.
    model.markSaved(saved);
    EXPECT_EQ(model.dirty(), (QSet<QString>{"model"}));
    // The engine's answer after the save: the newer text stays, the others take the engine's values.
    model.apply(serviceState([](State& s) {
                    s.remote->model = "first";
                    s.remote->dimensions = 768;
                }),
                true);
    EXPECT_EQ(model.form().model, "second");
    EXPECT_EQ(model.form().dimensions, "768");
    EXPECT_EQ(model.form().key, "");
}

TEST(KnowledgeEmbeddingsModel, AForbiddenServiceAndTheNextPass) {
    KnowledgeEmbeddingsModel model;
    const State forbidden =
        serviceState([](State& s) { s.constraints = State::Constraints{.remote = "forbidden"}; });
    model.apply(forbidden, false);
    // This pass began on the service: its rows show, Save is off, and the choice goes back to built-in.
    EXPECT_TRUE(model.look().serviceRowsShown);
    EXPECT_FALSE(model.look().saveEnabled);
    EXPECT_FALSE(model.look().serviceItemEnabled);
    EXPECT_FALSE(model.form().useService);
    EXPECT_EQ(model.look().notice, "Your organization does not allow an embedding service.");
    // Used for the refresh it causes. The choice went back to built-in at the end of the pass
    // before, so this one starts there: the service rows go and Save is on again.
    model.setAdvancedOpen(true);
    EXPECT_FALSE(model.look().serviceRowsShown);
    EXPECT_TRUE(model.look().saveEnabled);

    // The ban lifted: the service can be chosen again.
    model.apply(serviceState(), false);
    EXPECT_TRUE(model.look().serviceItemEnabled);
    EXPECT_TRUE(model.look().notice.isEmpty());
}

TEST(KnowledgeEmbeddingsModel, NoticeLinesAndLocks) {
    KnowledgeEmbeddingsModel model;
    // The notice joins its lines in a fixed order: the errors as listed, then the sentence for a
    // failed managed setting. The code "a" of the first error is left out, an error without a code
    // reads the same way, and warnings do not appear.
    model.apply(serviceState([](State& s) {
                    s.managedState = "failed";
                    s.errors = {{"a", "The key is missing."}, {std::nullopt, "The endpoint is not https."}};
                    s.warnings = {"Not shown."};
                    s.locked = {"mode", "queryTask"};
                }),
                false);
    EXPECT_EQ(
        model.look().notice,
        "The key is missing.\nThe endpoint is not https.\nYour organization's embedding setting could not "
        "be read, so organization services are refused. The built-in model keeps working.");
    EXPECT_FALSE(model.look().modeEnabled);
    EXPECT_EQ(model.look().modeLock, "Set by your organization");
    EXPECT_TRUE(model.look().fields.value("key").enabled);
    // Encoding 1 would enable the query task, as the choices test shows, so a disabled field here
    // can come from the lock alone. This also covers a lock under the plain field name, where
    // other cases write it with "remote." in front.
    model.choose("encoding", 1);
    EXPECT_FALSE(model.look().fields.value("queryTask").enabled);
}

TEST(KnowledgeEmbeddingsModel, TestSendsOnlyTheSavedSettings) {
    struct Case {
        const char* name;
        std::optional<State> state;
        std::function<void(KnowledgeEmbeddingsModel&)> edit;
        QString refusal;  // empty: onTest was called
    };
    // Test compares the form with the state last applied. A typed key, the mode on screen and
    // blanks around a value do not count as a difference; another address or input check does.
    // Input check 0 differs because the state has no contract, which loads as another choice. In
    // the locked case the edit is not taken, so nothing differs.
    const Case cases[] = {
        {"no state", std::nullopt, [](auto&) {}, KnowledgeEmbeddingsModel::notLoaded},
        {"as saved", serviceState(), [](auto&) {}, ""},
        {"a key typed", serviceState(), [](auto& m) { m.editText("key", "k"); }, ""},
        {"the built-in choice on screen", serviceState(), [](auto& m) { m.choose("mode", 0); }, ""},
        {"blanks around a value", serviceState(), [](auto& m) { m.editText("model", " org/m "); }, ""},
        {"another address", serviceState(),
         [](auto& m) { m.editText("endpoint", "https://other.example/v1"); },
         KnowledgeEmbeddingsModel::testNeedsSave},
        {"another input check", serviceState(), [](auto& m) { m.choose("inputContract", 0); },
         KnowledgeEmbeddingsModel::testNeedsSave},
        {"a locked field cannot differ", serviceState([](State& s) { s.locked = {"endpoint"}; }),
         [](auto& m) { m.editText("endpoint", "https://other.example/v1"); }, ""},
    };
    for (const Case& c : cases) {
        KnowledgeEmbeddingsModel model;
        if (c.state) model.apply(*c.state, false);
        std::optional<KnowledgeEmbeddingForm> tested;
        model.onTest = [&](const KnowledgeEmbeddingForm& form) { tested = form; };
        c.edit(model);
        model.test();
        if (c.refusal.isEmpty()) {
            // An empty optional is unequal to a form, so this also fails when the handler was not
            // called. The form handed on is the one on screen, with the typed key in it.
            EXPECT_EQ(tested, model.form()) << c.name;
            EXPECT_TRUE(model.look().result.text.isEmpty()) << c.name;
        } else {
            EXPECT_FALSE(tested) << c.name;
            EXPECT_EQ(model.look().result.text, c.refusal) << c.name;
            EXPECT_EQ(model.look().result.tone, ui::Tone::red) << c.name;
        }
    }
}

TEST(KnowledgeEmbeddingsModel, BusyTurnsSaveAndTestOffButNeverOnAgainstTheRule) {
    KnowledgeEmbeddingsModel model;
    std::optional<KnowledgeEmbeddingForm> saved;
    model.onSave = [&](const KnowledgeEmbeddingForm& form) { saved = form; };
    // Save works before any state was applied, unlike Test, which refuses until one has been
    // loaded.
    model.save();
    EXPECT_TRUE(saved);
    model.setBusy(true);
    EXPECT_FALSE(model.look().saveEnabled || model.look().testEnabled);
    // The state arrives while the block is busy. Its rule against saving must be remembered, so
    // that the end of the busy time gives Test back but leaves Save off. Restoring both buttons
    // without asking the rule would break this.
    model.apply(serviceState([](State& s) { s.constraints = State::Constraints{.remote = "forbidden"}; }),
                false);
    model.setBusy(false);
    EXPECT_FALSE(model.look().saveEnabled);
    EXPECT_TRUE(model.look().testEnabled);
    model.show({"Saved."});
    EXPECT_EQ(model.look().result.tone, ui::Tone::secondary);
}

}  // namespace
}  // namespace knowledge_embeddings_model_test
}  // namespace quenmar::test
