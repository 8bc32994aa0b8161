/*
 * Stacks a message over a check box whose caption is a separate label, because a QCheckBox does
 * not wrap its own text. A click on the box or, through eventFilter, on the caption toggles the
 * same box, so both end in its toggled signal and from there in onChange.
 */
#include "app/knowledge/views/KnowledgeRebuildSheetView.h"

#include "app/ui/Fonts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quenmar {
namespace {

constexpr int kFontSize = 11;

// The width is taken as already scaled. Plain text keeps markup characters in a message literal.
QLabel* wrappingLabel(const QString& text, int width, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui::systemFont(kFontSize));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFixedWidth(width);
    return label;
}

}  // namespace

KnowledgeRebuildSheetView::KnowledgeRebuildSheetView(const QString& message, const QString& confirmation,
                                                     int width, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("rebuildSheet"));
    // The question's width is at the default font; the sheet grows with the font.
    const int sheetWidth = ui::scaled(width);
    text_ = wrappingLabel(message, sheetWidth, this);
    text_->setObjectName(QStringLiteral("rebuildMessage"));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    checkbox_ = new QCheckBox(this);
    checkbox_->setObjectName(QStringLiteral("rebuildConfirmation"));
    // The box has no text of its own, so a screen reader gets the sentence from here.
    checkbox_->setAccessibleName(confirmation);
    const int boxWidth = checkbox_->sizeHint().width();
    // The 4 is the spacing of the row below; change both together. Unscaled, a sheet of 400 with a
    // box of 20 leaves the caption 376.
    confirmation_ = wrappingLabel(confirmation, sheetWidth - boxWidth - ui::scaled(4), this);
    confirmation_->setObjectName(QStringLiteral("rebuildConfirmationText"));
    confirmation_->installEventFilter(this);
    // onChange is looked up at each toggle, so it may be set after construction.
    connect(checkbox_, &QCheckBox::toggled, this, [this](bool on) {
        if (onChange) onChange(on);
    });

    auto* box = new QHBoxLayout;
    box->setSpacing(ui::scaled(4));
    box->addWidget(checkbox_, 0, Qt::AlignTop);
    box->addWidget(confirmation_, 1, Qt::AlignTop);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(ui::scaled(12));
    stack->addWidget(text_);
    stack->addLayout(box);
    setFixedWidth(sheetWidth);
}

bool KnowledgeRebuildSheetView::isConfirmed() const {
    return checkbox_->isChecked();
}

bool KnowledgeRebuildSheetView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == confirmation_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        checkbox_->toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quenmar
