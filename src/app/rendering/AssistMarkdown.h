#pragma once

// The Markdown renderer of answers: a fixed subset of Markdown rendered in one pass, line by line. Each
// source line is classified and turned into one styled piece at once; there is no document tree and no
// reflowing of soft line breaks, so every line that no multi-line block (fenced or indented code, a
// table) swallows is a line of its own in the result.
//
// The line classifiers are public: the reader renderer recognises its blocks with them. Inline marks
// (code spans, images, links, emphasis) are styled by `inlineText`, which takes an optional reader
// context so that the reader gives plain runs, code spans and links its own look.
//
// All offsets and lengths are UTF-16 units. Pure functions: fonts and colours are named, not resolved.

#include "app/rendering/StyledText.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace quenmar {

namespace ui {
class TextMeasurer;
}

namespace AssistMarkdown {

// The kind of block emitted last.
enum class Block { none, list, other };

struct ListItem {
    QString indent;  // the leading spaces and tabs as written
    QString marker;  // "•" for an unordered item; the number and its delimiter as written ("3.", "12)")
    QString text;    // after the marker and its one space

    bool operator==(const ListItem&) const = default;
};

struct Table {
    QList<QStringList> rows;  // the header cells, then the body rows (the separator row is left out)
    int lineCount = 0;        // source lines the table occupies: header, separator and body rows

    bool operator==(const Table&) const = default;
};

struct Heading {
    int level = 1;  // 1 to 6
    QString text;

    bool operator==(const Heading&) const = default;
};

// Emphasis that encloses a run. Inner marks add to the traits of the outer ones, never remove.
struct Traits {
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;

    bool any() const { return bold || italic || strikethrough; }
    bool operator==(const Traits&) const = default;
};

// What the reader renderer puts into inline styling: its own look for plain runs and code spans, and
// numbered citations for links it cites.
class ReaderContext {
public:
    virtual ~ReaderContext() = default;
    virtual StyledText body(const QString& text, const Traits& traits) = 0;
    virtual StyledText code(const QString& text) = 0;
    // The citation mark of a link, or none when the link is not to be cited (it is then an ordinary link).
    virtual std::optional<StyledText> citation(const QString& label, const QString& address) = 0;
    virtual double bodySize() const = 0;
};

// Texts longer than this are not scanned for inline marks: they are shown as plain body text.
inline constexpr qsizetype kLongTextLimit = 100000;

// The whole answer. `tint` colours headings and section labels.
StyledText attributed(const QString& text, const TextColor& tint, const ui::TextMeasurer& measurer);

// Line classifiers.
// The number of leading backticks of a trimmed line when there are at least 3 and the rest of the line
// holds none.
std::optional<int> openingFence(const QString& trimmed);
// Leading blanks in columns: a space is 1, a tab 4, whatever column it stands in.
int indentWidth(const QString& line);
std::optional<ListItem> listItem(const QString& line);
// The line without leading blanks worth up to `columns` (a tab goes whole even where fewer remain).
QString dropColumns(const QString& line, int columns);
// The trimmed cells of a pipe-table row.
std::optional<QStringList> cells(const QString& line);
std::optional<Table> table(const QStringList& lines, qsizetype index);
// The same rules with the caller's row reader and separator-cell test (the plain renderer's are stricter).
std::optional<Table> table(const QStringList& lines, qsizetype index,
                           const std::function<std::optional<QStringList>(const QString&)>& rowCells,
                           const std::function<bool(const QString&)>& isSeparatorCell);
std::optional<Heading> heading(const QString& trimmed);
// "What happened", "Likely cause" or "What to check", exactly.
bool isSectionTitle(const QString& trimmed);
// Three or more "-", or "*", or "_", and nothing else.
bool isThematicBreak(const QString& trimmed);
// The cells of a row's text between its frame: split at unescaped pipes ("\|" is a literal pipe), trimmed.
QStringList splitCells(const QString& inner);

// A code span in a text: the whole span with its backticks, and its code.
struct CodeSpan {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype codeStart = 0;
    qsizetype codeEnd = 0;

    bool operator==(const CodeSpan&) const = default;
};

// Finds the code spans of a text in time linear in its length. A span opens at a backtick run, or at any
// later position in it, and takes the rest of the run; it is closed by the next run of exactly as many
// backticks on the same line, so the code holds at least one character and any shorter or longer runs.
// The first opening position with such a closing run wins; a run without one is text.
class CodeSpanScan {
public:
    explicit CodeSpanScan(const QString& text);
    // The first span that opens at or after `from`. Calls must not go back: `from` never decreases.
    std::optional<CodeSpan> next(qsizetype from);

private:
    struct Run {
        qsizetype start;
        qsizetype end;
        qsizetype lineEnd;  // the line feed after the run, or the text's end
    };
    std::vector<Run> runs_;
    QHash<qsizetype, std::vector<std::size_t>> runsOfLength_;  // indices into runs_, ascending
    std::size_t first_ = 0;
};

// Inline styling of one line.
StyledText inlineText(const QString& text, const Traits& traits = {}, ReaderContext* context = nullptr);
// A run without inline marks.
StyledText body(const QString& text, const Traits& traits = {}, ReaderContext* context = nullptr);
// Adds the traits' strikethrough and sets the bold or italic system font at `size` over the whole text.
void apply(const Traits& traits, StyledText& text, double size);

// Whitespace as the renderers trim it: the tab and the Unicode space separators (not line ends).
bool isBlank(QChar c);
QString trimmed(const QString& line);

}  // namespace AssistMarkdown

}  // namespace quenmar
