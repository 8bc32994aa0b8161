#include "app/rendering/StyledTextDocument.h"

#include "app/rendering/AnswerAccent.h"
#include "app/ui/ColorRoles.h"

#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace quenmar {

TextPalette::TextPalette(const QPalette& palette) : TextPalette(palette, AnswerAccent::installed()) {}

TextPalette::TextPalette(const QPalette& palette, const AnswerAccent& accent)
    : palette_(palette), accent_(accent) {}

QColor TextPalette::color(const TextColor& color) const {
    using AccentRole = AssistAccentPalette::Role;
    const ui::ColorRoles roles(palette_);
    QColor base;
    switch (color.role) {
        case TextColorRole::label:
            base = roles.color(ui::ColorRole::label);
            break;
        case TextColorRole::secondaryLabel:
            base = roles.color(ui::ColorRole::secondaryLabel);
            break;
        case TextColorRole::tertiaryLabel:
            base = roles.color(ui::ColorRole::tertiaryLabel);
            break;
        case TextColorRole::quaternaryLabel:
        case TextColorRole::separator:
            // The faintest text colour: code backgrounds and hair lines.
            base = palette_.color(QPalette::WindowText);
            base.setAlphaF(base.alphaF() * 0.1f);
            break;
        case TextColorRole::textBackground:
            base = palette_.color(QPalette::Base);
            break;
        case TextColorRole::orange:
            base = roles.orange();
            break;
        case TextColorRole::red:
            base = roles.red();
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
    base.setAlphaF(float(base.alphaF() * color.alpha));
    return base;
}

namespace StyledTextDocument {

namespace {

Qt::Alignment qtAlignment(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::natural:
            return Qt::AlignLeading;
        case TextAlignment::left:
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

struct Piece {
    QString text;
    const TextStyle* style;
};

struct Paragraph {
    std::vector<Piece> pieces;
    const TextStyle* terminator = nullptr;  // the line end's style; none for the last paragraph
};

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

// The style that sets a paragraph: its first character's, or its line end's when it is empty.
const TextStyle* leadingStyle(const Paragraph& paragraph) {
    return paragraph.pieces.empty() ? paragraph.terminator : paragraph.pieces.front().style;
}

}  // namespace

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
    if (!style.toolTip.isEmpty()) format.setToolTip(style.toolTip);
    if (style.baselineOffset != 0) {
        const QFontMetricsF metrics(qtFont(style.font.value_or(StyledFont::system(13))));
        if (metrics.height() > 0) format.setBaselineOffset(style.baselineOffset / metrics.height() * 100);
    }
    if (style.flags != 0) format.setProperty(kRunFlagsProperty, style.flags);
    return format;
}

QTextBlockFormat blockFormat(const ParagraphStyle& paragraph) {
    QTextBlockFormat format;
    if (paragraph.lineSpacing != 0) format.setLineHeight(paragraph.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setTopMargin(paragraph.spacingBefore);
    format.setBottomMargin(paragraph.spacingAfter);
    format.setLeftMargin(paragraph.headIndent);
    format.setTextIndent(paragraph.firstLineHeadIndent - paragraph.headIndent);
    format.setAlignment(qtAlignment(paragraph.alignment));
    QList<QTextOption::Tab> tabs;
    double last = 0;
    for (const TabStop& stop : paragraph.tabStops) {
        // Qt measures tab positions from the left margin, the styles from the text's left edge.
        tabs.append(QTextOption::Tab(stop.location - paragraph.headIndent, qtTabType(stop.alignment)));
        last = std::max(last, stop.location);
    }
    if (paragraph.defaultTabInterval > 0) {
        for (double at = (std::floor(last / paragraph.defaultTabInterval) + 1) * paragraph.defaultTabInterval;
             at <= kDefaultTabReach; at += paragraph.defaultTabInterval)
            tabs.append(QTextOption::Tab(at - paragraph.headIndent, QTextOption::LeftTab));
    }
    if (!tabs.isEmpty()) format.setTabPositions(tabs);
    return format;
}

void fill(QTextDocument& document, const StyledText& text, const TextPalette& palette) {
    document.clear();
    document.setUndoRedoEnabled(false);
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(28);
    document.setDefaultTextOption(option);

    const std::vector<Paragraph> all = paragraphs(text);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (std::size_t k = 0; k < all.size(); ++k) {
        const Paragraph& paragraph = all[k];
        const TextStyle* leading = leadingStyle(paragraph);
        QTextBlockFormat block;
        if (leading && leading->paragraph) block = blockFormat(*leading->paragraph);
        if (k == 0) block.setTopMargin(0);
        if (k + 1 == all.size()) block.setBottomMargin(0);
        const QTextCharFormat lineEnd = leading ? charFormat(*leading, palette) : QTextCharFormat();
        if (k == 0) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(lineEnd);
        } else {
            cursor.insertBlock(block, lineEnd);
        }
        for (const Piece& piece : paragraph.pieces) cursor.insertText(piece.text, charFormat(*piece.style, palette));
    }
    cursor.endEditBlock();
}

}  // namespace StyledTextDocument

}  // namespace quenmar
