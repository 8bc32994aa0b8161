#include "app/rendering/views/StyledTextLabel.h"

#include "app/rendering/AnswerLinks.h"
#include "app/rendering/StyledTextDocument.h"
#include "app/ui/Fonts.h"

#include <QEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>

#include <algorithm>

namespace quenmar {

StyledTextLabel::StyledTextLabel(QWidget* parent) : ui::FittedTextView(parent) {
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    setFont(ui::systemFont(13));
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { AnswerLinks::open(url); });
}

void StyledTextLabel::setStyledText(StyledText text) {
    text_ = std::move(text);
    applyColours();
}

std::vector<StyledTextDocument::FilledTable> StyledTextLabel::showStyledText(double rowsWithin) {
    auto* filled = new QTextDocument(this);
    filled->setDefaultFont(font());
    // The first document belongs to the view's text control, which deletes it when it is replaced.
    QTextDocument* ours = document()->parent() == this ? document() : nullptr;
    setDocument(filled);
    delete ours;
    // Nothing is laid out while the text goes in (a null page size holds Qt's layout back): a view that was
    // never given a size would lay a long answer out at its default width, at great cost, and a view with a
    // size lays it out once, afterwards.
    const QSizeF page = filled->pageSize();
    filled->setPageSize(QSizeF(0, 0));
    std::vector<StyledTextDocument::FilledTable> tables =
        StyledTextDocument::fill(*filled, text_, TextPalette(palette()), rowsWithin);
    if (testAttribute(Qt::WA_Resized)) filled->setPageSize(page);
    return tables;
}

void StyledTextLabel::applyColours() {
    showStyledText();
    forgetMeasures();
    updateGeometry();
    viewport()->update();
}

QSize StyledTextLabel::sizeHint() const {
    const int width = std::min(naturalWidth(), 560);
    return {width, heightForWidth(width)};
}

QSize StyledTextLabel::minimumSizeHint() const {
    // The least height the text takes: unwrapped. Layouts ask for the height at the real width.
    return {20, heightForWidth(std::max(naturalWidth(), 1))};
}

void StyledTextLabel::changeEvent(QEvent* event) {
    ui::FittedTextView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

QMimeData* StyledTextLabel::createMimeDataFromSelection() const {
    const auto withoutBreakOpportunities = [](QString text) {
        text.remove(StyledTextDocument::kBreakOpportunity);
        text.remove(QStringLiteral("&#8203;"));
        text.remove(QStringLiteral("&#x200b;"), Qt::CaseInsensitive);
        return text;
    };
    const QTextDocumentFragment selection = textCursor().selection();
    auto* data = new QMimeData;
    data->setText(withoutBreakOpportunities(selection.toPlainText()));
    const QTextCursor cursor = textCursor();
    const QList<QTextFrame*> frames = document()->rootFrame()->childFrames();
    const bool tables = std::any_of(frames.begin(), frames.end(), [&](const QTextFrame* frame) {
        return frame->lastPosition() >= cursor.selectionStart() &&
               frame->firstPosition() <= cursor.selectionEnd();
    });
    bool rows = false;
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    for (QTextBlock block = document()->findBlock(cursor.selectionStart()); block.isValid() && !rows;
         block = block.next()) {
        rows = block.blockFormat().hasProperty(StyledTextDocument::kRowPlaceProperty);
        if (block == last) break;
    }
    QString html;
    if (tables || rows) {
        // Reader tables are laid out without Qt's borders; a rich copy carries them as they look. Tables set
        // as rows are tables again in copies, plain ones too.
        QTextDocument copy;
        QTextCursor(&copy).insertFragment(selection);
        StyledTextDocument::restoreTableLooks(copy);
        html = QTextDocumentFragment(&copy).toHtml();
        if (rows) data->setText(withoutBreakOpportunities(QTextDocumentFragment(&copy).toPlainText()));
    } else {
        html = selection.toHtml();
    }
    data->setHtml(withoutBreakOpportunities(html));
    return data;
}

}  // namespace quenmar
