#include "app/rendering/views/AssistReaderTextView.h"

#include "app/rendering/ReaderTable.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QThread>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace quenmar {

namespace {

RunFlags flagsOf(const QTextCharFormat& format) {
    return RunFlags(format.intProperty(StyledTextDocument::kRunFlagsProperty));
}

// The block at `top` (document coordinates), or the first one for a null area: painting a long answer looks
// only at the blocks in view, found by a hit test rather than by walking the ones above.
QTextBlock firstBlockAt(const QTextDocument& text, const QRectF& area, double top) {
    if (area.isNull() || top <= 0) return text.begin();
    const int position = text.documentLayout()->hitTest(QPointF(0, top), Qt::FuzzyHit);
    QTextBlock block = position >= 0 ? text.findBlock(position) : QTextBlock();
    // The block before may reach into the area too.
    if (block.isValid() && block.previous().isValid()) block = block.previous();
    return block.isValid() ? block : text.begin();
}

}  // namespace

AssistReaderTextView::AssistReaderTextView(bool scrollable, QWidget* parent)
    : StyledTextLabel(parent), scrollable_(scrollable) {
    setObjectName(QStringLiteral("readerText"));
    if (scrollable_) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setSizePolicy(policy);
    }
    viewport()->setMouseTracking(true);
}

void AssistReaderTextView::setReaderText(StyledText text) {
    arrangedWidth_ = -1;
    setStyledText(std::move(text));
}

void AssistReaderTextView::setReaderSource(Source source) {
    arrangedWidth_ = -1;
    setStyledSource(std::move(source));
}

double AssistReaderTextView::rowsWidth() const {
    if (arrangedWidth_ > 0) return arrangedWidth_;
    return testAttribute(Qt::WA_Resized) ? containerWidth() : kBubbleTextWidth;
}

void AssistReaderTextView::fillDocument(double rowsWithin) {
    filledRowsWithin_ = rowsWithin;
    tables_ = showStyledText(rowsWithin);
    if (hasSource() && arrangedWidth_ > 0) {
        // Tables rendered afresh are fitted as the ones they replace were (rows keep the fitting they were
        // set with).
        for (const StyledTextDocument::FilledTable& filled : tables_) {
            if (!filled.table) continue;
            filled.model->apply(arrangedWidth_);
            StyledTextDocument::applyTableWidths(*filled.table, *filled.model, arrangedWidth_);
        }
    }
    QTextFrameFormat root = document()->rootFrame()->frameFormat();
    root.setLeftMargin(insetX());
    root.setRightMargin(insetX());
    root.setTopMargin(insetY());
    root.setBottomMargin(insetY());
    document()->rootFrame()->setFrameFormat(root);
    // The tables keep their last fitting; the hints it asked for went with the old text.
    if (std::any_of(tables_.begin(), tables_.end(), [](const auto& t) { return t.model->needsBreakHints(); }))
        synchronizeBreakHints();
}

void AssistReaderTextView::applyColours() {
    if (isReleased()) return;
    fillDocument(rowsWidth());
    forgetMeasures();
    if (arrangedWidth_ < 0 && width() > 0 && laidOutWidth_ >= 0) arrange(containerWidth());
    updateGeometry();
    viewport()->update();
}

void AssistReaderTextView::showTextAgain() {
    fillDocument(filledRowsWithin_);
    // Given another width meanwhile, the view fits its tables to it now.
    if (laidOutWidth_ >= 0 && width() > 0) arrange(containerWidth());
}

void AssistReaderTextView::documentReleased() {
    tables_.clear();
}

double AssistReaderTextView::containerWidth() const {
    return viewport()->width() - 2 * insetX();
}

