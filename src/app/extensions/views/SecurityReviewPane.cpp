/*
 * Lays out the review pane and connects its buttons to a controller that the pane owns. A click
 * calls a member function of the controller, which answers through the view's three calls:
 * showOutput, showStatus and setButtonsEnabled. The constructor makes the widgets first and the
 * controller last, because the controller is handed the pane as its view.
 */
#include "app/extensions/views/SecurityReviewPane.h"

#include "app/extensions/views/PaneStatus.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/TonedLabel.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenmar {

namespace {

constexpr int kPaneWidth = 560;
// The 40 is the stack's left and right margins of 20 each, so content is 520 wide in a pane of
// 560. Change the margins and this together.
constexpr int kContentWidth = kPaneWidth - 40;

}  // namespace

SecurityReviewPane::SecurityReviewPane(SecurityReviewViewController::Dependencies dependencies,
                                       QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(SecurityReviewViewController::title());
    setFixedWidth(ui::scaled(kPaneWidth));

    auto* introduction = new ui::NoteLabel(SecurityReviewViewController::introduction(), this);
    introduction->setObjectName(QStringLiteral("introduction"));
    introduction->setFixedWidth(ui::scaled(kContentWidth));

    output_ = new QPlainTextEdit(this);
    output_->setObjectName(QStringLiteral("output"));
    output_->setAccessibleName(QStringLiteral("Review"));
    output_->setReadOnly(true);
    output_->setFont(ui::monospacedFont(11));
    output_->document()->setDocumentMargin(6);
    output_->setFixedSize(ui::scaled(kContentWidth), ui::scaled(360));

    status_ = new ui::StatusLine(this);
    status_->setObjectName(QStringLiteral("statusLabel"));
    status_->setMaximumLines(3);
    status_->setFixedWidth(ui::scaled(kContentWidth));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Starts the line with an empty status, by the same path showStatus uses later.
    showPaneStatus(*status_, {});

    auto* review = new QHBoxLayout();
    review->setSpacing(ui::scaled(8));
    review->addWidget(button(QStringLiteral("Run Review"), QStringLiteral("runButton"),
                             &SecurityReviewViewController::runReview));
    review->addWidget(button(QStringLiteral("Save Evidence Report\u2026"), QStringLiteral("reportButton"),
                             &SecurityReviewViewController::saveReport));
    // Kept in a variable, as is exportRecord below, because the tab order needs both neighbours of
    // the output.
    QWidget* csv = button(QStringLiteral("Export CSV\u2026"), QStringLiteral("csvButton"),
                          &SecurityReviewViewController::saveCSV);
    review->addWidget(csv);
    review->addStretch(1);
    auto* record = new QHBoxLayout();
    record->setSpacing(ui::scaled(8));
    QWidget* exportRecord =
        button(QStringLiteral("Export Access Record\u2026"), QStringLiteral("recordButton"),
               &SecurityReviewViewController::exportRecord);
    record->addWidget(exportRecord);
    // The output, made first, stands between the two rows of buttons: Tab reaches it there.
    setTabOrder(csv, output_);
    setTabOrder(output_, exportRecord);
    record->addWidget(button(QStringLiteral("Verify Access Record"), QStringLiteral("verifyButton"),
                             &SecurityReviewViewController::verifyRecord));
    record->addStretch(1);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(ui::scaled(20), ui::scaled(8), ui::scaled(20), ui::scaled(18));
    stack->setSpacing(ui::scaled(12));
    // Never shorter than its content: the labels wrap, and nothing may overlap.
    stack->setSizeConstraint(QLayout::SetMinimumSize);
    stack->addWidget(introduction);
    stack->addLayout(review);
    stack->addWidget(output_);
    stack->addLayout(record);
    stack->addWidget(status_);
    stack->addStretch(1);

    // Last, so that output_, status_ and buttons_ are all set before the controller can call back
    // into the pane.
    controller_ = std::make_unique<SecurityReviewViewController>(std::move(dependencies), *this);
}

// controller_ is the last member declared and so the first destroyed; the child widgets go later,
// in QWidget's own destructor. The controller therefore never outlives the widgets it writes to.
SecurityReviewPane::~SecurityReviewPane() = default;

// Makes one button and records it in buttons_, which is how setButtonsEnabled reaches it; a button
// made any other way would stay enabled during a run. Auto-default is off so that Enter in a
// dialog does not press it.
QPushButton* SecurityReviewPane::button(const QString& title, const QString& objectName,
                                        void (SecurityReviewViewController::*action)()) {
    auto* result = new QPushButton(ui::literalButtonText(title), this);
    result->setObjectName(objectName);
    result->setAutoDefault(false);
    // The lambda looks controller_ up at the click, not now: the buttons are made while it is
    // still null.
    connect(result, &QPushButton::clicked, this, [this, action] { (controller_.get()->*action)(); });
    buttons_.append(result);
    return result;
}

// Replaces the whole text, and takes it as plain text, so markup in a review is shown as written.
void SecurityReviewPane::showOutput(const QString& text) {
    output_->setPlainText(text);
}

void SecurityReviewPane::showStatus(const ui::StatusText& status) {
    showPaneStatus(*status_, status);
}

// Switches the five buttons together, through focus_ instead of calling setEnabled on each
// directly.
void SecurityReviewPane::setButtonsEnabled(bool enabled) {
    // The button pressed holds the focus through its run (on nothing meanwhile: the pane has no busy
    // indicator), rather than passing it on to the review text.
    for (QPushButton* button : buttons_) focus_.setEnabled(button, enabled);
}

}  // namespace quenmar
