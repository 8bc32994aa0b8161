/*
 * Shows a draft answer as plain secondary text under a fixed note. Each setDraft replaces the
 * whole body text, and the colours are set at construction and again when the palette changes.
 */
#include "app/assistwindow/views/AssistDraftView.h"

#include "app/assistwindow/views/AssistDrawing.h"
#include "app/assistwindow/views/AssistWrappingText.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace quenmar {

AssistDraftView::AssistDraftView(QWidget* parent)
    : QWidget(parent), note_(new QLabel(noteText, this)), body_(new AssistWrappingText(this)) {
    setObjectName(QStringLiteral("draft"));
    note_->setObjectName(QStringLiteral("draftNote"));
    note_->setFont(ui::systemFont(11));
    body_->setObjectName(QStringLiteral("draftBody"));
    body_->setFont(ui::systemFont(13));

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(ui::scaled(12), ui::scaled(2), 0, ui::scaled(4));
    stack->setSpacing(ui::scaled(4));
    stack->addWidget(note_);
    // The body keeps 12 pixels from the trailing edge; the note runs to it.
    auto* indented = new QVBoxLayout;
    indented->setContentsMargins(0, 0, ui::scaled(12), 0);
    indented->addWidget(body_);
    stack->addLayout(indented);
    applyColours();
}

void AssistDraftView::setDraft(const QString& draft) {
    // A repeated draft leaves the body untouched, so it is not laid out again for the same text.
    if (draft == draft_) return;
    draft_ = draft;
    body_->setText(draft);
}

void AssistDraftView::applyColours() {
    // The colour is stored in each child's own palette, which then no longer follows the parent's
    // for those roles. That is why changeEvent has to run this again.
    const QColor secondary = ui::ColorRoles(palette()).color(ui::ColorRole::secondaryLabel);
    assistviews::setTextColour(*note_, secondary);
    assistviews::setTextColour(*body_, secondary);
}

void AssistDraftView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

}  // namespace quenmar
