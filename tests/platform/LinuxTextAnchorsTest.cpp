/*
 * Exercises two searches over a window of text read back after an edit, both guided by the text
 * that stood before and after the selection. findWritten must locate the exact written text
 * between those anchors, even when offsets have shifted. findBetweenAnchors is not told what was
 * written, so it accepts whatever stands between the anchors, within a length limit and only where
 * both edges are proven.
 */
#include "platform/linux/TextAnchors.h"

#include <gtest/gtest.h>

using namespace quenmar::platform;

namespace {

// "Intro SELECTME tail." with SELECTME replaced by "done": the window a write reads back, the anchors read
// before it (the person's text right before and after the selection), and where the write is looked for.
const TextAnchors kAnchors{QStringLiteral("Intro "), QStringLiteral(" tail."), false, false};

TEST(TextAnchors, AWriteIsFoundBetweenThePersonsTextWhateverElseMoved) {
    struct Case {
        const char* name;
        QString window;
        // Where the write should start, as a hint only: with matches at 6 and 23, a hint of 20
        // picks 23, which is 3 away instead of 14.
        qsizetype expected;
        std::optional<WindowSpan> found;
    };
    const Case cases[] = {
        {"in place", QStringLiteral("xx Intro done tail. yy"), 9, WindowSpan{9, 4}},
        {"the text grew after it", QStringLiteral("xx Intro done tail. yy!!!!"), 9, WindowSpan{9, 4}},
        {"the text grew before it: offsets moved", QStringLiteral("!!!!xx Intro done tail. yy"), 9,
         WindowSpan{13, 4}},
        {"the nearest of two", QStringLiteral("Intro done tail. Intro done tail."), 20, WindowSpan{23, 4}},
        {"not written", QStringLiteral("xx Intro SELECTME tail. yy"), 9, std::nullopt},
        {"written in part", QStringLiteral("xx Intro do tail. yy"), 9, std::nullopt},
        {"written, but the text after it changed", QStringLiteral("xx Intro donetail. yy"), 9, std::nullopt},
        {"stored with line feeds", QStringLiteral("xx Intro a\nb tail. yy"), 9, WindowSpan{9, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is picked by its name's prefix, so renaming it changes what is searched for. Its
        // written text is four units long, but the window holds a lone line feed, so the span
        // found has length 3.
        const QString written =
            QString(c.name).startsWith("stored") ? QStringLiteral("a\r\nb") : QStringLiteral("done");
        EXPECT_EQ(findWritten(c.window, false, c.expected, kAnchors, written), c.found);
    }
}

TEST(TextAnchors, OnlyWhatStandsBetweenTheAnchorsIsEverTakenOut) {
    struct Case {
        const char* name;
        QString window;
        bool windowAtStart;
        TextAnchors anchors;
        qsizetype longest;
        std::optional<WindowSpan> between;
    };
    const TextAnchors atEnd{QStringLiteral("Intro "), QString(), false, true};
    // With no text before the selection to match, the gap can start at 0 only if the window itself
    // begins where the text does.
    const TextAnchors atStart{QString(), QStringLiteral(" tail."), true, false};
    const Case cases[] = {
        {"a shortened write", QStringLiteral("xx Intro do tail. yy"), false, kAnchors, 10, WindowSpan{9, 2}},
        {"nothing written", QStringLiteral("xx Intro  tail. yy"), false, kAnchors, 10, WindowSpan{9, 0}},
        {"longer than anything written", QStringLiteral("xx Intro 0123456789ab tail."), false, kAnchors, 10,
         std::nullopt},
        {"the person's text before it changed", QStringLiteral("xx Intr do tail."), false, kAnchors, 10,
         std::nullopt},
        // At the end of the text, only an empty place proves itself: text after it may have grown there.
        {"at the end, nothing there", QStringLiteral("xx Intro "), false, atEnd, 10, WindowSpan{9, 0}},
        {"at the end, something there", QStringLiteral("xx Intro do"), false, atEnd, 10, std::nullopt},
        {"at the start", QStringLiteral("do tail."), true, atStart, 10, WindowSpan{0, 2}},
        {"at the start, but the window is not", QStringLiteral("do tail."), false, atStart, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findBetweenAnchors(c.window, c.windowAtStart, 9, c.anchors, c.longest), c.between);
    }
}

}  // namespace
