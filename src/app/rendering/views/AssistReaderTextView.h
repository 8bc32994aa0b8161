#pragma once

// The view of a reader rendering (an answer, an activity, an evidence block): read-only, selectable, its
// links live. It keeps the text's tables fitted to its width: when the width really changes (more than
// half a pixel, and at least 120), every table is fitted again, and when a table's words do not fit its
// cells, invisible break hints (U+200B) go in after ". _ - /" inside its cells; they are all taken out
// again first, so they never pile up, and copies leave them out. Inline code gets a rounded background,
// one per line it spans; the boxes of code, callouts, quotes and rules (blocks marked by the conversion,
// see StyledTextDocument.h) get their background and border painted behind their text, and so do the cells
// of tables, which Qt lays out without borders, and those of the tables set as rows of tabbed text. A table
// set as rows that stops fitting when the view narrows makes the view set its text again. Citation tooltips
// show their label.
//
// Not scrollable (a transcript bubble): as tall as its text at its width (height for width). Scrollable
// (the activity and evidence blocks): a scroll area with insets of 10 and 9.
//
// Replacing the text resets the fitting, so that the next width fits the new tables. A view whose text comes
// from a source (a bubble's answer) renders it afresh for every conversion and fits the new tables as the
// old ones were; one that let go of its document (see StyledTextLabel) makes it again as it was.

#include "app/rendering/StyledText.h"
#include "app/rendering/StyledTextDocument.h"
#include "app/rendering/views/StyledTextLabel.h"

#include <QColor>
#include <QList>
#include <QRectF>

#include <optional>
#include <vector>

namespace quenmar {

class AssistReaderTextView : public StyledTextLabel {
    Q_OBJECT

public:
    static constexpr double kMinimumArrangeWidth = 120;
    // The width tables are fitted to when the view has none yet.
    static constexpr double kDefaultWidth = 760;
    // The widest a bubble's text gets: a view that has no width yet sets the tables that fit it as rows.
    static constexpr double kBubbleTextWidth = 560;

    explicit AssistReaderTextView(bool scrollable, QWidget* parent = nullptr);

    bool isScrollable() const { return scrollable_; }
    // Sets the rendering and forgets the fitting.
    void setReaderText(StyledText text);
    // Sets what makes the rendering and forgets the fitting.
    void setReaderSource(Source source);

    double arrangedWidth() const { return arrangedWidth_; }
    void setArrangedWidth(double width) { arrangedWidth_ = width; }
    // Fits the tables to a container `width` wide (the view less its insets).
    void arrange(double width);
    // The height the text needs at a view `width`, insets included; fits the tables to it.
    qreal contentHeight(qreal width);
    double insetX() const { return scrollable_ ? 10 : 0; }
    double insetY() const { return scrollable_ ? 9 : 0; }

    void applyColours() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The rounded backgrounds of inline code, in viewport coordinates: those that reach into `within`
    // (viewport coordinates), or all of them.
    QList<QRectF> inlineCodeRects(const QRectF& within = {}) const;
    // A box painted behind its blocks: its outer rectangle (the border's outer edge), in viewport
    // coordinates, and its looks.
    struct PaintedBox {
        QRectF rect;
        StyledTextDocument::BlockBox looks;
    };
    // The boxes that reach into the viewport's rectangle `within` (viewport coordinates).
    QList<PaintedBox> paintedBoxes(const QRectF& within) const;
    // A cell of a reader table, painted behind its text as Qt painted collapsed borders: its rectangle, in
    // viewport coordinates, its background, and the lines on its edges (each the wider of its own border
    // and its neighbour's there, in that one's colour; a cell without looks paints its neighbours' lines).
    struct PaintedLine {
        double width = 0;
        QColor color;
    };
    struct PaintedCell {
        QRectF rect;
        std::optional<QColor> background;
        PaintedLine left, top, right, bottom;
        // The cell below has a line on the same side: this cell's line there stops a line short.
        bool leftGoesOn = false;
        bool rightGoesOn = false;
    };
    // The cells that reach into the viewport's rectangle `within` (viewport coordinates), row by row.
    QList<PaintedCell> paintedCells(const QRectF& within) const;
    // The document tables of the reader tables, in order.
    const std::vector<StyledTextDocument::FilledTable>& tables() const { return tables_; }
    // The break hints in the document.
    int breakHintCount() const;

protected:
    // Fits the tables to `width` to measure it, then back to the view's own width.
    int measureHeight(int width) const override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    void showTextAgain() override;
    void documentReleased() override;

private:
    // Converts the text, setting the tables that fit on one line at `rowsWithin` as rows.
    void fillDocument(double rowsWithin);
    // The width up to which tables are set as rows.
    double rowsWidth() const;
    void synchronizeBreakHints();
    double containerWidth() const;

    const bool scrollable_;
    double laidOutWidth_ = -1;
    double arrangedWidth_ = -1;
    // The width the last conversion set tables as rows within.
    double filledRowsWithin_ = 0;
    bool arranging_ = false;
    std::vector<StyledTextDocument::FilledTable> tables_;
};

}  // namespace quenmar
