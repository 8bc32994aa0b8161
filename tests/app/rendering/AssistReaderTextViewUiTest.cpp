// The reader's text view: tables re-fitted as the width changes, break hints added and removed once,
// copies without them, inline-code backgrounds per line, height for width, citation tooltips (shown as
// written), links that open only through the guarded opener, and pictures of an answer and of an activity
// with evidence.
#include "app/rendering/AnswerLinks.h"
#include "app/rendering/AssistReader.h"
#include "app/rendering/ReaderTable.h"
#include "app/rendering/views/AssistMessageView.h"
#include "app/rendering/views/AssistReaderTextView.h"
#include "app/ui/Fonts.h"
#include "app/ui/TextMeasurer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHelpEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RenderingTestSupport.h"
#include "support/knowledge/LiteralTextProbe.h"
#include "support/widgets/WidgetTesting.h"

namespace quenmar {
namespace {

using namespace Qt::StringLiterals;

StyledText answer(const QString& text) {
    const ui::FontMetricsMeasurer measurer;
    return AssistReader::attributed(text, TextColor(TextColorRole::accentText), TextColor(TextColorRole::bar),
                                    measurer);
}

class AssistReaderTextViewTest : public ::testing::Test {
protected:
    void SetUp() override { QApplication::setPalette(test::lightPalette()); }

