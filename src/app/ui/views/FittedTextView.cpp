/*
 * Measures how high and how wide a text document comes out, caching heights by width along with
 * one unwrapped width. Each lookup first checks that the cache belongs to the current document and
 * revision, then measures only what is missing. When a subclass has let go of its text, the cached
 * values are carried across the swap of documents and stamped anew. The resize handler complements
 * this by reusing a layout that measuring has already produced.
 */
#include "app/ui/views/FittedTextView.h"

#include <QEvent>
#include <QResizeEvent>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quenmar::ui {

FittedTextView::FittedTextView(QWidget* parent) : QTextBrowser(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 0);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // A clicked link is then only signalled, and the browser does not replace its document with
    // the target.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The document's default margin would add to every measured height and width.
    document()->setDocumentMargin(0);
}

// The pointer catches a replaced document and the revision catches an edit of the same one. Every
// reader of the cache must come through here first.
void FittedTextView::checkMeasures() const {
    const QTextDocument* shown = document();
    if (shown == measuredDocument_ && shown->revision() == measuredRevision_) return;
    forgetMeasures();
    measuredDocument_ = shown;
    measuredRevision_ = shown->revision();
}

void FittedTextView::forgetMeasures() const {
    heights_.clear();
    natural_ = -1;
}

FittedTextView::Measures FittedTextView::measures() const {
    checkMeasures();
    return {heights_, natural_};
}

// Stamps the measures with the current document and revision; without that, the next checkMeasures
// would throw them away.
void FittedTextView::keepMeasures(Measures measures) const {
    measuredDocument_ = document();
    measuredRevision_ = document()->revision();
    heights_ = std::move(measures.heights);
    natural_ = measures.natural;
}

qreal FittedTextView::documentSize(qreal textWidth, bool height) const {
    QTextDocument* measured = document();
    const qreal own = measured->textWidth();
    if (own != textWidth) measured->setTextWidth(textWidth);
    const QSizeF size = measured->size();
    // Every width set lays the whole text out again: a view that was never given a size keeps the width
    // it was measured at, which is the one its layout gives it next.
    if (own != textWidth && testAttribute(Qt::WA_Resized)) measured->setTextWidth(own);
    return height ? size.height() : size.width();
}

int FittedTextView::measureHeight(int width) const {
    // A width of 0 or less becomes 1, since a negative text width means unwrapped. Rounding up,
    // 41.2 to 42, keeps the last line from being clipped.
    return int(std::ceil(documentSize(std::max(width, 1), true)));
}

int FittedTextView::heightForWidth(int width) const {
    checkMeasures();
    const auto known = heights_.constFind(width);
    if (known != heights_.constEnd()) return *known;
    if (textLetGo()) {
        // Copied before the text comes back, because that may change the document and make the
        // cache look stale.
        Measures kept = measures();
        int height = 0;
        withTextBack([&] { height = measureHeight(width); });
        kept.heights.insert(width, height);
        keepMeasures(std::move(kept));
        return height;
    }
    const int height = measureHeight(width);
    // Measuring may change the text (a reader's break hints): what was measured is the text as it is now.
    checkMeasures();
    heights_.insert(width, height);
    return height;
}

// Here -1 plays two parts: in the cache it means not measured yet, and as a text width it means no
// wrapping.
int FittedTextView::naturalWidth() const {
    checkMeasures();
    if (natural_ >= 0) return natural_;
    if (textLetGo()) {
        Measures kept = measures();
        withTextBack([&] { kept.natural = int(std::ceil(documentSize(-1, false))); });
        keepMeasures(kept);
        return kept.natural;
    }
    natural_ = int(std::ceil(documentSize(-1, false)));
    return natural_;
}

void FittedTextView::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    // A new font does not count as an edit of the text, so the cache is emptied by hand and the
    // layout is told to ask for sizes again.
    if (event->type() == QEvent::FontChange) {
        forgetMeasures();
        updateGeometry();
    }
}

// Setting a text width leaves the page at that width with a height of -1, which marks a layout
// made by measuring. If the view grows from 200 to 300 and the page is already 300 wide, Qt is
// handed an old width of 300 and sees no change of width.
void FittedTextView::resizeEvent(QResizeEvent* event) {
    const QSizeF page = document()->pageSize();
    if (event->oldSize().width() != event->size().width() && page.width() == event->size().width() &&
        page.height() < 0 && lineWrapMode() == QTextEdit::WidgetWidth) {
        // Only the height changed for the text: Qt's layout is told no more than that.
        QResizeEvent heightOnly(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QTextBrowser::resizeEvent(&heightOnly);
        return;
    }
    QTextBrowser::resizeEvent(event);
}

void FittedTextView::wheelEvent(QWheelEvent* event) {
    // An ignored wheel event travels on to the parent widget, so the surrounding area scrolls.
    event->ignore();
}

}  // namespace quenmar::ui
