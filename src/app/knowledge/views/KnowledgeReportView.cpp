#include "app/knowledge/views/KnowledgeReportView.h"

#include "app/ui/Fonts.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace quenmar {
namespace {

// Every character the text document would turn into a block break (a carriage return, alone or before a
// line feed, the paragraph separator and the two frame marks) becomes one line feed, so that positions
// in the text are positions in the document.
QString withPlainBreaks(const QString& text) {
    const auto breaks = [](QChar c) {
        return c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) ||
               c == QChar(0xFDD1);
    };
    if (std::none_of(text.cbegin(), text.cend(), breaks)) return text;
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) continue;
        plain.append(breaks(c) ? QChar(QLatin1Char('\n')) : c);
    }
    return plain;
}

}  // namespace

KnowledgeReportView::KnowledgeReportView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A report to read, not to edit: no caret.
    setCursorWidth(0);
    setFont(ui::monospacedFont(11));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    document()->setDocumentMargin(4);
    // Replacing part of the report must not pile up an undo history nobody can use.
    document()->setUndoRedoEnabled(false);
}

void KnowledgeReportView::showReport(const QString& text) {
    const QString wanted = withPlainBreaks(text);
    if (wanted == shown_) return;
    const qsizetype common = std::min(wanted.size(), shown_.size());
    qsizetype head = 0;
    while (head < common && wanted.at(head) == shown_.at(head)) ++head;
    qsizetype tail = 0;
    while (tail < common - head && wanted.at(wanted.size() - 1 - tail) == shown_.at(shown_.size() - 1 - tail))
        ++tail;
    if (shown_.isEmpty() || head + tail == 0) {
        setPlainText(wanted);
    } else {
        QTextCursor cursor(document());
        cursor.setPosition(int(head));
        cursor.setPosition(int(shown_.size() - tail), QTextCursor::KeepAnchor);
        cursor.insertText(wanted.mid(head, wanted.size() - head - tail));
    }
    shown_ = wanted;
}

}  // namespace quenmar
