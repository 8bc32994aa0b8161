// The Embeddings block's form: filled from a state, and sent as the set command's arguments.

#include "app/knowledge/core/KnowledgeEmbeddingCommands.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace knowledge_embedding_form_test {
namespace {

using Form = KnowledgeEmbeddingForm;
using State = KnowledgeEmbeddingState;

// Starts from a default form with only useService switched on, then lets the callback edit it in
// place, so a case spells out just the fields it is about. Encoding and input check keep their
// defaults, which is why untouched forms below send plain and unverified.
Form service(auto change) {
    Form form;
    form.useService = true;
    change(form);
    return form;
}

// Whole lists are compared, so the cases fix the order of the options too, with --json at the end.
TEST(KnowledgeEmbeddingCommands, SetArguments) {
    const QStringList start{"knowledge", "embedding", "set"};
    // What a form with nothing but an address sends after its mode. Two cases share it: the plain
    // address, and the padded address whose blank neighbours must drop out.
    const QStringList addressOnly{"--endpoint",       "https://e.example/v1", "--encoding", "plain",
                                  "--input-contract", "unverified",           "--json"};
    // Fills every field. It serves once without locks, to show each option, and once with locks,
    // to show which options drop out.
    const Form full = service([](Form& f) {
        f.address = "https://e.example/v1";
        f.deployment = "embed";
        f.model = "org/m";
        f.revision = "abc";
        f.dimensions = "1024";
        f.encoding = KnowledgeEncoding::instruct;
        f.instruction = "find it";
        f.tokenLimit = "8192";
        f.inputCheck = KnowledgeInputCheck::serverTokenize;
        f.batchInputs = "32";
        f.concurrency = "2";
        f.timeoutSeconds = "60";
        // Zero is a value and is sent as "0"; only blank text leaves an option out.
        f.requestsPerMinute = "0";
        f.maxWaitSeconds = "1200";
        // The key appears in none of the expected lists, so an argument carrying it would fail the
        // comparison.
        f.key = "never sent";
    });
    struct Case {
        const char* name;
        Form form;
        // A name locks its option bare or behind "remote.", so "endpoint" and "remote.model" both
        // work. Locking the mode drops only --mode and keeps the service's options. Locking the
        // encoding does not hold back --query-task, because the form's encoding is still instruct.
        QStringList locked;
        QStringList expected;  // after "knowledge", "embedding", "set"
    };
    // With the built-in model, a filled address and model are ignored; if the mode is locked as
    // well, only --json is left.
    const Case cases[] = {
        {"built-in model",
         Form{.address = "ignored", .model = "ignored"},
         {},
         {"--mode", "bundled", "--json"}},
        {"built-in model, mode locked", Form{}, {"mode"}, {"--json"}},
        {"service with an address",
         service([](Form& f) { f.address = "https://e.example/v1"; }),
         {},
         QStringList{"--mode", "remote"} + addressOnly},
        {"every field",
         full,
         {},
         {"--mode",
          "remote",
          "--endpoint",
          "https://e.example/v1",
          "--deployment",
          "embed",
          "--model",
          "org/m",
          "--revision",
          "abc",
          "--dimensions",
          "1024",
          "--encoding",
          "instruct",
          "--query-task",
          "find it",
          "--token-limit",
          "8192",
          "--input-contract",
          "server-tokenize:/tokenize",
          "--batch",
          "32",
          "--concurrency",
          "2",
          "--timeout-seconds",
          "60",
          "--requests-per-minute",
          "0",
          "--max-wait-seconds",
          "1200",
          "--json"}},
        {"an instruction without instruct is not sent",
         service([](Form& f) {
             // The instruction goes out as --query-task only together with instruct. Here the
             // encoding is sent as "bge-prefix" and the filled instruction is dropped.
             f.encoding = KnowledgeEncoding::retrievalPrefix;
             f.instruction = "find it";
         }),
         {},
         {"--mode", "remote", "--encoding", "bge-prefix", "--input-contract", "unverified", "--json"}},
        {"locks bare and behind remote.",
         full,
         {"remote.model", "endpoint", "remote.encoding", "inputContract", "remote.batchInputs", "mode"},
         {"--deployment", "embed", "--revision", "abc", "--dimensions", "1024", "--query-task", "find it",
          "--token-limit", "8192", "--concurrency", "2", "--timeout-seconds", "60", "--requests-per-minute",
          "0", "--max-wait-seconds", "1200", "--json"}},
        {"a bare remote. locks nothing",
         service([](Form& f) { f.model = "m"; }),
         {"remote."},
         {"--mode", "remote", "--model", "m", "--encoding", "plain", "--input-contract", "unverified",
          "--json"}},
        {"a locked query task is left out",
         service([](Form& f) {
             // With instruct the text would be sent, so the lock alone removes it. The lock is
             // called queryTask although the form's field is called instruction.
             f.encoding = KnowledgeEncoding::instruct;
             f.instruction = "find it";
         }),
         {"queryTask"},
         {"--mode", "remote", "--encoding", "instruct", "--input-contract", "unverified", "--json"}},
        {"blanks are trimmed, spaces alone are not sent",
         service([](Form& f) {
             // Trimming takes off the tab, the spaces and the no-break space around the address.
             f.address = "\t https://e.example/v1 \u00a0";
             f.model = "   ";
             // A lone em space counts as blank too, so --dimensions is left out just as --model
             // is.
             f.dimensions = "\u2003";
         }),
         {},
         QStringList{"--mode", "remote"} + addressOnly},
        {"a trailing line feed is kept",
         service([](Form& f) { f.model = " org/m\n"; }),
         {"mode"},
         {"--model", "org/m\n", "--encoding", "plain", "--input-contract", "unverified", "--json"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KnowledgeEmbeddingCommands::setArguments(c.form, c.locked), start + c.expected) << c.name;
    }
}

TEST(KnowledgeEmbeddingForm, FilledFromAState) {
    // Engages the optional remote part before the callback gets a reference to it; dereferencing
    // it while empty would be undefined behaviour.
    auto remote = [](auto change) {
        State state;
        state.mode = "remote";
        state.remote = State::Remote{};
        change(*state.remote);
        return state;
    };
    struct Case {
        const char* name;
        State state;
        Form expected;
    };
    // Mode "remote" alone switches the service on, even with no remote part stored. Encoding words
    // are matched exactly: "Instruct" with a capital is unknown and falls back to plain.
    const Case cases[] = {
        {"remote without a service", State{.mode = "remote"},
         Form{.useService = true,
              .encoding = KnowledgeEncoding::plain,
              .inputCheck = KnowledgeInputCheck::unverified}},
        {"bge-prefix", remote([](State::Remote& r) { r.encoding = "bge-prefix"; }),
         Form{.useService = true, .encoding = KnowledgeEncoding::retrievalPrefix}},
        {"an unknown encoding", remote([](State::Remote& r) { r.encoding = "Instruct"; }),
         Form{.useService = true, .encoding = KnowledgeEncoding::plain}},
        {"tokenizer",
         remote([](State::Remote& r) { r.inputContract = State::Contract{.kind = "tokenizer"}; }),
         Form{.useService = true, .inputCheck = KnowledgeInputCheck::tokenizer}},
        {"an engine word is no contract kind", remote([](State::Remote& r) {
             // A state keeps the contract's kind and id apart. The joined word belongs to the
             // form's own values, so as a kind it is unknown and reads as unverified.
             r.inputContract = State::Contract{.kind = "tokenizer:bge-wordpiece"};
         }),
         Form{.useService = true, .inputCheck = KnowledgeInputCheck::unverified}},
        {"numbers in plain decimals", remote([](State::Remote& r) {
             r.dimensions = 1024;
             // Becomes "81920", without group separators or an exponent.
             r.tokenLimit = 81920;
             // A negative number is carried over as "-1"; filling the form does no range check.
             r.concurrency = -1;
             // The text is filled in although no encoding is set here. setArguments would leave it
             // out until instruct is chosen.
             r.queryTask = "find";
             r.inputContract = State::Contract{.kind = "overflow-rejection"};
         }),
         Form{.useService = true,
              .dimensions = "1024",
              .instruction = "find",
              .tokenLimit = "81920",
              .inputCheck = KnowledgeInputCheck::overflowRejection,
              .concurrency = "-1"}},
        {"the built-in model still shows the stored service",
         [] {
             // The mode stays unset, so useService remains false while the stored address, model
             // and input check are still filled in.
             State state;
             state.remote = State::Remote{.endpoint = "https://e.example", .model = "m"};
             // The form has only the kind of check to choose, so the path does not show up in the
             // expected form.
             state.remote->inputContract = State::Contract{.kind = "server-tokenize", .path = "/tokenize"};
             return state;
         }(),
         Form{.address = "https://e.example",
              .model = "m",
              .inputCheck = KnowledgeInputCheck::serverTokenize}},
    };
    for (const Case& c : cases) EXPECT_EQ(Form::from(c.state), c.expected) << c.name;
}

TEST(KnowledgeEmbeddingForm, ValuesNameEveryField) {
    const Form form = service([](Form& f) {
        f.address = "a";
        f.encoding = KnowledgeEncoding::retrievalPrefix;
        f.inputCheck = KnowledgeInputCheck::tokenizer;
        // The value comes back with its spaces, unlike the trimmed text in the set command's
        // arguments.
        f.key = " k ";
    });
    const QMap<QString, QString> values = Form::values(form);
    // Sixteen entries for the form's sixteen fields, though this form sets only a few: unset
    // fields are listed as well.
    EXPECT_EQ(values.size(), 16);
    // The word here is "service", whereas the set command is given "remote" for the same choice.
    // The built-in model is "bundled" in both.
    EXPECT_EQ(values.value("mode"), "service");
    EXPECT_EQ(values.value("endpoint"), "a");
    EXPECT_EQ(values.value("encoding"), "bge-prefix");
    EXPECT_EQ(values.value("inputContract"), "tokenizer:bge-wordpiece");
    EXPECT_EQ(values.value("key"), " k ");
    EXPECT_EQ(Form::values(Form{}).value("mode"), "bundled");
}

}  // namespace
}  // namespace knowledge_embedding_form_test
}  // namespace quenmar::test
