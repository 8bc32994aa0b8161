/*
 * Fills a text document from styled text and reads back the block properties that the filling
 * leaves for drawing and copying. `fill` resets the document and its options, then hands it to a
 * Filler, which sends each paragraph in order to a table set as rows or to the ordinary path and
 * sets the cells of Qt tables last. TextPalette turns colour roles into concrete colours for one
 * palette and accent. The property readers answer none for a block or cell whose properties are
 * missing or do not add up, so they can be asked about ordinary blocks too.
 */
#include "app/rendering/StyledTextDocument.h"

#include "app/rendering/AnswerAccent.h"
#include "app/rendering/StyledTextFill.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Tone.h"

#include <QTextDocument>

namespace quenmar {

TextPalette::TextPalette(const QPalette& palette) : TextPalette(palette, AnswerAccent::installed()) {}

// The palette is copied but the accent is held by reference, so the accent must outlive this
// object.
TextPalette::TextPalette(const QPalette& palette, const AnswerAccent& accent)
    : palette_(palette), accent_(accent) {}

// Finds the role's own colour first, then scales its alpha by the one asked for.
QColor TextPalette::color(const TextColor& color) const {
    using AccentRole = AssistAccentPalette::Role;
    // The text roles are the tones every window paints with; the accent roles are the answer's own.
    const ui::ColorRoles roles(palette_);
    QColor base;
    switch (color.role) {
        case TextColorRole::label:
            base = ui::toneColor(ui::Tone::label, roles);
            break;
        case TextColorRole::secondaryLabel:
            base = ui::toneColor(ui::Tone::secondary, roles);
            break;
        case TextColorRole::tertiaryLabel:
            base = ui::toneColor(ui::Tone::tertiary, roles);
            break;
        case TextColorRole::quaternaryLabel:
        case TextColorRole::separator:
            // The faintest text colour: code backgrounds and hair lines.
            base = palette_.color(QPalette::WindowText);
            // Scales the alpha instead of setting it, so a translucent window text gives a fainter
            // result still.
            base.setAlphaF(base.alphaF() * 0.1f);
            break;
        case TextColorRole::textBackground:
            base = palette_.color(QPalette::Base);
            break;
        case TextColorRole::orange:
            base = ui::toneColor(ui::Tone::orange, roles);
            break;
        case TextColorRole::red:
            base = ui::toneColor(ui::Tone::red, roles);
            break;
        case TextColorRole::accentText:
            base = accent_.color(AccentRole::text, palette_);
            break;
        case TextColorRole::link:
            base = accent_.color(AccentRole::link, palette_);
            break;
        case TextColorRole::bar:
            base = accent_.color(AccentRole::bar, palette_);
            break;
        case TextColorRole::bubble:
            base = accent_.color(AccentRole::bubble, palette_);
            break;
    }
    // The two alphas multiply: a separator over opaque window text has 0.1, and asked for at 0.5
    // it ends at 0.05.
    base.setAlphaF(float(base.alphaF() * color.alpha));
    return base;
}

namespace StyledTextDocument {

// A block without the place property reads as 0 and fails the inside test. The flags add up: 3 is
// the first block of a box, 1 a middle one, 5 the last, and 7 a box of a single block.
std::optional<BlockBox> blockBox(const QTextBlockFormat& format) {
    const int place = format.intProperty(kBoxPlaceProperty);
    if (!(place & kBoxInside)) return std::nullopt;
    const QVariantList outset = format.property(kBoxOutsetProperty).toList();
    if (outset.size() != 6) return std::nullopt;
    BlockBox box;
    box.first = place & kBoxFirst;
    box.last = place & kBoxLast;
    box.above = format.doubleProperty(kBoxAboveProperty);
    box.below = format.doubleProperty(kBoxBelowProperty);
    box.marginLeft = outset.at(0).toDouble();
    box.marginRight = outset.at(1).toDouble();
    box.border = {outset.at(2).toDouble(), outset.at(3).toDouble(), outset.at(4).toDouble(),
                  outset.at(5).toDouble()};
    box.borderColor = format.colorProperty(kBoxBorderColorProperty);
    // An absent property would read as an invalid colour, so its presence is tested to keep "no
    // background" apart from a colour.
    if (format.hasProperty(kBoxBackgroundProperty))
        box.background = format.colorProperty(kBoxBackgroundProperty);
    return box;
}

// The place list holds five numbers and then one alignment per column: three columns make eight
// entries, with four edges and three cells.
std::optional<TableRow> tableRow(const QTextBlockFormat& format) {
    const QVariantList place = format.property(kRowPlaceProperty).toList();
    if (place.size() < 5) return std::nullopt;
    TableRow row;
    row.row = place.at(0).toInt();
    row.rows = place.at(1).toInt();
    row.paddingTop = place.at(2).toDouble();
    row.paddingBottom = place.at(3).toDouble();
    row.basePadding = place.at(4).toDouble();
    for (qsizetype k = 5; k < place.size(); ++k) row.alignments.push_back(TextAlignment(place.at(k).toInt()));
    for (const QVariant& edge : format.property(kRowEdgesProperty).toList())
        row.edges.push_back(edge.toDouble());
    row.cells = format.property(kRowCellsProperty).toList();
    // Callers index edges and cells by column, up to `column + 1` for the edges, so lists whose
    // sizes disagree make the block count as no row.
    if (row.edges.size() != row.alignments.size() + 1 || row.cells.size() != qsizetype(row.alignments.size()))
        return std::nullopt;
    return row;
}

// Looks sit on the cell's first block alone, so later blocks are not searched.
std::optional<CellLooks> cellLooks(const QTextTableCell& cell) {
    const QTextBlockFormat first = cell.firstCursorPosition().blockFormat();
    if (!first.hasProperty(kCellLooksProperty)) return std::nullopt;
    return cellLooks(first.property(kCellLooksProperty));
}

std::optional<CellLooks> cellLooks(const QVariant& variant) {
    // A row's cell without looks is an invalid variant, which cannot convert and so answers none.
    if (!variant.canConvert<QTextFormat>()) return std::nullopt;
    const QTextTableCellFormat looks = variant.value<QTextFormat>().toTableCellFormat();
    if (!looks.isValid()) return std::nullopt;
    CellLooks result;
    result.border = {looks.leftBorder(), looks.topBorder(), looks.rightBorder(), looks.bottomBorder()};
    // One colour stands for all four sides, taken from the left border's brush.
    result.borderColor = looks.leftBorderBrush().color();
    if (looks.hasProperty(QTextFormat::BackgroundBrush)) result.background = looks.background().color();
    return result;
}

namespace {

// Runs parallel to `all`: entry k is paragraph k's box, or null when it has no leading style, no
// paragraph style or no box.
std::vector<std::shared_ptr<TextBox>> boxesOf(const std::vector<Paragraph>& all) {
    std::vector<std::shared_ptr<TextBox>> boxes(all.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        const TextStyle* leading = leadingStyle(all[k]);
        if (leading && leading->paragraph) boxes[k] = leading->paragraph->box;
    }
    return boxes;
}

}  // namespace

// Members are built in the order the class declares them, and that order matters: the boxes are
// read from `all_`, and the row tables from both. `formats_` keeps a reference to the palette,
// which must outlive the filler.
Filler::Filler(QTextDocument& document, const StyledText& text, const TextPalette& palette, double rowsWithin)
    : all_(paragraphs(text)),
      boxes_(boxesOf(all_)),
      formats_(palette),
      rowsWithin_(rowsWithin),
      rowTables_(tablesAsRows(all_, boxes_, rowsWithin)),
      cursor_(&document) {}

// Works once per Filler, since the list of tables is moved out at the end. The edit block groups
// the whole filling into one change.
std::vector<FilledTable> Filler::fill() {
    cursor_.beginEditBlock();
    for (std::size_t k = 0; k < all_.size(); ++k) {
        if (TableAsRows* rows = rowsOf(k))
            writeRowCell(k, *rows);
        else
            writeParagraph(k);
    }
    endText();
    // Cells and margins are set after the last paragraph, when what the paragraphs asked of them
    // is known.
    for (MadeTable& table : made_) finishTable(table);
    cursor_.endEditBlock();
    return std::move(tables_);
}

std::vector<FilledTable> fill(QTextDocument& document, const StyledText& text, const TextPalette& palette,
                              double rowsWithin) {
    // Leaves one empty block, which the Filler's cursor expects to begin in.
    document.clear();
    document.setUndoRedoEnabled(false);
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    // Breaks at word boundaries where it can, and inside a word when the word alone is wider than
    // the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(28);
    document.setDefaultTextOption(option);
    return Filler(document, text, palette, rowsWithin).fill();
}

}  // namespace StyledTextDocument

}  // namespace quenmar
