// The captured selection as the engine gets it and the rewrite as it goes back: no NUL either way, and the
// selection's own line ending kept, whatever the engine ends its rewrite with.

#include "selection/AppSelectionSession.h"
#include "selection/CapturedText.h"

#include "SelectionFixture.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using namespace platform;

TEST(CapturedText, NoNulGoesToTheEngineOrComesBackAndTheSelectionsLineEndingStays) {
    const struct {
        const char* name;
        QString captured;
        QString forEngine;
        QString rewrite;
        QString writtenBack;
    } cases[] = {
        {"plain", "teh cat", "teh cat", "The cat", "The cat"},
        {"the engine adds a line break", "teh cat", "teh cat", "The cat\n", "The cat"},
        {"a line with its line break", "teh cat\n", "teh cat\n", "The cat", "The cat\n"},
        {"the engine changes the line break", "teh cat\r\n", "teh cat\r\n", "The cat\n\n", "The cat\r\n"},
        {"a NUL inside", QStringLiteral("teh") + QChar(0) + QStringLiteral(" cat"), "teh cat",
         QStringLiteral("The") + QChar(0) + QStringLiteral(" cat"), "The cat"},
        // A word processor's copy as a C string: its paragraph mark stays in the document when the
        // selection is replaced, so the rewrite must not bring another.
        {"a C string ending a paragraph", QStringLiteral("teh cat\n") + QChar(0), "teh cat",
         QStringLiteral("The cat\n") + QChar(0), "The cat"},
        {"a C string within a paragraph", QStringLiteral("teh cat") + QChar(0), "teh cat", "The cat",
         "The cat"},
        {"a rewrite of nothing but line breaks", "teh cat", "teh cat", "\n", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedText captured = CapturedText::from(c.captured);
        EXPECT_EQ(captured.text, c.forEngine);
        EXPECT_EQ(captured.fit(c.rewrite), c.writtenBack);
    }
}

// Through the session the application keeps: the engine is shown the text without NUL or the program's
// paragraph mark, and the guard still compares the selection as the program gave it.
TEST(CapturedText, TheSessionShowsTheCleanTextAndWritesTheFittedRewrite) {
    SelectionWorld world;
    FakeDesktop& d = world.d;
    d.addFrontApplication(42, QStringLiteral("org.example.Words"), QStringLiteral("Words"));
    const QString selection = QStringLiteral("teh cat\n") + QChar(0);
    const FakeElementRef field = d.addTextField(
        42, QStringLiteral("Intro ") + selection + QStringLiteral("tail"), {6, selection.size()});
    const auto snapshot = world.adapter.readSelection(500, 500, true, SelectionPurpose::plain);
    ASSERT_TRUE(snapshot);
    auto adapter = std::shared_ptr<MacOSAccessibilityAdapter>(&world.adapter, [](auto*) {});
    AppSelectionSession session(adapter, *snapshot, true);
    EXPECT_EQ(session.details().selectedText, QStringLiteral("teh cat"));
    ASSERT_TRUE(session.replaceIfCurrent(QStringLiteral("The cat\n")));
    ASSERT_FALSE(field->writes.isEmpty());
    EXPECT_EQ(field->writes.last().second, AXValue(QStringLiteral("The cat")));
}

}  // namespace
}  // namespace quenmar::test
