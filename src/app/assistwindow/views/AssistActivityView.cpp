/*
 * Draws one question's activity into a collapsible text view while keeping the user's scroll
 * position and selection. Construction, toggling and palette changes all run through refresh(),
 * which draws with the reader if there is one and as a plain document otherwise. After drawing,
 * the selection is put back first, then the height is fitted, and only then is the scroll bar
 * moved.
 */
#include "app/assistwindow/views/AssistActivityView.h"

#include "app/assistwindow/core/AssistActivityFormatter.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <algorithm>

namespace quenmar {

namespace {

// The text that stands in for details not reported (yet), in the secondary colour.
std::unique_ptr<QTextDocument> placeholder(const QString& text, const QPalette& palette) {
    auto document = std::make_unique<QTextDocument>();
    QTextCharFormat format;
    format.setFont(ui::systemFont(AssistActivityFormatter::kFontSize));
    format.setForeground(ui::ColorRoles(palette).color(ui::ColorRole::secondaryLabel));
    QTextCursor(document.get()).insertText(text, format);
    return document;
}

}  // namespace

AssistActivityView::AssistActivityView(const std::optional<QString>& source,
                                       const platform::Preferences& defaults,
                                       std::unique_ptr<AssistDetailsReader> reader, QWidget* parent)
    : AssistDetailsBlock(
          28,
          QStringLiteral(
              "Expand or collapse the activity for this question. Details stay in this session only."),
          std::move(reader), parent),
      defaults_(defaults) {
    setObjectName(QStringLiteral("activity"));
    activity.source = source;
    activity.state = working;
    refresh(true);
}

void AssistActivityView::refresh(bool followUpdates) {
    setTitle(activity.title());
    // A collapsed block gets its new title but no new text, so opening it has to be followed by a
    // refresh, as toggleExpanded() does.
    if (!isExpanded()) return;
    const QString transcript = activity.transcript(showingReasoning);
    QString text = transcript;
    if (text.isEmpty()) {
        text = activity.state == working ? QStringLiteral("Waiting for a response…")
                                         : QStringLiteral("No activity details were reported.");
    }
    if (text == drawnText_) return;
    drawnText_ = text;

    QTextEdit* view = documentView();
    QScrollBar* bar = view->verticalScrollBar();
    const int origin = bar->value();
    // Measured before drawing, because new text moves the maximum. With a maximum of 400, a value
    // of 380 counts as the bottom and 379 does not.
    const bool atBottom = origin >= bar->maximum() - kFollowSlack;
    // Read now: the old text may be gone once the new one is drawn.
    const QTextCursor selection = view->textCursor();
    const int anchor = selection.anchor();
    const int position = selection.position();
    const bool selected = selection.hasSelection();

    if (transcript.isEmpty()) {
        const auto stand = placeholder(text, palette());
        if (hasReader()) {
            QTextCursor all(view->document());
            // With everything selected, the inserted fragment replaces the old text instead of
            // adding to it.
            all.select(QTextCursor::Document);
            all.insertFragment(QTextDocumentFragment(stand.get()));
        } else {
            showPlain(*stand);
        }
    } else if (AssistDetailsReader* reader = this->reader()) {
        reader->fillActivity(activity, showingReasoning);
    } else {
        showPlain(*AssistActivityFormatter::attributed(activity, showingReasoning, {palette(), defaults_}));
    }

    // What was selected, cut to the new text.
    const int end = view->document()->characterCount() - 1;
    QTextCursor kept(view->document());
    // Setting the anchor first and then moving with KeepAnchor preserves the direction of the
    // selection. If the new text ends at 50, a selection from 40 to 70 becomes 40 to 50.
    kept.setPosition(std::clamp(anchor, 0, end));
    kept.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
    view->setTextCursor(kept);

    // Must come before the scrolling below, since the height of the view affects the scroll bar's
    // range.
    resizeToContents();
    if (followUpdates && atBottom && !selected) {
        showLatest();
    } else {
        bar->setValue(origin);
    }
    if (onHeightChange) onHeightChange();
}

void AssistActivityView::resizeToContents() {
    if (!isExpanded()) {
        setDetailsHeight(0);
        return;
    }
    const QTextEdit* view = documentView();
    const qreal needed = hasReader() && !view->document()->isEmpty()
                             ? reader()->contentHeight(readerWidth()) + 4
                             : plainHeight(*view->document());
    // A needed height of 30 gives 46, and one of 500 gives 260 with the rest scrolled.
    setDetailsHeight(std::min(std::max(needed, kMinimumHeight), kMaximumHeight));
}

void AssistActivityView::showLatest() {
    QTextEdit* view = documentView();
    // Lays the whole text out, so the end is where the scroll bar thinks it is.
    view->document()->size();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

// The state flips first because refresh() stops early on a collapsed block. The height is set
// again afterwards, since refresh() also returns early when the text is unchanged or the block has
// just closed.
void AssistActivityView::toggleExpanded() {
    setExpanded(!isExpanded());
    refresh(false);
    resizeToContents();
    if (isExpanded() && activity.state == working) showLatest();
}

void AssistActivityView::paletteChanged() {
    // The rendering holds the colours of the palette it was made with.
    drawnText_.clear();
    refresh(false);
}

}  // namespace quenmar