    // A bubble-style view showing `text` at `width`.
    static std::unique_ptr<AssistReaderTextView> shown(const QString& text, int width) {
        auto view = std::make_unique<AssistReaderTextView>(false);
        view->setReaderText(answer(text));
        view->resize(width, view->heightForWidth(width));
        view->show();
        return view;
    }
};

const QString kPathTable =
    u"| Path | Note |\n|---|---|\n| /usr/lib/x86_64-linux-gnu/libquenmar_rendering.so.1 | a/b c. d- |\n"_s;

TEST_F(AssistReaderTextViewTest, breakHintsComeOnceWhenNarrowAndGoWhenWide) {
    const auto view = shown(kPathTable, 900);
    ASSERT_EQ(view->tables().size(), 1u);
    const ReaderTable& table = *view->tables().front().model;
    EXPECT_FALSE(table.needsBreakHints());
    EXPECT_EQ(view->breakHintCount(), 0);

    view->resize(200, 400);
    EXPECT_TRUE(table.needsBreakHints());
    // In the path after "/" four times, "_", "-" and "." twice each; in "a/b c. d-" only after the slash:
    // a break character before a space or the line end gets none.
    const int hints = view->breakHintCount();
    EXPECT_EQ(hints, 11);
    view->resize(190, 400);
    EXPECT_EQ(view->breakHintCount(), hints);
    EXPECT_EQ(view->tables().front().table->format().width().rawValue(), 100);

    // Below 120 nothing re-fits.
    const double arranged = view->arrangedWidth();
    view->resize(100, 400);
    EXPECT_EQ(view->arrangedWidth(), arranged);

    view->resize(900, 400);
    EXPECT_FALSE(table.needsBreakHints());
    EXPECT_EQ(view->breakHintCount(), 0);
    EXPECT_LT(view->tables().front().table->format().width().rawValue(), 100);
}

TEST_F(AssistReaderTextViewTest, copiesCarryNoZeroWidthSpaces) {
    const auto view = shown(kPathTable + u"\nA\u200Bword."_s, 200);
    ASSERT_GT(view->breakHintCount(), 0);
    view->selectAll();
    view->copy();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->text().contains(u"libquenmar_rendering.so.1"_s));
    EXPECT_TRUE(copied->text().contains(u"Aword."_s));
    EXPECT_FALSE(copied->text().contains(QChar(0x200B)));
    EXPECT_FALSE(copied->html().contains(QChar(0x200B)));
}

TEST_F(AssistReaderTextViewTest, aWrappedCodeSpanGetsABackgroundPerLine) {
    const auto one = shown(u"Run `short` now."_s, 600);
    EXPECT_EQ(one->inlineCodeRects().size(), 1);
    const auto wrapped = shown(u"Run `a very long inline code span that must wrap` now."_s, 200);
    const QList<QRectF> rects = wrapped->inlineCodeRects();
    ASSERT_GE(rects.size(), 2);
    EXPECT_LT(rects[0].top(), rects[1].top());
}

TEST_F(AssistReaderTextViewTest, heightForWidthGrowsAsTheViewNarrows) {
    const auto view = shown(
        u"## Title\n\n"_s + QString(40, u'x').replace(u"x"_s, u"word "_s) + u"\n\n"_s + kPathTable, 600);
    const int wide = view->heightForWidth(600);
    const int narrow = view->heightForWidth(250);
    EXPECT_GT(wide, 40);
    EXPECT_GT(narrow, wide);
    // Measuring left the view fitted to its own width.
    EXPECT_EQ(view->arrangedWidth(), 600);
    EXPECT_EQ(view->contentHeight(250), narrow);
}

// Qt overlaps the spacing of neighbouring blocks; a box's padding, border and margin add to it, as the
// styles say.
TEST_F(AssistReaderTextViewTest, spacingAroundBoxesAddsUp) {
    const auto view = shown(u"```\ncode\n```\nAfter the box.\n\n| a |\n|---|\n"_s, 500);
    QTextDocument* document = view->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const auto blockNamed = [&](const QString& text) {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            if (block.text() == text) return block;
        return QTextBlock();
    };
    // A block's rectangle leaves out the line spacing after its last line.
    const auto bottomOf = [&](const QTextBlock& block) {
        return layout->blockBoundingRect(block).bottom() + block.blockFormat().lineHeight();
    };
    const QTextBlock code = blockNamed(u"code"_s);
    const QTextBlock after = blockNamed(u"After the box."_s);
    const QTextBlock cell = blockNamed(u"a"_s);
    // Padding 8 and border 1 below the code, the box's margin 6, the paragraph's spacing 12.
    EXPECT_NEAR(layout->blockBoundingRect(after).top(), bottomOf(code) + 8 + 1 + 6 + 12, 1);
    // The paragraph's space below 10, the table's margin 6 (after a blank line), the cell's border and
    // padding.
    EXPECT_NEAR(layout->blockBoundingRect(cell).top(), bottomOf(after) + 10 + 6 + 1 + 6, 1);
}

// Code, quotes, callouts and rules are blocks, not tables: each box is painted once, behind all its lines,
// with its own looks.
TEST_F(AssistReaderTextViewTest, aBoxIsPaintedOnceBehindAllItsLines) {
    const struct {
        QString markdown;
        int lines;
        bool background;
        BoxEdges border;
    } cases[] = {
        {u"```\nselect 1;\nselect 2;\nselect 3;\n```"_s, 3, true, BoxEdges::all(1)},
        {u"> first\n> > second"_s, 2, false, {3, 0, 0, 0}},
        {u"Not checked: the replica.\nNot checked: the logs."_s, 2, true, {3, 0, 0, 0}},
        {u"---"_s, 1, false, {0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markdown.toStdString());
        const auto view = shown(u"Before.\n\n"_s + c.markdown + u"\n\nAfter."_s, 500);
        QTextDocument* document = view->document();
        EXPECT_TRUE(document->rootFrame()->childFrames().isEmpty());
        const QList<AssistReaderTextView::PaintedBox> boxes = view->paintedBoxes(view->viewport()->rect());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.front().looks.background.has_value(), c.background);
        EXPECT_EQ(boxes.front().looks.border, c.border);
        QAbstractTextDocumentLayout* layout = document->documentLayout();
        int inside = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (!block.isVisible()) continue;
            const QRectF rect = layout->blockBoundingRect(block);
            if (StyledTextDocument::blockBox(block.blockFormat())) {
                ++inside;
                EXPECT_TRUE(boxes.front().rect.contains(rect.adjusted(0, 0, -1, 0)));
            } else if (!block.text().isEmpty()) {
                EXPECT_FALSE(boxes.front().rect.intersects(rect)) << block.text().toStdString();
            }
        }
        EXPECT_EQ(inside, c.lines);
    }
}

