// The default embedding's record as the show command prints it: lenient where a part may be broken,
// strict elsewhere; the lock check and the service's host.

#include "app/knowledge/core/KnowledgeEmbeddingCommands.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace knowledge_embedding_state_test {
namespace {

using State = KnowledgeEmbeddingState;

// The record an answer reads as, or the error text it fails with.
std::variant<State, QString> parsed(const QString& reply) {
    // Folding both outcomes into one variant lets a single comparison check them. Variants holding
    // different alternatives are unequal, so an error cannot pass for a record.
    const Result<State, ExtensionRunError> state = KnowledgeEmbeddingCommands::parseState(reply);
    if (!state) return state.error().message();
    return state.value();
}

State stateWith(auto change) {
    State state;
    change(state);
    return state;
}

TEST(KnowledgeEmbeddingState, ReadsTheShowAnswer) {
    State::Remote endpointOnly;
    endpointOnly.endpoint = "https://e.example/v1/embeddings";
    // Named because it is both reply and expected result: a reply that cannot be accepted comes
    // back unchanged as the error text.
    const QString numericMode = R"({"mode":3})";
    const QString notJson = "Quenmar: the embedding settings could not be read";
    struct Case {
        const char* name;
        QString reply;
        std::variant<State, QString> expected;
    };
    // A bad remote or constraints part is dropped by itself, and the mode or locks beside it
    // survive. A wrongly typed mode, locked, warnings or errors entry fails the whole reply. A
    // null mode reads like a missing one, and an empty answer gets a sentence of its own because
    // there is no text to show.
    const Case cases[] = {
        {"empty object", "{}", State{}},
        {"null mode", R"({"mode":null})", State{}},
        {"numeric mode", numericMode, numericMode},
        {"dimensions as text drop the remote only",
         R"({"mode":"remote","remote":{"endpoint":"x","dimensions":"768"}})",
         stateWith([](State& s) { s.mode = "remote"; })},
        {"unknown key ignored",
         R"({"remote":{"endpoint":"https://e.example/v1/embeddings","colour":"blue"}})",
         stateWith([&](State& s) { s.remote = endpointOnly; })},
        {"constraints of the wrong type dropped",
         R"({"constraints":{"hosts":"e.example"},"locked":["mode"]})",
         stateWith([](State& s) { s.locked = {"mode"}; })},
        {"error without a message", R"({"errors":[{"code":"bad"}]})", R"({"errors":[{"code":"bad"}]})"},
        {"error without a code", R"({"errors":[{"message":"The key is wrong."}]})", stateWith([](State& s) {
             // The code may be missing but the message may not: the case before this one has only
             // a code and fails.
             s.errors = {{std::nullopt, "The key is wrong."}};
         })},
        {"locked not a list", R"({"locked":"mode"})", R"({"locked":"mode"})"},
        {"warnings of numbers", R"({"warnings":[1]})", R"({"warnings":[1]})"},
        {"a list at the top", "[]", "[]"},
        {"empty answer", "", "The extension returned nothing."},
        {"not JSON", notJson, notJson},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.reply), c.expected) << c.name;
}

// The cases above use small replies. This one has the parts present together, so a member that
// broke the lenient remote part would make the whole part vanish and show up here.
TEST(KnowledgeEmbeddingState, ReadsEveryMemberOfTheService) {
    const Result<State, ExtensionRunError> state = KnowledgeEmbeddingCommands::parseState(R"({
        "mode":"remote","managedState":"present","locked":["remote.model","endpoint"],
        "remote":{"endpoint":"https://e.example:8443/v1/embeddings","deployment":"embed","model":"org/m",
                  "revision":"abc","dimensions":1024,"encoding":"instruct","queryTask":"find it",
                  "tokenLimit":8192,"inputContract":{"kind":"tokenizer","id":"bge-wordpiece"},
                  "batchInputs":32,"concurrency":2,"timeoutSeconds":60,"requestsPerMinute":0,
                  "maxWaitSeconds":1200,"credential":{"name":"team","reuse":"always"}},
        "constraints":{"remote":"allowed","hosts":["e.example"],"models":["org/m"],"maxDimensions":4096},
        "errors":[],"warnings":["Slow."]})");
    // ASSERT rather than EXPECT, here and before the other optionals, so that the test stops
    // before it reads a value that is not there.
    ASSERT_TRUE(state);
    const State& s = state.value();
    ASSERT_TRUE(s.remote);
    EXPECT_EQ(s.remote->dimensions, 1024);
    EXPECT_EQ(s.remote->maxWaitSeconds, 1200);
    ASSERT_TRUE(s.remote->inputContract);
    EXPECT_EQ(s.remote->inputContract->id, "bge-wordpiece");
    // The name comes from the credential inside the remote part; without one it is "default", as
    // the last test checks.
    EXPECT_EQ(s.credentialName(), "team");
    ASSERT_TRUE(s.constraints);
    EXPECT_EQ(s.constraints->maxDimensions, 4096);
    EXPECT_FALSE(s.forbidsService());
    EXPECT_EQ(s.warnings, QStringList{"Slow."});
    // Scheme, port 8443 and path are all cut away.
    EXPECT_EQ(s.host(), "e.example");
}

TEST(KnowledgeEmbeddingState, LocksAreBareOrBehindRemote) {
    struct Case {
        QStringList locked;
        const char* name;
        bool expected;
    };
    // After an optional "remote." the name must match in full and in case, so "models" and "Model"
    // do not lock "model". A bare "remote." leaves an empty name and locks nothing. The prefix is
    // accepted even for "mode", which lies outside the remote part of the record.
    const Case cases[] = {
        {{"remote.model"}, "model", true}, {{"model"}, "model", true},      {{"models"}, "model", false},
        {{"remote."}, "model", false},     {{"remote.mode"}, "mode", true}, {{"Model"}, "model", false},
    };
    for (const Case& c : cases) {
        State state;
        state.locked = c.locked;
        EXPECT_EQ(state.isLocked(c.name), c.expected) << c.locked.join(",").toStdString() << " " << c.name;
    }
    EXPECT_EQ(State::lockNames().size(), 15);
    // The remote part has a credential member, but it is not among the names that can be locked.
    EXPECT_FALSE(State::lockNames().contains("credential"));
}

TEST(KnowledgeEmbeddingState, HostOfTheEndpoint) {
    struct Case {
        std::optional<QString> endpoint;
        std::optional<QString> expected;
    };
    // Text that is no URL with a host, an empty endpoint and a missing one all give no host rather
    // than an empty string.
    const Case cases[] = {
        {"https://embed.example.com:8443/v1/embeddings", "embed.example.com"},
        {"http://10.0.0.5/embed", "10.0.0.5"},
        {"plain words", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        State state;
        // The remote part is created only when there is an endpoint, so the last case asks for the
        // host of a state without any service.
        if (c.endpoint) state.remote = State::Remote{.endpoint = c.endpoint};
        EXPECT_EQ(state.host(), c.expected) << c.endpoint.value_or("(none)").toStdString();
    }
    EXPECT_EQ(State().host(), std::nullopt);
    EXPECT_EQ(State().credentialName(), "default");
    EXPECT_EQ(embeddingCredentialName(std::nullopt), "default");
}

}  // namespace
}  // namespace knowledge_embedding_state_test
}  // namespace quenmar::test
