// The views of the Assist window's transcript, made as the controller asks for them.

#include "app/assistwindow/views/AssistWindow.h"

#include "app/assistwindow/views/AssistActivityView.h"
#include "app/assistwindow/views/AssistDraftView.h"
#include "app/assistwindow/views/AssistEvidenceView.h"
#include "app/assistwindow/views/AssistReaderDetails.h"
#include "app/assistwindow/views/AssistSidebarView.h"
#include "app/assistwindow/views/AssistSuggestionsView.h"
#include "app/assistwindow/views/AssistTranscriptView.h"
#include "app/assistwindow/views/AssistWebApprovalView.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/rendering/AssistReader.h"
#include "app/rendering/views/AssistMessageView.h"
#include "app/rendering/views/StyledTextLabel.h"
#include "app/ui/Fonts.h"

#include <QLabel>
#include <QPointer>

namespace quenmar {

namespace {

// Unscaled; appendEmptyStateLogo passes it through ui::scaled before the label gets it.
constexpr int kEmptyStateLogoSide = 72;

// Every block calls this when its height changed: the transcript keeps its end in sight.
template <typename Block>
void followEndOnHeightChange(Block* block, AssistTranscriptView* transcript) {
    // The callback is stored in the block and may run after the transcript is gone. The QPointer
    // turns null then, where a captured raw pointer would dangle.
    block->onHeightChange = [transcript = QPointer<AssistTranscriptView>(transcript)] {
        if (transcript) transcript->followEnd();
    };
}

}  // namespace

namespace {

// What a reader says before a bubble's text.
QString bubbleName(MessageRole role) {
    // There is no default case, so a compiler can warn when a role is added without a name. A
    // value outside the enumerators falls through and reads as a note.
    switch (role) {
        case MessageRole::you:
            return QStringLiteral("You");
        case MessageRole::quenmar:
            return QStringLiteral("Quenmar");
        case MessageRole::note:
            return QStringLiteral("Note");
        case MessageRole::output:
            return QStringLiteral("Output");
    }
    return QStringLiteral("Note");
}

// A bubble as the transcript shows it, each of its texts named for a reader by who says it.
AssistMessageView* makeBubble(MessageRole role, const QString& text) {
    // The reader setting is looked up as the bubble is built. The name goes to the reader view
    // when the bubble has one and to its label otherwise, so just one of the two carries it.
    auto* bubble = new AssistMessageView(role, text, AssistReader::enabled());
    (bubble->readerView() ? bubble->readerView() : bubble->label())->setAccessibleName(bubbleName(role));
    // Named "Note" whatever the role: in a Quenmar bubble the answer is announced as "Quenmar" and
    // this label as "Note". The pointer is null for a bubble without such a label.
    if (StyledTextLabel* note = bubble->continuationNote()) note->setAccessibleName(QStringLiteral("Note"));
    return bubble;
}

}  // namespace

void AssistWindow::appendBubble(AssistTranscriptItem item, MessageRole role, const QString& text) {
    transcript_->append(item, makeBubble(role, text), false);
}

// Builds a new bubble instead of editing the old one, so role, text and reader setting are all
// taken afresh.
void AssistWindow::replaceBubble(AssistTranscriptItem item, MessageRole role, const QString& text) {
    transcript_->replace(item, makeBubble(role, text));
}

// With reader answers on, the activity and the evidence read like the answers; otherwise they are drawn
// plainly.
std::unique_ptr<AssistDetailsReader> AssistWindow::detailsReader() {
    // Null stands for plain drawing, so a view that takes a details reader has to accept null.
    // Otherwise each call makes a new reader, and ownership passes on with the pointer.
    if (!AssistReader::enabled()) return nullptr;
    return std::make_unique<AssistReaderDetails>();
}

void AssistWindow::appendActivity(AssistTranscriptItem item, const std::optional<QString>& source) {
    auto* activity = new AssistActivityView(source, defaults_, detailsReader());
    // Hooked up before the append, so that a height change set off by the insertion is already
    // followed.
    followEndOnHeightChange(activity, transcript_);
    transcript_->append(item, activity, true);
}

void AssistWindow::refreshActivity(AssistTranscriptItem item, const AssistActivity& activity,
                                   bool showingReasoning) {
    // The cast gives null for a null pointer as well as for a view of another class, so an update
    // for an item that shows no activity is dropped.
    auto* view = qobject_cast<AssistActivityView*>(transcript_->view(item));
    if (!view) return;
    // The refresh call is handed neither value, so both fields have to be set before it.
    view->activity = activity;
    view->showingReasoning = showingReasoning;
    view->refresh(true);
}

void AssistWindow::appendDraft(AssistTranscriptItem item) {
    transcript_->append(item, new AssistDraftView, true);
}

void AssistWindow::showDraft(AssistTranscriptItem item, const QString& draft) {
    if (auto* view = qobject_cast<AssistDraftView*>(transcript_->view(item))) view->setDraft(draft);
}

void AssistWindow::appendEvidence(AssistTranscriptItem item, const QString& supporting) {
    auto* evidence = new AssistEvidenceView(supporting, detailsReader());
    followEndOnHeightChange(evidence, transcript_);
    transcript_->append(item, evidence, true);
}

// The callback is taken by value and moved on to the view, so whatever it captures must stay valid
// for as long as the view may call it.
void AssistWindow::appendWebApproval(AssistTranscriptItem item, const QList<PendingWebApproval>& items,
                                     std::function<void(const QList<WebApprovalDecision>&)> onDecided) {
    transcript_->append(item, new AssistWebApprovalView(items, std::move(onDecided)), true);
}

void AssistWindow::appendEmptyStateLogo(AssistTranscriptItem item) {
    auto* logo = new AssistLogoLabel(ui::scaled(kEmptyStateLogoSide));
    logo->setObjectName(QStringLiteral("emptyStateLogo"));
    transcript_->append(item, logo, false);
}

void AssistWindow::removeItem(AssistTranscriptItem item) {
    transcript_->remove(item);
}

void AssistWindow::clearTranscript() {
    transcript_->clear();
}

QString AssistWindow::bubbleText(AssistTranscriptItem item) const {
    // An item that is not a bubble gives an empty string, which a caller cannot tell from a bubble
    // whose copied text is empty.
    const auto* bubble = qobject_cast<const AssistMessageView*>(transcript_->view(item));
    if (!bubble) return {};
    return bubble->copiedText();
}

void AssistWindow::reveal(AssistTranscriptItem item) {
    transcript_->reveal(item);
}

void AssistWindow::followTranscriptEnd() {
    transcript_->followEnd();
}

void AssistWindow::refreshAccent() {
    // The transcript's views, parents before children; bubbles convert their text again.
    const auto refresh = [](QWidget* view) {
        if (auto* message = qobject_cast<AssistMessageView*>(view)) {
            message->applyColours();
        } else {
            // update() only schedules a repaint, which does for views that look up their colours
            // while painting; a bubble has its colours worked into its text and needs
            // applyColours.
            view->update();
        }
    };
    for (QWidget* view : transcript_->views()) {
        refresh(view);
        // findChildren searches at any depth, so a bubble nested inside another view is converted
        // too.
        for (QWidget* child : view->findChildren<QWidget*>()) refresh(child);
    }
    // The loop reaches only what the transcript lists, so these two are told separately.
    suggestions_->refreshAccent();
    sidebar_->refreshAccent();
}

}  // namespace quenmar