// Painting looks only at what is in view; a box or a code span cut by the view's top edge is still painted.
TEST_F(AssistReaderTextViewTest, paintingALongAnswerFindsWhatIsInViewOnly) {
    QString text;
    for (int k = 0; k < 60; ++k)
        text += u"Step %1 runs `job_%1` first.\n\n```\nline one\nline two\nline three\n```\n\n"_s.arg(k);
    AssistReaderTextView view(true);
    view.setReaderText(answer(text));
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    const QRectF everything(-1e6, -1e6, 2e6, 2e9);
    const QRectF visible = view.viewport()->rect();
    for (const int scrolled : {0, 1234, 2000, view.verticalScrollBar()->maximum()}) {
        SCOPED_TRACE(scrolled);
        view.verticalScrollBar()->setValue(scrolled);
        QList<QRectF> expected;
        for (const AssistReaderTextView::PaintedBox& box : view.paintedBoxes(everything))
            if (box.rect.intersects(visible)) expected.append(box.rect);
        QList<QRectF> found;
        for (const AssistReaderTextView::PaintedBox& box : view.paintedBoxes(visible)) found.append(box.rect);
        EXPECT_FALSE(found.isEmpty());
        EXPECT_EQ(found, expected);
        QList<QRectF> spans;
        for (const QRectF& rect : view.inlineCodeRects())
            if (rect.intersects(visible)) spans.append(rect);
        for (const QRectF& rect : spans) EXPECT_TRUE(view.inlineCodeRects(visible).contains(rect));
    }
}

// Tables are laid out without Qt's borders: the view paints their grid and backgrounds from the cells'
// rectangles, each line shared by the cells on both sides, and the text sits inside the padding and half
// of each line. A cell without text paints only its neighbours' lines; a rich copy has the borders back.
TEST_F(AssistReaderTextViewTest, aTablesGridIsPaintedFromItsCells) {
    const auto view =
        shown(u"Before.\n\n| Key | Value |\n|---|---:|\n| alpha | 1 |\n| beta | 22 |\n| gamma | |\n"_s, 500);
    ASSERT_EQ(view->tables().size(), 1u);
    ASSERT_NE(view->tables().front().table, nullptr);
    QTextTable& table = *view->tables().front().table;
    EXPECT_FALSE(table.format().borderCollapse());
    EXPECT_EQ(table.format().border(), 0);
    const QList<AssistReaderTextView::PaintedCell> cells = view->paintedCells(view->viewport()->rect());
    ASSERT_EQ(cells.size(), 8);
    QAbstractTextDocumentLayout* layout = view->document()->documentLayout();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 2; ++column) {
            SCOPED_TRACE(row * 2 + column);
            const AssistReaderTextView::PaintedCell& cell = cells.at(row * 2 + column);
            if (column == 1) {
                EXPECT_EQ(cell.rect.left(), cells.at(row * 2).rect.right());
            }
            if (row > 0) {
                EXPECT_EQ(cell.rect.top(), cells.at(row * 2 - 2).rect.bottom());
            }
            // The header and every other row have a background.
            EXPECT_EQ(cell.background.has_value(), row % 2 == 0);
            const bool empty = row == 3 && column == 1;
            EXPECT_EQ(cell.left.width, 1);
            EXPECT_EQ(cell.top.width, 1);
            EXPECT_EQ(cell.right.width, empty ? 0 : 1);
            EXPECT_EQ(cell.bottom.width, empty ? 0 : 1);
            EXPECT_EQ(cell.leftGoesOn, row < 3);
            EXPECT_EQ(cell.rightGoesOn, row < 3 && !(row == 2 && column == 1));
            if (empty) continue;
            const QTextBlock block = table.cellAt(row, column).firstCursorPosition().block();
            const QRectF text = layout->blockBoundingRect(block);
            ASSERT_TRUE(block.layout() && block.layout()->lineCount() > 0);
            EXPECT_EQ(text.left() + block.layout()->lineAt(0).x(), cell.rect.left() + 10.5);
            EXPECT_EQ(text.top(), cell.rect.top() + 6.5);
        }
    }
    view->selectAll();
    view->copy();
    const QString html = QGuiApplication::clipboard()->mimeData()->html();
    EXPECT_TRUE(html.contains(u"border-collapse:collapse"_s)) << html.toStdString();
    EXPECT_FALSE(html.contains(u"10.5"_s));
}

