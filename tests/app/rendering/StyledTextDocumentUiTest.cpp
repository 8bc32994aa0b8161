// The adapter to Qt's text document: fonts at fractional sizes, paragraph styles as block formats with
// their tab stops where the styles put them, colours resolved for a palette and the accent.
#include "app/rendering/AnswerAccent.h"
#include "app/rendering/StyledTextDocument.h"
#include "app/ui/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

namespace quenmar {
namespace {

using namespace Qt::StringLiterals;

// A size of 13.5 shows whether the conversion rounds to whole pixels anywhere; the family is
// checked by how the font draws, not by its name.
TEST(StyledTextDocument, fontsKeepFractionalSizesAndWeights) {
    const TextPalette colours(test::lightPalette());
    TextStyle style = TextStyle::plain(StyledFont::monospaced(13.5, FontWeight::semibold), TextColor());
    style.font->italic = true;
    const QFont font = StyledTextDocument::charFormat(style, colours).font();
    EXPECT_DOUBLE_EQ(ui::pixelSize(font), 13.5);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(test::drawsFixedPitch(font));
}

TEST(StyledTextDocument, rolesResolveForThePaletteAndTheInstalledAccent) {
    const QPalette light = test::lightPalette();
    const TextPalette colours(light);
    const QColor text = light.color(QPalette::WindowText);
    const QColor code = colours.color(TextColor(TextColorRole::quaternaryLabel, 0.18));
    EXPECT_EQ(code.rgb(), text.rgb());
    // Two opacities multiply here: the role's own 0.1 of the text colour and the 0.18 asked for,
    // 0.018 in all. The tolerance leaves room for the rounding of a stored alpha.
    EXPECT_NEAR(code.alphaF(), 0.1 * 0.18, 0.002);
    EXPECT_EQ(colours.color(TextColorRole::textBackground), light.color(QPalette::Base));
    EXPECT_EQ(colours.color(TextColorRole::accentText), light.color(QPalette::Highlight));
    EXPECT_EQ(colours.color(TextColorRole::link), light.color(QPalette::Link));
    EXPECT_NEAR(colours.color(TextColorRole::bubble).alphaF(), 0.14, 0.002);

    // Answers green whatever the role or palette, so a colour that came from the accent cannot be
    // mistaken for one of the palette's.
    class Green final : public AnswerAccent {
    public:
        QColor color(AssistAccentPalette::Role, const QPalette&) const override { return Qt::green; }
    };
    // The accent is installed for the whole process. A new TextPalette is made after each change,
    // so the checks do not depend on when a palette asks for the accent.
    AnswerAccent::install(std::make_shared<Green>());
    // The accent supplies the hue and the requested alpha of 0.5 still applies on top of it.
    EXPECT_EQ(TextPalette(light).color(TextColor(TextColorRole::link, 0.5)), QColor::fromRgbF(0, 1, 0, 0.5f));
    // Must be reached before the test ends, or later tests would see green. The checks above are
    // EXPECT, which carry on after a failure, so it is.
    AnswerAccent::install(nullptr);
    EXPECT_EQ(TextPalette(light).color(TextColorRole::link), light.color(QPalette::Link));
}

// The x at which the character at `position` of the first block's first line starts.
qreal xOf(QTextDocument& document, int position) {
    // Wide enough to keep the short test texts on one line; a wrapped character would give an x on
    // another line.
    document.setTextWidth(800);
    document.size();  // lays the whole text out
    const QTextBlock block = document.firstBlock();
    // ASSERT macros return void and cannot be used in a function with a result, so the failure is
    // recorded by hand and 0 returned.
    if (!block.layout() || block.layout()->lineCount() == 0) {
        ADD_FAILURE() << "the first block has no line";
        return 0;
    }
    const QTextLine line = block.layout()->lineAt(0);
    // cursorToX counts from the block's layout, so the layout's own position is added to get an x
    // in the document. The first block starts at position 0, which is why a document position can
    // serve as a position in the block.
    return block.layout()->position().x() + line.cursorToX(position);
}

TEST(StyledTextDocument, tabStopsStandWhereTheStyleSaysWhateverTheIndent) {
    ParagraphStyle paragraph;
    paragraph.headIndent = 30;
    paragraph.firstLineHeadIndent = 30;
    // Measured from the edge of the text, not from the indent: were the indent of 30 added, "b"
    // would start at 130.
    paragraph.tabStops = {{100, TextAlignment::left}};
    // Takes over after the last explicit stop. "b" starts at 100 and ends before 120, so the
    // second tab goes to 3 × 40 = 120; counting from the stop instead would give 140.
    paragraph.defaultTabInterval = 40;
    TextStyle style = TextStyle::plain(StyledFont::system(13), TextColor());
    style.paragraph = paragraph;

    QTextDocument document;
    StyledTextDocument::fill(document, StyledText(u"a\tb\tc"_s, style), TextPalette(test::lightPalette()));
    EXPECT_NEAR(xOf(document, 0), 30, 0.5);
    EXPECT_NEAR(xOf(document, 2), 100, 0.5);
    EXPECT_NEAR(xOf(document, 4), 120, 0.5);  // the next multiple of the default interval
}

TEST(StyledTextDocument, aHangingMarkersTabReachesTheHeadIndent) {
    for (const double head : {18.0, 26.0}) {
        ParagraphStyle paragraph;
        // The first line's indent stays at its default of 0, so the bullet hangs at the left edge
        // while wrapped lines would start at `head`, the same x as the body after the tab.
        paragraph.headIndent = head;
        paragraph.tabStops = {{head, TextAlignment::left}};
        TextStyle style = TextStyle::plain(StyledFont::system(12), TextColor());
        style.paragraph = paragraph;
        QTextDocument document;
        StyledTextDocument::fill(document, StyledText(u"•\tbody"_s, style),
                                 TextPalette(test::lightPalette()));
        EXPECT_NEAR(xOf(document, 0), 0, 0.5);
        EXPECT_NEAR(xOf(document, 2), head, 0.5);
    }
}

// Builds a heading, an empty paragraph and a body with a link, then reads block formats and the
// link's character format back from the document.
TEST(StyledTextDocument, paragraphsLinksAndRunFlags) {
    ParagraphStyle heading;
    heading.spacingBefore = 10;
    heading.spacingAfter = 3;
    ParagraphStyle body;
    body.lineSpacing = 2.5;
    body.spacingBefore = 4;
    body.spacingAfter = 6;
    TextStyle headingStyle = TextStyle::plain(StyledFont::system(16, FontWeight::semibold), TextColor());
    headingStyle.paragraph = heading;
    TextStyle bodyStyle = TextStyle::plain(StyledFont::system(13), TextColor(TextColorRole::label));
    bodyStyle.paragraph = body;
    TextStyle linkStyle = bodyStyle;
    linkStyle.link = QUrl(u"https://example.org/a b"_s);
    linkStyle.toolTip = u"Docs: setup"_s;
    linkStyle.baselineOffset = 1;
    linkStyle.flags = 4;

    StyledText text(u"Title"_s, headingStyle);
    // This newline ends the title and the next one ends an empty paragraph, which makes three
    // blocks. Both are appended without a style, yet the title's block must still get the spacing
    // of the title's run.
    text.append(u"\n"_s);
    text.append(u"\n"_s);
    text.append(u"see "_s, bodyStyle);
    text.append(u"[1]"_s, linkStyle);
    QTextDocument document;
    StyledTextDocument::fill(document, text, TextPalette(test::lightPalette()));

    ASSERT_EQ(document.blockCount(), 3);
    const QTextBlock first = document.firstBlock();
    // The heading asks for 10 above, which the first block must drop; its 3 below stays because
    // another block follows.
    EXPECT_EQ(first.blockFormat().topMargin(), 0);  // nothing above the first paragraph
    EXPECT_EQ(first.blockFormat().bottomMargin(), 3);
    const QTextBlock empty = first.next();
    EXPECT_EQ(empty.text(), u""_s);
    const QTextBlock last = document.lastBlock();
    // LineDistanceHeight adds the 2.5 between lines; a fixed or proportional type would read the
    // same number as a height or a percentage.
    EXPECT_EQ(last.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
    EXPECT_EQ(last.blockFormat().lineHeight(), 2.5);
    EXPECT_EQ(last.blockFormat().topMargin(), 4);
    EXPECT_EQ(last.blockFormat().bottomMargin(), 0);  // nothing below the last one

    QTextCursor cursor(&document);
    // A cursor reports the format of the character before it. "see " fills offsets 0 to 3 and "["
    // is at 4, so offset 5 is the first place that reports the link.
    cursor.setPosition(last.position() + 5);  // just after the "[" of the link
    const QTextCharFormat link = cursor.charFormat();
    EXPECT_TRUE(link.isAnchor());
    // Compared as URLs, since the space in the path may be written as %20 in the anchor's text.
    EXPECT_EQ(QUrl(link.anchorHref()), QUrl(u"https://example.org/a b"_s));
    EXPECT_EQ(link.toolTip(), u"Docs: setup"_s);
    EXPECT_EQ(link.property(StyledTextDocument::kRunFlagsProperty).toUInt(), 4u);
    // Only the direction is checked: a positive offset in the style must raise the text.
    EXPECT_GT(link.baselineOffset(), 0);
}

// A word too long to lay out quickly gets an invisible break opportunity after every thousand characters,
// counted across the runs of its paragraph and never between the halves of a surrogate pair; blanks start
// the count again.
TEST(StyledTextDocument, longWordsGetBreakOpportunities) {
    const TextStyle body = TextStyle::plain(StyledFont::system(13), TextColor(TextColorRole::label));
    TextStyle bold = body;
    bold.font->weight = FontWeight::semibold;
    const QChar hint = StyledTextDocument::kBreakOpportunity;
    const QString emoji = u"😀"_s;
    // Exactly 1000 characters need no break; 2500 get two, after 1000 and 2000. The emoji is two
    // UTF-16 units, so after 999 letters the limit falls inside it and the break waits until the
    // pair is complete. In the last case a space and a newline keep each stretch at 900, below the
    // limit.
    const struct {
        StyledText text;
        QString expected;
    } cases[] = {
        {StyledText(QString(1000, u'a'), body), QString(1000, u'a')},
        {StyledText(QString(2500, u'a'), body),
         QString(1000, u'a') + hint + QString(1000, u'a') + hint + QString(500, u'a')},
        {[&] {
             // Neither run reaches 1000 alone. The count carries over from the 600 "a", so the
             // break falls after 400 "b", inside the second run.
             StyledText text(QString(600, u'a'), body);
             text.append(QString(600, u'b'), bold);
             return text;
         }(),
         QString(600, u'a') + QString(400, u'b') + hint + QString(200, u'b')},
        {StyledText(QString(999, u'a') + emoji + u'b', body), QString(999, u'a') + emoji + hint + u'b'},
        {StyledText(QString(900, u'a') + u' ' + QString(900, u'a') + u'\n' + QString(900, u'a'), body),
         QString(900, u'a') + u' ' + QString(900, u'a') + u'\n' + QString(900, u'a')},
    };
    for (const auto& c : cases) {
        QTextDocument document;
        StyledTextDocument::fill(document, c.text, TextPalette(test::lightPalette()));
        // toPlainText writes block boundaries as newlines, so the case with two paragraphs
        // compares directly. The lengths differ from case to case (1000, 2500, 1200, 1002, 2702),
        // so the one printed tells which failed.
        EXPECT_EQ(document.toPlainText(), c.expected) << c.text.length();
    }
}

}  // namespace
}  // namespace quenmar
