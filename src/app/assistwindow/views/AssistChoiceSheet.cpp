/*
 * Builds a dialog from an alert and a list of choices, and reports the outcome through a callback.
 * begin picks a parent and modality, creates the sheet and shows it without blocking; the
 * constructor fills it in and ties each button to its index. A click, Escape or the close button
 * ends in the dialog's finished signal, while a sheet deleted before that is caught by its
 * destroyed signal. Both handlers share one pending callback, and whichever runs first empties it,
 * so the other does nothing.
 */
#include "app/assistwindow/views/AssistChoiceSheet.h"

#include "app/ui/Fonts.h"

#include "common/DeliverOn.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace quenmar {

namespace {

// Wide enough that the explanation reads in a few lines, as an alert's does.
constexpr int kTextWidth = 380;

// The title is tested before the index, so Cancel gets the reject role even when it comes first.
// "Replace", "Skip", "Cancel" become accept, action and reject.
QDialogButtonBox::ButtonRole roleOf(const ui::AlertButton& button, int index) {
    if (button.title == QLatin1String("Cancel")) return QDialogButtonBox::RejectRole;
    return index == 0 ? QDialogButtonBox::AcceptRole : QDialogButtonBox::ActionRole;
}

// The window a sheet can go on: shown, and not showing a sheet already.
QWidget* sheetParent(QWidget* window) {
    if (!window) return nullptr;
    window = window->window();
    if (!window->isVisible()) return nullptr;
    // begin parents a sheet directly to the top-level window, so looking at direct children finds
    // one that is already up. A second sheet then gets no parent and becomes application-modal.
    for (QDialog* dialog : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) return nullptr;
    return window;
}

}  // namespace

AssistChoiceSheet::AssistChoiceSheet(const ui::Alert& alert, const QStringList& choices, QWidget* parent)
    : QDialog(parent), list_(new QComboBox(this)) {
    setObjectName(QStringLiteral("choiceSheet"));
    setWindowTitle(alert.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(ui::scaled(20), ui::scaled(18), ui::scaled(20), ui::scaled(14));
    layout->setSpacing(ui::scaled(8));

    auto* title = new QLabel(alert.title, this);
    title->setObjectName(QStringLiteral("choiceTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setMinimumWidth(ui::scaled(kTextWidth));
    layout->addWidget(title);
    if (!alert.text.isEmpty()) {
        auto* text = new QLabel(alert.text, this);
        text->setObjectName(QStringLiteral("choiceText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        layout->addWidget(text);
    }

    list_->setObjectName(QStringLiteral("choices"));
    list_->setAccessibleName(alert.title);
    list_->addItems(choices);
    // Taller than that when a larger font needs it.
    list_->setFixedSize(ui::scaled(kListWidth),
                        std::max(ui::scaled(kListHeight), list_->sizeHint().height()));
    layout->addSpacing(ui::scaled(4));
    layout->addWidget(list_, 0, Qt::AlignLeft);
    layout->addSpacing(ui::scaled(6));

    auto* box = new QDialogButtonBox(this);
    QList<ui::AlertButton> buttons = alert.buttons;
    if (buttons.isEmpty()) buttons.append({QStringLiteral("OK")});
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* button = box->addButton(buttons[i].title, roleOf(buttons[i], i));
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        connect(button, &QPushButton::clicked, this, [this, i] {
            // Set before done, which emits finished at once and so has the handler in begin read
            // the answer.
            answer_ = i;
            done(i == 0 ? Accepted : Rejected);
        });
        buttons_.append(button);
        if (roleOf(buttons[i], i) == QDialogButtonBox::RejectRole) cancel_ = i;
    }
    // Return answers as an alert's would: never with a destructive button (ui::Alert::defaultButton).
    ui::Alert shown = alert;
    // The index from defaultButton is used on buttons_, so it must be worked out from the same
    // list, including an OK added above.
    shown.buttons = buttons;
    if (const std::optional<int> safe = shown.defaultButton()) buttons_.at(*safe)->setDefault(true);
    layout->addWidget(box);
}

void AssistChoiceSheet::reject() {
    // Escape and the window's close button answer as Cancel would.
    if (answer_ == ui::noButton) answer_ = cancel_;
    QDialog::reject();
}

// Gives -1 when there were no choices. After Cancel it still gives the selected row, so the answer
// has to be looked at first.
int AssistChoiceSheet::chosen() const {
    return list_->currentIndex();
}

void AssistChoiceSheet::begin(const ui::Alert& alert, const QStringList& choices, QWidget* window,
                              std::function<void(ui::AlertAnswer, int)> done) {
    QWidget* parent = sheetParent(window);
    auto* sheet = new AssistChoiceSheet(alert, choices, parent);
    auto pending = std::make_shared<std::function<void(ui::AlertAnswer, int)>>(std::move(done));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    connect(sheet, &QDialog::finished, sheet, [sheet, pending] {
        if (!*pending) return;
        // Later, as every sheet answers, so that nothing runs inside the dialog's own handling.
        deliverOn(qApp, std::exchange(*pending, nullptr))(sheet->answer(), sheet->chosen());
    });
    // Covers a sheet deleted along with its window while still open. The receiver is qApp because
    // the sheet itself is going, and its list can no longer be read, hence -1.
    connect(sheet, &QObject::destroyed, qApp, [pending] {
        if (!*pending) return;
        deliverOn(qApp, std::exchange(*pending, nullptr))(ui::noButton, -1);
    });
    sheet->show();
}

}  // namespace quenmar
