#pragma once

// A popup box that, when its column is narrower than the chosen entry, shows the entry cut with "…" rather
// than clipped mid-letter; its list still shows every entry whole. An entry may carry a shorter text of its
// own (its name without the explanation after it), shown whole in its place before anything is cut.
//
//   auto* popup = new ui::ElidingComboBox(parent);
//   popup->addItem("Verify full: trusted CA and matching host name", "verify-full");
//   popup->setItemData(0, "Verify full", ui::ElidingComboBox::shortTextRole);

#include <QComboBox>

namespace quenmar::ui {

class ElidingComboBox final : public QComboBox {
    Q_OBJECT

public:
    static constexpr int shortTextRole = Qt::UserRole + 1;

    explicit ElidingComboBox(QWidget* parent = nullptr);

    // The text the box shows for its current entry at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea(const QStyleOptionComboBox& option) const;
};

}  // namespace quenmar::ui
