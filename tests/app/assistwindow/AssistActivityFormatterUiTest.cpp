/*
 * Checks how an activity is written into a QTextDocument: its text, and the font, indent, spacing
 * and colour of each line. attributed() builds the whole document and drawn() writes a single
 * line, both with a surface made of a palette and preferences. linesOf() then flattens the
 * document into one record per block, which expectLineLayout() and expectHeading() compare with
 * fixed sizes.
 */
#include "app/assistwindow/core/AssistActivityFormatter.h"

#include "ActivityFixtures.h"
#include "app/assistwindow/core/AssistAccent.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "support/FakePreferences.h"
#include "support/widgets/WidgetTesting.h"

#include <QTextBlock>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::query;
using Kind = ActivityLine::Kind;

// chars is taken from the first fragment alone, so a format that changes further along the line
// goes unseen.
struct Line {
    QString text;
    QTextBlockFormat block;
    QTextCharFormat chars;
};

// Every block counts, the empty ones too: text that ends in a newline gives one more entry than it
// has written lines.
QList<Line> linesOf(const QTextDocument& document) {
    QList<Line> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // An empty block has no fragment: its begin is its end, and reading a fragment there is undefined.
        const QTextBlock::iterator first = block.begin();
        lines.append({block.text(), block.blockFormat(),
                      first.atEnd() ? block.charFormat() : first.fragment().charFormat()});
    }
    return lines;
}

void expectLineLayout(const Line& line, double indent, bool fixedPitch) {
    SCOPED_TRACE(line.text.toStdString());
    EXPECT_DOUBLE_EQ(ui::pixelSize(line.chars.font()), 11.5);
    EXPECT_EQ(line.chars.font().family(),
              (fixedPitch ? ui::monospacedFont(11.5) : ui::systemFont(11.5)).family());
    // The left margin and the equal negative text indent make a hanging indent: the first row
    // starts at the edge, where the mark stands, and wrapped rows start further in, at indent.
    EXPECT_EQ(line.block.leftMargin(), indent);
    EXPECT_EQ(line.block.textIndent(), -indent);
    // LineDistanceHeight adds the 1.5 pixels between rows instead of scaling the row height. Qt
    // returns the type as an int, hence the cast.
    EXPECT_EQ(line.block.lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
    EXPECT_EQ(line.block.lineHeight(), 1.5);
    EXPECT_EQ(line.block.bottomMargin(), 2);
}

void expectHeading(const Line& line, const QString& text, const QColor& colour) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(line.text, text);
    EXPECT_DOUBLE_EQ(ui::pixelSize(line.chars.font()), 11.5);
    EXPECT_EQ(line.chars.font().weight(), QFont::DemiBold);
    EXPECT_EQ(line.block.bottomMargin(), 3);
    EXPECT_EQ(line.block.leftMargin(), 0);
    EXPECT_EQ(line.chars.foreground().color(), colour);
}

