#pragma once

// One action of the rewrite panel: the symbol, the title and the shortcut label in a flat button that
// lights up under the pointer, as wide as the panel's column.

#include "app/shell/PanelAction.h"

#include <QAbstractButton>

class QPainter;

namespace quenmar {

class PanelActionButton final : public QAbstractButton {
    Q_OBJECT

public:
    // Every button of the panel has this height and these rounded corners at the default font; both grow
    // with the desktop's font (buttonHeight(), cornerRadius()).
    static constexpr int kHeight = 31;
    static constexpr qreal kCornerRadius = 7;
    static int buttonHeight();
    static qreal cornerRadius();

    PanelActionButton(const PanelAction& action, int width, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The panel's button face, which its other buttons share: a quiet fill at rest, stronger under the
    // pointer and while pressed, in the rounded shape of the panel's buttons.
    static void paintFace(QPainter& painter, const QRect& rect, const QPalette& palette, bool hovered,
                          bool down);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    PanelAction action_;
    int width_;
    bool hovered_ = false;
};

}  // namespace quenmar
