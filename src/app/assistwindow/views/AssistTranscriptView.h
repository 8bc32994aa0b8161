#pragma once

// The transcript of an Assist window: a column of views that grows downward in a scroll area. It adds and
// removes views by the controller's item numbers, brings a view into sight once layout has settled, and
// keeps the end in sight while content grows, as long as the reader is at the end.
//
// A long conversation would hold every bubble's rendered text: bubbles more than two screens away from
// what is in sight let go of theirs (AssistMessageView::releaseText), and those that come within a screen
// make them again before they are shown.

#include "app/assistwindow/AssistWindowView.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>

class QVBoxLayout;

namespace quenmar {

class AssistTranscriptView final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kSpacing = 12;
    // How far above a revealed view the scroll stops, so that a little of what came before shows.
    static constexpr int kRevealMargin = 8;
    // Within this distance of the end the reader counts as being at the end.
    static constexpr int kFollowDistance = 24;
    // Blocks other than bubbles stay this much narrower than the transcript.
    static constexpr int kBlockInset = 4;
    // In screens (the viewport's height) above and below what is in sight: bubbles within the first have
    // their texts rendered, bubbles beyond the second let go of them.
    static constexpr int kRenderedScreens = 1;
    static constexpr int kKeptScreens = 2;

    explicit AssistTranscriptView(QWidget* parent = nullptr);

    // Adds `view` at the end; a block is kept `kBlockInset` narrower than the transcript.
    void append(AssistTranscriptItem item, QWidget* view, bool block);
    QWidget* view(AssistTranscriptItem item) const;
    // The views in order.
    QList<QWidget*> views() const;
    // What Tab steps through: the transcript itself (its keys scroll it), then the controls of each view in
    // the transcript's order, top to bottom and left to right within a view.
    QList<QWidget*> keyboardOrder() const;
    void remove(AssistTranscriptItem item);
    // Puts `view` (a bubble, not a block) where the item's view stands, which goes; the keyboard focus it
    // held moves to the new view.
    void replace(AssistTranscriptItem item, QWidget* view);
    void clear();

    // Two turns of the event loop later (so that the column and the view's text have their final sizes),
    // scrolls the least that shows the view's top with a little before it.
    void reveal(AssistTranscriptItem item);
    // Shows `view` now: its top and what fits of it, with `kRevealMargin` above.
    void scrollTo(QWidget* view);
    // When the reader is within `kFollowDistance` of the end, scrolls to the end on the next turn.
    void followEnd();
    bool isAtEnd() const;

    QWidget* column() const { return column_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumn();
    // Bubbles near the part in sight make their texts again; with `releaseFar`, those far from it let go.
    void keepNearTexts(bool releaseFar);
    // Once the event loop is free: layout and scrolling have settled.
    void keepNearTextsSoon();
    // Takes the view out of the column and destroys it once the event loop is free.
    void drop(QWidget* view);

    QWidget* column_;
    QVBoxLayout* layout_;
    QHash<AssistTranscriptItem, QPointer<QWidget>> views_;
    bool nearTextsPending_ = false;
};

}  // namespace quenmar
