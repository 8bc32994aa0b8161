// The metric index's texts as tables: progress lines told from other lines and their sentences, and the
// final reports' sentences by their precedence (cleared, then no endpoint, then a refresh, then a build or
// status), their clauses, what needs attention, and the locale's grouping.

#include "app/extensions/IndexReport.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Feeds engine output to the index's progress and report readers and compares the sentences word
// for word. A progress line is decoded first and worded afterwards, while a final report is worded
// straight from its raw text, with a verb from the caller, and judged separately for attention.
// Both tables use this fixed locale, so digit grouping does not depend on the machine.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(IndexProgress, LinesAndSentences) {
    struct Case {
        QString line;
        std::optional<QString> sentence;  // none: not a progress line
    };
    // Optional keys count by presence: "job":"" still gives "()", while a line without the key has
    // no brackets. A message replaces the whole stage sentence unless it is empty. A line is
    // turned down when a count is missing or fractional (1.5), or when its type is absent or spelt
    // "Progress".
    const QList<Case> cases{
        {R"({"type":"progress","stage":"targets","done":3,"of":12})",
         "Mapped the targets of 3 of 12 jobs\u2026"},
        {R"({"type":"progress","stage":"names","done":1,"of":2})",
         "Read the metric names of 1 of 2 jobs\u2026"},
        {R"({"type":"progress","stage":"catalogues","done":1200,"of":4000})",
         "Read the metric lists of 1,200 of 4,000 targets\u2026"},
        {R"({"type":"progress","stage":"jobs","done":1,"of":2,"job":"node"})",
         "Refreshed 1 of 2 jobs (node)\u2026"},
        {R"({"type":"progress","stage":"jobs","done":1,"of":2,"job":""})", "Refreshed 1 of 2 jobs ()\u2026"},
        {R"({"type":"progress","stage":"jobs","done":1,"of":2})", "Refreshed 1 of 2 jobs\u2026"},
        {R"({"type":"progress","stage":"topology","done":5,"of":9,"documents":12000})",
         "Indexed 5 of 9 changed topology documents (12,000 in total)\u2026"},
        {R"({"type":"progress","stage":"topology","done":5,"of":9})",
         "Indexed 5 of 9 changed topology documents\u2026"},
        {R"({"type":"progress","stage":"embed","done":5,"of":9,"metrics":30})",
         "Indexed 5 of 9 changed metric definitions (30 metrics)\u2026"},
        {R"({"type":"progress","stage":"embed","done":5,"of":9})",
         "Indexed 5 of 9 changed metric definitions\u2026"},
        {R"({"type":"progress","stage":"jobs","done":1,"of":2,"message":"Waiting for the server."})",
         "Waiting for the server."},
        {R"({"type":"progress","stage":"names","done":1,"of":2,"message":""})",
         "Read the metric names of 1 of 2 jobs\u2026"},
        {R"({"type":"progress","stage":"names","of":2})", std::nullopt},
        {R"({"type":"progress","stage":"names","done":1.5,"of":2})", std::nullopt},
        {R"({"type":"Progress","stage":"names","done":1,"of":2})", std::nullopt},
        {R"({"stage":"names","done":1,"of":2})", std::nullopt},
        {R"({"metrics":10})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const std::optional<IndexProgress> progress = IndexProgress::decode(c.line);
        EXPECT_EQ(progress.has_value(), c.sentence.has_value());
        // Both sides are checked before either is dereferenced, so a mismatch fails the
        // expectation above and the table goes on.
        if (progress && c.sentence) {
            EXPECT_EQ(progress->sentence(kEnglish), *c.sentence);
        }
    }
}

