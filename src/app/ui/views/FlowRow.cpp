/*
 * Wraps widgets into lines through a private layout class. The layout gathers the size hint of
 * each item, has FlowArrangement work out the frames, and moves those frames to the corner of the
 * rectangle it is given. The same calculation answers the size hint and the placing, so both agree
 * as long as the items' hints stay the same.
 */
#include "app/ui/views/FlowRow.h"

#include "app/ui/Fonts.h"
#include "app/ui/FormLayoutRules.h"

#include <QLayout>
#include <QWidgetItem>

namespace quenmar::ui {

namespace {

// Places the row's views by FlowArrangement; Qt asks it again whenever a view is shown, hidden or resized.
class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(int maxWidth) : maxWidth_(maxWidth) { setContentsMargins(0, 0, 0, 0); }
    ~FlowLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    // An index out of range gives null, which is how Qt finds the end of a layout's items.
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override {
        // The caller owns the item taken out; the destructor relies on the null at the end to stop
        // its loop.
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }

    QSize sizeHint() const override {
        const FlowArrangement arrangement = arrange();
        return {arrangement.width, arrangement.height};
    }
    QSize minimumSize() const override { return sizeHint(); }

    // Lines wrap at maxWidth_, not at the width of the given rectangle, which only supplies the
    // top left corner.
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        const FlowArrangement arrangement = arrange();
        for (qsizetype i = 0; i < items_.size(); ++i) {
            if (items_.at(i)->isEmpty()) continue;
            items_.at(i)->setGeometry(arrangement.frames.at(i).translated(rect.topLeft()));
        }
        // Kept for contentHeight, which therefore reads 0 until the first placing.
        height_ = arrangement.height;
    }

    int height() const { return height_; }

private:
    FlowArrangement arrange() const {
        QList<std::optional<QSize>> sizes;
        sizes.reserve(items_.size());
        for (const QLayoutItem* item : items_) {
            // A hidden item still gets an entry, an empty one, so that frame i belongs to item i:
            // with the second of three hidden, the third is still at index 2.
            sizes.append(item->isEmpty() ? std::nullopt : std::optional<QSize>(item->sizeHint()));
        }
        return FlowArrangement::arrange(sizes, maxWidth_, scaled(FlowRow::spacing),
                                        scaled(FlowRow::lineSpacing));
    }

    int maxWidth_;
    int height_ = 0;
    QList<QLayoutItem*> items_;
};

}  // namespace

FlowRow::FlowRow(const QList<QWidget*>& views, int maxWidth, QWidget* parent)
    : QWidget(parent), maxWidth_(maxWidth) {
    auto* layout = new FlowLayout(maxWidth);
    // The layout is installed before the views are added, so adding them makes them children of
    // this row.
    setLayout(layout);
    for (QWidget* view : views) layout->addWidget(view);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int FlowRow::contentHeight() const {
    // The cast holds because the constructor installs a FlowLayout; giving the row another layout
    // would break it.
    return static_cast<const FlowLayout*>(layout())->height();
}

}  // namespace quenmar::ui
