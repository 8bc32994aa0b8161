/*
 * Turns styled text into stable, readable lines that tests can compare as strings. Each run
 * becomes its quoted text followed by its attributes, which small helpers build from the inside
 * out: numbers and colours, then boxes, then paragraphs, then the whole style. Values at their
 * defaults are mostly left out, so a dump shows what was set. A table of box addresses is handed
 * down through the helpers, so that runs sharing a box can be told from runs with boxes that
 * merely look alike.
 */
#include "StyledTextDump.h"

#include <QHash>
#include <QStringList>

namespace quenmar::test {

namespace {

QString number(double value) {
    // Six significant digits without trailing zeros: 13.0 becomes "13" and 13.5 stays "13.5",
    // while floating-point noise further down does not reach the golden files.
    return QString::number(value, 'g', 6);
}

QString roleName(TextColorRole role) {
    // There is no default label, so a compiler that checks switches over enums can point out a
    // role that was added but not named here. The "?" at the end is for a value outside the cases.
    switch (role) {
        case TextColorRole::label:
            return QStringLiteral("label");
        case TextColorRole::secondaryLabel:
            return QStringLiteral("secondaryLabel");
        case TextColorRole::tertiaryLabel:
            return QStringLiteral("tertiaryLabel");
        case TextColorRole::quaternaryLabel:
            return QStringLiteral("quaternaryLabel");
        case TextColorRole::separator:
            return QStringLiteral("separator");
        case TextColorRole::textBackground:
            return QStringLiteral("textBackground");
        case TextColorRole::orange:
            return QStringLiteral("orange");
        case TextColorRole::red:
            return QStringLiteral("red");
        case TextColorRole::accentText:
            return QStringLiteral("accentText");
        case TextColorRole::link:
            return QStringLiteral("link");
        case TextColorRole::bar:
            return QStringLiteral("bar");
        case TextColorRole::bubble:
            return QStringLiteral("bubble");
    }
    return QStringLiteral("?");
}

QString color(const TextColor& c) {
    return c.alpha == 1 ? roleName(c.role) : roleName(c.role) + QLatin1Char('@') + number(c.alpha);
}

QString alignment(TextAlignment a) {
    switch (a) {
        case TextAlignment::natural:
            return QStringLiteral("natural");
        case TextAlignment::left:
            return QStringLiteral("left");
        case TextAlignment::center:
            return QStringLiteral("center");
        case TextAlignment::right:
            return QStringLiteral("right");
        case TextAlignment::justified:
            return QStringLiteral("justified");
    }
    return QStringLiteral("?");
}

QString edges(const char* name, const BoxEdges& e) {
    // An empty result means that all edges are at their defaults, and box() leaves such a part
    // out. The order otherwise is left, top, right, bottom.
    if (e == BoxEdges()) return {};
    return QLatin1String(name) + QLatin1Char('=') + number(e.left) + QLatin1Char(',') + number(e.top) +
           QLatin1Char(',') + number(e.right) + QLatin1Char(',') + number(e.bottom);
}

// Boxes are numbered in the order the dump meets them, so that shared boxes show as one number.
QString box(const TextBox& b, QHash<const TextBox*, int>* numbers) {
    QStringList parts;
    QString name = QStringLiteral("box");
    if (numbers) {
        // The key is the box's address, not its contents, so two equal boxes held separately get
        // two numbers. The first box finds an empty table and gets 1, the next new one 2, and a
        // box met again keeps its number.
        if (!numbers->contains(&b)) numbers->insert(&b, int(numbers->size()) + 1);
        name += QLatin1Char('#') + QString::number(numbers->value(&b));
    }
    // Row, column and width mean something only for a box that belongs to a table.
    if (b.table)
        name += QStringLiteral(" cell(%1,%2) %3%").arg(b.row).arg(b.column).arg(number(b.widthPercent));
    for (const QString& part :
         {edges("pad", b.padding), edges("border", b.border), edges("margin", b.margin)})
        if (!part.isEmpty()) parts << part;
    // A border colour without a border would have no visible effect, so it is left out.
    if (b.border != BoxEdges()) parts << QStringLiteral("in:") + color(b.borderColor);
    if (b.background) parts << QStringLiteral("bg:") + color(*b.background);
    return name + QLatin1Char('{') + parts.join(QLatin1Char(' ')) + QLatin1Char('}');
}

// Lists only values that differ from the defaults, in a fixed order. A paragraph style that
// changes nothing still gives "¶{}", which sets it apart from a run with no paragraph style.
QString paragraph(const ParagraphStyle& p, QHash<const TextBox*, int>* numbers) {
    QStringList parts;
    if (p.lineSpacing != 0) parts << QStringLiteral("ls=") + number(p.lineSpacing);
    if (p.spacingBefore != 0) parts << QStringLiteral("before=") + number(p.spacingBefore);
    if (p.spacingAfter != 0) parts << QStringLiteral("after=") + number(p.spacingAfter);
    if (p.firstLineHeadIndent != 0) parts << QStringLiteral("first=") + number(p.firstLineHeadIndent);
    if (p.headIndent != 0) parts << QStringLiteral("head=") + number(p.headIndent);
    if (!p.tabStops.isEmpty()) {
        QStringList stops;
        for (const TabStop& stop : p.tabStops)
            stops << number(stop.location) + QLatin1Char(':') + alignment(stop.alignment);
        parts << QStringLiteral("tabs=[") + stops.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (p.defaultTabInterval != 0) parts << QStringLiteral("interval=") + number(p.defaultTabInterval);
    if (p.alignment != TextAlignment::natural) parts << QStringLiteral("align=") + alignment(p.alignment);
    if (p.box) parts << box(*p.box, numbers);
    return QStringLiteral("¶{") + parts.join(QLatin1Char(' ')) + QLatin1Char('}');
}

// Escaping newlines keeps each run on one line. The backslash is escaped too, so a real newline,
// shown as \n, differs from a typed backslash and "n", shown as \\n.
QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

QString dumpStyle(const TextStyle& style, QHash<const TextBox*, int>* numbers) {
    QStringList parts;
    if (style.font) {
        const StyledFont& f = *style.font;
        parts << (f.family == FontFamily::monospaced ? QStringLiteral("mono-") : QStringLiteral("system-")) +
                     number(f.size);
        // Only these two weights are named; a font of another weight shows as family and size
        // alone.
        if (f.weight == FontWeight::medium) parts << QStringLiteral("medium");
        if (f.weight == FontWeight::semibold) parts << QStringLiteral("semibold");
        if (f.italic) parts << QStringLiteral("italic");
    }
    if (style.foreground) parts << QStringLiteral("fg:") + color(*style.foreground);
    if (style.background) parts << QStringLiteral("bg:") + color(*style.background);
    if (style.underline) parts << QStringLiteral("underline");
    if (style.strikethrough) parts << QStringLiteral("strike");
    if (style.link) parts << QStringLiteral("link:<") + style.link->toString() + QLatin1Char('>');
    if (!style.toolTip.isEmpty()) parts << QStringLiteral("tip:") + quoted(style.toolTip);
    if (style.baselineOffset != 0) parts << QStringLiteral("baseline:") + number(style.baselineOffset);
    if (style.flags != 0) parts << QStringLiteral("flags:") + QString::number(style.flags);
    // Comes last, so the character attributes stand together before the paragraph's braces.
    if (style.paragraph) parts << paragraph(*style.paragraph, numbers);
    return parts.join(QLatin1Char(' '));
}

}  // namespace

QString dump(const TextStyle& style) {
    // With no table of numbers a box is written as plain "box", since a single style has no other
    // runs to share it with.
    return dumpStyle(style, nullptr);
}

QString dump(const StyledText& text) {
    QString out;
    // One table for the whole text, so a number means the same box in every line. It starts empty
    // in each dump, so the numbers depend on the order of the runs and not on addresses, which
    // change from one execution to the next.
    QHash<const TextBox*, int> numbers;
    for (const StyledText::Run& run : text.runs()) {
        const QString attributes = dumpStyle(run.style, &numbers);
        out += quoted(run.text);
        // The space is added only before attributes, so a run with the default style ends at its
        // closing quote.
        if (!attributes.isEmpty()) out += QLatin1Char(' ') + attributes;
        out += QLatin1Char('\n');
    }
    return out;
}

}  // namespace quenmar::test
