#pragma once

// The frame every tab of the settings window puts its content in: the content is as wide as the frame and as
// tall as it needs at that width (at least as tall as the frame when its size policy grows vertically), and
// scrolls vertically (never horizontally) when the frame is shorter.
// The size hint is the content's whole height, so the window can take it; every change of the content's size
// is announced (`settingsContentDidResize`, this frame as the poster) so that the window refits. The wheel
// scrolls the page: a box, spin box or slider on it takes the wheel only once it has the keyboard focus. The
// text field of a box one can type in is named as the box.
//
// The answer to a press stays in sight: after the person presses a button on a page, every status line of
// that page that shows a new text (ui::StatusLine tells through `answerShown`) is scrolled wholly into view
// once the page has been laid out with the line's new height, at the end of that turn of the event loop. It
// stops when the person does anything else in the window (another key or click, the wheel) or the button
// goes (a tile that opened a pane); what a dialog or menu the press opened takes is part of the press.

#include <QList>
#include <QPointer>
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

    // A status line shows a new text: when it answers the press its page waits on, the page brings it
    // into view.
    static void answerShown(QWidget& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The content's height at this width.
    int contentHeight(int width) const;
    // The content takes the viewport's width and the height it needs there.
    void layOutContent();
    // Lays out now every layout from `widget` up to the content, bottom first (each one's new size reaches
    // the one above before that one places it), then the content in the frame.
    void layOutAround(QWidget* widget);
    // Scrolls the answers shown this turn into view, while they still answer the press.
    void revealAnswers();

    QList<QPointer<QWidget>> answers_;
    bool revealQueued_ = false;
};

}  // namespace quenmar::ui
