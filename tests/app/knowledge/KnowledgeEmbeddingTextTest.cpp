// The words about embeddings: the privacy line, a profile, the policy, the rebuild question and the
// sentence after a rebuild (an unreadable outcome is a failure, not "Rebuilt").

#include "app/knowledge/core/KnowledgeEmbeddingText.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace knowledge_embedding_text_test {
namespace {

using namespace KnowledgeEmbeddingText;

// Fixed locales keep the digit grouping independent of the machine: 12345 reads "12,345" in the
// first and "12.345" in the second.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

// Sets the three members the column is made from and leaves the other three empty.
KnowledgeEmbeddingProfile profile(std::optional<QString> kind, std::optional<QString> model,
                                  std::optional<QString> revision) {
    return {std::move(kind), std::move(model), std::move(revision), std::nullopt, std::nullopt, std::nullopt};
}

TEST(KnowledgeEmbeddingText, PrivacyLine) {
    const QString rest =
        ". Shipped documentation and sources that use the built-in model are never sent. Saving sends "
        "nothing. Test sends sample sentences only.";
    const QString start =
        "When this service is used, passages from documents you add or rebuild, and the text of "
        "questions asked of sources indexed with it, are sent to ";
    EXPECT_EQ(servicePrivacy("e.example"), start + "e.example" + rest);
    // Without a host the sentence points to the address field instead.
    EXPECT_EQ(servicePrivacy(std::nullopt), start + "the address above" + rest);
    // Only a missing host is replaced; an empty one is inserted as it is.
    EXPECT_EQ(servicePrivacy(""), start + rest);
}

TEST(KnowledgeEmbeddingText, ProfileColumn) {
    struct Case {
        std::optional<KnowledgeEmbeddingProfile> profile;
        QString expected;
    };
    // Only the exact kind "remote" names the organization; a missing kind or "Remote" reads as
    // built-in even when a model is given. A missing model becomes the word "model". The revision
    // is cut to eight characters, "abcdef123456" to "abcdef12"; a shorter one is not padded, and a
    // missing one leaves the space before it.
    const Case cases[] = {
        {std::nullopt, "Built-in"},
        {profile(std::nullopt, "m", "r"), "Built-in"},
        {profile("Remote", "m", "r"), "Built-in"},
        {profile("remote", std::nullopt, "abcdef123456"), "Organization: model abcdef12"},
        {profile("remote", "org/m", "abcde"), "Organization: org/m abcde"},
        {profile("remote", "org/m", std::nullopt), "Organization: org/m "},
        // Eight user-perceived characters: a flag and an accented letter count once each.
        {profile("remote", "m", QString::fromUtf8("\U0001F1E9\U0001F1EAe\u0301bcdefghij")),
         QString::fromUtf8("Organization: m \U0001F1E9\U0001F1EAe\u0301bcdefg")},
    };
    // In the last case the flag takes four UTF-16 units and the accented letter two, so cutting at
    // eight units would stop after "bc". Counted as seen, they are two characters and leave room
    // for the six letters "bcdefg".
    for (const Case& c : cases) EXPECT_EQ(embeddingColumn(c.profile), c.expected);
}

TEST(KnowledgeEmbeddingText, PolicyLinesAndSearchVerdict) {
    KnowledgePolicy policy;
    // By position: name, required, state, text, usable. The note about being off goes with the
    // state "off": hosts is not usable either but gets no note. A nameless decision still yields a
    // line.
    policy.decisions = {{"hosts", true, "ok", "allowed host.", false},
                        {"drift", false, "off", "no alarm", false},
                        {"audit", false, "on", "kept", true},
                        {"", false, "", "", true}};
    EXPECT_EQ(policyLines(policy), (QStringList{"  hosts: required, allowed host.",
                                                "  drift: optional, no alarm (this decision is off)",
                                                "  audit: optional, kept", "  : optional, "}));
    EXPECT_EQ(searchLine(std::nullopt), std::nullopt);
    // A refusal may be present while searching is allowed; the verdict then follows searchable and
    // does not print it.
    policy.refusal = "refused anyway";
    policy.searchable = true;
    EXPECT_EQ(searchLine(policy), "Searching: allowed");
    policy.searchable = false;
    EXPECT_EQ(searchLine(policy), "Searching: refused. refused anyway");
    // An empty refusal is printed as it stands. The sentence about a required decision, at the end
    // of this test, is for a policy that has no refusal set.
    policy.refusal = "";
    EXPECT_EQ(searchLine(policy), "Searching: refused. ");
    const KnowledgePolicy empty;
    EXPECT_TRUE(policyLines(empty).isEmpty());
    EXPECT_EQ(searchLine(empty), "Searching: refused. A required decision is not validated.");
}

// A rebuild in place with the built-in model: no copy, no address to send to, and no way to
// resume. The other plans are made by changing this one.
KnowledgeRebuildPlan basePlan() {
    KnowledgeRebuildPlan plan;
    plan.from = "built-in bge-small";
    plan.to = "org/m at abcdef12";
    plan.destination.kind = "sqlite";
    plan.destination.file = "/k/docs.next.sqlite";
    // Sections, requests, seconds and a closing remark, in that order.
    plan.work = {12345, 1200, 420, "Measured on the last import."};
    plan.rollback = {true, "Roll Back puts the old index back."};
    plan.resume = {false, "A stopped rebuild starts over."};
    return plan;
}

TEST(KnowledgeEmbeddingText, RebuildQuestion) {
    const RebuildSheet local = rebuildSheet(basePlan(), "docs", english);
    EXPECT_EQ(local.title, "Rebuild docs with this profile?");
    EXPECT_EQ(
        local.message,
        "What changes: docs is indexed again, from built-in bge-small to org/m at abcdef12.\n\n"
        "Destination: /k/docs.next.sqlite, replaced only when the new index is built, checked and "
        "compared.\n\n"
        "Expected work: 12,345 sections, about 1,200 requests, roughly 420 seconds. Measured on the last "
        "import.\n\n"
        "Where the text goes: nowhere. The built-in model runs on this computer.\n\n"
        "Rollback: Roll Back puts the old index back.\n\n"
        "Resume: A stopped rebuild starts over.");
    // Only what applies is confirmed. No text leaves the computer here, so just the missing resume
    // is named; the copy below sends text as well, and both points are joined in one sentence.
    EXPECT_EQ(local.confirmation, "I understand that this cannot resume.");

    KnowledgeRebuildPlan copy = basePlan();
    // Naming a copy turns the destination from replacing the index into making a new source beside
    // it.
    copy.destination.copy = "pg-org";
    // With no file known, the message shows "?" in its place.
    copy.destination.file.reset();
    copy.sendsTo = "e.example";
    // Without an estimate the words "roughly ... seconds" drop out, and the rest of the sentence
    // stays.
    copy.work.seconds.reset();
    // Only the sentence reaches the message; the name kb_old does not appear in it.
    copy.retained = KnowledgeRebuildPlan::Retained{{"kb_old", "The March index stays."}};
    copy.policyNote = "The policy allows e.example.";
    // Each candidate gets its own paragraph, ending in its discard text. The first is shown by its
    // file, the second, which has none, by its schema and entry.
    copy.candidates = QList<KnowledgeRebuildPlan::Candidate>{
        {"/k/pg.cand.sqlite", std::nullopt, std::nullopt, "rm it"},
        {std::nullopt, "kb_new", "e7", "drop it"},
    };
    const RebuildSheet copied = rebuildSheet(copy, "pg", german);
    // Splitting at blank lines checks the paragraphs one by one, along with their order and
    // number.
    EXPECT_EQ(
        copied.message.split("\n\n"),
        (QStringList{"What changes: pg is indexed again, from built-in bge-small to org/m at abcdef12.",
                     "Destination: a new source pg-org at ?. pg stays as it is.",
                     "Expected work: 12.345 sections, about 1.200 requests. Measured on the last import.",
                     "Where the text goes: the text of every section is sent to e.example.",
                     "Rollback: Roll Back puts the old index back.", "Resume: A stopped rebuild starts over.",
                     "The March index stays.", "The policy allows e.example.",
                     "A candidate from an earlier rebuild is kept: /k/pg.cand.sqlite. rm it",
                     "A candidate from an earlier rebuild is kept: schema kb_new (entry e7). drop it"}));
    EXPECT_EQ(copied.confirmation,
              "I understand that the text of every section is sent to e.example and that this "
              "cannot resume.");

    // The copy's name is still set, but the kind "postgres-schema" decides the wording: the new
    // entry is described without pg-org. The schema's name is not set, so "?" stands for it.
    KnowledgeRebuildPlan schema = copy;
    schema.destination.kind = "postgres-schema";
    EXPECT_EQ(rebuildSheet(schema, "pg", english).message.split("\n\n").value(1),
              "Destination: schema ? in the central store, in a new entry beside pg. pg is bound to it only "
              "when it "
              "has been built, checked and compared.");
}

TEST(KnowledgeEmbeddingText, SentenceAfterARebuild) {
    const QString kept =
        "The previous index is kept. Roll Back puts it back; Finish removes it. Neither is automatic.";
    // Starts with a space because the source's name goes in front of it.
    const QString original =
        " is still on its original index and can be searched as before. Nothing was moved or "
        "changed. No setting overrides this: --accept-quality-regression covers only the "
        "retrieval comparison.";
    // Shared by the empty result, text that is not JSON, and a JSON list. These are the only
    // results given the failure tone; a refused switch keeps the secondary tone.
    const QString unreadable =
        "The rebuild of docs ended without a result Quenmar could read. Its detail shows the index it uses "
        "now.";
    struct Case {
        const char* name;
        QString result;
        ui::StatusText expected;
    };
    // "rebuilt": false is looked at before "switched": false. A missing "switched" counts as
    // switched, and a missing "searchable" adds no warning. With "searchable": false the warning
    // still needs a refusal to quote, so the copy case has none. There "canRollBack" is the text
    // "yes", not true, and the sentence about the previous index is left out.
    const Case cases[] = {
        {"empty", "", ui::StatusText::failure(unreadable)},
        {"not JSON", "done", ui::StatusText::failure(unreadable)},
        {"a list", "[]", ui::StatusText::failure(unreadable)},
        {"nothing to rebuild wins",
         R"({"rebuilt":false,"switched":false})",
         {"docs already uses this profile, so there was nothing to rebuild.", ui::Tone::secondary}},
        {"switched, keys missing", "{}", {"Switched docs to the new index.", ui::Tone::secondary}},
        {"every line",
         R"({"rebuilt":true,"switched":true,"canRollBack":true,"retained":{"text":"March stays."},
             "searchable":false,"policy":{"refusal":"Hosts are refused."}})",
         {"Switched docs to the new index.\n" + kept +
              "\nMarch stays.\ndocs is NOT searched with the new index yet. Hosts are refused.",
          ui::Tone::secondary}},
        {"a copy, not searchable without a refusal",
         R"({"copiedFrom":"pg","searchable":false,"canRollBack":"yes"})",
         {"Made docs from pg to the new index.", ui::Tone::secondary}},
        {"refused with a copy and a kept candidate without discard",
         R"({"switched":false,"copy":{"name":"pg-org"},"candidate":{"kept":true,"schema":"kb_new"}})",
         {"pg-org was NOT switched (the copy was not made). The new index cannot be searched.\ndocs" +
              original +
              "\nThe new index was kept as a candidate so that you can look at it: schema kb_new. To delete "
              "it, and "
              "nothing else: quenmar knowledge rebuild docs --discard-candidate",
          ui::Tone::secondary}},
        {"refused, candidate not kept",
         R"({"switched":false,"refused":{"text":"Recall fell."},"candidate":{"kept":false,"file":"/c"}})",
         {"docs was NOT switched. Recall fell.\ndocs" + original, ui::Tone::secondary}},
        {"refused, candidate with its discard",
         R"({"switched":false,"candidate":{"kept":true,"file":"/c.sqlite","discard":"rm /c.sqlite"}})",
         {"docs was NOT switched. The new index cannot be searched.\ndocs" + original +
              "\nThe new index was kept as a candidate so that you can look at it: /c.sqlite. To delete it, "
              "and "
              "nothing else: rm /c.sqlite",
          ui::Tone::secondary}},
    };
    // Every case uses the name docs. When a copy was to be made, the first sentence names the
    // copy, pg-org, while the next one still speaks of docs, the source that stays on its index. A
    // kept candidate without a discard command gets one built from docs; a candidate that was not
    // kept is not mentioned, even if it has a file.
    for (const Case& c : cases) EXPECT_EQ(rebuiltSentence(c.result, "docs"), c.expected) << c.name;
}

}  // namespace
}  // namespace knowledge_embedding_text_test
}  // namespace quenmar::test