TEST(IndexReport, Sentences) {
    struct Case {
        // Text that is not a JSON object, such as [1,2], comes back unchanged; empty output falls
        // back to the verb and a fixed remark.
        QString output;
        // Not every sentence uses the verb: a report with a map object opens with "Map built" or
        // "Map partial" instead, the latter also when the map has no status.
        QString verb;
        // Counts are read leniently: 3.9 becomes 3, while the text "1" and the oversized 1e30
        // become 0. Definitions are summed, so 10 embedded and 2 from the topology read as 12.
        QString sentence;
        // True for a semantic status of partial, not_built or identity_mismatch. A failed job in a
        // refresh, or an old index whose search is built, does not raise it.
        bool attention = false;
    };
    const QString wordsOnly =
        "No embedding endpoint is set, so nothing is indexed. Questions match metrics by shared "
        "words only.";
    // The first rows with keys fix the precedence: "cleared" wins although "configured" is false
    // and "targetsRead" is there, and a missing endpoint wins over a refresh. The "targetsRead"
    // key marks a refresh even when its value is null. A map that is not an object, such as [1],
    // counts as no map.
    const QList<Case> cases{
        {"", "Index", "Index. The engine reported nothing further."},
        {"the engine said this", "Indexed", "the engine said this"},
        {"[1,2]", "Indexed", "[1,2]"},
        {R"({"cleared":true,"configured":false,"targetsRead":1})", "Cleared",
         "Cleared. This endpoint has no stored index; questions fall back to matching words."},
        {R"({"configured":false,"targetsRead":1})", "Refreshed", wordsOnly},
        {R"({"configured":false,"jobs":1234,"resources":5,"bindings":6})", "Indexed",
         "Map: 1,234 jobs, 5 canonical resources and 6 target bindings held. No embedding endpoint is set, "
         "so "
         "semantic search is not built; questions match metrics by shared words only."},
        {R"({"targetsRead":null,"jobs":4,"catalogues":3,"fresh":1,"failed":[{"job":"x"}],"stopped":"time limit",)"
         R"("remaining":2})",
         "Refreshed",
         "Refreshed 4 jobs: 3 metric lists read, 1 already fresh, 1 failed. Stopped at the time limit with 2 "
         "jobs "
         "left; refresh again to continue."},
        {R"({"targetsRead":0,"jobs":4,"catalogues":3.9,"fresh":"1","failed":[],"stopped":"cancelled"})",
         "Refreshed", "Refreshed 4 jobs: 3 metric lists read, 0 already fresh."},
        {R"({"metrics":12000,"jobs":3,"groups":0,"resources":7,"bindings":9,"map":{"status":"built"},)"
         R"("embedded":10,"embeddedTopology":2,"targetDiscovery":{"completed":5,"targets":5,"complete":true},)"
         R"("refreshRecommended":true,"semantic":{"status":"built"}})",
         "Indexed",
         "Map built: 12,000 metrics, 3 jobs, 7 canonical resources, 9 target bindings. 12 new or changed "
         "definitions embedded. Target catalogues: 5 of 5. This index is old enough to be out of step with "
         "the "
         "server; build it again. Semantic search: built."},
        {R"({"metrics":5,"jobs":1,"map":{},"targetDiscovery":{"completed":2,"targets":5,"stopped":"time limit"},)"
         R"("semantic":{"status":"partial","message":"3 of 5 embedded"}})",
         "Indexed",
         "Map partial: 5 metrics, 1 jobs. Target catalogues: 2 of 5. Stopped at the one-hour limit. Partial "
         "\u2014 "
         "run it again to continue where it stopped. Semantic search: partly built \u2014 3 of 5 embedded",
         true},
        {R"({"metrics":0,"jobs":0,"refreshRecommended":true,"semantic":{"status":"not_built"}})", "Index",
         "Index: 0 metrics. Semantic search: not built. Nothing is indexed yet.", true},
        {R"({"metrics":2,"semantic":{"status":"identity_mismatch","message":"another model"}})", "Index",
         "Index: 2 metrics. Semantic search: off \u2014 another model", true},
        {R"({"metrics":2,"semantic":{"status":"stale"},"map":[1]})", "Index", "Index: 2 metrics."},
        {R"({"metrics":1e30,"jobs":-2.7})", "Index", "Index: 0 metrics."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        EXPECT_EQ(IndexReport::sentence(c.output, c.verb, kEnglish), c.sentence);
        // Attention is judged from the raw output alone, so neither the verb nor the locale can
        // change it.
        EXPECT_EQ(IndexReport::needsAttention(c.output), c.attention);
    }
    // The locale changes only the grouping, here to dots; the words stay English.
    EXPECT_EQ(IndexReport::sentence(R"({"metrics":1234567,"jobs":2})", "Index",
                                    QLocale(QLocale::German, QLocale::Germany)),
              "Index: 1.234.567 metrics, 2 jobs.");
}

}  // namespace
}  // namespace quenmar::test