// Painting long tables looks at the tables and rows in view only, and finds every cell that reaches into it.
TEST_F(AssistReaderTextViewTest, paintingLongTablesFindsTheRowsInViewOnly) {
    QString text;
    for (int table = 0; table < 3; ++table) {
        text += u"Rows of table %1:\n\n| n | name |\n|---|---|\n"_s.arg(table);
        for (int k = 0; k < 100; ++k) text += u"| %1 | row number %1 |\n"_s.arg(k);
        text += u"\n"_s;
    }
    AssistReaderTextView view(true);
    view.setReaderText(answer(text));
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    const QRectF everything(-1e6, -1e6, 2e6, 2e9);
    const QRectF visible = view.viewport()->rect();
    const int last = view.verticalScrollBar()->maximum();
    for (const int scrolled : {0, 77, last / 3, last / 2, last - 200, last}) {
        SCOPED_TRACE(scrolled);
        view.verticalScrollBar()->setValue(scrolled);
        QList<QRectF> found;
        for (const AssistReaderTextView::PaintedCell& cell : view.paintedCells(visible))
            found.append(cell.rect);
        EXPECT_LT(found.size(), 60);
        QList<QRectF> all;
        for (const AssistReaderTextView::PaintedCell& cell : view.paintedCells(everything))
            all.append(cell.rect);
        EXPECT_EQ(all.size(), 3 * 202);
        for (const QRectF& rect : all) {
            if (rect.intersects(visible)) {
                EXPECT_TRUE(found.contains(rect));
            }
        }
        for (const QRectF& rect : found) EXPECT_TRUE(all.contains(rect));
    }
}

// Qt sizes a table twice when its rounded columns add up to more than its width: such a table is given the
// width they add up to, and every line, cell and table stays exactly where the plain shares put it. (A table
// followed by an empty paragraph, as each is by the space before the next, is not set as rows.)
TEST_F(AssistReaderTextViewTest, tablesWhoseColumnsRoundUpStayWhereThePlainSharesPutThem) {
    QString text;
    for (int k = 0; k < 12; ++k)
        text += u"| Day | Rows | Change |\n|---|---:|:---:|\n| Mon %1 | 12 | +3.%2% |\n\n"_s.arg(
            QString(k, u'i'), QString(k % 5, u'w'));
    // Every line's and table's rectangle, and the text's size.
    const auto where = [](AssistReaderTextView& view) {
        std::vector<std::string> rects;
        const auto add = [&](const QString& what, const QRectF& rect) {
            const auto number = [](double value) { return QString::number(value, 'f', 6); };
            rects.push_back(u"%1 %2,%3 %4x%5"_s
                                .arg(what, number(rect.x()), number(rect.y()), number(rect.width()),
                                     number(rect.height()))
                                .toStdString());
        };
        QAbstractTextDocumentLayout* layout = view.document()->documentLayout();
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            const QRectF rect = layout->blockBoundingRect(block);
            for (int k = 0; block.layout() && k < block.layout()->lineCount(); ++k)
                add(block.text(), block.layout()->lineAt(k).naturalTextRect().translated(rect.topLeft()));
        }
        for (const StyledTextDocument::FilledTable& filled : view.tables())
            add(u"table"_s, layout->frameBoundingRect(filled.table));
        add(u"text"_s, QRectF(QPointF(), view.document()->size()));
        return rects;
    };
    for (const int width : {333, 497, 560, 561, 760}) {
        SCOPED_TRACE(width);
        AssistReaderTextView tight(false);
        AssistReaderTextView plain(false);
        tight.setReaderText(answer(text));
        plain.setReaderText(answer(text));
        tight.heightForWidth(width);
        plain.heightForWidth(width);
        int tightened = 0;
        for (const StyledTextDocument::FilledTable& filled : plain.tables()) {
            ASSERT_NE(filled.table, nullptr);
            QTextTableFormat format = filled.table->format();
            tightened += format.width().rawValue() != filled.model->percent();
            format.setWidth(QTextLength(QTextLength::PercentageLength, filled.model->percent()));
            QList<QTextLength> shares;
            for (const double share : filled.model->columnPercents())
                shares.append(QTextLength(QTextLength::PercentageLength, share));
            format.setColumnWidthConstraints(shares);
            filled.table->setFormat(format);
        }
        EXPECT_GT(tightened, 0);
        EXPECT_EQ(where(tight), where(plain));
    }
}

