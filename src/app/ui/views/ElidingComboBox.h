#pragma once

// A popup box that, when its column is narrower than the chosen entry, shows the entry cut with "…" rather
// than clipped mid-letter; its list still shows every entry whole.
//
//   auto* popup = new ui::ElidingComboBox(parent);

#include <QComboBox>

namespace quenmar::ui {

class ElidingComboBox final : public QComboBox {
    Q_OBJECT

public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    // The text the box shows for its current entry at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea(const QStyleOptionComboBox& option) const;
};

}  // namespace quenmar::ui