void AssistReaderTextView::arrange(double width) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (width < kMinimumArrangeWidth || std::abs(width - arrangedWidth_) <= 0.5 || arranging_ ||
        isReleased() || document()->isEmpty())
        return;
    arranging_ = true;
    arrangedWidth_ = width;
    // A table set as rows that stops fitting becomes a table that wraps its cells: the text is set again.
    if (std::any_of(tables_.begin(), tables_.end(), [&](const StyledTextDocument::FilledTable& filled) {
            return !filled.table && !filled.model->fitsOnOneLine(width);
        })) {
        // A new document starts scrolled to the top: a scrolled view keeps its offset, as it does when only
        // the width changes.
        const int scrolled = verticalScrollBar()->value();
        fillDocument(rowsWidth());
        forgetMeasures();
        if (scrollable_ && scrolled > 0) {
            document()->documentLayout()->documentSize();
            verticalScrollBar()->setValue(scrolled);
        }
    }
    bool changed = false;
    bool needed = false;
    for (const StyledTextDocument::FilledTable& filled : tables_) {
        if (!filled.table) continue;
        const bool before = filled.model->needsBreakHints();
        filled.model->apply(width);
        StyledTextDocument::applyTableWidths(*filled.table, *filled.model, width);
        changed = changed || before != filled.model->needsBreakHints();
        needed = needed || filled.model->needsBreakHints();
    }
    if (changed || needed) synchronizeBreakHints();
    arranging_ = false;
    viewport()->update();
}

void AssistReaderTextView::synchronizeBreakHints() {
    QTextDocument* text = document();
    QTextCursor cursor(text);
    cursor.beginEditBlock();
    // Every hint out first, last to first, so that positions stay valid.
    QList<std::pair<int, int>> hints;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (flagsOf(it.fragment().charFormat()) & RunFlag::readerBreakHint)
                hints.append({it.fragment().position(), it.fragment().length()});
    for (qsizetype k = hints.size(); k > 0; --k) {
        cursor.setPosition(hints.at(k - 1).first);
        cursor.setPosition(hints.at(k - 1).first + hints.at(k - 1).second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Then a hint after every break character inside a word, in the cells of tables that need them.
    QList<int> positions;
    for (const StyledTextDocument::FilledTable& filled : tables_) {
        if (!filled.table || !filled.model->needsBreakHints()) continue;
        const int end = filled.table->lastPosition();
        for (int p = filled.table->firstPosition(); p + 1 < end; ++p) {
            if (!ReaderTable::isBreakCharacter(text->characterAt(p))) continue;
            const QChar next = text->characterAt(p + 1);
            if (next == QLatin1Char(' ') || next == QChar::ParagraphSeparator || next == QLatin1Char('\n') ||
                next == QChar(QChar::LineSeparator) || next == QChar(0xfdd0) || next == QChar(0xfdd1))
                continue;
            positions.append(p + 1);
        }
    }
    for (qsizetype k = positions.size(); k > 0; --k) {
        cursor.setPosition(positions.at(k - 1));
        QTextCharFormat format = cursor.charFormat();
        format.setProperty(StyledTextDocument::kRunFlagsProperty,
                           int(flagsOf(format) | RunFlag::readerBreakHint));
        cursor.insertText(QString(StyledTextDocument::kBreakOpportunity), format);
    }
    cursor.endEditBlock();
    forgetMeasures();
}

int AssistReaderTextView::breakHintCount() const {
    int count = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (flagsOf(it.fragment().charFormat()) & RunFlag::readerBreakHint)
                count += it.fragment().length();
    return count;
}

qreal AssistReaderTextView::contentHeight(qreal width) {
    const qreal container = std::max(width - 2 * insetX(), 1.0);
    // Fitting a table lays out the text up to it again. A view never given a size lays out nothing until it
    // is measured below (a null page size holds Qt's layout back), rather than at the width it has by
    // default.
    if (!testAttribute(Qt::WA_Resized)) document()->setPageSize(QSizeF(0, 0));
    arrange(container);
    return std::ceil(documentSize(std::max(width, 1.0), true));
}

int AssistReaderTextView::measureHeight(int width) const {
    auto* self = const_cast<AssistReaderTextView*>(this);
    const int height = int(self->contentHeight(width));
    // Measuring fits the tables to the width asked about; the view keeps showing its own.
    if (laidOutWidth_ > 0 && std::abs(width - laidOutWidth_) > 0.5) self->arrange(containerWidth());
    return height;
}

QSize AssistReaderTextView::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : int(kDefaultWidth);
    return {width, heightForWidth(width)};
}

QSize AssistReaderTextView::minimumSizeHint() const {
    // Layouts ask for the height at the width they give (height for width).
    return {int(kMinimumArrangeWidth), 0};
}

void AssistReaderTextView::resizeEvent(QResizeEvent* event) {
    StyledTextLabel::resizeEvent(event);
    if (std::abs(width() - laidOutWidth_) > 0.5) {
        laidOutWidth_ = width();
        // A view that let go of its document fits its tables when it makes it again.
        arrange(containerWidth());
        updateGeometry();
    }
}

QList<QRectF> AssistReaderTextView::inlineCodeRects(const QRectF& within) const {
    QList<QRectF> rects;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (QTextBlock block = firstBlockAt(*document(), within, within.top() + scroll.y()); block.isValid();
         block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines || !block.isVisible()) continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft() - scroll;
        if (!within.isNull() && origin.y() > within.bottom()) break;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!(flagsOf(fragment.charFormat()) & RunFlag::readerInlineCode)) continue;
            const int start = fragment.position() - block.position();
            const int end = start + fragment.length();
            for (int k = 0; k < lines->lineCount(); ++k) {
                const QTextLine line = lines->lineAt(k);
                const int from = std::max(start, line.textStart());
                const int to = std::min(end, line.textStart() + line.textLength());
                if (from >= to) continue;
                const qreal x1 = line.cursorToX(from);
                const qreal x2 = line.cursorToX(to);
                rects.append(QRectF(origin.x() + std::min(x1, x2) - 1.5, origin.y() + line.y(),
                                    std::abs(x2 - x1) + 3, line.height()));
            }
        }
    }
    return rects;
}

