/*
 * Turns text, paragraph and box styles into Qt character, block, tab and cell formats. The free
 * functions build a format from scratch, leaving a property unset where the style says nothing.
 * The FillFormats methods wrap them: each strips what the format doesn't depend on, then looks for
 * a format made earlier for an equal style before making one. Character and block formats are
 * looked up with a hash from keyOf, cell looks and box colours by a linear search. Stored formats
 * and colours hold colours already taken from the palette.
 */
#include "app/rendering/StyledTextFill.h"

#include "app/ui/LiteralText.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quenmar::StyledTextDocument {

namespace {

Qt::Alignment qtAlignment(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::natural:
            return Qt::AlignLeading;
        case TextAlignment::left:
            // Without AlignAbsolute Qt mirrors left and right in a right-to-left paragraph;
            // natural, set as AlignLeading, is meant to follow the direction.
            return Qt::AlignLeft | Qt::AlignAbsolute;
        case TextAlignment::center:
            return Qt::AlignHCenter;
        case TextAlignment::right:
            return Qt::AlignRight | Qt::AlignAbsolute;
        case TextAlignment::justified:
            return Qt::AlignJustify;
    }
    return Qt::AlignLeading;
}

std::size_t mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Tab stops count only by their number and the box not at all, so paragraphs whose stops merely
// stand elsewhere share a key. Equal keys don't mean equal styles.
std::size_t keyOf(const ParagraphStyle& p) {
    std::size_t key = std::hash<double>()(p.lineSpacing);
    for (const double value :
         {p.spacingBefore, p.spacingAfter, p.firstLineHeadIndent, p.headIndent, p.defaultTabInterval})
        key = mix(key, std::hash<double>()(value));
    return mix(mix(key, std::size_t(p.tabStops.size())), std::size_t(p.alignment));
}

// The tool tip and baseline offset stay out of the key, so styles that differ only there collide;
// the style itself has to go along with its key in a lookup.
std::size_t keyOf(const TextStyle& s) {
    std::size_t key = 0;
    if (s.font)
        key = mix(mix(mix(std::hash<double>()(s.font->size), std::size_t(s.font->weight)),
                      std::size_t(s.font->family)),
                  s.font->italic);
    if (s.foreground)
        key = mix(mix(key, std::size_t(s.foreground->role) + 1), std::hash<double>()(s.foreground->alpha));
    if (s.background)
        key = mix(mix(key, std::size_t(s.background->role) + 1), std::hash<double>()(s.background->alpha));
    // Underline takes bit 0, strikethrough bit 1 and the flags the bits from 2 up: struck-through
    // text with flags 1 gives 2 | 4 = 6.
    key = mix(key, std::size_t(s.underline) | std::size_t(s.strikethrough) << 1 | std::size_t(s.flags) << 2);
    if (s.link) key = mix(key, qHash(s.link->toString()));
    if (s.paragraph) key = mix(key, keyOf(*s.paragraph));
    return key;
}

// Boxes differ in their place in a table, rarely in their looks (or in those of their table).
TextBox looksOf(const TextBox& box) {
    TextBox looks = box;
    looks.table.reset();
    looks.row = looks.column = 0;
    looks.widthPercent = 0;
    return looks;
}

// A cell's looks as collapsed borders drew them: its borders, their colour, its background and its own
// padding where it differs from its table's.
QTextTableCellFormat cellLooksFormat(const TextBox& box, double tablePadding, const TextPalette& palette) {
    QTextTableCellFormat format;
    // A padding equal to the table's stays unset, so a reader of these looks has to take a missing
    // one as the table's padding.
    const auto pad = [&](QTextFormat::Property property, double value) {
        if (value != tablePadding) format.setProperty(property, value);
    };
    pad(QTextFormat::TableCellLeftPadding, box.padding.left);
    pad(QTextFormat::TableCellTopPadding, box.padding.top);
    pad(QTextFormat::TableCellRightPadding, box.padding.right);
    pad(QTextFormat::TableCellBottomPadding, box.padding.bottom);
    format.setLeftBorder(box.border.left);
    format.setTopBorder(box.border.top);
    format.setRightBorder(box.border.right);
    format.setBottomBorder(box.border.bottom);
    format.setBorderBrush(QBrush(palette.color(box.borderColor)));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    if (box.background) format.setBackground(palette.color(*box.background));
    return format;
}

}  // namespace

QTextOption::TabType qtTabType(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::center:
            return QTextOption::CenterTab;
        case TextAlignment::right:
            return QTextOption::RightTab;
        case TextAlignment::natural:
        case TextAlignment::left:
        case TextAlignment::justified:
            break;
    }
    return QTextOption::LeftTab;
}

