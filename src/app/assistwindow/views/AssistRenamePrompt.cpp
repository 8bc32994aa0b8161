#include "app/assistwindow/views/AssistRenamePrompt.h"

#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/WindowFit.h"
#include "common/DeliverOn.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace quenmar {

AssistRenamePromptDialog::AssistRenamePromptDialog(const AssistNameQuestion& question, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("renamePrompt"));
    setWindowTitle(question.title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(ui::scaled(20), ui::scaled(18), ui::scaled(20), ui::scaled(16));
    column->setSpacing(ui::scaled(8));
    auto* heading = new QLabel(question.title, this);
    heading->setObjectName(QStringLiteral("renameTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(ui::systemFont(13, QFont::Bold));
    auto* text = new QLabel(question.detail, this);
    text->setObjectName(QStringLiteral("renameDetail"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(ui::systemFont(11));
    field_ = new QLineEdit(question.current, this);
    field_->setObjectName(QStringLiteral("renameField"));
    field_->setAccessibleName(question.title);
    // Taller than that when a larger font needs it.
    field_->setFixedSize(ui::scaled(280), std::max(ui::scaled(24), field_->sizeHint().height()));
    field_->selectAll();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* confirm =
        buttons->addButton(ui::literalButtonText(question.confirm), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("renameButton"));
    confirm->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(heading);
    column->addWidget(text);
    column->addWidget(field_);
    column->addSpacing(ui::scaled(4));
    column->addWidget(buttons);
    setFixedSize(sizeHint());
    field_->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> AssistRenamePromptDialog::answer() const {
    if (result() != QDialog::Accepted) return std::nullopt;
    return field_->text();
}

namespace AssistRenamePrompt {

namespace {

// The window a prompt goes on: the shown window of the object that asked.
QWidget* promptParent(QObject* window) {
    auto* widget = qobject_cast<QWidget*>(window);
    if (!widget) return nullptr;
    widget = widget->window();
    return widget->isVisible() ? widget : nullptr;
}

}  // namespace

void ask(const AssistNameQuestion& question, QObject* window,
         std::function<void(std::optional<QString>)> done) {
    QWidget* parent = promptParent(window);
    if (parent) {
        // One name at a time over a window: asked again, the prompt already there comes forward.
        for (auto* shown : parent->findChildren<AssistRenamePromptDialog*>(Qt::FindDirectChildrenOnly)) {
            if (!shown->isVisible()) continue;
            shown->raise();
            shown->activateWindow();
            return;
        }
    }
    auto* prompt = new AssistRenamePromptDialog(question, parent);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    if (question.edited)
        QObject::connect(prompt->field(), &QLineEdit::textEdited, prompt,
                         [edited = question.edited](const QString& text) { edited(text); });
    // A sheet of its window, as the application's other sheets are: the tray icon and the other windows
    // answer while it asks.
    prompt->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    auto pending = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(done));
    QObject::connect(prompt, &QDialog::finished, prompt, [prompt, pending] {
        if (!*pending) return;
        // Later, so that nothing runs inside the dialog's own handling.
        deliverOn(qApp, std::exchange(*pending, nullptr))(prompt->answer());
    });
    QObject::connect(prompt, &QObject::destroyed, qApp, [pending] {
        if (!*pending) return;
        deliverOn(qApp, std::exchange(*pending, nullptr))(std::nullopt);
    });
    // Over the window it names, within the screen; in the middle of the screen without one.
    ui::fitIntoScreen(*prompt, ui::Placement::overParent);
    prompt->show();
    ui::fitIntoScreen(*prompt, ui::Placement::kept);
}

}  // namespace AssistRenamePrompt

}  // namespace quenmar
