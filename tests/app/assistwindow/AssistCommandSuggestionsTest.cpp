/*
 * Checks the rows suggested for a typed slash command and the text that lists all commands, both
 * built from a catalogue of extensions. The row tests share one constant catalogue and mostly
 * compare completions alone, turning to whole rows where titles, details or flags matter. Text
 * that is still a single word is matched against command words; once a blank follows the word, the
 * rest is matched against that command's arguments. The help tests pass their own catalogues and
 * compare the text line by line.
 */
#include "app/assistwindow/core/AssistCommandSuggestions.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using AssistCommandSuggestions::help;
using AssistCommandSuggestions::suggestions;

// The entries differ in what they exercise: pg has mixed-case names, two of which share their
// first letter with "off"; es has nothing configured; K8s has a capital in its word and no
// argument hint.
const QList<ExtensionDescription> kCatalogue = {
    {"pg",
     "PostgreSQL",
     "<connection>",
     "Ask a PostgreSQL database",
     {"orders", "Ops-db", "billing"},
     std::nullopt},
    {"es", "Elasticsearch", "<cluster>", "Search an index", {}, std::nullopt},
    {"K8s", "Kubernetes", "", "Read a cluster", {"prod"}, std::nullopt},
};

// Keeps the order of the rows, so comparing the result checks their order as well.
QStringList completions(const QList<AssistSuggestion>& rows) {
    QStringList out;
    for (const AssistSuggestion& row : rows) out.append(row.completion);
    return out;
}

TEST(AssistCommandSuggestions, CommandRows) {
    const QList<AssistSuggestion> all = suggestions("/", kCatalogue);
    // Five built-in commands come first, then the extensions in catalogue order. A completion ends
    // in a blank where an argument can follow.
    EXPECT_EQ(completions(all), QStringList({"/help", "/context", "/sources", "/reasoning ", "/clear", "/pg ",
                                             "/es ", "/K8s "}));
    // Stops here on a wrong count, since the checks below index up to row 7.
    ASSERT_EQ(all.size(), 8);
    EXPECT_EQ(all[3], (AssistSuggestion{"/reasoning ", "/reasoning on|off",
                                        "show the model's working before its answer", true, true}));
    EXPECT_EQ(all[0], (AssistSuggestion{"/help", "/help", "these commands", false, true}));
    // The detail joins the description to the number of names: pg lists three, hence "3
    // configured".
    EXPECT_EQ(all[5], (AssistSuggestion{"/pg ", "/pg <connection>",
                                        "Ask a PostgreSQL database — 3 configured", true, true}));
    EXPECT_EQ(all[6].detail, "Search an index — none configured yet");
    EXPECT_EQ(all[7].title, "/K8s ");  // a space after the word even without an argument hint

    struct Case {
        const char* text;
        QStringList expected;
    };
    // Matching is by prefix and ignores case, while the completion keeps the catalogue's spelling:
    // "/k" offers "/K8s ". A slash that is not the first character, a second argument or a line
    // break gives no rows.
    const Case cases[] = {
        {"/C", {"/context", "/clear"}}, {"/k", {"/K8s "}},    {"/PG", {"/pg "}}, {"/x", {}},   {"/help ", {}},
        {"/reasoning on extra", {}},    {"/pg orders\n", {}}, {"hello /pg", {}}, {" /pg", {}}, {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(completions(suggestions(c.text, kCatalogue)), c.expected);
    }
}

TEST(AssistCommandSuggestions, ArgumentRows) {
    const QList<AssistSuggestion> reasoning = suggestions("/reasoning ", kCatalogue);
    EXPECT_EQ(reasoning, QList<AssistSuggestion>(
                             {{"/reasoning on", "on", "show the working before each answer", false, true},
                              {"/reasoning off", "off", "hide it", false, true}}));

    const QList<AssistSuggestion> pg = suggestions("/pg ", kCatalogue);
    ASSERT_EQ(pg.size(), 4);
    // "off" precedes the configured names, and its last flag is false, unlike the "off" of
    // /reasoning.
    EXPECT_EQ(pg[0], (AssistSuggestion{"/pg off", "off", "stop reading it", false, false}));
    EXPECT_EQ(pg[2], (AssistSuggestion{"/pg Ops-db", "Ops-db", "configured PostgreSQL", false, true}));

    // An extension without names gets one row with an empty completion and no "off".
    EXPECT_EQ(suggestions("/es ", kCatalogue),
              QList<AssistSuggestion>(
                  {{"", "Nothing configured", "Settings, then Extensions, adds a Elasticsearch connection",
                    false, true}}));

    struct Case {
        const char* text;
        QStringList expected;
    };
    // The argument is matched by prefix too, ignoring case: "/pg o" keeps off, orders and Ops-db
    // and drops billing. An argument typed in full still keeps its row.
    const Case cases[] = {
        {"/reasoning of", {"/reasoning off"}},
        {"/reasoning off", {"/reasoning off"}},
        {"/REASONING O", {"/reasoning on", "/reasoning off"}},
        {"/pg o", {"/pg off", "/pg orders", "/pg Ops-db"}},
        {"/PG OPS", {"/pg Ops-db"}},
        {"/pg b", {"/pg billing"}},
        {"/k8s p", {"/K8s prod"}},
        {"/es x", {}},
        {"/context ", {}},
        {"/nothing ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(completions(suggestions(c.text, kCatalogue)), c.expected);
    }
}

TEST(AssistCommandSuggestions, HelpWithoutExtensionsIsNineLines) {
    const QString reasoningHead = "/reasoning on|off";
    EXPECT_EQ(
        help({}).split('\n'),
        QStringList({"/help                 these commands",
                     "/context              what the model can see, and how much room is left",
                     "/sources              what is attached, one connection per extension",
                     reasoningHead.leftJustified(22) + "show the model's working before its answer",
                     "/clear                forget the questions, keep the selection", "",
                     "No extensions are configured. Settings, then Extensions, adds one.", "",
                     "Type / to see these without asking. Anything not starting with / is a question."}));
}

TEST(AssistCommandSuggestions, HelpListsEveryExtensionTwice) {
    const QList<ExtensionDescription> catalogue = {
        {"pg", "PostgreSQL", "<connection>", "Ask a database", {}, std::nullopt},
        {"prom", "Prometheus", "<metric-or-queries>", "Read metrics", {}, std::nullopt},  // a 25-character
                                                                                          // head
    };
    const QStringList lines = help(catalogue).split('\n');
    // Five built-in lines, two for each of the two extensions, a blank line and the closing line
    // make 11.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[4], "/clear                forget the questions, keep the selection");
    EXPECT_EQ(lines[5], "/pg <connection>      Ask a database");
    EXPECT_EQ(lines[6], "/pg off               stop reading it");
    EXPECT_EQ(lines[7], "/prom <metric-or-queries>  Read metrics");
    // A head longer than the 22 columns is followed by two blanks instead of padding: 25 + 2 = 27.
    EXPECT_EQ(lines[7].indexOf("Read"), 27);
    EXPECT_EQ(lines[9], "");
}

}  // namespace
}  // namespace quenmar
