#include "app/shell/views/AssistStandInWindow.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/views/MenuWindowPresenter.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenmar {

AssistStandInWindow::AssistStandInWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("assistStandInWindow"));
    resize(520, 340);
    setMinimumSize(380, 240);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);

    header_ = new QLabel(this);
    header_->setObjectName(QStringLiteral("header"));
    header_->setFont(ui::systemFont(15, QFont::DemiBold));
    header_->setTextFormat(Qt::PlainText);
    column->addWidget(header_);

    answer_ = new QPlainTextEdit(this);
    answer_->setObjectName(QStringLiteral("answer"));
    answer_->setReadOnly(true);
    answer_->setFont(ui::systemFont(13));
    column->addWidget(answer_, 1);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setFont(ui::systemFont(12));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(status_);

    busy_ = new QProgressBar(this);
    busy_->setObjectName(QStringLiteral("busy"));
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedHeight(4);
    column->addWidget(busy_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    copy_ = new QPushButton(QStringLiteral("Copy"), this);
    copy_->setObjectName(QStringLiteral("copyButton"));
    buttons->addWidget(cancel_);
    buttons->addWidget(copy_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (onCancel) onCancel();
    });
    connect(copy_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(state_.answer); });
    setState(state_);
}

void AssistStandInWindow::setState(const AssistWindowStandInState& state) {
    state_ = state;
    setWindowTitle(state.title);
    header_->setText(state.header);
    answer_->setPlainText(state.answer);
    busy_->setVisible(state.busy);
    status_->setText(state.status);
    copy_->setEnabled(state.copyEnabled);
    cancel_->setVisible(state.busy);
    restyle();
}

void AssistStandInWindow::present() {
    MenuWindowPresenter::present(this);
}

void AssistStandInWindow::restyle() {
    const ui::ColorRoles colors(palette());
    QColor color = colors.color(ui::ColorRole::secondaryLabel);
    if (state_.tone == AssistWindowStandInState::Tone::caution) color = colors.orange();
    if (state_.tone == AssistWindowStandInState::Tone::error) color = colors.red();
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, color);
    status_->setPalette(palette);
}

void AssistStandInWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void AssistStandInWindow::closeEvent(QCloseEvent* event) {
    MenuWindowPresenter::dismissed(this);
    QWidget::closeEvent(event);
}

}  // namespace quenmar
