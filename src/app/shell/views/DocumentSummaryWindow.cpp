#include "app/shell/views/DocumentSummaryWindow.h"

#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/AccessibleWindowRole.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "app/ui/views/SpinningIndicator.h"
#include "app/ui/views/TonedLabel.h"
#include "app/ui/views/WindowFit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace quenmar {

DocumentSummaryWindow::DocumentSummaryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      title_(new QLabel(this)),
      status_(new ui::StatusLine(this, 12)),
      find_(new QLineEdit(this)),
      text_(new QPlainTextEdit(this)),
      spinner_(new ui::SpinningIndicator(ui::scaled(16), this)),
      copy_(new QPushButton(QStringLiteral("Copy"), this)),
      save_(new QPushButton(QStringLiteral("Save\u2026"), this)),
      close_(new QPushButton(QStringLiteral("Cancel"), this)) {
    ui::exposeWidgetWindowsAsWindows();
    setObjectName(QStringLiteral("documentSummaryWindow"));
    setWindowTitle(QStringLiteral("Document Summary"));
    // Sizes at the default font, grown with the desktop's font as the text is, and never past the screen.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize()
                                                          : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(QSize(ui::scaled(520), ui::scaled(400)).boundedTo(screen));
    resize(QSize(ui::scaled(680), ui::scaled(540)).boundedTo(screen));
    // Sized before the window manager framed it: the frame's title bar must fit in the screen's free area
    // too.
    ui::refitWhenFramed(*this);

    title_->setObjectName(QStringLiteral("titleLabel"));
    title_->setFont(ui::systemFont(18, QFont::DemiBold));
    title_->setTextFormat(Qt::PlainText);
    title_->setMinimumWidth(1);

    status_->setObjectName(QStringLiteral("statusLabel"));
    status_->setTextFormat(Qt::PlainText);
    status_->setMaximumLines(2);

    find_->setObjectName(QStringLiteral("findField"));
    find_->setPlaceholderText(QStringLiteral("Find"));
    find_->setAccessibleName(QStringLiteral("Find"));
    find_->setClearButtonEnabled(true);
    find_->hide();
    connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(false); });
    auto* hideFind = new QShortcut(QKeySequence(Qt::Key_Escape), find_);
    hideFind->setContext(Qt::WidgetShortcut);
    connect(hideFind, &QShortcut::activated, this, [this] {
        find_->hide();
        text_->setFocus();
    });

    text_->setObjectName(QStringLiteral("textView"));
    text_->setAccessibleName(QStringLiteral("Summary"));
    text_->setReadOnly(true);
    // Selectable, not editable: no caret.
    text_->setCursorWidth(0);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFont(ui::systemFont(14));
    text_->document()->setDocumentMargin(ui::scaledF(14));
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text_->setFrameShape(QFrame::StyledPanel);

    spinner_->setObjectName(QStringLiteral("progressIndicator"));
    copy_->setObjectName(QStringLiteral("copyButton"));
    save_->setObjectName(QStringLiteral("saveButton"));
    close_->setObjectName(QStringLiteral("closeButton"));
    for (QPushButton* button : {copy_, save_, close_}) button->setAutoDefault(false);
    connect(copy_, &QPushButton::clicked, this, [this] {
        if (onCopy) onCopy();
    });
    connect(save_, &QPushButton::clicked, this, [this] {
        if (onSave) onSave();
    });
    connect(close_, &QPushButton::clicked, this, [this] {
        if (onCloseOrCancel) onCloseOrCancel();
    });

    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] { showFindBar(); });
    auto* next = new QShortcut(QKeySequence::FindNext, this);
    connect(next, &QShortcut::activated, this, [this] { findNext(false); });
    auto* previous = new QShortcut(QKeySequence::FindPrevious, this);
    connect(previous, &QShortcut::activated, this, [this] { findNext(true); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ui::scaled(8));
    buttons->addWidget(spinner_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(copy_, 0, Qt::AlignVCenter);
    buttons->addWidget(save_, 0, Qt::AlignVCenter);
    buttons->addWidget(close_, 0, Qt::AlignVCenter);

    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(ui::scaled(20), ui::scaled(20), ui::scaled(20), ui::scaled(18));
    content->setSpacing(ui::scaled(10));
    content->addWidget(title_);
    content->addWidget(status_);
    content->addWidget(find_);
    content->addWidget(text_, 1);
    content->addLayout(buttons);

    setState(state_, true);
}

void DocumentSummaryWindow::setState(const DocumentSummaryViewState& state, bool scrollToTop) {
    const bool textChanged = state.text != text_->toPlainText();
    state_ = state;
    showTitle();
    // Read out as it changes ("Reading…", "Summarizing…", the failure, why Escape leaves the window): the
    // focus stays on the buttons.
    status_->setStatus(state.status, state.statusIsFailure ? ui::Tone::red : ui::Tone::secondary);
    if (textChanged) text_->setPlainText(state.text);
    if (scrollToTop) {
        text_->moveCursor(QTextCursor::Start);
        text_->verticalScrollBar()->setValue(0);
    }
    copy_->setEnabled(state.copyEnabled);
    save_->setEnabled(state.saveEnabled);
    close_->setText(ui::literalButtonText(state.closeTitle));
    if (state.busy) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
}

void DocumentSummaryWindow::showTitle() {
    // Long names lose their middle, so both the start and the extension stay readable.
    title_->setText(title_->fontMetrics().elidedText(state_.title, Qt::ElideMiddle, title_->width()));
    title_->setToolTip(title_->text() == state_.title ? QString() : ui::literalToolTip(state_.title));
}

void DocumentSummaryWindow::present() {
    // Centred on the screen the window belongs to (the primary one at first) as it comes; one already
    // shown comes forward where the person left it.
    ui::fitIntoScreen(*this, isVisible() ? ui::Placement::kept : ui::Placement::centred);
    MenuWindowPresenter::present(this);
    ui::fitIntoScreen(*this, ui::Placement::kept);
}

void DocumentSummaryWindow::orderOut() {
    hide();
}

void DocumentSummaryWindow::dismissed() {
    MenuWindowPresenter::dismissed(this);
}

void DocumentSummaryWindow::keyPressEvent(QKeyEvent* event) {
    // Escape that the find bar did not take closes the window as its title bar does, where the controller
    // says closing loses nothing: a summary still being made, or one not yet copied or saved, stays.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (escapePressed && escapePressed()) close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DocumentSummaryWindow::closeEvent(QCloseEvent* event) {
    // Alt+F4 and the title bar's × ask the controller first, which may keep the window and ask.
    if (windowShouldClose && !windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (onWindowWillClose) onWindowWillClose();
}

void DocumentSummaryWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showTitle();
}

void DocumentSummaryWindow::showFindBar() {
    find_->show();
    find_->setFocus();
    find_->selectAll();
}

void DocumentSummaryWindow::findNext(bool backwards) {
    if (find_->text().isEmpty()) return;
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (!text_->find(find_->text(), flags)) {
        // Wraps around once.
        text_->moveCursor(backwards ? QTextCursor::End : QTextCursor::Start);
        text_->find(find_->text(), flags);
    }
}

}  // namespace quenmar
