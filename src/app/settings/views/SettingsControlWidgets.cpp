/*
 * Makes the widget for each settings control and later brings it in line with the controller's
 * state. User actions travel from the widget's signal through report to the current events target;
 * state travels back through apply, which picks the same kind of widget that make chose. The two
 * directions are kept apart by connecting to signals that only the user causes, or by blocking
 * signals while state is applied, so applied values are not reported as edits.
 */
#include "app/settings/views/SettingsControlWidgets.h"

#include "app/settings/views/SettingsStatusLabel.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/LiteralText.h"
#include "app/ui/SymbolIcons.h"
#include "app/ui/Tone.h"
#include "app/ui/views/TonedLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

namespace quenmar::SettingsControlWidgets {
namespace {

// Holds the last applied tone as an int on the widget itself, so apply can tell whether the colour
// has to change.
const char* const kToneProperty = "settingsTone";

// The target is looked up at every event rather than when the widget is made, so it may be set or
// replaced later. While there is none, the event is dropped.
template <typename Report>
void report(const EventsSource& events, Report call) {
    if (SettingsWindowEvents* target = events()) call(*target);
}

// A small button beside a field, as wide as its title: the style's least width for a push button would
// take the room the field needs to show its hint whole.
class TitleWideButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override {
        QSize size = QPushButton::sizeHint();
        // Only the width is replaced; the height stays the style's. With a margin of 4 and a frame
        // of 1, a title 40 wide gives 40 + 2 * 5 = 50.
        const int padding = style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) +
                            style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        size.setWidth(fontMetrics().horizontalAdvance(text()) + 2 * padding);
        return size;
    }
    // The same size as the minimum keeps a tight layout from squeezing the button below its title.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QComboBox* makePopup(SettingsControl control, const EventsSource& events, bool editable) {
    auto* popup = new QComboBox;
    popup->setEditable(editable);
    // activated comes only from a user's choice, even of the item already current, and not from
    // setCurrentIndex. The handler keeps its own copy of the events source, as the reference may
    // not outlive this call.
    QObject::connect(popup, &QComboBox::activated, popup, [events, control](int index) {
        report(events, [&](SettingsWindowEvents& target) { target.controlChosen(control, index); });
    });
    if (editable) {
        // Without this, Return would add the typed text to the list, which would then no longer
        // match the state's items.
        popup->setInsertPolicy(QComboBox::NoInsert);
        popup->completer()->setCompletionMode(QCompleter::InlineCompletion);
        // The box's text after every change the user makes to it (keys, a paste, a completion accepted, an
        // item chosen from the list), so that Save reads what the box shows. What the controller sets is
        // applied with the box's signals blocked and never comes back.
        QObject::connect(popup, &QComboBox::editTextChanged, popup, [events, control](const QString& text) {
            report(events, [&](SettingsWindowEvents& target) { target.controlEdited(control, text); });
        });
    }
    return popup;
}

QLineEdit* makeField(SettingsControl control, const EventsSource& events, bool secure) {
    auto* field = new QLineEdit;
    if (secure) field->setEchoMode(QLineEdit::Password);
    // textEdited, unlike textChanged, is silent for setText, so the texts apply sets are not
    // reported as edits.
    QObject::connect(field, &QLineEdit::textEdited, field, [events, control](const QString& text) {
        report(events, [&](SettingsWindowEvents& target) { target.controlEdited(control, text); });
    });
    QObject::connect(field, &QLineEdit::returnPressed, field, [events, control] {
        report(events, [&](SettingsWindowEvents& target) { target.returnPressed(control); });
    });
    return field;
}

