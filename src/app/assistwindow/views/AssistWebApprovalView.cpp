#include "app/assistwindow/views/AssistWebApprovalView.h"

#include "app/assistwindow/views/AssistDrawing.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/assistwindow/views/AssistWrappingText.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenmar {

namespace {

const char* const kApprovalId = "approvalId";

std::optional<QString> approvalIdOf(const QObject* sender) {
    const QVariant id = sender ? sender->property(kApprovalId) : QVariant();
    if (!id.isValid()) return std::nullopt;
    return id.toString();
}

}  // namespace

AssistWebApprovalView::AssistWebApprovalView(const QList<PendingWebApproval>& items,
                                             std::function<void(const QList<WebApprovalDecision>&)> onDecided,
                                             QWidget* parent)
    : QWidget(parent), approval_(items), onDecided_(std::move(onDecided)) {
    setObjectName(QStringLiteral("webApproval"));
    setAccessibleName(title);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(ui::scaled(10), ui::scaled(8), ui::scaled(10), ui::scaled(8));
    stack->setSpacing(ui::scaled(6));

    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(ui::systemFont(13, QFont::Bold));
    stack->addWidget(heading);
    auto* note = new QLabel(QStringLiteral("Nothing is sent until you choose."), this);
    note->setFont(ui::systemFont(11));
    secondary_.append(note);
    stack->addWidget(note);

    for (const PendingWebApproval& item : approval_.items) {
        Row row;
        auto* text = new AssistWrappingText(this);
        text->setObjectName(QStringLiteral("text:") + item.approvalId);
        text->setFont(ui::monospacedFont(12));
        text->setText(item.text);
        stack->addWidget(text);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(ui::scaled(8));
        const auto button = [&](const QString& name, const QString& label,
                                void (AssistWebApprovalView::*choice)()) {
            auto* pushButton = new QPushButton(label, this);
            pushButton->setObjectName(name + QLatin1Char(':') + item.approvalId);
            pushButton->setProperty(kApprovalId, item.approvalId);
            connect(pushButton, &QPushButton::clicked, this, choice);
            pressOnReturn(*pushButton);
            buttons->addWidget(pushButton);
            return pushButton;
        };
        row.allow =
            button(QStringLiteral("allow"), QStringLiteral("Allow"), &AssistWebApprovalView::allowClicked);
        row.skip =
            button(QStringLiteral("skip"), QStringLiteral("Skip"), &AssistWebApprovalView::skipClicked);
        row.allowAll = button(QStringLiteral("allowAll"), QStringLiteral("Allow all for this question"),
                              &AssistWebApprovalView::allowAllClicked);
        row.allowAll->setToolTip(
            QStringLiteral("Allow this and every other web search or page for this question that Quenmar's "
                           "rules allow. The next question asks again."));
        row.result = new QLabel(this);
        row.result->setTextFormat(Qt::PlainText);
        row.result->setObjectName(QStringLiteral("result:") + item.approvalId);
        row.result->hide();
        secondary_.append(row.result);
        buttons->addWidget(row.result);
        buttons->addStretch(1);
        stack->addLayout(buttons);
        row.text = text;
        rows_.insert(item.approvalId, row);
    }
    applyColours();
}

void AssistWebApprovalView::allowClicked() {
    decide(approvalIdOf(sender()), true, false);
}

void AssistWebApprovalView::skipClicked() {
    decide(approvalIdOf(sender()), false, false);
}

void AssistWebApprovalView::allowAllClicked() {
    decide(approvalIdOf(sender()), true, true);
}

void AssistWebApprovalView::decide(const std::optional<QString>& id, bool approved, bool all) {
    const AssistWebApproval::Outcome outcome = approval_.decide(id, approved, all);
    for (const QString& decided : outcome.decided) {
        const Row row = rows_.value(decided);
        if (!row.result) continue;
        row.allow->hide();
        row.skip->hide();
        row.allowAll->hide();
        row.result->setText(outcome.resultText);
        row.result->show();
    }
    if (outcome.report && onDecided_) onDecided_(*outcome.report);
}

void AssistWebApprovalView::applyColours() {
    const QColor secondary = ui::ColorRoles(palette()).color(ui::ColorRole::secondaryLabel);
    for (QLabel* label : std::as_const(secondary_)) assistviews::setTextColour(*label, secondary);
    update();
}

void AssistWebApprovalView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    assistviews::paintRoundedFrame(painter, rect(), 10, QColor(),
                                   ui::ColorRoles(palette()).color(ui::ColorRole::separator));
}

void AssistWebApprovalView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

}  // namespace quenmar