QTextCharFormat charFormat(const TextStyle& style, const TextPalette& palette) {
    QTextCharFormat format;
    if (style.font) format.setFont(qtFont(*style.font));
    if (style.foreground) format.setForeground(palette.color(*style.foreground));
    if (style.background) format.setBackground(palette.color(*style.background));
    if (style.underline) format.setFontUnderline(true);
    if (style.strikethrough) format.setFontStrikeOut(true);
    if (style.link) {
        format.setAnchor(true);
        format.setAnchorHref(style.link->toString(QUrl::FullyEncoded));
    }
    // Every text view shows a format's tip as rich text when it looks like markup.
    if (!style.toolTip.isEmpty()) format.setToolTip(ui::literalToolTip(style.toolTip));
    if (style.baselineOffset != 0) {
        // Qt takes the offset as a percentage of the font's height: 4 in a font 16 high gives 25.
        // A style without a font is measured at system size 13, though its format still sets no
        // font.
        const QFontMetricsF metrics(qtFont(style.font.value_or(StyledFont::system(13))));
        if (metrics.height() > 0) format.setBaselineOffset(style.baselineOffset / metrics.height() * 100);
    }
    if (style.flags != 0) format.setProperty(kRunFlagsProperty, int(style.flags));
    return format;
}

QTextBlockFormat blockFormat(const ParagraphStyle& paragraph) {
    QTextBlockFormat format;
    if (paragraph.lineSpacing != 0)
        format.setLineHeight(paragraph.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setTopMargin(paragraph.spacingBefore);
    format.setBottomMargin(paragraph.spacingAfter);
    format.setLeftMargin(paragraph.headIndent);
    format.setTextIndent(paragraph.firstLineHeadIndent - paragraph.headIndent);
    format.setAlignment(qtAlignment(paragraph.alignment));
    QList<QTextOption::Tab> tabs;
    double last = 0;
    for (const TabStop& stop : paragraph.tabStops) {
        // Qt measures tab positions from where the first line starts, the styles from the text's left edge.
        tabs.append(
            QTextOption::Tab(stop.location - paragraph.firstLineHeadIndent, qtTabType(stop.alignment)));
        last = std::max(last, stop.location);
    }
    if (paragraph.defaultTabInterval > 0) {
        // Default stops start at the first multiple of the interval strictly beyond the last
        // explicit stop: with interval 28, a last stop at 50 gives 56, one at 56 gives 84. Both
        // are measured from the text's left edge; only the appended position is shifted.
        for (double at = (std::floor(last / paragraph.defaultTabInterval) + 1) * paragraph.defaultTabInterval;
             at <= kDefaultTabReach; at += paragraph.defaultTabInterval)
            tabs.append(QTextOption::Tab(at - paragraph.firstLineHeadIndent, QTextOption::LeftTab));
    }
    if (!tabs.isEmpty()) format.setTabPositions(tabs);
    return format;
}

QTextCharFormat FillFormats::charFormat(const TextStyle& style) {
    TextStyle runOnly = style;
    // The paragraph has no effect on a character format, so runs that differ only in it share one.
    runOnly.paragraph.reset();
    return charFormats_.get(runOnly, keyOf(runOnly),
                            [&] { return StyledTextDocument::charFormat(runOnly, palette_); });
}

QTextCharFormat FillFormats::lineEnd(const TextStyle* leading) {
    return leading ? charFormat(*leading) : QTextCharFormat();
}

QTextBlockFormat FillFormats::blockFormat(const TextStyle* leading) {
    if (!leading || !leading->paragraph) return QTextBlockFormat();
    ParagraphStyle unboxed = *leading->paragraph;
    unboxed.box.reset();
    return blockFormats_.get(unboxed, keyOf(unboxed),
                             [&] { return StyledTextDocument::blockFormat(unboxed); });
}

QTextFormat FillFormats::cellLooks(const TextBox& box, double tablePadding) {
    // The table's padding is part of the match because it decides which paddings the format sets:
    // the same box in another table may need another format.
    std::pair<TextBox, double> looks{looksOf(box), tablePadding};
    for (const auto& [known, format] : cellFormats_)
        if (known == looks) return format;
    cellFormats_.emplace_back(looks, cellLooksFormat(looks.first, tablePadding, palette_));
    return cellFormats_.back().second;
}

std::pair<QColor, QColor> FillFormats::boxColors(const TextBox& box) {
    const auto known = std::find_if(boxColors_.begin(), boxColors_.end(),
                                    [&](const auto& colors) { return colors.first == box; });
    if (known != boxColors_.end()) return known->second;
    // An invalid QColor stands for a box without background.
    boxColors_.emplace_back(box, std::pair(palette_.color(box.borderColor),
                                           box.background ? palette_.color(*box.background) : QColor()));
    return boxColors_.back().second;
}

}  // namespace quenmar::StyledTextDocument