// Where each cell's text starts, row by row, and the text's height: the same whether a table is set as a
// Qt table or as rows of tabbed text.
std::vector<std::string> cellTexts(const StyledText& text, double rowsWithin) {
    QTextDocument document;
    document.setDefaultFont(ui::systemFont(13));
    const std::vector<StyledTextDocument::FilledTable> tables =
        StyledTextDocument::fill(document, text, TextPalette(test::lightPalette()), rowsWithin);
    document.setTextWidth(500);
    for (const StyledTextDocument::FilledTable& filled : tables) {
        filled.model->apply(500);
        if (filled.table) StyledTextDocument::applyTableWidths(*filled.table, *filled.model, 500);
    }
    std::vector<std::pair<QPointF, QString>> found;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.isVisible() || !block.layout()) continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        const QString line = block.text();
        for (int k = 0; k < block.layout()->lineCount(); ++k) {
            const QTextLine at = block.layout()->lineAt(k);
            for (int start = at.textStart(), end = start + at.textLength(); start < end;) {
                const int tab = std::min<int>(
                    int(line.indexOf(u'\t', start)) < 0 ? end : int(line.indexOf(u'\t', start)), end);
                if (tab > start)
                    found.push_back(
                        {origin + QPointF(at.cursorToX(start), at.y()), line.mid(start, tab - start)});
                start = tab + 1;
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    std::vector<std::string> result;
    for (const auto& [where, what] : found)
        result.push_back(
            u"%1,%2 %3"_s.arg(std::round(where.x() * 10) / 10).arg(where.y()).arg(what).toStdString());
    result.push_back(u"height %1"_s.arg(document.size().height()).toStdString());
    return result;
}

// A table whose every cell fits its column on one line is set as one block per row, its cells at tab stops
// where Qt's table put them: the text stays where it was, the painted grid lines up with it, copies give a
// table (its borders in rich copies), and a table that stops fitting as the view narrows wraps again.
TEST_F(AssistReaderTextViewTest, aTableThatFitsIsSetAsRowsOfTabbedText) {
    const QString table =
        u"| Key | Value | Note |\n|---|---:|:---:|\n| alpha | 1 | `a` |\n| beta | **22** | |\n"_s;
    for (const QString& text :
         {u"Before.\n\n"_s + table + u"\nAfter."_s, table + u"\n> quoted\n\n"_s + table + u"\n"_s + table,
          u"- item\n\n"_s + table + u"\n```\ncode\n```\n"_s,
          // Right-to-left text: a cell that begins with it, and one after a cell without strong direction.
          u"Before.\n\n| \u05e9\u05dc\u05d5\u05dd | 1 |\n|---|---|\n| x | 2 |\n\nAfter."_s,
          u"Before.\n\n| 12 | \u0645\u0631\u062d\u0628\u0627 |\n|---|---|\n| 3 | 4 |\n\nAfter."_s}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(cellTexts(answer(text), 500), cellTexts(answer(text), 0));
    }

    const auto view = shown(u"Before.\n\n"_s + table + u"\nAfter."_s, 500);
    ASSERT_EQ(view->tables().size(), 1u);
    const StyledTextDocument::FilledTable& rows = view->tables().front();
    ASSERT_EQ(rows.table, nullptr);
    EXPECT_EQ(rows.firstRow.text(), u"Key\tValue\tNote"_s);
    const QList<QTextOption::Tab> tabs = rows.firstRow.blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs.at(0).type, QTextOption::RightTab);
    EXPECT_EQ(tabs.at(1).type, QTextOption::CenterTab);

    const QList<AssistReaderTextView::PaintedCell> cells = view->paintedCells(view->viewport()->rect());
    ASSERT_EQ(cells.size(), 9);
    QAbstractTextDocumentLayout* layout = view->document()->documentLayout();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QTextBlock block = view->document()->findBlockByNumber(rows.firstRow.blockNumber() + row);
        ASSERT_TRUE(block.isValid());
        ASSERT_NE(block.layout(), nullptr);
        ASSERT_GT(block.layout()->lineCount(), 0);
        const QTextLine line = block.layout()->lineAt(0);
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        const AssistReaderTextView::PaintedCell& first = cells.at(row * 3);
        const AssistReaderTextView::PaintedCell& second = cells.at(row * 3 + 1);
        EXPECT_EQ(first.background.has_value(), row % 2 == 0);
        EXPECT_DOUBLE_EQ(origin.y() + line.y(), first.rect.top() + 6.5);
        EXPECT_DOUBLE_EQ(origin.x() + line.cursorToX(0), first.rect.left() + 10.5);
        // The right-aligned column's text ends where its cell's padding begins.
        EXPECT_NEAR(
            origin.x() + line.cursorToX(int(block.text().indexOf(u'\t', block.text().indexOf(u'\t') + 1))),
            second.rect.right() - 10.5, 0.05);
        EXPECT_EQ(second.rect.left(), first.rect.right());
        if (row > 0) {
            EXPECT_EQ(first.rect.top(), cells.at(row * 3 - 3).rect.bottom());
        }
        EXPECT_EQ(first.top.width, 1);
        EXPECT_EQ(first.left.width, 1);
    }

    // Copies give what a table gave: its cells one per line, plainly, and a bordered table, richly.
    QTextDocument asTable;
    StyledTextDocument::fill(asTable, answer(u"Before.\n\n"_s + table + u"\nAfter."_s),
                             TextPalette(test::lightPalette()));
    view->selectAll();
    view->copy();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), asTable.toPlainText());
    EXPECT_TRUE(copied->html().contains(u"border-collapse:collapse"_s)) << copied->html().toStdString();
    EXPECT_TRUE(copied->html().contains(u"<table"_s));

    // Too narrow for one line per cell: a table that wraps, its grid painted as before.
    view->resize(150, 600);
    ASSERT_EQ(view->tables().size(), 1u);
    ASSERT_NE(view->tables().front().table, nullptr);
    EXPECT_EQ(view->paintedCells(QRectF(-1e6, -1e6, 2e6, 2e6)).size(), 9);
}

