#pragma once

// Views laid out left to right, wrapping to a further line when the next would pass `maxWidth` (rows of
// action buttons). Hidden views take no place, and the row's height follows its lines.

#include <QList>
#include <QWidget>

namespace quenmar::ui {

class FlowRow final : public QWidget {
    Q_OBJECT

public:
    FlowRow(const QList<QWidget*>& views, int maxWidth, QWidget* parent = nullptr);

    int maxWidth() const { return maxWidth_; }
    static constexpr int spacing = 8;
    static constexpr int lineSpacing = 8;
    // The height of the last arrangement.
    int contentHeight() const;

private:
    int maxWidth_;
};

}  // namespace quenmar::ui
