#include "app/rendering/views/StyledTextLabel.h"

#include "app/rendering/AnswerLinks.h"
#include "app/rendering/StyledTextDocument.h"
#include "app/ui/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>

#include <algorithm>

namespace quenmar {

namespace {

// The layout of the document a label keeps while it let go of its own: nothing is laid out (nothing of it is
// shown), so it costs no lines.
class LaidOutNothing final : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;

    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

}  // namespace

StyledTextLabel::StyledTextLabel(QWidget* parent) : ui::FittedTextView(parent) {
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    setFont(ui::systemFont(13));
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { AnswerLinks::open(url); });
}

void StyledTextLabel::setStyledText(StyledText text) {
    text_ = std::move(text);
    source_ = nullptr;
    released_ = false;
    applyColours();
}

void StyledTextLabel::setStyledSource(Source source) {
    text_ = StyledText();
    source_ = std::move(source);
    released_ = false;
    applyColours();
}

bool StyledTextLabel::release() {
    if (released_) return true;
    if (hasFocus() || textCursor().hasSelection()) return false;
    Measures kept = measures();
    // What a screen reader reads of the label stays: its plain text.
    auto* standIn = new QTextDocument(this);
    standIn->setDocumentLayout(new LaidOutNothing(standIn));
    standIn->setPlainText(toPlainText());
    QTextDocument* ours = document()->parent() == this ? document() : nullptr;
    setDocument(standIn);
    delete ours;
    released_ = true;
    documentReleased();
    keepMeasures(std::move(kept));
    return true;
}

void StyledTextLabel::restore() {
    if (!released_) return;
    Measures kept = measures();
    released_ = false;
    showTextAgain();
    // The same text at the same widths: the sizes stay.
    keepMeasures(std::move(kept));
    viewport()->update();
}

void StyledTextLabel::showTextAgain() {
    showStyledText();
}

void StyledTextLabel::withTextBack(const std::function<void()>& measure) const {
    auto* self = const_cast<StyledTextLabel*>(this);
    self->restore();
    measure();
    self->release();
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
    const StyledText made = source_ ? source_() : StyledText();
    std::vector<StyledTextDocument::FilledTable> tables =
        StyledTextDocument::fill(*filled, source_ ? made : text_, TextPalette(palette()), rowsWithin);
    if (testAttribute(Qt::WA_Resized)) filled->setPageSize(page);
    return tables;
}

void StyledTextLabel::applyColours() {
    // A label that let go of its document converts its text, in the colours of then, when it makes it again.
    if (released_) return;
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

void StyledTextLabel::focusInEvent(QFocusEvent* event) {
    restore();
    ui::FittedTextView::focusInEvent(event);
}

void StyledTextLabel::paintEvent(QPaintEvent* event) {
    restore();
    ui::FittedTextView::paintEvent(event);
}

void StyledTextLabel::resizeEvent(QResizeEvent* event) {
    // Nothing is laid out while the document is let go of: it is laid out when it is made again.
    if (released_) {
        QAbstractScrollArea::resizeEvent(event);
        return;
    }
    ui::FittedTextView::resizeEvent(event);
}

bool StyledTextLabel::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Enter:
        case QEvent::ToolTip:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
            restore();
            break;
        default:
            break;
    }
    return ui::FittedTextView::viewportEvent(event);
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