// A scrolled view whose table stops fitting when it narrows sets its text again and keeps its offset, as
// it does when only the width changes.
TEST_F(AssistReaderTextViewTest, aScrolledViewKeepsItsPlaceWhenATableStopsFitting) {
    QString text;
    for (int k = 0; k < 30; ++k) text += u"Paragraph %1 of the steps taken.\n\n"_s.arg(k);
    text += u"| A cell of several words | Another cell of words |\n|---|---|\n| one | two |\n\n"_s + text;
    AssistReaderTextView view(true);
    view.setReaderText(answer(text));
    view.resize(500, 300);
    view.show();
    QApplication::processEvents();
    ASSERT_EQ(view.tables().size(), 1u);
    ASSERT_EQ(view.tables().front().table, nullptr);
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    view.resize(220, 300);
    QApplication::processEvents();
    ASSERT_NE(view.tables().front().table, nullptr);
    EXPECT_EQ(bar->value(), scrolled);
}

// A view measured at a width and then given that width lays its text out once: Qt would lay all of it out
// again for the new width. At another width it lays the text out anew.
TEST_F(AssistReaderTextViewTest, takingTheWidthItWasMeasuredAtLaysNothingOutAgain) {
    QString text;
    for (int k = 0; k < 20; ++k)
        text +=
            u"Paragraph %1 with words enough to wrap at the widths of a bubble, twice or more.\n\n"_s.arg(k);
    text += u"| Key | Value |\n|---|---|\n| alpha | 1 |\n"_s;
    AssistReaderTextView view(false);
    view.setReaderText(answer(text));
    const int height = view.heightForWidth(500);
    int laidOut = 0;
    QObject::connect(view.document()->documentLayout(), &QAbstractTextDocumentLayout::update,
                     [&laidOut] { ++laidOut; });
    view.resize(500, height);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(laidOut, 0);
    EXPECT_EQ(view.document()->size().height(), height);
    view.resize(400, view.heightForWidth(400));
    QApplication::processEvents();
    EXPECT_GT(laidOut, 0);
    EXPECT_EQ(view.document()->textWidth(), 400);
}

