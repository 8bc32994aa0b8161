// Paragraphs and the boxes the view draws behind them (code, callouts, quotes, rules).

#include "app/rendering/StyledTextFill.h"

#include <algorithm>

namespace quenmar::StyledTextDocument {

namespace {

// Qt looks for the next break opportunity from every line it wraps, so laying out a word of n characters
// costs n² (an unbroken megabyte took 30 s). A word longer than this gets an invisible break opportunity
// (U+200B) after every so many characters; views leave them out of copies. `unbroken` carries the length of
// the word so far across the pieces of a paragraph.
constexpr qsizetype kLongestUnbrokenRun = 1000;

QString withBreakOpportunities(const QString& text, qsizetype& unbroken) {
    QString broken;
    qsizetype copied = 0;
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == kBreakOpportunity) {
            unbroken = 0;
            continue;
        }
        if (++unbroken <= kLongestUnbrokenRun || c.isLowSurrogate()) continue;
        broken += QStringView(text).mid(copied, i - copied);
        broken += kBreakOpportunity;
        copied = i;
        changed = true;
        unbroken = 1;
    }
    if (!changed) return text;
    broken += QStringView(text).mid(copied);
    return broken;
}

// Sets a block of `box` inside the box's padding, border and margin and marks what the view draws behind it.
// Its colours are shared between boxes that look alike, so a thousand boxes add a few formats.
void markBox(QTextBlockFormat& block, const TextBox& box, bool first, bool last, double lineSpacing,
             const std::pair<QColor, QColor>& colors) {
    const auto& [borderColor, background] = colors;
    // Qt lays a one-cell table with collapsed borders out half a pixel wider on a side with a border (and
    // below one with a border above); the blocks keep the text where the cell put it.
    const auto half = [](bool bordered) { return bordered ? 0.5 : 0.0; };
    block.setLeftMargin(block.leftMargin() + box.margin.left + box.border.left + half(box.border.left > 0) +
                        box.padding.left);
    block.setRightMargin(block.rightMargin() + box.margin.right + box.border.right +
                         half(box.border.right > 0) + box.padding.right);
    int place = kBoxInside;
    if (first) {
        // Qt sets the first block of a cell without its space above; so do the boxes.
        place |= kBoxFirst;
        const double above = box.padding.top + box.border.top + half(box.border.top > 0);
        block.setProperty(kBoxAboveProperty, above);
        block.setTopMargin(box.margin.top + above);
    }
    if (last) {
        place |= kBoxLast;
        const double below = block.bottomMargin() + box.padding.bottom + box.border.bottom +
                             half(box.border.bottom > 0 || box.border.top > 0);
        block.setProperty(kBoxBelowProperty, lineSpacing + below);
        block.setBottomMargin(below + box.margin.bottom);
    }
    block.setProperty(kBoxPlaceProperty, place);
    block.setProperty(kBoxOutsetProperty, QVariantList{box.margin.left, box.margin.right, box.border.left,
                                                       box.border.top, box.border.right, box.border.bottom});
    block.setProperty(kBoxBorderColorProperty, borderColor);
    if (background.isValid()) block.setProperty(kBoxBackgroundProperty, background);
}

}  // namespace

std::vector<Paragraph> paragraphs(const StyledText& text) {
    std::vector<Paragraph> result(1);
    for (const StyledText::Run& run : text.runs()) {
        qsizetype start = 0;
        while (start <= run.text.size()) {
            const qsizetype end = run.text.indexOf(QLatin1Char('\n'), start);
            const qsizetype stop = end < 0 ? run.text.size() : end;
            if (stop > start) result.back().pieces.push_back({run.text.mid(start, stop - start), &run.style});
            if (end < 0) break;
            result.back().terminator = &run.style;
            result.emplace_back();
            start = end + 1;
        }
    }
    return result;
}

const TextStyle* leadingStyle(const Paragraph& paragraph) {
    return paragraph.pieces.empty() ? paragraph.terminator : paragraph.pieces.front().style;
}

bool hasTab(const Paragraph& paragraph) {
    return std::any_of(paragraph.pieces.begin(), paragraph.pieces.end(),
                       [](const Piece& piece) { return piece.text.contains(QLatin1Char('\t')); });
}

void Filler::writeParagraph(std::size_t k) {
    rowAt_ = nullptr;
    const Paragraph& paragraph = all_[k];
    const TextStyle* leading = leadingStyle(paragraph);
    const std::shared_ptr<TextBox> box = boxes_[k] && boxes_[k]->table ? boxes_[k] : nullptr;
    const TextBox* drawn = boxes_[k] && !boxes_[k]->table ? boxes_[k].get() : nullptr;
    if (box != currentBox_) enterBox(box);
    QTextBlockFormat block = paragraphFormat(k, leading);
    const bool inCell = box && cell_ && cell_->box == box;
    if (inCell) setCellInsets(block, *box);
    if (!box)
        spaceAroundBoxes(block, k, drawn, leading);
    else
        boxBelow_.reset();
    if (rowsEnded_.isValid()) endRows(block, box != nullptr);
    placeParagraph(block, formats_.lineEnd(leading), k, drawn, inCell);
    qsizetype unbroken = 0;
    for (const Piece& piece : paragraph.pieces)
        cursor_.insertText(withBreakOpportunities(piece.text, unbroken), formats_.charFormat(*piece.style));
}

