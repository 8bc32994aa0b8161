#pragma once

// The frame every tab of the settings window puts its content in: the content is as wide as the frame and as
// tall as it needs at that width, and scrolls vertically (never horizontally) when the frame is shorter.
// The size hint is the content's whole height, so the window can take it; every change of the content's size
// is announced (`settingsContentDidResize`, this frame as the poster) so that the window refits. The wheel
// scrolls the page: a box, spin box or slider on it takes the wheel only once it has the keyboard focus. The
// text field of a box one can type in is named as the box.

#include <QScrollArea>

namespace quenmar::ui {

class SettingsScrollContent final : public QScrollArea {
    Q_OBJECT

public:
    // Takes the content over.
    explicit SettingsScrollContent(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return widget(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height that shows the whole content when the frame is `width` wide (a page measured before it
    // has been laid out at its width).
    int heightAt(int width) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The content's height at this width.
    int contentHeight(int width) const;
    // The content takes the viewport's width and the height it needs there.
    void layOutContent();
};

}  // namespace quenmar::ui
