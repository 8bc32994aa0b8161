#pragma once

// One tile of the Extensions tab: the extension's glyph, its name and how many connections it has, in a
// rounded 150 by 104 frame. A press anywhere on it runs its action at once.

#include "app/extensions/ExtensionsPageView.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace quenmar {

class ExtensionTile final : public QWidget {
    Q_OBJECT

public:
    ExtensionTile(const ExtensionTileLook& look, std::function<void()> action, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {150, 104}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QString command_;
    std::function<void()> action_;
    QLabel* count_;
};

}  // namespace quenmar
