#pragma once

// The collapsible form the activity and evidence blocks of the Assist transcript share: a one-line
// disclosure button ("▸ " or "▾ " and a summary) and, under it, a tinted details area with a read-only text
// that is rendered when first needed, grows with its text up to a cap and then scrolls. The text is drawn
// by the reader renderer when the block has one, else by the block's own plain text view; the view itself is
// made when first needed too (most blocks of a long conversation are never opened).

#include "app/assistwindow/core/ActivityLines.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QTextDocument;
class QTextEdit;

namespace quenmar {

// The reader renderer's text view, as the blocks use it. The reader answers' renderer provides it; tests
// give a fake.
class AssistDetailsReader {
public:
    virtual ~AssistDetailsReader() = default;
    // The reader's scrollable text view; the block places it in its details area and owns it from then on.
    virtual QTextEdit* textView() = 0;
    // Replace the text with the reader's rendering of an answer's supporting text, or of an activity, and
    // mark the view as arranged for no width yet.
    virtual void fillEvidence(const QString& supporting) = 0;
    virtual void fillActivity(const AssistActivity& activity, bool showingReasoning) = 0;
    // The height the rendering needs at `width`, its insets included.
    virtual qreal contentHeight(qreal width) = 0;
};

// The one-line button that opens and closes a block: its title left-aligned and cut at the tail.
class AssistDisclosureButton final : public QAbstractButton {
    Q_OBJECT

public:
    AssistDisclosureButton(int height, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

class AssistDetailsBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTextInsetX = 10;
    static constexpr int kTextInsetY = 9;

    // Called after the block changed its height; set by the window.
    std::function<void()> onHeightChange;

    bool isExpanded() const { return expanded_; }
    // The height of the details area (0 while collapsed).
    qreal detailsHeight() const { return detailsHeight_; }
    AssistDisclosureButton* toggle() const { return toggle_; }
    // The view the details are drawn in: the reader's, else the plain one; made when first asked for.
    QTextEdit* documentView() const;
    bool hasDocumentView() const { return shownView_ != nullptr; }
    bool hasReader() const { return reader_ != nullptr; }

    // The disclosure button's action.
    virtual void toggleExpanded() = 0;
    // Sizes the details area for the text and the width.
    virtual void resizeToContents() = 0;

protected:
    AssistDetailsBlock(int toggleHeight, const QString& toggleToolTip,
                       std::unique_ptr<AssistDetailsReader> reader, QWidget* parent);

    // The button's title: the arrow of the state, then `summary`.
    void setTitle(const QString& summary);
    void setExpanded(bool expanded);
    void setDetailsHeight(qreal height);
    AssistDetailsReader* reader() const { return reader_.get(); }
    // Replaces the plain view's text by `document`'s, with the text insets.
    void showPlain(const QTextDocument& document);
    // The height `document` needs in the plain view at the block's current width, with the insets and 4
    // pixels to spare.
    qreal plainHeight(const QTextDocument& document) const;
    // The width the reader is measured at.
    qreal readerWidth() const;

    // A new palette: colours baked into the rendered text must be drawn again.
    virtual void paletteChanged() {}

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    AssistDisclosureButton* toggle_;
    QWidget* details_;
    std::unique_ptr<AssistDetailsReader> reader_;
    // The view the details are drawn in, once made, and the name it takes.
    mutable QTextEdit* shownView_ = nullptr;
    QString viewName_;
    bool expanded_ = false;
    qreal detailsHeight_ = 0;
    int measuredWidth_ = 0;
};

// The text insets of a details text, kept in its document.
void setDetailsInsets(QTextDocument& document);

}  // namespace quenmar
