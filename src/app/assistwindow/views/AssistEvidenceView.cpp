/*
 * Shows an answer's supporting text in a block that renders it only while open. refresh() sets the
 * title from the number of finding lines and, when the block is expanded, renders the text once:
 * through the reader if there is one, else as the document attributed() builds. toggleExpanded()
 * runs the steps in a fixed order: switch the state, render, measure, report the new height. A
 * palette change sets the once-only rule aside so that the text takes the new colours.
 */
#include "app/assistwindow/views/AssistEvidenceView.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"

#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace quenmar {

namespace {

constexpr qreal kFontSize = 11.5;

// The trailing space is part of the pattern: "F12 p99 is 40 ms" counts as a finding, "F12: see
// above" does not.
const QRegularExpression& findingLine() {
    static const QRegularExpression pattern(QStringLiteral("^F\\d+ "));
    return pattern;
}

const QRegularExpression& findingLabel() {
    // Stops at the last digit, so the captured length covers the label alone and the space after
    // it stays plain.
    static const QRegularExpression pattern(QStringLiteral("^F\\d+"));
    return pattern;
}

}  // namespace

AssistEvidenceView::AssistEvidenceView(const QString& supporting, std::unique_ptr<AssistDetailsReader> reader,
                                       QWidget* parent)
    : AssistDetailsBlock(
          26, QStringLiteral("The measurements this answer cites, and what was and was not covered."),
          std::move(reader), parent),
      supporting_(supporting) {
    setObjectName(QStringLiteral("evidence"));
    refresh();
}

QString AssistEvidenceView::heading(const QString& text) {
    qsizetype findings = 0;
    // With "F1 a", "F2 b" and "Not covered: c" on three lines the count is 2, and the title ends
    // in " · 2 measurements".
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        findings += findingLine().match(line).hasMatch();
    QString title = QStringLiteral("What this rests on");
    if (findings == 0) return title;
    return title + QStringLiteral(" · %1 measurement%2").arg(findings).arg(findings == 1 ? "" : "s");
}

std::unique_ptr<QTextDocument> AssistEvidenceView::attributed(const QString& text, const QPalette& palette) {
    const ui::ColorRoles colours(palette);
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    QTextCharFormat plain;
    plain.setFont(ui::systemFont(kFontSize));
    plain.setForeground(colours.color(ui::ColorRole::secondaryLabel));
    QTextCharFormat label = plain;
    label.setFont(ui::systemFont(kFontSize, QFont::DemiBold));
    label.setForeground(colours.color(ui::ColorRole::label));
    QTextBlockFormat paragraph;
    paragraph.setLineHeight(1.5, QTextBlockFormat::LineDistanceHeight);
    paragraph.setBottomMargin(4);
    // A hanging indent: lines after a paragraph's first start 16 pixels in.
    paragraph.setLeftMargin(16);
    paragraph.setTextIndent(-16);

    QTextCursor cursor(document.get());
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A new document already holds one empty block. The first line takes that block over;
        // inserting one here would leave a blank paragraph on top.
        if (i == 0) {
            cursor.setBlockFormat(paragraph);
            cursor.setBlockCharFormat(plain);
        } else {
            cursor.insertBlock(paragraph, plain);
        }
        const QString& line = lines[i];
        const QRegularExpressionMatch match = findingLabel().match(line);
        // For "F12 p99 is 40 ms" this is 3: "F12" goes in as the label and " p99 is 40 ms" as
        // plain text. Without a match it is 0 and the whole line is plain.
        const qsizetype emphasised = match.hasMatch() ? match.capturedLength() : 0;
        if (emphasised > 0) cursor.insertText(line.left(emphasised), label);
        cursor.insertText(line.mid(emphasised), plain);
    }
    return document;
}

void AssistEvidenceView::refresh() {
    setTitle(heading(supporting_));
    // A collapsed block stops at its title. The text waits for toggleExpanded(), which calls
    // refresh() again.
    if (!isExpanded()) return;
    if (AssistDetailsReader* reader = this->reader()) {
        // Rendered once; a filled reader is left alone.
        if (QTextEdit* view = documentView(); view->document()->isEmpty()) {
            reader->fillEvidence(supporting_);
            view->updateGeometry();
        }
        return;
    }
    if (!plainRendered_) {
        showPlain(*attributed(supporting_, palette()));
        plainRendered_ = true;
    }
}

void AssistEvidenceView::resizeToContents() {
    if (!isExpanded()) {
        setDetailsHeight(0);
        return;
    }
    const qreal needed =
        hasReader() ? reader()->contentHeight(readerWidth()) + 4 : plainHeight(*documentView()->document());
    // Content that needs 500 pixels gets 320, content that needs 90 gets 90.
    setDetailsHeight(std::min(needed, kMaximumHeight));
}

void AssistEvidenceView::toggleExpanded() {
    // The state comes first because refresh() and resizeToContents() both test it, and rendering
    // comes before measuring because the height is read from the rendered text.
    setExpanded(!isExpanded());
    refresh();
    resizeToContents();
    if (onHeightChange) onHeightChange();
}

void AssistEvidenceView::paletteChanged() {
    // The rendering holds the colours of the palette it was made with.
    plainRendered_ = false;
    // refresh() skips a reader that is already filled, so the new colours have to be brought in
    // here. The plain rendering only needs its flag cleared: refresh() redraws it now, or at the
    // next opening if the block is collapsed.
    if (AssistDetailsReader* reader = this->reader();
        reader && hasDocumentView() && !documentView()->document()->isEmpty())
        reader->fillEvidence(supporting_);
    refresh();
}

}  // namespace quenmar
