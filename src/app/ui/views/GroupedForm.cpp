/*
 * Lays titled sections of labels and controls out in a two-column grid and shows it in a scroll
 * area whose height follows its content up to a cap. The static grid() comes first, and the
 * constructor then takes its result as content. The row functions keep no table of rows: they look
 * a control up in its parent's grid layout. The height is worked out again when the form is shown,
 * which renews the cap, and when the content asks for a new layout.
 */
#include "app/ui/views/GroupedForm.h"

#include "app/ui/Fonts.h"
#include "app/ui/views/TonedLabel.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace quenmar::ui {

namespace {

// The room under the grid inside the scroll area.
constexpr int kBottomRoom = 4;

// The grid prefers its label column as wide as its widest label and its control column `controlWidth`
// wide; given less, the controls give way first, so that a wider font never pushes them out of the form.
class FormGrid final : public QWidget {
public:
    FormGrid(int controlWidth, int labelWidth) : controlWidth_(controlWidth), labelWidth_(labelWidth) {}

    void addLabel(QLabel* label) { labels_.append(label); }

    // Adds up the widest label, the spacing and the control width: labels of 90 and 120, a spacing
    // of 10 and controls of 320 ask for 450.
    QSize sizeHint() const override {
        int labels = labelWidth_;
        for (const QLabel* label : labels_) labels = std::max(labels, label->sizeHint().width());
        // The cast is unchecked and relies on grid() having installed a QGridLayout on this
        // widget.
        const int spacing = static_cast<const QGridLayout*>(layout())->horizontalSpacing();
        return {std::max(labels + spacing + controlWidth_, minimumSizeHint().width()),
                QWidget::sizeHint().height()};
    }

private:
    int controlWidth_;
    int labelWidth_;
    QList<QLabel*> labels_;
};

// The label names its control (a popup would otherwise be named by its choice) and, where the control is
// a composite (a field with its Choose… button), the composite's field.
void nameFromLabel(QWidget* control, QLabel* label) {
    // A composite takes no focus itself, so its first line edit reachable by Tab stands for it;
    // without one the control itself is named.
    QWidget* named = control;
    if (control->focusPolicy() == Qt::NoFocus) {
        for (auto* child : control->findChildren<QWidget*>()) {
            if (child->focusPolicy() & Qt::TabFocus && qobject_cast<QLineEdit*>(child)) {
                named = child;
                break;
            }
        }
    }
    label->setBuddy(named);
    // A name the control already has is kept. A label broken over two lines is read as one, its
    // line break turned into a space.
    if (named->accessibleName().isEmpty())
        named->setAccessibleName(QString(label->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

}  // namespace

// No screen is known yet, so the cap starts at the value for none, and showEvent() replaces it.
GroupedForm::GroupedForm(QWidget* grid, Numbers numbers, QWidget* parent)
    : QScrollArea(parent), numbers_(numbers), cap_(numbers.cap.cap(std::nullopt)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    auto* document = new QWidget();
    document->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(document);
    layout->setContentsMargins(0, 0, 0, scaled(kBottomRoom));
    layout->setSpacing(0);
    // Stretches on both sides centre the grid; the trailing one alone keeps it at the leading
    // edge.
    if (numbers_.centred) layout->addStretch(1);
    layout->addWidget(grid, 0, Qt::AlignTop);
    layout->addStretch(1);
    setWidget(document);
    viewport()->setAutoFillBackground(false);
    // Needed for eventFilter() to see the layout requests that reach the content when its rows
    // change.
    document->installEventFilter(this);
    if (numbers_.width) setFixedWidth(*numbers_.width);
    setSizePolicy(numbers_.width ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget* GroupedForm::grid(const QList<FormSection>& sections, FormGridStyle style) {
    // The control column grows with the font as the labels beside it do: at its default width a larger
    // font's placeholders would be cut.
    auto* grid = new FormGrid(scaled(style.controlColumnWidth), style.labelColumnWidth);
    // Maximum makes the size hint an upper limit: the grid may get less width than it asks for,
    // but does not grow past it.
    grid->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(scaled(10));
    layout->setVerticalSpacing(scaled(8));
    // The same least width went to FormGrid for its size hint; the two must agree, or the grid
    // would ask for a width other than the one it lays out.
    layout->setColumnMinimumWidth(0, style.labelColumnWidth);
    int row = 0;
    for (const FormSection& section : sections) {
        auto* heading = new SectionHeading(section.title, grid, style.headingPixelSize, Tone::secondary);
        if (row > 0) heading->setContentsMargins(0, scaled(8), 0, 0);
        layout->addWidget(heading, row++, 0, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
        for (const FormRow& entry : section.rows) {
            // A spanning row gets no label, even if its entry has text for one.
            if (entry.spansColumns) {
                layout->addWidget(entry.control, row++, 0, 1, 2, Qt::AlignLeft);
                continue;
            }
            if (!entry.label.isEmpty()) {
                auto* label = new QLabel(entry.label, grid);
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                nameFromLabel(entry.control, label);
                grid->addLabel(label);
                layout->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
            }
            // A popup fits the control column whatever the length of its titles; Qt elides the rest.
            if (auto* popup = qobject_cast<QComboBox*>(entry.control)) {
                popup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                popup->setMinimumContentsLength(16);
            }
            // The row number moves on only here, after the label was placed, so that label and
            // control share a row.
            layout->addWidget(entry.control, row++, 1);
        }
    }
    layout->setColumnStretch(1, 1);
    return grid;
}

// Acts on the items that start in the target row. With a heading in row 0 and a control in row 1,
// an offset of -1 reaches the heading. A control outside a grid layout, or a row without items,
// changes nothing.
void GroupedForm::setRowVisible(QWidget* control, bool visible, int offset) {
    auto* layout =
        control->parentWidget() ? qobject_cast<QGridLayout*>(control->parentWidget()->layout()) : nullptr;
    if (!layout) return;
    const int index = layout->indexOf(control);
    if (index < 0) return;
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    layout->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    row += offset;
    for (int i = 0; i < layout->count(); ++i) {
        int itemRow = 0;
        layout->getItemPosition(i, &itemRow, &column, &rowSpan, &columnSpan);
        if (itemRow != row) continue;
        if (QWidget* widget = layout->itemAt(i)->widget()) widget->setVisible(visible);
    }
}

// Reads column 0 of the control's row. An empty label cell gives null, and so does a spanning
// control, which fills that cell itself, unless it is a QLabel.
QLabel* GroupedForm::rowLabel(QWidget* control) {
    auto* layout =
        control->parentWidget() ? qobject_cast<QGridLayout*>(control->parentWidget()->layout()) : nullptr;
    if (!layout || layout->indexOf(control) < 0) return nullptr;
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    layout->getItemPosition(layout->indexOf(control), &row, &column, &rowSpan, &columnSpan);
    QLayoutItem* item = layout->itemAtPosition(row, 0);
    return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

void GroupedForm::fitHeight(std::optional<int> visibleHeight) {
    // The size hint reads the cap, so the parent layout has to be told to ask for it again.
    cap_ = numbers_.cap.cap(visibleHeight);
    updateGeometry();
}

// Content 700 high under a cap of 500 asks for 500 and scrolls; content 300 high asks for 300.
QSize GroupedForm::sizeHint() const {
    const int content = widget() ? widget()->sizeHint().height() : 0;
    const int width = numbers_.width ? *numbers_.width : QScrollArea::sizeHint().width();
    return {width, std::min(content, cap_)};
}

// Equal to the size hint, so that a parent layout does not squeeze the form and make it scroll
// before the cap is reached.
QSize GroupedForm::minimumSizeHint() const {
    return sizeHint();
}

void GroupedForm::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    const QScreen* screen = window()->screen();
    fitHeight(screen ? std::optional<int>(screen->availableGeometry().height()) : std::nullopt);
}

bool GroupedForm::eventFilter(QObject* watched, QEvent* event) {
    // Rows shown, hidden or grown: the form's height follows.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace quenmar::ui
