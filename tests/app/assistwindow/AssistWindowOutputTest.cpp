// The transcript leaving an Assist window: the saved record, the plain text, the Markdown export, Copy
// and Save Transcript…, over a recording window.

#include "AssistWindowFixture.h"
#include "app/assistwindow/ActivityFixtures.h"

#include "app/conversations/MarkdownTranscript.h"

#include <QTimeZone>

namespace quenmar::test {
namespace {

using Kind = TranscriptPart::Kind;

// Builds transcripts by restoring saved entries and compares what comes out of them. The table
// test reads record, plain text and Markdown from one and the same state, so their differences
// stand side by side in each row. The second fixture follows the text further, to the pasteboard
// or to exportHandler, and checks the status shown. Plain text ends with this footer unless the
// transcript is empty.
const QString kFooter = AssistWindowController::footerText;

// "kind:role:text" for a message or evidence, "activity:<reasoning>:<shows reasoning>" for an activity.
QStringList outline(const QList<SavedTranscriptEntry>& record) {
    QStringList lines;
    for (const SavedTranscriptEntry& entry : record) {
        // The flag prints as 1 or 0, so an activity without reasoning that hides it reads
        // "activity::0".
        if (entry.activity) {
            lines.append(
                QString("activity:%1:%2").arg(entry.activity->reasoning).arg(entry.activity->showsReasoning));
        } else {
            // A dash marks a missing value and tells it from an empty one: evidence has no role
            // and gives "evidence:-:F1 lock", while an empty note gives "message:note:".
            lines.append(entry.kind + ':' + entry.role.value_or("-") + ':' + entry.text.value_or("-"));
        }
    }
    return lines;
}

// Source and state are the same in every activity; only what the rows differ in is passed.
SavedActivity savedActivity(QList<AssistDatabaseQuery> queries, QString reasoning, bool showsReasoning) {
    SavedActivity saved;
    saved.source = "orders";
    saved.queries = std::move(queries);
    saved.reasoning = std::move(reasoning);
    saved.state = "Complete";
    saved.showsReasoning = showsReasoning;
    return saved;
}

struct OutputCase {
    const char* name;
    // Restored first, then the reopen notes are added, as reopening does.
    QList<SavedTranscriptEntry> restored;
    QStringList reopenNotes;
    // What a bubble shows, where it differs from its text: a rich answer's plain rendering.
    QMap<QString, QString> shown;
    // Reopen notes are missing here, although they do appear in text and parts.
    QStringList record;
    QString text;
    // What the Markdown is built from. No parts means an empty string, not a document with just a
    // footer.
    QList<TranscriptPart> parts;
};

class AssistWindowOutput : public AssistWindowFixture, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(AssistWindowOutput, RecordTextAndMarkdown) {
    const OutputCase& row = GetParam();
    c().showChat("llama3", false, false);
    c().restoreTranscript(row.restored);
    for (const QString& note : row.reopenNotes) c().appendBubble(MessageRole::note, note, true);
    // Set by hand once the items exist. Only the plain text uses it: that reads "Because of F1."
    // while record and Markdown keep "**Because** of F1."
    for (RecordingAssistWindow::Item& item : window->transcript)
        if (row.shown.contains(item.text)) item.shownText = row.shown.value(item.text);

