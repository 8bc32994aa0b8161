#pragma once

// The adapter from styled text to Qt's text document, which wraps, selects, copies, hit-tests links and
// lays out what views show. Colours are resolved here, for one palette: views convert again when their
// palette or the accent changes.
//
// AppKit-like paragraph styles map onto block formats: line spacing is added line distance, the head
// indent is the left margin with the first line's indent relative to it, and a default tab interval
// becomes explicit tab positions (a Qt block has none of its own). A run's baseline offset in pixels
// becomes Qt's percentage of the font's height; its flags are kept in a property of its format.

#include "app/rendering/StyledText.h"

#include <QColor>
#include <QPalette>
#include <QTextBlockFormat>
#include <QTextCharFormat>

class QTextDocument;

namespace quenmar {

class AnswerAccent;

// The colours of the roles for one palette.
class TextPalette {
public:
    explicit TextPalette(const QPalette& palette);
    TextPalette(const QPalette& palette, const AnswerAccent& accent);

    QColor color(const TextColor& color) const;
    QColor color(TextColorRole role) const { return color(TextColor(role)); }

private:
    QPalette palette_;
    const AnswerAccent& accent_;
};

namespace StyledTextDocument {

// The char-format property holding a run's RunFlags.
inline constexpr int kRunFlagsProperty = QTextFormat::UserProperty + 1;
// Tab stops made from a default tab interval reach this far.
inline constexpr double kDefaultTabReach = 3000;

QTextCharFormat charFormat(const TextStyle& style, const TextPalette& palette);
QTextBlockFormat blockFormat(const ParagraphStyle& paragraph);

// Replaces the content of `document` with `text`. The first paragraph's space above and the last one's
// space below are left out: whatever holds the text sets the space around it.
void fill(QTextDocument& document, const StyledText& text, const TextPalette& palette);

}  // namespace StyledTextDocument

}  // namespace quenmar
