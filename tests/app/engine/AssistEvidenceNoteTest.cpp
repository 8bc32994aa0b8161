// The note under a chat answer about the lines it rests on.

#include "app/engine/AssistEvidenceNote.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using Evidence = AssistChatResponsePayload::Evidence;

Evidence evidence(bool excerpted, QStringList terms, std::optional<bool> source,
                  std::optional<bool> chosen = {}, std::optional<bool> chosenCut = {},
                  std::optional<QString> note = {}) {
    Evidence e;
    e.excerpted = excerpted;
    e.matchedTerms = std::move(terms);
    e.totalLines = 1234;
    e.source = source;
    e.chosen = chosen;
    e.chosenCut = chosenCut;
    e.note = std::move(note);
    return e;
}

TEST(AssistEvidenceNote, NotesForEachCase) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString cut =
        "Some results read for this question did not all fit; the answer rests on the latest of them.";
    struct Case {
        const char* name;
        Evidence evidence;
        std::optional<QString> note;
    };
    const Case cases[] = {
        {"nothing excerpted", evidence(false, {"a"}, true, {}, true), std::nullopt},
        {"source with terms", evidence(true, {"disk", "full"}, true),
         "Answered from the lines matching disk, full in the 1,234 lines Quenmar read."},
        {"source chosen without terms", evidence(true, {}, true, true), std::nullopt},
        {"source without terms", evidence(true, {}, true, false),
         "Nothing in the 1,234 lines Quenmar read matched that question, so the answer is based on their "
         "start and end "
         "only."},
        {"selection with terms", evidence(true, {"x"}, std::nullopt),
         "Answered from the lines matching x in a 1,234 line selection."},
        {"selection without terms", evidence(true, {}, false),
         "Nothing in the 1,234 line selection matched that question, so the answer is based on its start and "
         "end only."},
        {"engine note wins", evidence(true, {"x"}, true, {}, true, "Engine says."), "Engine says."},
        {"empty engine note is ignored", evidence(true, {}, true, true, {}, ""), std::nullopt},
        {"cut after the selection note", evidence(true, {}, true, false, true),
         "Nothing in the 1,234 lines Quenmar read matched that question, so the answer is based on their "
         "start and end "
         "only. " +
             cut},
        {"cut alone", evidence(true, {}, true, true, true), cut},
    };
    for (const Case& c : cases) EXPECT_EQ(evidenceNote(c.evidence), c.note) << c.name;
    QLocale::setDefault(QLocale::system());
}

}  // namespace
}  // namespace quenmar
