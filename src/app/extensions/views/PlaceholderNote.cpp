/*
 * Moves a long placeholder out of a line edit and into a label under it, and back. around() builds
 * the block and leaves behind an object owned by that block; its event filter hears size,
 * visibility, font and style changes and calls fit(), which measures the text and switches field,
 * note and description together.
 */
#include "app/extensions/views/PlaceholderNote.h"

#include "app/ui/Fonts.h"
#include "app/ui/views/TonedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace quenmar {

namespace {

const char* const kWholePlaceholder = "quenmarWholePlaceholder";

}  // namespace

QWidget* PlaceholderNote::around(QLineEdit* field, QWidget* beside) {
    auto* block = new QWidget(field->parentWidget());
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(ui::scaled(2));
    auto* line = new QHBoxLayout();
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(ui::scaled(6));
    field->setParent(block);
    line->addWidget(field, 1);
    if (beside) {
        beside->setParent(block);
        line->addWidget(beside);
    }
    stack->addLayout(line);
    auto* note = new ui::NoteLabel(field->placeholderText(), block);
    note->setObjectName(field->objectName() + QStringLiteral("Note"));
    note->hide();
    stack->addWidget(note);
    // Not leaked: the constructor makes the block its parent, so it goes when the block does.
    new PlaceholderNote(field, block, note);
    return block;
}

QString PlaceholderNote::wholePlaceholder(const QLineEdit& field) {
    const QVariant whole = field.property(kWholePlaceholder);
    return whole.isValid() ? whole.toString() : field.placeholderText();
}

// Copies placeholder and description before fit() can change either; the property lets
// wholePlaceholder() answer while the field's own placeholder is empty.
PlaceholderNote::PlaceholderNote(QLineEdit* field, QWidget* block, ui::NoteLabel* note)
    : QObject(block),
      field_(field),
      block_(block),
      note_(note),
      placeholder_(field->placeholderText()),
      description_(field->accessibleDescription()) {
    field_->setProperty(kWholePlaceholder, placeholder_);
    field_->installEventFilter(this);
    block_->installEventFilter(this);
}

bool PlaceholderNote::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            if (watched == field_ || watched == block_) fit();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// Fills the style option by hand, as a line edit does when it paints, because its own
// initStyleOption() is protected. With 200 pixels left inside frame and margins the answer is 196.
int PlaceholderNote::textRoom(const QLineEdit& field) {
    QStyleOptionFrame frame;
    frame.initFrom(&field);
    frame.rect = field.contentsRect();
    frame.lineWidth =
        field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &field) : 0;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    const QRect text = field.style()
                           ->subElementRect(QStyle::SE_LineEditContents, &frame, &field)
                           .marginsRemoved(field.textMargins());
    // A line edit keeps two pixels clear on either side of its text.
    return text.width() - 2 * 2;
}

// Measures the kept copy, since the field's own placeholder is empty while the note shows.
bool PlaceholderNote::fits() const {
    return field_->fontMetrics().horizontalAdvance(placeholder_) <= textRoom(*field_);
}

void PlaceholderNote::fit() {
    const bool whole = fits();
    // isHidden() asks about the field itself, so hiding a page around it does not drop the note.
    const bool noted = !whole && !field_->isHidden();
    // Changes are made only where something differs: resizing the note can resize the block, which
    // leads back here through the event filter.
    if (field_->placeholderText() != (whole ? placeholder_ : QString()))
        field_->setPlaceholderText(whole ? placeholder_ : QString());
    if (noted) {
        // The grid around the block sizes rows by their least height, which for a wrapping label is a
        // guess: the note is given the height its text needs at the block's width.
        const int height = note_->heightForWidth(block_->width());
        if (height > 0 && note_->height() != height) note_->setFixedHeight(height);
    }
    if (note_->isHidden() == noted) note_->setVisible(noted);
    const QString description = noted ? placeholder_ : description_;
    if (field_->accessibleDescription() != description) field_->setAccessibleDescription(description);
}

}  // namespace quenmar