QWidget* makeWidget(SettingsControl control, const EventsSource& events) {
    switch (kind(control)) {
        case SettingsControlKind::checkbox: {
            auto* box = new QCheckBox;
            // clicked is not emitted by setChecked, so applying a state does not come back as a
            // toggle.
            QObject::connect(box, &QCheckBox::clicked, box, [events, control](bool on) {
                report(events, [&](SettingsWindowEvents& target) { target.controlToggled(control, on); });
            });
            return box;
        }
        case SettingsControlKind::label: {
            if (control == SettingsControl::statusLabel) return new SettingsStatusLabel;
            auto* label = new QLabel;
            label->setTextFormat(Qt::PlainText);
            return label;
        }
        case SettingsControlKind::wrappingLabel: {
            if (control == SettingsControl::testResultLabel) {
                // A result a reader hears as it comes, and that the page keeps in sight; in the window's
                // own font, beside the button.
                auto* line = new ui::StatusLine;
                line->setFont(QFont());
                return line;
            }
            // Results may carry an engine's or a server's words: shown as written, never as markup.
            auto* label = new QLabel;
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            return label;
        }
        case SettingsControlKind::popup:
            return makePopup(control, events, false);
        case SettingsControlKind::comboBox:
            return makePopup(control, events, true);
        case SettingsControlKind::field:
            return makeField(control, events, false);
        case SettingsControlKind::secureField:
            return makeField(control, events, true);
        case SettingsControlKind::button:
        case SettingsControlKind::infoButton: {
            QAbstractButton* button = nullptr;
            if (kind(control) == SettingsControlKind::infoButton) {
                auto* info = new QToolButton;
                info->setAutoRaise(true);
                info->setToolButtonStyle(Qt::ToolButtonIconOnly);
                info->setCursor(Qt::ArrowCursor);
                button = info;
            } else {
                const bool besideField =
                    control == SettingsControl::trustedCAChoose || control == SettingsControl::trustedCAClear;
                auto* push = besideField ? new TitleWideButton : new QPushButton;
                // Inside a dialog, an auto-default button could become the one Return presses just
                // by having the focus.
                push->setAutoDefault(false);
                button = push;
            }
            QObject::connect(button, &QAbstractButton::clicked, button, [events, control] {
                report(events, [&](SettingsWindowEvents& target) { target.controlClicked(control); });
            });
            return button;
        }
        case SettingsControlKind::row:
            // A row has no widget of its own; make and apply both accept the null.
            return nullptr;
    }
    return nullptr;
}

// A field is never narrower than its placeholder: a hint cut short ("optional: your organization's C…")
// tells less than none. What the field adds around its text is what its size hint adds to the 17 "x" it
// is laid out for.
void fitPlaceholder(QLineEdit* field) {
    const QString placeholder = field->placeholderText();
    if (placeholder.isEmpty()) {
        // Lifts the minimum that an earlier placeholder may have left.
        field->setMinimumWidth(0);
        return;
    }
    const QFontMetrics metrics(field->font());
    // With a size hint of 150 and an "x" 7 wide, the surroundings take 150 - 119 = 31, so a
    // placeholder 200 wide needs a minimum of 231.
    const int around = field->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    field->setMinimumWidth(around + metrics.horizontalAdvance(placeholder));
}

void applyItems(QComboBox* popup, const SettingsControlState& state) {
    // Clearing, filling and selecting all change an editable box's text, which would otherwise be
    // reported as the user's edit.
    const QSignalBlocker blocker(popup);
    bool same = popup->count() == state.items.size();
    // Runs only when the counts agree, so the index is valid in both lists, and stops at the first
    // difference. An unchanged list is not rebuilt.
    for (int i = 0; same && i < popup->count(); ++i) {
        same = popup->itemText(i) == state.items.at(i).title &&
               popup->itemData(i).toString() == state.items.at(i).value;
    }
    if (!same) {
        popup->clear();
        for (const SettingsItem& item : state.items) popup->addItem(item.title, item.value);
    }
    if (popup->isEditable()) {
        popup->setCurrentIndex(state.selected);
        // Must follow setCurrentIndex, which writes the selected item's title into the edit field.
        // The state's text has the last word, so a typed value that matches no item survives.
        if (popup->currentText() != state.text) popup->setEditText(state.text);
        popup->lineEdit()->setPlaceholderText(state.placeholder);
    } else if (popup->currentIndex() != state.selected) {
        popup->setCurrentIndex(state.selected);
    }
}

}  // namespace

