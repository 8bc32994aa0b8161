#pragma once

// The styled text that answer renderers build: a string with attribute runs, like an attributed string.
// Renderers stay pure (no fonts are loaded, no colours resolved): a run names its font by family, size
// and weight and its colours by role, and only the adapter (StyledTextDocument) turns them into Qt's
// fonts, palette colours and text-document formats when a view shows the text. So renderings are
// compared exactly in tests and re-coloured for any palette without rendering again.
//
//   StyledText text(u"Hello"_s, TextStyle::plain(StyledFont::system(13), TextColor(TextColorRole::label)));
//   text.append(u"\n"_s);                      // a separator without attributes
//   text.edit(0, 5, [](TextStyle& s) { s.underline = true; });

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quenmar {

namespace ui {
class TextMeasurer;
}

enum class FontFamily { system, monospaced };
enum class FontWeight { regular, medium, semibold };

struct StyledFont {
    FontFamily family = FontFamily::system;
    double size = 13;  // device-independent pixels, may be fractional (13.5)
    FontWeight weight = FontWeight::regular;
    bool italic = false;

    static StyledFont system(double size, FontWeight weight = FontWeight::regular) {
        return {FontFamily::system, size, weight, false};
    }
    static StyledFont monospaced(double size, FontWeight weight = FontWeight::regular) {
        return {FontFamily::monospaced, size, weight, false};
    }
    bool isFixedPitch() const { return family == FontFamily::monospaced; }

    bool operator==(const StyledFont&) const = default;
};

// What a colour is for. The label roles follow the text colour of the palette the text is drawn with;
// the accent roles come from the installed accent (AnswerAccent).
enum class TextColorRole {
    label,
    secondaryLabel,
    tertiaryLabel,
    quaternaryLabel,
    separator,
    textBackground,
    orange,
    red,
    accentText,
    link,
    bar,
    bubble,
};

// A role and an opacity, multiplied with the role's own when the colour is resolved (the tertiary label
// at 0.5 is half as strong as the tertiary label).
struct TextColor {
    TextColorRole role = TextColorRole::label;
    double alpha = 1;

    TextColor() = default;
    explicit TextColor(TextColorRole colorRole, double opacity = 1) : role(colorRole), alpha(opacity) {}
    TextColor withAlpha(double opacity) const { return TextColor(role, opacity); }

    bool operator==(const TextColor&) const = default;
};

enum class TextAlignment { natural, left, center, right, justified };

struct TabStop {
    double location = 0;  // from the left edge of the text, not from the indent
    TextAlignment alignment = TextAlignment::left;

    bool operator==(const TabStop&) const = default;
};

// Widths of a box's layer per edge, in pixels.
struct BoxEdges {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static BoxEdges all(double width) { return {width, width, width, width}; }
    bool operator==(const BoxEdges&) const = default;
};

class ReaderTable;

// A box that paragraphs are set in: code, callouts, quotes, rules and the cells of a reader table.
// Consecutive paragraphs that name one box (the same object) share it. Padding lies inside the border,
// the margin outside it. A box outside a table is one cell as wide as the text; a table cell names its
// table, row and column, and its width is a percentage of the table that the table's fitting sets.
struct TextBox {
    BoxEdges padding;
    BoxEdges border;
    BoxEdges margin;
    TextColor borderColor = TextColor(TextColorRole::separator);
    std::optional<TextColor> background;

    std::shared_ptr<ReaderTable> table;  // none: a box of its own
    int row = 0;
    int column = 0;
    double widthPercent = 0;  // a cell's share of its table's width; 0 until fitted

    bool operator==(const TextBox&) const = default;
};

// How a paragraph is set. The paragraph style of a paragraph is the one its first character carries (its
// line end when it is empty); a paragraph whose first character carries none is set plainly.
struct ParagraphStyle {
    double lineSpacing = 0;    // added between the lines of the paragraph
    double spacingBefore = 0;  // above the paragraph
    double spacingAfter = 0;   // below the paragraph
    double firstLineHeadIndent = 0;
    double headIndent = 0;  // the lines after the first
    QList<TabStop> tabStops;
    double defaultTabInterval = 0;  // stops every so far after the last tab stop; 0: none
    TextAlignment alignment = TextAlignment::natural;
    // The box the paragraph is set in; compared by identity, so that paragraphs of one box stay together.
    std::shared_ptr<TextBox> box;

    bool operator==(const ParagraphStyle&) const = default;
};

// Flags a run carries for code that reads the text later. Each flag is one bit.
using RunFlags = unsigned;
namespace RunFlag {
// Inline code of the reader: its view paints a rounded background under it.
inline constexpr RunFlags readerInlineCode = 1;
// A break opportunity (U+200B) the reader's view put into a table cell; removed again before it adds new
// ones and left out of copies.
inline constexpr RunFlags readerBreakHint = 2;
}  // namespace RunFlag

// The attributes of a run. An absent font or colour is the viewer's default.
struct TextStyle {
    std::optional<StyledFont> font;
    std::optional<TextColor> foreground;
    std::optional<TextColor> background;
    bool underline = false;  // single
    bool strikethrough = false;
    std::optional<QUrl> link;
    QString toolTip;
    double baselineOffset = 0;  // pixels up
    RunFlags flags = 0;
    std::optional<ParagraphStyle> paragraph;

    static TextStyle plain(const StyledFont& font, const TextColor& foreground) {
        TextStyle style;
        style.font = font;
        style.foreground = foreground;
        return style;
    }

    bool operator==(const TextStyle&) const = default;
};

class StyledText {
public:
    struct Run {
        QString text;
        TextStyle style;

        bool operator==(const Run&) const = default;
    };

    StyledText() = default;
    StyledText(const QString& text, const TextStyle& style);

    // Runs are never empty and two neighbours never have equal styles.
    const std::vector<Run>& runs() const { return runs_; }
    qsizetype length() const { return length_; }
    bool isEmpty() const { return length_ == 0; }
    QString string() const;

    void append(const QString& text, const TextStyle& style = {});
    void append(const QString& text, TextStyle&& style);
    void append(const StyledText& other);
    // Room for `runs` runs in all, so that a long assembly does not move its runs again and again.
    void reserve(std::size_t runs) { runs_.reserve(runs); }

    // The style of the character at `position`; the default style outside 0 <= position < length().
    const TextStyle& styleAt(qsizetype position) const;
    // A copy of the characters from `start`, `count` of them.
    StyledText mid(qsizetype start, qsizetype count) const;

    // Changes the attributes of the characters from `start`, `count` of them, splitting runs at the edges.
    void edit(qsizetype start, qsizetype count, const std::function<void(TextStyle&)>& change);
    void editAll(const std::function<void(TextStyle&)>& change) { edit(0, length_, change); }
    // The same change over many ranges (start and count, in order and apart), in one pass over the runs.
    void edit(const QList<std::pair<qsizetype, qsizetype>>& ranges,
              const std::function<void(TextStyle&)>& change);
    void remove(qsizetype start, qsizetype count);
    void insert(qsizetype position, const QString& text, const TextStyle& style);

    // Every run, with its start, to change it in place; neighbours are merged again afterwards.
    void forEachRun(const std::function<void(qsizetype start, const QString& text, TextStyle& style)>& visit);

    bool operator==(const StyledText&) const = default;

private:
    // The index of the run that starts at `position`, splitting the run holding it when needed.
    std::size_t splitAt(qsizetype position);
    // Visits the runs that make up the range (split at its edges, not merged again); answers its length.
    qsizetype forRange(qsizetype start, qsizetype count, const std::function<void(Run&)>& visit);
    void normalize();

    std::vector<Run> runs_;
    qsizetype length_ = 0;
};

// The Qt font of a styled font: the desktop's interface or fixed-pitch font at the size and weight.
QFont qtFont(const StyledFont& font);

// Single-line widths of styled text through a measurer, run by run, each run in its font (absent: the
// system font at 13). Lives for one rendering: it makes each Qt font once, since a fresh QFont looks its
// font up again on every use, and measures a text in a font once (list markers repeat).
class StyledMeasure {
public:
    explicit StyledMeasure(const ui::TextMeasurer& measurer) : measurer_(measurer) {}
    double width(const StyledText& text);

private:
    std::size_t fontIndex(const StyledFont& font);

    const ui::TextMeasurer& measurer_;
    std::vector<std::pair<StyledFont, QFont>> fonts_;
    QHash<std::pair<std::size_t, QString>, double> widths_;
};

}  // namespace quenmar
