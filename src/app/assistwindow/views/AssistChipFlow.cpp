/*
 * Places items from left to right and starts a new line when the next one does not fit, as words
 * wrap in a paragraph. The work is done in arrange(): heightForWidth() runs it only to measure,
 * setGeometry() runs it to move the items, so both break lines alike. The layout owns its items
 * until takeAt() hands them over.
 */
#include "app/assistwindow/views/AssistChipFlow.h"

#include <QWidget>

#include <algorithm>

namespace quenmar {

AssistChipFlow::AssistChipFlow(QWidget* parent) : QLayout(parent) {}

// takeAt() returns null once the list is empty, which ends the loop.
AssistChipFlow::~AssistChipFlow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void AssistChipFlow::addItem(QLayoutItem* item) {
    items_.append(item);
}

int AssistChipFlow::count() const {
    return int(items_.size());
}

QLayoutItem* AssistChipFlow::itemAt(int index) const {
    // value() yields null for an index out of range, as Qt expects of itemAt().
    return items_.value(index);
}

QLayoutItem* AssistChipFlow::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

Qt::Orientations AssistChipFlow::expandingDirections() const {
    return {};
}

bool AssistChipFlow::hasHeightForWidth() const {
    return true;
}

int AssistChipFlow::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

// The preferred size is that of a single line with all shown items side by side.
QSize AssistChipFlow::sizeHint() const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    if (shown > 1) width += spacing() * (shown - 1);
    const QMargins margins = contentsMargins();
    return QSize(width, height).grownBy(margins);
}

// As narrow as the widest single minimum allows; the height is then the one the wrapped lines take
// at that width.
QSize AssistChipFlow::minimumSize() const {
    int width = 0;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) width = std::max(width, item->minimumSize().width());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(),
            heightForWidth(width + margins.left() + margins.right())};
}

void AssistChipFlow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AssistChipFlow::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(0, spacing());
    // The lines first, each as the items it holds; then each item centred on its line's height.
    QList<QList<QLayoutItem*>> lines(1);
    int x = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const int width = std::min(item->sizeHint().width(), std::max(area.width(), 1));
        // The first item of a line is never wrapped, so no empty line arises. In an area of 100
        // with a gap of 6, items of 40 and 50 reach 96; a third of 30 would reach 132 and moves
        // down.
        if (!lines.last().isEmpty() && x + gap + width > area.width()) {
            lines.append(QList<QLayoutItem*>());
            x = 0;
        }
        x += (lines.last().isEmpty() ? 0 : gap) + width;
        lines.last().append(item);
    }
    int y = area.y();
    int used = 0;
    for (const QList<QLayoutItem*>& line : lines) {
        if (line.isEmpty()) continue;
        int height = 0;
        for (const QLayoutItem* item : line) height = std::max(height, item->sizeHint().height());
        if (apply) {
            int left = area.x();
            for (QLayoutItem* item : line) {
                const QSize hint = item->sizeHint();
                const int width = std::min(hint.width(), std::max(area.width(), 1));
                // A 16-pixel item on a 22-pixel line sits 3 pixels below its top.
                item->setGeometry(QRect(left, y + (height - hint.height()) / 2, width, hint.height()));
                left += width + gap;
            }
        }
        y += height + gap;
        // Counts gaps between lines only, unlike `y`, which also moves past the last one: two
        // lines of 22 with a gap of 6 use 50.
        used += (used > 0 ? gap : 0) + height;
    }
    const QMargins margins = contentsMargins();
    return used + margins.top() + margins.bottom();
}

}  // namespace quenmar
