#include "app/assistwindow/views/AssistRenamePrompt.h"

#include "app/assist/core/AssistTabs.h"
#include "app/ui/Fonts.h"
#include "app/ui/views/WindowFit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quenmar {

AssistRenamePromptDialog::AssistRenamePromptDialog(const QString& current, const QString& title,
                                                   const QString& detail, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("renamePrompt"));
    setWindowTitle(title);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(ui::scaled(20), ui::scaled(18), ui::scaled(20), ui::scaled(16));
    column->setSpacing(ui::scaled(8));
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("renameTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(ui::systemFont(13, QFont::Bold));
    auto* text = new QLabel(detail, this);
    text->setObjectName(QStringLiteral("renameDetail"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(ui::systemFont(11));
    field_ = new QLineEdit(current, this);
    field_->setObjectName(QStringLiteral("renameField"));
    field_->setAccessibleName(title);
    // Taller than that when a larger font needs it.
    field_->setFixedSize(ui::scaled(280), std::max(ui::scaled(24), field_->sizeHint().height()));
    field_->selectAll();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* rename = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    rename->setObjectName(QStringLiteral("renameButton"));
    rename->setDefault(true);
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

std::optional<QString> ask(const QString& current, const QString& title, const QString& detail) {
    // Over the window it names (the one whose menu or sidebar asked, which has the keyboard), within the
    // screen; in the middle of the screen when no window of ours has it.
    const QPointer<AssistRenamePromptDialog> dialog =
        new AssistRenamePromptDialog(current, title, detail, QApplication::activeWindow());
    dialog->setWindowModality(Qt::ApplicationModal);
    ui::fitIntoScreen(*dialog, ui::Placement::overParent);
    dialog->exec();
    // The window it stood over may have gone while it asked, and taken the prompt with it.
    if (!dialog) return std::nullopt;
    const std::optional<QString> typed = dialog->answer();
    delete dialog;
    return typed;
}

std::optional<QString> askGroupName(const QString& title, const QString& current) {
    return ask(current, title,
               QStringLiteral("A name of up to %1 characters.").arg(AssistTabs::kGroupNameLimit));
}

}  // namespace AssistRenamePrompt

}  // namespace quenmar