QTextBlockFormat Filler::paragraphFormat(std::size_t k, const TextStyle* leading) {
    QTextBlockFormat block = formats_.blockFormat(leading);
    // Qt reads a block's tab stops on every layout of it; a code line has a hundred, and most lines have no
    // tab to place.
    if (block.hasProperty(QTextFormat::TabPositions) && !hasTab(all_[k]))
        block.clearProperty(QTextFormat::TabPositions);
    if (k == 0) block.setTopMargin(0);
    if (k + 1 == all_.size()) block.setBottomMargin(0);
    return block;
}

// Sets a paragraph outside any table in the box drawn behind it, if any, and spaces it from the boxes
// around it.
void Filler::spaceAroundBoxes(QTextBlockFormat& block, std::size_t k, const TextBox* drawn,
                              const TextStyle* leading) {
    const bool first = drawn && (k == 0 || boxes_[k - 1].get() != drawn);
    const bool last = drawn && (k + 1 == all_.size() || boxes_[k + 1].get() != drawn);
    const bool afterTable = k > 0 && boxes_[k - 1] && boxes_[k - 1]->table;
    const bool beforeTable = k + 1 < all_.size() && boxes_[k + 1] && boxes_[k + 1]->table;
    const double lineSpacing = leading && leading->paragraph ? leading->paragraph->lineSpacing : 0;
    if (drawn) markBox(block, *drawn, first, last, lineSpacing, formats_.boxColors(*drawn));
    // Qt overlaps a block's space above with the space below the block before; a box's margins add to both,
    // as its table's did.
    if (first && !afterTable)
        block.setTopMargin(block.topMargin() + previousBottom_);
    else if (!drawn && boxBelow_)
        block.setTopMargin(block.topMargin() + *boxBelow_);
    if (!drawn && boxBelow_ && all_[k].pieces.empty()) {
        if (beforeTable) {
            // Between two tables an empty block kept its height. A background keeps Qt from laying an empty
            // block before a table out without it; Qt then counts its line spacing twice.
            block.setLineHeight(lineSpacing / 2, QTextBlockFormat::LineDistanceHeight);
            block.setBackground(Qt::NoBrush);
        } else {
            // An empty block right after a table took no room (Qt set it beside the table).
            block.setLineHeight(0, QTextBlockFormat::FixedHeight);
        }
    }
    boxBelow_ = last ? std::optional(block.bottomMargin()) : std::nullopt;
    previousBottom_ = block.bottomMargin();
}

void Filler::placeParagraph(const QTextBlockFormat& block, const QTextCharFormat& lineEnd, std::size_t k,
                            bool drawn, bool inCell) {
    if (freshBlock_ && drawn) {
        // Qt sets the document's first block, and one right after a table, without its space above, which
        // holds the box's margin: a hidden block goes first.
        hideBlock();
        freshBlock_ = false;
        leftTable_ = nullptr;
    }
    if (freshBlock_ && !currentTable_ && leftTable_) {
        // Qt sets a block that follows a table without the block's space above: the table's margin below
        // takes it.
        made_.back().below += block.topMargin();
        leftTable_ = nullptr;
    }
    // A cell's first line end becomes its format, set with its looks at the end; only an empty line takes
    // its height from the line end's font.
    const bool lineEndToCell = freshBlock_ && inCell;
    if (lineEndToCell) cell_->lineEnd = all_[k].pieces.empty() ? lineEnd : QTextCharFormat();
    startBlock(block, lineEnd, lineEndToCell);
}

// Fills the empty block the cursor waits in, or starts a new one.
void Filler::startBlock(const QTextBlockFormat& block, const QTextCharFormat& lineEnd, bool lineEndToCell) {
    if (freshBlock_) {
        cursor_.block().setVisible(true);
        cursor_.setBlockFormat(block);
        if (!lineEndToCell) cursor_.setBlockCharFormat(lineEnd);
    } else {
        cursor_.insertBlock(block, lineEnd);
    }
    freshBlock_ = false;
    blockBottom_ = block.bottomMargin();
}

// An empty block Qt needs around tables, out of sight.
void Filler::hideBlock() {
    QTextBlockFormat none;
    none.setLineHeight(0, QTextBlockFormat::FixedHeight);
    cursor_.setBlockFormat(none);
    cursor_.block().setVisible(false);
}

void Filler::endText() {
    if (boxBelow_) {
        // Qt leaves the last block's space below out of the document's height, which holds the margin of a
        // box that ends the text: an empty block of no height takes it.
        QTextBlockFormat spacer;
        spacer.setLineHeight(0, QTextBlockFormat::FixedHeight);
        spacer.setTopMargin(*boxBelow_);
        cursor_.insertBlock(spacer, cursor_.block().charFormat());
    }
    if (currentTable_) {
        // Nothing follows the last table: the block after it takes no room.
        leaveTable();
        hideBlock();
    }
}

}  // namespace quenmar::StyledTextDocument
