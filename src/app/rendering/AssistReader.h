#pragma once

// The reader renderer: an answer laid out for reading. Code and tables sit in boxes; the engine's fixed
// phrases (notes, caveats, the lists of what was read) sit in tinted callout boxes with a coloured bar;
// headings, rules, quotes and nested lists follow Markdown; links whose label reads "name: detail" become
// numbered citations gathered under "Sources" at the end. The activity and evidence under an answer are
// rendered by the same builder, smaller.
//
// Lines are recognised with the Markdown renderer's classifiers and styled inline by its inline styling,
// through `ReaderInline`. Each call makes a fresh `Builder`; it appends one `Piece` per paragraph and
// assembles them at the end. Pure: fonts and colours are named (see StyledText.h), widths come from the
// measurer (the code font's tab interval, the tables' measures).

#include "app/assistwindow/core/ActivityLines.h"
#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/StyledText.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace quenmar {

namespace ui {
class TextMeasurer;
}

// The inline context of one reader rendering: the size and colour the current block wants its inline text
// in, and the sources its citations numbered, in order of first citation (a source's number is its
// position + 1).
class ReaderInline final : public AssistMarkdown::ReaderContext {
public:
    struct Source {
        QString address;  // as written
        QUrl url;         // of its first citation
        QStringList labels;

        bool operator==(const Source&) const = default;
    };

    ReaderInline(double size, const TextColor& color) : bodySize_(size), color_(color) {}

    void setBodySize(double size) { bodySize_ = size; }
    void setColor(const TextColor& color) { color_ = color; }
    const TextColor& color() const { return color_; }
    const QList<Source>& sources() const { return sources_; }

    StyledText body(const QString& text, const AssistMarkdown::Traits& traits) override;
    // Monospaced at 0.92 of the body size (halves to even), flagged so that the view paints its background.
    StyledText code(const QString& text) override;
    // "[n]" for a link whose label has a name, a colon and a detail and whose address renders as a link;
    // none otherwise.
    std::optional<StyledText> citation(const QString& label, const QString& address) override;
    double bodySize() const override { return bodySize_; }

private:
    double bodySize_;
    TextColor color_;
    QList<Source> sources_;
    QHash<QString, int> numbers_;
};

namespace AssistReader {

// On when rich answers are on and QUENMAR_READER_ANSWERS, lower-cased, is not "0", "off", "false" or "no";
// read on every call. Every bubble, activity and evidence block is made with it.
bool enabled();

// One paragraph of a rendering, without its line end.
struct Piece {
    StyledText text;
    ParagraphStyle style;
    bool callout = false;
    bool rule = false;
    std::optional<TextStyle> terminator;  // the line end's attributes; none: the text's first character's
};

// The words of a line that may be a heading: leading "#" marks, enclosing "**" and a trailing colon gone.
QString headingWords(const QString& trimmed);

// A whole answer. `bar` colours the callouts' bars; none: the tint at 0.55.
StyledText attributed(const QString& text, const TextColor& tint, const std::optional<TextColor>& bar,
                      const ui::TextMeasurer& measurer);
// What the engine did for one question: its steps, then its reasoning under "Thinking:".
StyledText activity(const AssistActivity& activity, bool showingReasoning, const ui::TextMeasurer& measurer);
// The findings an answer rests on; finding numbers that start a line stand out.
StyledText evidence(const QString& supporting, const ui::TextMeasurer& measurer);

// The state of one rendering.
class Builder {
public:
    enum class Region { none, untilHeading, bullets };

    struct Values {
        TextColor tint;
        TextColor bar;
        double size = 15;
        TextColor baseColor;
        double paragraphHang = 0;
    };

    Builder(const Values& values, const ui::TextMeasurer& measurer);

    StyledText build(const QString& text);
    StyledText buildActivity(const AssistActivity& activity, bool showingReasoning);
    StyledText assemble();

    const QList<Piece>& pieces() const { return pieces_; }

private:
    void lineBlock(const QString& line, const QString& trimmed);
    void codeBlock(const QStringList& lines);
    void calloutLine(const QString& line, const QString& trimmed, bool title);
    void headingBlock(const QString& text, int level);
    void ruleBlock();
    void quoteLine(const QString& trimmed);
    void listItem(const AssistMarkdown::ListItem& item, const QString& line);
    void listContinuation(const QString& trimmed);
    void paragraph(const QString& trimmed);
    void tableBlock(const QList<QStringList>& rows, const QStringList& separator);
    QList<Piece> sourcePieces(bool first);
    // The attributes of the line end after a piece.
    TextStyle lineEnd(const Piece& piece) const;

    void activityHeading(const QString& text);
    void activityLine(const ActivityLine& line);
    void step(const QString& marker, const StyledText& body, const TextColor& tone);
    void statementBox(const QString& marker, const QStringList& lines, const QString& suffix,
                      const TextColor& tone);
    void detail(const QString& text, const TextColor& tone);

    // Inline Markdown of `text` at `size` in `color`; very long texts as plain body text.
    StyledText inlineText(const QString& text, double size, const TextColor& color);
    StyledFont codeFont() const;
    double codeTabInterval();
    bool noPiecesYet() const { return pieces_.isEmpty(); }
    void dropBoxes() {
        calloutBlock_.reset();
        quoteBlock_.reset();
    }

    Values values_;
    StyledMeasure measure_;
    double codeIndent_ = 0;
    ReaderInline inline_;
    QList<Piece> pieces_;
    std::shared_ptr<TextBox> calloutBlock_;
    Region region_ = Region::none;
    QList<int> listStack_;
    double listHead_ = 0;
    AssistMarkdown::Block last_ = AssistMarkdown::Block::none;
    bool blankBefore_ = false;
    bool afterHeading_ = false;
    bool afterList_ = false;
    std::shared_ptr<TextBox> quoteBlock_;
};

}  // namespace AssistReader

}  // namespace quenmar