QList<AssistReaderTextView::PaintedBox> AssistReaderTextView::paintedBoxes(const QRectF& within) const {
    QList<PaintedBox> boxes;
    QTextDocument* text = document();
    QAbstractTextDocumentLayout* layout = text->documentLayout();
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // Boxes are blocks of the root frame, as wide as its text.
    const QTextFrameFormat root = text->rootFrame()->frameFormat();
    const double left = root.leftMargin() + root.border() + root.padding();
    const double right = layout->frameBoundingRect(text->rootFrame()).width() - root.rightMargin() -
                         root.border() - root.padding();
    // From the first block of the box the area begins in.
    QTextBlock from = firstBlockAt(*text, within, within.top() + scroll.y());
    for (std::optional<StyledTextDocument::BlockBox> box = StyledTextDocument::blockBox(from.blockFormat());
         box && !box->first && from.previous().isValid();
         box = StyledTextDocument::blockBox(from.blockFormat()))
        from = from.previous();
    std::optional<double> top;
    for (QTextBlock block = from; block.isValid(); block = block.next()) {
        const std::optional<StyledTextDocument::BlockBox> box =
            StyledTextDocument::blockBox(block.blockFormat());
        if (!box) {
            if (!top && layout->blockBoundingRect(block).top() - scroll.y() > within.bottom()) break;
            continue;
        }
        const QRectF rect = layout->blockBoundingRect(block);
        if (box->first) top = rect.top() - box->above;
        if (!box->last || !top) continue;
        // Qt's cell ended a border's width early on the sides below and right.
        const QRectF outer(QPointF(left + box->marginLeft, *top),
                           QPointF(right - box->marginRight - box->border.right,
                                   rect.bottom() + box->below - box->border.bottom));
        top.reset();
        if (outer.translated(-scroll).intersects(within)) boxes.append({outer.translated(-scroll), *box});
        if (outer.top() - scroll.y() > within.bottom()) break;
    }
    return boxes;
}