TEST_F(AssistReaderTextViewTest, copyingABoxGivesItsText) {
    const auto view = shown(u"Before.\n\n```\nselect 1;\n  from t;\n```\n\nAfter."_s, 500);
    QTextDocument* document = view->document();
    QTextCursor cursor(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const std::optional<StyledTextDocument::BlockBox> box =
            StyledTextDocument::blockBox(block.blockFormat());
        if (box && box->first) cursor.setPosition(block.position());
        if (box && box->last)
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    }
    view->setTextCursor(cursor);
    view->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), u"select 1;\n  from t;"_s);
    // The whole answer: the box's lines between the paragraphs, nothing added around them.
    view->selectAll();
    view->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), u"Before.\nselect 1;\n  from t;\nAfter."_s);
}

// The tool tip shown on hovering the first citation, "[1]", of `view`; empty when none shows.
QString citationToolTip(AssistReaderTextView& view) {
    const int at = int(view.toPlainText().indexOf(u"[1]"_s));
    if (at < 0) return {};
    QTextCursor cursor(view.document());
    cursor.setPosition(at + 1);
    const QPoint inside = view.cursorRect(cursor).center();
    QHelpEvent help(QEvent::ToolTip, inside, view.viewport()->mapToGlobal(inside));
    QCoreApplication::sendEvent(view.viewport(), &help);
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return tip;
}

TEST_F(AssistReaderTextViewTest, aCitationsToolTipIsItsLabel) {
    const auto view = shown(u"Read the guide [docs: the guide](https://x.test/g) today."_s, 500);
    EXPECT_EQ(citationToolTip(*view), u"docs: the guide"_s);
}

// A citation's label is the engine's text: its tool tip shows it as written and opens no image it names.
TEST_F(AssistReaderTextViewTest, aCitationsToolTipShowsItsLabelAsWritten) {
    test::LiteralTextProbe probe;
    for (const QString& text : probe.texts()) {
        SCOPED_TRACE(text.toStdString());
        const QString label = u"docs: "_s + text;
        const auto view = shown(u"Read the guide [%1](https://x.test/g) today."_s.arg(label), 500);
        QTextDocument tip;
        tip.setHtml(citationToolTip(*view));
        EXPECT_EQ(tip.toPlainText(), label);
    }
    probe.expectFifoUntouched();
}

TEST_F(AssistReaderTextViewTest, theMessageViewShowsReaderAnswersInTheReaderView) {
    qunsetenv("QUENMAR_RICH_ANSWERS");
    AssistMessageView bubble(MessageRole::quenmar, u"## Hi\n\nSee [a: b](https://x.test/)."_s, true);
    bubble.resize(500, bubble.heightForWidth(500));
    auto* view = qobject_cast<AssistReaderTextView*>(bubble.readerView());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isScrollable());
    EXPECT_TRUE(view->toPlainText().contains(u"Sources"_s));
    EXPECT_EQ(bubble.transcriptText(), u"Hi\n\nSee a: b."_s);
    EXPECT_GT(bubble.heightForWidth(500), view->heightForWidth(460));
}