    EXPECT_EQ(outline(c().transcriptRecord()), row.record);
    EXPECT_EQ(c().transcriptText(), row.text);
    // Time and zone are passed in, so the result depends on neither the clock nor the machine's
    // zone. 9:30 UTC is 10:30 in Berlin at this time of year.
    const QDateTime when(QDate(2026, 3, 4), QTime(9, 30), QTimeZone::utc());
    const QTimeZone zone("Europe/Berlin");
    // The expected text comes from the same builder, so this checks which parts the controller
    // picks, not how Markdown is written.
    const QString expected =
        row.parts.isEmpty() ? QString() : MarkdownTranscript::build(row.parts, when, zone, kFooter);
    EXPECT_EQ(c().markdownTranscript(when, zone), expected);
}

const SavedActivity kWithSteps = savedActivity({query("ran", QString("select 1"))}, "because", true);
// Has nothing to tell: it stays in the record and the parts but adds no line to the plain text.
const SavedActivity kBare = savedActivity({}, "", false);

// In the plain text the pieces are separated by one blank line. A message with the output role
// keeps that role in the record but becomes a note in the Markdown parts.
INSTANTIATE_TEST_SUITE_P(
    Transcripts, AssistWindowOutput,
    ::testing::Values(
        OutputCase{"Empty", {}, {}, {}, {}, {}, {}},
        OutputCase{"ReopenedConversation",
                   {{"message", "you", "Why?", {}}, {"message", "quenmar", "**Because** of F1.", {}}},
                   {"Reopened."},
                   {{"**Because** of F1.", "Because of F1."}},
                   {"message:you:Why?", "message:quenmar:**Because** of F1."},
                   "Why?\n\nBecause of F1.\n\nReopened.\n\n" + kFooter,
                   {{Kind::question, "Why?", {}, true},
                    {Kind::answer, "**Because** of F1.", {}, true},
                    {Kind::note, "Reopened.", {}, true}}},
        OutputCase{
            "ActivitiesAndEvidence",
            {{"message", "you", "Why?", {}},
             {"activity", {}, {}, kBare},
             {"activity", {}, {}, kWithSteps},
             {"evidence", {}, "F1 lock", {}},
             {"message", "output", "rows: 3", {}}},
            {},
            {},
            {"message:you:Why?", "activity::0", "activity:because:1", "evidence:-:F1 lock",
             "message:output:rows: 3"},
            "Why?\n\n" + kWithSteps.activity().transcript(true) + "\n\nF1 lock\n\nrows: 3\n\n" + kFooter,
            {{Kind::question, "Why?", {}, true},
             {Kind::activity, "", kBare.activity(), false},
             {Kind::activity, "", kWithSteps.activity(), true},
             {Kind::evidence, "F1 lock", {}, true},
             {Kind::note, "rows: 3", {}, true}}},
        // An empty note adds nothing to the text (no double blank line); a note of blanks stays.
        OutputCase{
            "EmptyAndBlankNotes",
            {{"message", "you", "Why?", {}}, {"message", "note", "", {}}, {"message", "note", "  ", {}}},
            {},
            {},
            {"message:you:Why?", "message:note:", "message:note:  "},
            "Why?\n\n  \n\n" + kFooter,
            {{Kind::question, "Why?", {}, true}, {Kind::note, "", {}, true}, {Kind::note, "  ", {}, true}}}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

class AssistWindowCopyAndSave : public AssistWindowFixture {
protected:
    // Runs after a failed test too. A variable left set would switch later tests in the same
    // process to plain text.
    void TearDown() override {
        qunsetenv("QUENMAR_MARKDOWN_TRANSCRIPT");
        // Still needed, because the base class puts the default locale back.
        AssistWindowFixture::TearDown();
    }
    void converse() {
        c().showChat("llama3", false, false);
        c().restoreTranscript({{"message", "you", "Why?", {}}, {"message", "quenmar", "Because.", {}}});
    }
};

TEST_F(AssistWindowCopyAndSave, CopyPutsOnePlainTextItemAndSaysSo) {
    converse();
    // An older string makes a copy that did nothing show up as a failure.
    pasteboard.copyString("older");
    c().copyTranscript();
    EXPECT_EQ(pasteboard.storedString(), "Why?\n\nBecause.\n\n" + kFooter);
    // The last write is one item with one type, so nothing but plain text is offered.
    EXPECT_EQ(pasteboard.writeLog.last(), (QList<QStringList>{{platform::pasteboard::StringType}}));
    EXPECT_EQ(window->controls.status, "Copied to the clipboard.");
    EXPECT_EQ(window->controls.statusTone, ui::Tone::secondary);
}

TEST_F(AssistWindowCopyAndSave, CopyOfAnEmptyTranscriptEmptiesTheClipboard) {
    c().showChat("llama3", false, false);
    // Removes what showChat put in, so the transcript really is empty.
    c().clearTranscript();
    pasteboard.copyString("older");
    c().copyTranscript();
    // Empty, not "older": the copy goes ahead even with nothing to copy.
    EXPECT_EQ(pasteboard.storedString(), "");
    EXPECT_EQ(window->controls.status, "Copied to the clipboard.");
}

TEST_F(AssistWindowCopyAndSave, RefusedCopyIsNotReportedAsDone) {
    converse();
    pasteboard.refuseWrites = true;
    c().copyTranscript();
    // Only the success message is ruled out; what is shown instead is left open.
    EXPECT_NE(window->controls.status, "Copied to the clipboard.");
}

TEST_F(AssistWindowCopyAndSave, SaveHandsMarkdownOrPlainTextAlsoWhenEmpty) {
    QStringList exported;
    c().copyTranscript();  // nothing to save to yet: no handler
    c().saveTranscript();
    c().exportHandler = [&](const QString& text) { exported.append(text); };
    c().showChat("llama3", false, false);
    c().clearTranscript();
    c().saveTranscript();
    converse();
    c().saveTranscript();
    // Set between two saves of the same transcript, so it must be read at each save. The blanks
    // around "off" must not matter.
    qputenv("QUENMAR_MARKDOWN_TRANSCRIPT", " off\t");
    c().saveTranscript();
    // Four saves give three exports, because the first had no handler. The empty transcript is
    // still handed over, as an empty string.
    ASSERT_EQ(exported.size(), 3);
    EXPECT_EQ(exported[0], "");
    EXPECT_TRUE(exported[1].contains("Because.")) << exported[1].toStdString();
    EXPECT_TRUE(exported[1].contains(kFooter)) << exported[1].toStdString();
    EXPECT_NE(exported[1], exported[2]);
    EXPECT_EQ(exported[2], "Why?\n\nBecause.\n\n" + kFooter);
}

}  // namespace
}  // namespace quenmar::test
