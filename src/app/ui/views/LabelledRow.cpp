/*
 * Puts a label and a control in one line; adding the control to the layout also makes this row its
 * parent, so it is deleted with the row.
 */
#include "app/ui/views/LabelledRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include "app/ui/Fonts.h"

namespace quenmar::ui {

LabelledRow::LabelledRow(const QString& label, QWidget* control, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)), control_(control) {
    label_->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(scaled(kSpacing));
    layout->addWidget(label_);
    layout->addWidget(control);
    layout->addStretch(1);
}

}  // namespace quenmar::ui