TEST(AssistActivityFormatter, HeadingLinesAndReasoning) {
    test::FakePreferences defaults;
    const QPalette palette = test::lightPalette();
    const AssistActivityFormatter::Surface surface{palette, defaults};
    const ui::ColorRoles roles(palette);
    // If both fonts resolved to one family, the fixed-pitch check would pass whichever font a line
    // used, so the test stops here.
    ASSERT_NE(ui::monospacedFont(11.5).family(), ui::systemFont(11.5).family());

    AssistDatabaseQuery refused = query("refused", QString("DROP TABLE orders"), QString("not read-only"));
    // With no source, the heading has to come from the statements. The last value, "Complete",
    // must not turn up in the text expected below.
    const AssistActivity activity{std::nullopt,
                                  {query("ran", QString("SELECT  count(*)\nFROM orders")), refused},
                                  QString("Counted first.\nThen looked."),
                                  QString("Complete")};
    // The false hides thinking steps, yet the activity's own reasoning is still written under
    // "Thinking:".
    const std::unique_ptr<QTextDocument> document =
        AssistActivityFormatter::attributed(activity, false, surface);
    // The double space and the line break inside the first statement become single spaces, while
    // the line break in the reasoning is kept and starts a new paragraph.
    EXPECT_EQ(document->toPlainText(),
              "Asked the database:\n"
              "\u25B8 SELECT count(*) FROM orders\n"
              "\u2715 DROP TABLE orders\n"
              "   refused \u2014 not read-only\n"
              "\n"
              "Thinking:\n"
              "Counted first.\n"
              "Then looked.\n");

    const QList<Line> lines = linesOf(*document);
    // Eight lines, counting the blank one between the parts, and the empty block opened by the
    // last newline. Asserted because the indexes below depend on it.
    ASSERT_EQ(lines.size(), 9);
    expectHeading(lines[0], "Asked the database:", roles.color(ui::ColorRole::secondaryLabel));
    // Statements hang by 14 in the fixed-pitch font; prose, such as the reason in lines[3], hangs
    // by 18 in the system font.
    expectLineLayout(lines[1], 14, true);
    EXPECT_EQ(lines[1].chars.foreground().color(), roles.color(ui::ColorRole::label));
    expectLineLayout(lines[2], 14, true);
    EXPECT_EQ(lines[2].chars.foreground().color(), roles.red());
    expectLineLayout(lines[3], 18, false);
    expectHeading(lines[5], "Thinking:", roles.color(ui::ColorRole::secondaryLabel));
    // Every paragraph of the reasoning keeps the hanging indent and the quiet colour.
    for (int i : {6, 7}) {
        expectLineLayout(lines[i], 18, false);
        EXPECT_EQ(lines[i].chars.foreground().color(), roles.color(ui::ColorRole::secondaryLabel));
    }
}

TEST(AssistActivityFormatter, NothingToShowGivesAnEmptyDocument) {
    test::FakePreferences defaults;
    const QPalette palette = test::lightPalette();
    // The single step is a hidden thinking step, so the heading must go as well, although a source
    // is named; a heading with nothing beneath it would fail the first check. With reasoning
    // shown, both come back.
    const AssistActivity activity{
        QString("orders"), {query("thinking", std::nullopt, QString("hmm"))}, {}, {}};
    EXPECT_TRUE(AssistActivityFormatter::attributed(activity, false, {palette, defaults})->isEmpty());
    EXPECT_EQ(AssistActivityFormatter::attributed(activity, true, {palette, defaults})->toPlainText(),
              "Asked orders:\n\u00B7 hmm\n");
}

TEST(AssistActivityFormatter, ToneColoursFollowThePalette) {
    test::FakePreferences defaults;
    // With an accent stored, the accented row has to follow the preferences, while the other rows
    // depend on the palette alone.
    defaults.setValue("assistAccentColour", "teal");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QPalette palette = dark ? test::darkPalette() : test::lightPalette();
        const AssistActivityFormatter::Surface surface{palette, defaults};
        const struct {
            ActivityLine line;
            QColor expected;
        } rows[] = {
            {{"\u25B8 x", Kind::statement, ui::Tone::label, {}}, palette.color(QPalette::WindowText)},
            {{"\u00B7 x", Kind::prose, ui::Tone::secondary, {}},
             ui::ColorRoles(palette).color(ui::ColorRole::secondaryLabel)},
            {{"? x", Kind::statement, ui::Tone::orange, {}}, ui::fixedOrange(dark)},
            {{"\u2715 x", Kind::statement, ui::Tone::red, {}}, ui::fixedRed(dark)},
            {{"\u21A9 Earlier question restored", Kind::prose, ui::Tone::label, {}, true},
             AssistAccentPalette::resolve(palette, defaults).text.toColor()},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.line.text.toStdString());
            EXPECT_EQ(AssistActivityFormatter::colour(row.line, surface), row.expected);
            // The colour is written into the line.
            QTextDocument document;
            // A fresh document for each row, so that first() is the line just drawn.
            QTextCursor cursor(&document);
            AssistActivityFormatter::drawn(cursor, row.line, surface);
            EXPECT_EQ(linesOf(document).first().chars.foreground().color(), row.expected);
        }
        // The secondary colour is translucent, so its row above also shows that the alpha survives
        // being written into the document.
        EXPECT_LT(ui::ColorRoles(palette).color(ui::ColorRole::secondaryLabel).alphaF(), 1.0);
    }
    // If the two oranges were equal, the orange row could not tell whether the dark palette was
    // taken into account.
    EXPECT_NE(ui::fixedOrange(false), ui::fixedOrange(true));
}

}  // namespace
}  // namespace quenmar