// The widget comes without a parent, so the caller has to place it or delete it. Its object name
// is the control's raw value; a row gives null.
QWidget* make(SettingsControl control, const EventsSource& events) {
    QWidget* widget = makeWidget(control, events);
    if (widget) widget->setObjectName(rawValue(control));
    return widget;
}

void applyTone(QWidget* widget, ui::Tone tone, const QPalette& palette) {
    widget->setProperty(kToneProperty, int(tone));
    if (tone == ui::Tone::plain) {
        // A default palette sets no colours of its own, so the widget inherits its parent's again.
        widget->setPalette(QPalette());
        return;
    }
    QPalette painted = palette;
    painted.setColor(QPalette::WindowText, ui::toneColor(tone, ui::ColorRoles(palette)));
    widget->setPalette(painted);
}

// The casts below rely on the widget having been made by make for this same control.
void apply(QWidget* widget, SettingsControl control, const SettingsControlState& state) {
    if (!widget) return;
    switch (kind(control)) {
        case SettingsControlKind::checkbox: {
            auto* box = static_cast<QCheckBox*>(widget);
            box->setText(ui::literalButtonText(state.text));
            box->setChecked(state.on);
            break;
        }
        case SettingsControlKind::label:
        case SettingsControlKind::wrappingLabel:
            if (auto* status = qobject_cast<SettingsStatusLabel*>(widget)) {
                // The shared status lines paint their own tone.
                status->setMessage(state.text, state.tone);
            } else if (auto* line = qobject_cast<ui::StatusLine*>(widget)) {
                line->setStatus(state.text, state.tone);
            } else {
                static_cast<QLabel*>(widget)->setText(state.text);
            }
            // A property never set also reads as 0, so the validity check makes sure the first
            // tone is applied even when its number is 0.
            if (!qobject_cast<ui::StatusLine*>(widget) &&
                (widget->property(kToneProperty).toInt() != int(state.tone) ||
                 !widget->property(kToneProperty).isValid())) {
                // The window's palette is the base because the widget's own may still carry the
                // colour of the previous tone.
                const QWidget* window = widget->window();
                applyTone(widget, state.tone, window ? window->palette() : QPalette());
            }
            break;
        case SettingsControlKind::popup:
        case SettingsControlKind::comboBox:
            applyItems(static_cast<QComboBox*>(widget), state);
            break;
        case SettingsControlKind::field:
        case SettingsControlKind::secureField: {
            auto* field = static_cast<QLineEdit*>(widget);
            // setText moves the cursor to the end and drops the selection and undo history, so a
            // field that already shows the text is left alone while the user types.
            if (field->text() != state.text) field->setText(state.text);
            if (field->placeholderText() != state.placeholder) {
                field->setPlaceholderText(state.placeholder);
                fitPlaceholder(field);
            }
            break;
        }
        case SettingsControlKind::button:
        case SettingsControlKind::infoButton:
            if (kind(control) == SettingsControlKind::button)
                // A title is shown as written: "&" is no mnemonic marker here.
                static_cast<QAbstractButton*>(widget)->setText(ui::literalButtonText(state.text));
            break;
        case SettingsControlKind::row:
            return;
    }
    widget->setEnabled(state.look.enabled);
    widget->setToolTip(ui::literalToolTip(state.look.toolTip));
    // isHidden tells whether the widget itself is hidden, whereas isVisible would also be false on
    // a tab that is not selected. Equal values mean a mismatch: hidden true and shown true leads
    // to setHidden(false). The widget should have its parent by then, since showing one without a
    // parent opens it as a window.
    if (widget->isHidden() == state.look.shown) widget->setHidden(!state.look.shown);
}

}  // namespace quenmar::SettingsControlWidgets
