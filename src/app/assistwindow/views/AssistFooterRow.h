#pragma once

// The strip under the Assist composer: the chips row, the usage ring, the progress spinner and the
// window's footer buttons, on one line when they fit, else wrapped (the plan is AssistFooterPlan's). It
// plans again when its width changes and, on the next turn of the event loop, when one of its views is
// shown or hidden; it moves views only when the plan changed. The row owns the line containers it makes
// (kept and reused, the unused ones hidden), not the views it arranges.

#include "app/assistwindow/core/AssistFooterPlan.h"

#include <QList>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace quenmar {

class AssistFooterRow final : public QWidget {
    Q_OBJECT

public:
    // The views of one line, at its left and right edges.
    struct Line {
        QList<QWidget*> left;
        QList<QWidget*> right;

        bool operator==(const Line&) const = default;
    };

    // `chips` holds the chip buttons in a horizontal layout; `watching` are further views whose showing
    // or hiding changes the plan without being arranged here (the chips inside the chips row).
    AssistFooterRow(QWidget* chips, QWidget* ring, QWidget* progress, const QList<QWidget*>& buttons,
                    const QList<QWidget*>& watching, QWidget* parent = nullptr);

    // Plans for the current width and moves the views when the plan changed. The window calls it after
    // changing chip titles, whose widths the row does not watch.
    void relayout();
    QList<Line> plan(qreal width) const;
    const QList<Line>& placed() const { return placed_; }
    // The line containers made so far, shown or not.
    const QList<QWidget*>& lineViews() const { return lineViews_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AssistFooterContents contents() const;
    void place(const QList<Line>& lines);
    void addLine();
    void scheduleRelayout();
    QWidget* viewOf(int id) const;

    QWidget* chips_;
    QWidget* ring_;
    QWidget* progress_;
    QList<QWidget*> buttons_;
    QVBoxLayout* layout_;
    QList<QWidget*> lineViews_;
    QList<QHBoxLayout*> lineLayouts_;
    QList<Line> placed_;
    bool relayoutPending_ = false;
    bool placing_ = false;
};

}  // namespace quenmar
