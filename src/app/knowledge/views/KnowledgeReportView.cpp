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
    setAccessibleName(QStringLiteral("Report"));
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

void KnowledgeReportView::showReport(const QString& head, const QString& body) {
    // The same text handed over again is the same data: no need to read it.
    const bool sameBody =
        (body.constData() == bodySource_.constData() && body.size() == bodySource_.size()) ||
        body == bodySource_;
    const QString newBody = sameBody ? body_ : withPlainBreaks(body);
    QString newHead = withPlainBreaks(head);
    if (!newHead.isEmpty() && !newBody.isEmpty()) newHead += QLatin1Char('\n');
    if (sameBody) {
        if (newHead != head_) replace(0, head_, newHead);
    } else {
        replace(0, head_ + body_, newHead + newBody);
    }
    head_ = newHead;
    body_ = newBody;
    bodySource_ = body;
}

QString KnowledgeReportView::report() const {
    return head_ + body_;
}

void KnowledgeReportView::replace(qsizetype from, const QString& before, const QString& after) {
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype lead = 0;
    while (lead < common && before.at(lead) == after.at(lead)) ++lead;
    qsizetype trail = 0;
    while (trail < common - lead &&
           before.at(before.size() - 1 - trail) == after.at(after.size() - 1 - trail))
        ++trail;
    if (lead + trail == 0 && from == 0 && before.size() == document()->characterCount() - 1) {
        // Nothing in common: a new report, shown from its top.
        setPlainText(after);
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(int(from + lead));
    cursor.setPosition(int(from + before.size() - trail), QTextCursor::KeepAnchor);
    cursor.insertText(after.mid(lead, after.size() - lead - trail));
}

}  // namespace quenmar
