#pragma once

// One tile of the Extensions tab: the extension's glyph, its name and how many connections it has, in a
// rounded 150 by 104 frame. A button: a press anywhere on it runs its action at once, Space and Return
// run it when it has the focus, which it shows with a ring; the pointer over it tints it. Arrow keys are
// handed to the page, which moves the focus within its grid.

#include "app/extensions/ExtensionsPageView.h"

#include <QAbstractButton>

#include <functional>

class QLabel;

namespace quenmar {

class ExtensionTile final : public QAbstractButton {
    Q_OBJECT

public:
    ExtensionTile(const ExtensionTileLook& look, std::function<void()> action, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {150, 104}; }
    QString command() const { return command_; }

signals:
    // An arrow key pressed while the tile has the focus (Qt::Key_Left, _Right, _Up or _Down).
    void arrowPressed(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QString command_;
    std::function<void()> action_;
    QLabel* count_;
};

}  // namespace quenmar