TEST_F(AssistReaderTextViewTest, linksOpenOnlyThroughTheGuardedOpenerEvenWithARootAtTheTop) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dir = QDir(home.path()).canonicalPath();
    const auto write = [&](const QString& name, const QByteArray& bytes, QFile::Permissions permissions) {
        QFile file(dir + u"/"_s + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    };
    const QFile::Permissions plain = QFile::ReadOwner | QFile::WriteOwner;
    write(u"notes.md"_s, "# Notes\n", plain);
    write(u"tool"_s,
          "\x7f"
          "ELF",
          plain | QFile::ExeOwner);
    write(u"app.desktop"_s, "[Desktop Entry]\nExec=true\n", plain);
    const test::InstalledLinkRoots roots(u"/"_s);
    QList<QUrl> opened;
    AnswerLinks::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    const QUrl notes = QUrl::fromLocalFile(dir + u"/notes.md"_s);
    const QUrl tool = QUrl::fromLocalFile(dir + u"/tool"_s);
    const QUrl desktop = QUrl::fromLocalFile(dir + u"/app.desktop"_s);
    const auto view = shown(u"[doc: notes](%1) [bin: tool](%2) [entry](%3)"_s.arg(
                                notes.toString(), tool.toString(), desktop.toString()),
                            500);
    EXPECT_TRUE(view->toPlainText().contains(u"Sources"_s));
    for (const QUrl& url : {notes, tool, desktop}) emit view->anchorClicked(url);
    EXPECT_EQ(opened, QList<QUrl>{notes});
    AnswerLinks::setOpener(nullptr);
}

TEST_F(AssistReaderTextViewTest, screenshotOfAReaderAnswer) {
    QFile fixture(QStringLiteral(QUENMAR_RENDERING_GOLDEN_DIR "/reader-mixed.md"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    qunsetenv("QUENMAR_RICH_ANSWERS");
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(
        new AssistMessageView(MessageRole::quenmar, QString::fromUtf8(fixture.readAll()), true));
    layout->addStretch();
    page.resize(640, 1000);
    page.show();
    page.resize(640, page.heightForWidth(640) > 0 ? page.heightForWidth(640) : page.sizeHint().height());
    const test::Screenshots shots = test::saveScreenshots(page, u"reader-answer"_s);
    EXPECT_FALSE(shots.light.isNull());
}

TEST_F(AssistReaderTextViewTest, screenshotOfAnActivityAndEvidence) {
    const ui::FontMetricsMeasurer measurer;
    AssistActivity activity;
    activity.queries = {
        {u"ran"_s, u"select count(*) from orders"_s, {}, {}, {}, {}},
        {u"incomplete"_s,
         u"select created_at,\n       total\n  from orders\n where total > 100"_s,
         {},
         {},
         {},
         {}},
        {u"refused"_s, u"drop table orders"_s, u"not allowed"_s, {}, {}, {}},
    };
    activity.reasoning = u"The count is large, so the scan is the cost.\n\nAn index would help."_s;
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* steps = new AssistReaderTextView(true);
    steps->setReaderText(AssistReader::activity(activity, true, measurer));
    auto* findings = new AssistReaderTextView(true);
    findings->setReaderText(
        AssistReader::evidence(u"F1 The orders table has 1,204,311 rows and no index on `created_at`.\nF2 "
                               u"The report sorts every row "
                               "([pg: plan](https://x.test/plan)).\nF12 The replica was not checked."_s,
                               measurer));
    layout->addWidget(steps);
    layout->addWidget(findings);
    page.resize(560, 560);
    page.show();
    EXPECT_GT(steps->contentHeight(540), 100);
    const test::Screenshots shots = test::saveScreenshots(page, u"reader-activity"_s);
    EXPECT_FALSE(shots.light.isNull());
}

}  // namespace
}  // namespace quenmar