QList<AssistReaderTextView::PaintedCell> AssistReaderTextView::paintedCells(const QRectF& within) const {
    QList<PaintedCell> cells;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF area = within.translated(scroll);
    // A cell's outer edges, from where Qt set its first block: cells are aligned to their top, a cell's
    // first block is set without its space above, and a block's rectangle starts before its margin.
    const auto topLeft = [&](const QTextTable& table, int row, int column) {
        const QTextTableCell cell = table.cellAt(row, column);
        const QTextCharFormat cellFormat = cell.format();
        const QRectF text = layout->blockBoundingRect(cell.firstCursorPosition().block());
        const auto padding = [&](QTextFormat::Property property) {
            return cellFormat.hasProperty(property) ? cellFormat.doubleProperty(property)
                                                    : table.format().cellPadding();
        };
        return QPointF(text.left() - padding(QTextFormat::TableCellLeftPadding),
                       text.top() - padding(QTextFormat::TableCellTopPadding));
    };
    // The outer edges of a table's cells: Qt places a table's bounding rectangle at its first cell's text,
    // with the table's size, and rounds its margins to whole pixels.
    struct Extent {
        QPointF origin;
        double right = 0;
        double bottom = 0;
    };
    const auto extentOf = [&](QTextTable& table) {
        const QTextTableFormat format = table.format();
        const auto rounded = [](double margin) { return std::floor(margin + 0.5); };
        const QSizeF size = layout->frameBoundingRect(&table).size();
        const QPointF origin = topLeft(table, 0, 0);
        return Extent{
            origin, origin.x() - rounded(format.leftMargin()) + size.width() - rounded(format.rightMargin()),
            origin.y() - rounded(format.topMargin()) + size.height() - rounded(format.bottomMargin())};
    };
    // A table's grid, however it was set: its rows' tops (the outer edge above), its bottom, its column
    // edges and its cells' looks.
    struct Grid {
        int rows = 0;
        int columns = 0;
        std::function<double(int)> rowTop;
        double bottom = 0;
        std::vector<double> lefts;  // columns + 1
        std::function<std::optional<StyledTextDocument::CellLooks>(int, int)> looksAt;
    };
    // A table set as rows: its row blocks follow each other, the cells' padding around their text.
    const auto rowBlock = [&](const StyledTextDocument::FilledTable& filled, int row) {
        return document()->findBlockByNumber(filled.firstRow.blockNumber() + row);
    };
    const auto textTop = [&](const QTextBlock& block) {
        const QTextLayout* lines = block.layout();
        const double line = lines && lines->lineCount() > 0 ? lines->lineAt(0).y() : 0;
        return layout->blockBoundingRect(block).top() + line;
    };
    const auto rowsGrid = [&](const StyledTextDocument::FilledTable& filled) -> std::optional<Grid> {
        const std::optional<StyledTextDocument::TableRow> first =
            StyledTextDocument::tableRow(filled.firstRow.blockFormat());
        if (!first || first->rows <= 0) return std::nullopt;
        const QTextBlock last = rowBlock(filled, first->rows - 1);
        // A block's rectangle starts before its margins, at the frame's left.
        const double origin = layout->blockBoundingRect(filled.firstRow).left();
        Grid grid;
        grid.rows = first->rows;
        grid.columns = int(first->alignments.size());
        for (const double edge : first->edges) grid.lefts.push_back(origin + edge);
        const double paddingTop = first->paddingTop;
        grid.rowTop = [&, paddingTop, filled](int row) {
            return textTop(rowBlock(filled, row)) - paddingTop;
        };
        // A block's rectangle leaves out the distance added below its last line.
        const QTextBlockFormat lastFormat = last.blockFormat();
        const double distance =
            lastFormat.lineHeightType() == QTextBlockFormat::LineDistanceHeight ? lastFormat.lineHeight() : 0;
        grid.bottom = layout->blockBoundingRect(last).bottom() + distance + first->paddingBottom;
        grid.looksAt = [&, filled](int row, int column) -> std::optional<StyledTextDocument::CellLooks> {
            const std::optional<StyledTextDocument::TableRow> at =
                StyledTextDocument::tableRow(rowBlock(filled, row).blockFormat());
            if (!at || column >= at->cells.size()) return std::nullopt;
            return StyledTextDocument::cellLooks(at->cells.at(column));
        };
        return grid;
    };
    const auto tableGrid = [&](QTextTable& table) {
        const Extent extent = extentOf(table);
        Grid grid;
        grid.rows = table.rows();
        grid.columns = table.columns();
        grid.lefts.assign(std::size_t(grid.columns) + 1, extent.right);
        for (int column = 0; column < grid.columns; ++column)
            grid.lefts[std::size_t(column)] = topLeft(table, 0, column).x();
        grid.rowTop = [&, table = &table](int row) { return topLeft(*table, row, 0).y(); };
        grid.bottom = extent.bottom;
        grid.looksAt = [table = &table](int row, int column) {
            return StyledTextDocument::cellLooks(table->cellAt(row, column));
        };
        return grid;
    };
    const auto gridOf = [&](const StyledTextDocument::FilledTable& filled) -> std::optional<Grid> {
        if (!filled.table) return rowsGrid(filled);
        if (filled.table->rows() == 0 || filled.table->columns() == 0) return std::nullopt;
        return tableGrid(*filled.table);
    };
    // Tables follow each other down the text: the first one in view is found by halving.
    std::size_t from = 0;
    for (std::size_t low = 0, high = tables_.size(); low < high;) {
        const std::size_t middle = (low + high) / 2;
        const std::optional<Grid> grid = gridOf(tables_[middle]);
        if (grid && grid->bottom < area.top()) {
            from = low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (std::size_t index = from; index < tables_.size(); ++index) {
        const std::optional<Grid> found = gridOf(tables_[index]);
        if (!found) continue;
        const Grid& grid = *found;
        const int rows = grid.rows;
        const int columns = grid.columns;
        if (grid.rowTop(0) - 1 > area.bottom()) break;
        if (grid.bottom < area.top()) continue;
        const double bottom = grid.bottom;
        const std::vector<double>& lefts = grid.lefts;
        // The first row whose cells reach into the area: the last one that starts above it, with the line
        // above the next one.
        int first = 0;
        for (int low = 1, high = rows - 1; low <= high;) {
            const int middle = (low + high) / 2;
            if (grid.rowTop(middle) - 1 <= area.top()) {
                first = middle;
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        double top = grid.rowTop(first);
        for (int row = first; row < rows && top <= area.bottom() + 1; ++row) {
            const double next = row + 1 < rows ? grid.rowTop(row + 1) : bottom;
            for (int column = 0; column < columns; ++column) {
                const auto looksAt = [&](int r, int c) -> std::optional<StyledTextDocument::CellLooks> {
                    if (r < 0 || c < 0 || r >= rows || c >= columns) return std::nullopt;
                    return grid.looksAt(r, c);
                };
                const auto own = looksAt(row, column);
                const auto above = looksAt(row - 1, column);
                const auto before = looksAt(row, column - 1);
                const auto after = looksAt(row, column + 1);
                const auto below = looksAt(row + 1, column);
                // The wider line wins; between equals, the one of the cell above or before.
                const auto line = [](const auto& mine, double BoxEdges::*side, const auto& theirs,
                                     double BoxEdges::*facing, bool theirsFirst) {
                    const double a = mine ? (*mine).border.*side : 0;
                    const double b = theirs ? (*theirs).border.*facing : 0;
                    if (b > a || (b == a && theirsFirst && theirs))
                        return PaintedLine{b, theirs->borderColor};
                    return mine ? PaintedLine{a, mine->borderColor} : PaintedLine{};
                };
                PaintedCell cell;
                cell.left = line(own, &BoxEdges::left, before, &BoxEdges::right, true);
                cell.top = line(own, &BoxEdges::top, above, &BoxEdges::bottom, true);
                cell.right = line(own, &BoxEdges::right, after, &BoxEdges::left, false);
                cell.bottom = line(own, &BoxEdges::bottom, below, &BoxEdges::top, false);
                if (own) cell.background = own->background;
                if (!cell.background &&
                    cell.left.width + cell.top.width + cell.right.width + cell.bottom.width == 0)
                    continue;
                const auto belowLeft = looksAt(row + 1, column - 1);
                const auto belowRight = looksAt(row + 1, column + 1);
                cell.leftGoesOn = line(below, &BoxEdges::left, belowLeft, &BoxEdges::right, true).width > 0;
                cell.rightGoesOn =
                    line(below, &BoxEdges::right, belowRight, &BoxEdges::left, false).width > 0;
                cell.rect = QRectF(QPointF(lefts[std::size_t(column)], top),
                                   QPointF(lefts[std::size_t(column) + 1], next))
                                .translated(-scroll);
                cells.append(cell);
            }
            top = next;
        }
    }
    return cells;
}

void AssistReaderTextView::paintEvent(QPaintEvent* event) {
    restore();
    {
        QPainter painter(viewport());
        for (const PaintedBox& box : paintedBoxes(event->rect())) {
            // As Qt painted a cell's collapsed border: the borders above and left outside the background,
            // those below and right over it, and each corner once.
            const QRectF& r = box.rect;
            const BoxEdges& border = box.looks.border;
            const QColor& color = box.looks.borderColor;
            if (box.looks.background)
                painter.fillRect(
                    QRectF(QPointF(r.left() + border.left, r.top() + border.top), r.bottomRight()),
                    *box.looks.background);
            const double inner = r.height() - border.top - border.bottom;
            painter.fillRect(QRectF(r.left(), r.top(), r.width(), border.top), color);
            painter.fillRect(QRectF(r.left(), r.bottom() - border.bottom, r.width(), border.bottom), color);
            painter.fillRect(QRectF(r.left(), r.top() + border.top, border.left, inner), color);
            painter.fillRect(QRectF(r.right() - border.right, r.top() + border.top, border.right, inner),
                             color);
        }
        for (const PaintedCell& cell : paintedCells(event->rect())) {
            // As Qt painted a cell with collapsed borders: its background, then its lines, each half outside
            // the cell (rounded out above and left). A line across ends short of a line down at its ends, a
            // line down short of the same line in the cell below; shared lines are painted by both cells.
            const QRectF& r = cell.rect;
            if (cell.background) painter.fillRect(r, *cell.background);
            const auto half = [](const PaintedLine& line) { return std::ceil(line.width / 2); };
            const double up = r.top() - half(cell.top);
            const double from = r.left() - (cell.left.width > 0 ? 0 : half(cell.top));
            const double to = r.right() - (cell.right.width > 0 ? half(cell.right) : 0);
            const auto across = [&](const PaintedLine& line, double y) {
                if (line.width > 0) painter.fillRect(QRectF(from, y, to - from, line.width), line.color);
            };
            const auto down = [&](const PaintedLine& line, double x, bool goesOn) {
                const double end = r.bottom() - (goesOn ? half(line) : 0);
                if (line.width > 0) painter.fillRect(QRectF(x, up, line.width, end - up), line.color);
            };
            across(cell.top, up);
            down(cell.left, r.left() - half(cell.left), cell.leftGoesOn);
            down(cell.right, r.right() - cell.right.width + std::floor(cell.right.width / 2),
                 cell.rightGoesOn);
            across(cell.bottom, r.bottom() - cell.bottom.width + std::floor(cell.bottom.width / 2));
        }
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Text);
        fill.setAlphaF(0.075f);
        for (const QRectF& rect : inlineCodeRects(event->rect())) {
            QPainterPath path;
            path.addRoundedRect(rect, 3, 3);
            painter.fillPath(path, fill);
        }
    }
    StyledTextLabel::paintEvent(event);
}

bool AssistReaderTextView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        restore();
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at =
            QPointF(help->pos()) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
        const int position = document()->documentLayout()->hitTest(at, Qt::ExactHit);
        QString tip;
        if (position >= 0) {
            QTextCursor cursor(document());
            cursor.setPosition(position);
            cursor.movePosition(QTextCursor::NextCharacter);
            tip = cursor.charFormat().toolTip();
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return StyledTextLabel::viewportEvent(event);
}

void AssistReaderTextView::wheelEvent(QWheelEvent* event) {
    if (scrollable_)
        QTextBrowser::wheelEvent(event);
    else
        StyledTextLabel::wheelEvent(event);
}

}  // namespace quenmar
