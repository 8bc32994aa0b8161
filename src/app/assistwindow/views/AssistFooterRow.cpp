/*
 * Arranges a set of views over as many lines as the width needs. contents() turns each view into
 * an id with a width and a hidden flag, AssistFooterPlan divides the ids over lines, and viewOf()
 * turns them back into views for place(). A resize plans at once; showing or hiding a watched view
 * plans later through a queued call, so a burst of changes costs one plan. place() compares each
 * plan with the last one, and the placing_ flag keeps its own moves from asking for another.
 */
#include "app/assistwindow/views/AssistFooterRow.h"

#include "app/ui/Fonts.h"

#include <QBoxLayout>
#include <QEvent>

#include <algorithm>

namespace quenmar {

namespace {

// Ids by which the plan names the views. Buttons count up from 3, so the fifth is 7; chips inside
// the chips row get 100 and up, clear of the others.
enum : int { kChips = 0, kRing = 1, kProgress = 2, kFirstButton = 3 };

// The spacing between the views of a line, grown with the font: the plan counts what the lines lay out.
int itemSpacing() {
    return ui::scaled(static_cast<int>(AssistFooterContents{}.itemSpacing));
}

// Hidden by its owner, as opposed to not shown yet because its window is not.
bool isHiddenView(const QWidget* view) {
    return view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// The width a view asks for: its size hint, else the least it can be.
double widthOf(const QWidget* view) {
    const QSize hint = view->sizeHint();
    if (hint.isValid() && hint.width() >= 0) return hint.width();
    return std::max(0, view->minimumSizeHint().width());
}

AssistFooterItem itemFor(int id, const QWidget* view) {
    return {id, widthOf(view), isHiddenView(view)};
}

}  // namespace

AssistFooterRow::AssistFooterRow(QWidget* chips, QWidget* ring, QWidget* progress,
                                 const QList<QWidget*>& buttons, const QList<QWidget*>& watching,
                                 QWidget* parent)
    : QWidget(parent),
      chips_(chips),
      ring_(ring),
      progress_(progress),
      buttons_(buttons),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("footerRow"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(ui::scaled(6));
    // The chips give way first; the others keep their widths.
    chips_->setSizePolicy(QSizePolicy::Preferred, chips_->sizePolicy().verticalPolicy());
    for (QWidget* fixed : QList<QWidget*>{ring_, progress_} + buttons_)
        fixed->setSizePolicy(QSizePolicy::Fixed, fixed->sizePolicy().verticalPolicy());
    for (QWidget* view : QList<QWidget*>{chips_, ring_, progress_} + buttons_ + watching)
        view->installEventFilter(this);
    // No real width is known yet, so the first plan assumes a very large one. It puts the views
    // into line containers right away; resizeEvent() plans again with the true width.
    place(plan(100000));
}

AssistFooterContents AssistFooterRow::contents() const {
    AssistFooterContents contents;
    contents.itemSpacing = itemSpacing();
    contents.chipFloor = ui::scaledF(contents.chipFloor);
    contents.chipsRow = itemFor(kChips, chips_);
    if (const QLayout* chipLayout = chips_->layout()) {
        // A layout can report a negative spacing when none is set, which would make the chips
        // count as narrower than they are.
        contents.chipSpacing = std::max(0, chipLayout->spacing());
        for (int i = 0; i < chipLayout->count(); ++i) {
            if (const QWidget* chip = chipLayout->itemAt(i)->widget())
                contents.chips.push_back(itemFor(kChips + 100 + i, chip));
        }
    }
    contents.ring = itemFor(kRing, ring_);
    contents.progress = itemFor(kProgress, progress_);
    for (int i = 0; i < buttons_.size(); ++i)
        contents.buttons.push_back(itemFor(kFirstButton + i, buttons_[i]));
    return contents;
}

QWidget* AssistFooterRow::viewOf(int id) const {
    switch (id) {
        case kChips:
            return chips_;
        case kRing:
            return ring_;
        case kProgress:
            return progress_;
        default:
            // Button id 5 is index 2. value() gives null for an index outside the list instead of
            // failing.
            return buttons_.value(id - kFirstButton);
    }
}

QList<AssistFooterRow::Line> AssistFooterRow::plan(qreal width) const {
    QList<Line> lines;
    for (const AssistFooterLine& planned : AssistFooterPlan::plan(contents(), width)) {
        Line line;
        for (int id : planned.left) line.left.append(viewOf(id));
        for (int id : planned.right) line.right.append(viewOf(id));
        lines.append(line);
    }
    return lines;
}

void AssistFooterRow::relayout() {
    // At width 0 there is nothing to plan for; the resize that gives the row a width calls this
    // again.
    if (width() > 0) place(plan(width()));
}

void AssistFooterRow::place(const QList<Line>& lines) {
    // An unchanged plan moves nothing, which also ends the chain when a move has led to another
    // relayout.
    if (lines == placed_) return;
    placed_ = lines;
    while (lineViews_.size() < lines.size()) addLine();
    // Moving a view to another container can hide and show it, and eventFilter() must not take
    // that for a change made by the owner.
    placing_ = true;
    for (int i = 0; i < lineViews_.size(); ++i) {
        // Deleting a layout item leaves its widget alone, so emptying the line only frees the
        // views to be added again, here or in another line.
        QHBoxLayout* line = lineLayouts_[i];
        while (QLayoutItem* item = line->takeAt(0)) delete item;
        if (i >= lines.size()) {
            lineViews_[i]->hide();
            continue;
        }
        for (QWidget* view : lines[i].left) line->addWidget(view, 0, Qt::AlignVCenter);
        // The stretch takes up the spare width and so pushes the second group to the right edge.
        line->addStretch(1);
        for (QWidget* view : lines[i].right) line->addWidget(view, 0, Qt::AlignVCenter);
        lineViews_[i]->show();
    }
    placing_ = false;
    // Another number of lines means another height, so the parent layout has to ask for the size
    // hint again.
    updateGeometry();
}

// Both lists grow together, so index i is the same line in each. The name takes the size before
// the append: the first container is "footerLine0".
void AssistFooterRow::addLine() {
    auto* container = new QWidget(this);
    container->setObjectName(QStringLiteral("footerLine%1").arg(lineViews_.size()));
    auto* line = new QHBoxLayout(container);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(itemSpacing());
    layout_->addWidget(container);
    lineViews_.append(container);
    lineLayouts_.append(line);
}

void AssistFooterRow::scheduleRelayout() {
    if (relayoutPending_) return;
    relayoutPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the relayout, so that a change arising during it can queue a new one.
            relayoutPending_ = false;
            relayout();
        },
        Qt::QueuedConnection);
}

void AssistFooterRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool AssistFooterRow::eventFilter(QObject* watched, QEvent* event) {
    if (!placing_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        scheduleRelayout();
    // The filter only observes: the event goes on to the view as usual.
    return QWidget::eventFilter(watched, event);
}

}  // namespace quenmar
