#pragma once

// The chips row's layout: its views side by side at the widths they ask for, wrapping onto a further line
// where the next would pass the row's width, so that a chip is shown whole rather than cut ("Nothing
// att…") when a large font makes the chips wider than the window. Only a view wider than the whole row
// is narrowed to it. Hidden views take no place; the row's height follows its lines.

#include <QLayout>
#include <QList>

namespace quenmar {

class AssistChipFlow final : public QLayout {
    Q_OBJECT

public:
    explicit AssistChipFlow(QWidget* parent = nullptr);
    ~AssistChipFlow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // All on one line.
    QSize sizeHint() const override;
    // The widest view, and the lines it takes at that width.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the shown views out in `rect` (only measures when `apply` is false); the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
};

}  // namespace quenmar
