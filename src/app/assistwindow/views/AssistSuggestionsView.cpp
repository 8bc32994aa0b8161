/*
 * Shows suggestions as fixed-height rows in a scroll area and makes new row widgets for each new
 * list. selected_ indexes both suggestions_ and rows_, which rebuild() fills in the same order; it
 * changes through moveSelection() or a click, and takeSelection() hands out the result. Row
 * positions follow from kRowHeight alone, so placeContents() has to set the scroll range before
 * revealSelection() can move the bar. A taken suggestion may lead the owner to replace or dismiss
 * the list in the middle of a row's press, so rows are deleted late and the suggestion is copied
 * first.
 */
#include "app/assistwindow/views/AssistSuggestionsView.h"

#include "app/assistwindow/core/AssistAccent.h"
#include "app/assistwindow/views/AssistDrawing.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace quenmar {

AssistSuggestionsView::AssistSuggestionsView(const platform::Preferences& defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults), scroller_(new QScrollArea(this)), document_(new QWidget) {
    setObjectName(QStringLiteral("suggestions"));
    assistviews::addFloatingShadow(*this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // placeContents() sizes the document itself; a resizable one would be sized by the scroll area
    // instead.
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setAutoFillBackground(false);
    document_->setAutoFillBackground(false);
    // The document was made without a parent; from here the scroll area owns it.
    scroller_->setWidget(document_);
    assistviews::useSlimScrollBar(*scroller_);
    resize(320, kRowHeight + 2 * kInset);
    hide();
}

void AssistSuggestionsView::showSuggestions(const QList<AssistSuggestion>& suggestions) {
    suggestions_ = suggestions;
    if (suggestions_.isEmpty()) {
        dismiss();
        return;
    }
    // A shorter list pulls the index back into range: 5 with three suggestions becomes 2.
    selected_ = std::min(selected_, static_cast<int>(suggestions_.size()) - 1);
    // A selected row that is itself preferred stays selected even if an earlier one is preferred
    // too. If no row is preferred, the clamped index stands.
    if (!suggestions_[selected_].startsSelected) {
        const auto preferred = std::find_if(suggestions_.cbegin(), suggestions_.cend(),
                                            [](const AssistSuggestion& s) { return s.startsSelected; });
        if (preferred != suggestions_.cend()) selected_ = static_cast<int>(preferred - suggestions_.cbegin());
    }
    rebuild();
    show();
    raise();
}

void AssistSuggestionsView::dismiss() {
    hide();
    suggestions_.clear();
    selected_ = 0;
    removeRows();
}

void AssistSuggestionsView::moveSelection(int step) {
    const int count = static_cast<int>(suggestions_.size());
    if (isHidden() || count == 0) return;
    // The remainder of a negative number is negative or zero in C++, so count is added before the
    // second one. With five rows, a step of -1 from row 0 gives -1, then 4.
    selected_ = ((selected_ + step) % count + count) % count;
    markSelection();
    revealSelection();
}

bool AssistSuggestionsView::takeSelection() {
    if (isHidden() || suggestions_.isEmpty() || selected_ < 0 || selected_ >= suggestions_.size())
        return false;
    // A copy, since onTake may show another list or dismiss this one and so change suggestions_
    // while its receiver still reads the argument.
    const AssistSuggestion suggestion = suggestions_[selected_];
    if (suggestion.completion.isEmpty()) return false;
    if (onTake) onTake(suggestion);
    return true;
}

void AssistSuggestionsView::refreshAccent() {
    markSelection();
    update();
}

void AssistSuggestionsView::removeRows() {
    // Later: a click on a row may be what replaces the rows.
    for (SuggestionRow* row : std::as_const(rows_)) {
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
}

// Replaces all rows, then fixes the height, places the rows and scrolls, in that order, because
// each step uses the result of the one before.
void AssistSuggestionsView::rebuild() {
    removeRows();
    QPointer<AssistSuggestionsView> self(this);
    for (int i = 0; i < suggestions_.size(); ++i) {
        auto* row = new SuggestionRow(suggestions_[i], defaults_, document_);
        row->setSelected(i == selected_);
        // Selects before taking, so a click on a suggestion without a completion still moves the
        // highlight although nothing is handed over.
        row->onClick = [self, i] {
            if (!self) return;
            self->selected_ = i;
            self->markSelection();
            self->takeSelection();
        };
        row->show();
        rows_.append(row);
    }
    // The list grows upwards from the bottom edge its owner gave it.
    const int shown = std::min<int>(static_cast<int>(suggestions_.size()), kVisibleRows);
    const int height = kRowHeight * shown + 2 * kInset;
    // With the bottom edge at 400, two suggestions give a height of 24 * 2 + 8 = 56 and a top of
    // 344. More than twelve suggestions stop at 296 and scroll.
    const int bottom = y() + this->height();
    setGeometry(x(), bottom - height, width(), height);
    // A hidden widget gets its resize event only when it is shown, and an unchanged size brings
    // none, so the new rows are placed here directly.
    placeContents();
    scroller_->verticalScrollBar()->setValue(0);
    revealSelection();
}

void AssistSuggestionsView::markSelection() {
    for (int i = 0; i < rows_.size(); ++i) rows_[i]->setSelected(i == selected_);
}

// Scrolls by the least amount that shows the whole row. With 288 visible and the bar at 0, row 15
// spans 360 to 384, so the bar moves to 96; a row already in view moves nothing.
void AssistSuggestionsView::revealSelection() {
    if (selected_ < 0 || selected_ >= rows_.size()) return;
    QScrollBar* bar = scroller_->verticalScrollBar();
    const int top = kRowHeight * selected_;
    const int bottom = top + kRowHeight;
    const int y = bar->value();
    const int visible = scroller_->height();
    if (y > top) {
        bar->setValue(top);
    } else if (bottom > y + visible) {
        bar->setValue(bottom - visible);
    }
}

void AssistSuggestionsView::placeContents() {
    scroller_->setGeometry(rect().adjusted(kInset, kInset, -kInset, -kInset));
    const int contentHeight = kRowHeight * static_cast<int>(rows_.size());
    const int visible = scroller_->height();
    QScrollBar* bar = scroller_->verticalScrollBar();
    // Width for the bar is taken off only when the rows overflow. Twenty rows make 480 against 288
    // visible, which gives a scroll range of 0 to 192.
    const bool scrolls = contentHeight > visible;
    const int width = std::max(0, scroller_->width() - (scrolls ? bar->sizeHint().width() : 0));
    document_->resize(width, contentHeight);
    for (int i = 0; i < rows_.size(); ++i) rows_[i]->setGeometry(0, kRowHeight * i, width, kRowHeight);
    // Set here as well as by the scroll area's own (deferred) layout, so the selection can be revealed at
    // once.
    bar->setRange(0, std::max(0, contentHeight - visible));
    bar->setPageStep(visible);
}

void AssistSuggestionsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ui::ColorRoles colours(palette());
    assistviews::paintRoundedFrame(painter, rect(), 8, palette().color(QPalette::Window),
                                   colours.color(ui::ColorRole::separator));
}

void AssistSuggestionsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContents();
}

void AssistSuggestionsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshAccent();
}

SuggestionRow::SuggestionRow(const AssistSuggestion& suggestion, const platform::Preferences& defaults,
                             QWidget* parent)
    : QWidget(parent), defaults_(defaults), title_(suggestion.title), detail_(suggestion.detail) {
    // A click leaves the keyboard focus where it was, so typing can go on.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(suggestion.detail.isEmpty()
                          ? suggestion.title
                          : suggestion.title + QStringLiteral(" ") + suggestion.detail);
}

void SuggestionRow::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void SuggestionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor titleColour;
    QColor detailColour;
    if (selected_) {
        using AssistAccentPalette::Role;
        assistviews::paintRoundedFrame(
            painter, rect(), 5, AssistAccentPalette::color(Role::selection, defaults_, palette()), QColor());
        titleColour = AssistAccentPalette::color(Role::onSelection, defaults_, palette());
        detailColour = assistviews::withAlpha(titleColour, 0.8);
    } else {
        const ui::ColorRoles colours(palette());
        titleColour = colours.color(ui::ColorRole::label);
        detailColour = colours.color(ui::ColorRole::secondaryLabel);
    }

    const QFont titleFont = ui::monospacedFont(12, QFont::Medium);
    const QFont detailFont = ui::systemFont(11);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF detailMetrics(detailFont);
    // The title keeps its width; the detail gives way.
    const qreal titleWidth =
        std::min(titleMetrics.horizontalAdvance(title_), std::max<qreal>(0, width() - 16));
    // The detail is drawn on this baseline too, so the two fonts line up although their sizes
    // differ.
    const qreal baseline = (height() - titleMetrics.height()) / 2 + titleMetrics.ascent();
    painter.setPen(titleColour);
    painter.setFont(titleFont);
    // The extra half pixel keeps rounding from eliding a title that just fits.
    painter.drawText(QPointF(8, baseline), titleMetrics.elidedText(title_, Qt::ElideRight, titleWidth + 0.5));
    // In a row 300 wide, a title of 80 puts the detail at 98 and leaves it 194. A title that fills
    // the row makes the width negative and the detail is left out.
    const qreal detailX = 8 + titleWidth + 10;
    const qreal detailWidth = width() - 8 - detailX;
    if (detailWidth > 0 && !detail_.isEmpty()) {
        painter.setPen(detailColour);
        painter.setFont(detailFont);
        painter.drawText(QPointF(detailX, baseline),
                         detailMetrics.elidedText(detail_, Qt::ElideRight, detailWidth));
    }
}

void SuggestionRow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // The call comes last because it may retire this row.
    if (event->button() == Qt::LeftButton && onClick) onClick();
}

}  // namespace quenmar
