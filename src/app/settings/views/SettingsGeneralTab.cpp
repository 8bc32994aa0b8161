#include "app/settings/views/SettingsGeneralTab.h"

#include "app/config/PlainAgentWebSettings.h"
#include "app/settings/SettingsTexts.h"
#include "app/settings/views/SettingsControlWidgets.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/Tone.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quenmar {
namespace {

int generalInset() {
    return ui::scaled(24);
}
constexpr int kColumnSpacing = 12;
// How far the red frame of a refused control stands off the control.
constexpr int kFrameOutset = 3;

// A label of the grid's left column, naming its control for screen readers too.
QLabel* gridLabel(const QString& text, QWidget* control,
                  const std::optional<QString>& toolTip = std::nullopt) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (toolTip) label->setToolTip(ui::literalToolTip(*toolTip));
    label->setBuddy(control);
    control->setAccessibleName(text);
    return label;
}

// A cell of several views side by side: left-aligned, or the first one taking the room left.
QWidget* stack(const QList<QWidget*>& views, int spacing = -1, bool firstStretches = false) {
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0) layout->setSpacing(spacing);
    for (QWidget* view : views) layout->addWidget(view, firstStretches && view == views.first() ? 1 : 0);
    if (!firstStretches) layout->addStretch(1);
    return cell;
}

// The red frame drawn around a refused control; clicks pass through it.
class ProblemFrame final : public QWidget {
public:
    explicit ProblemFrame(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("problemFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ui::toneColor(ui::Tone::red, ui::ColorRoles(palette())), ui::scaledF(2)));
        painter.setBrush(Qt::NoBrush);
        const qreal half = ui::scaledF(1);
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), ui::scaledF(4),
                                ui::scaledF(4));
    }
};

}  // namespace

SettingsGeneralTab::SettingsGeneralTab(const Widgets& widgets, bool extensionsPackaged, QWidget* parent)
    : QWidget(parent), widgets_(widgets), grid_(new QFormLayout), footer_(new QWidget) {
    using namespace SettingsTexts;
    using enum SettingsControl;
    const auto w = [&widgets](SettingsControl control) { return widgets.at(control); };
    setObjectName(QStringLiteral("generalContent"));
    footer_->setObjectName(QStringLiteral("generalFooter"));

    // The controls' looks that never change.
    for (SettingsControl label : {workspaceIDLabel, apiKeyLabel})
        static_cast<QLabel*>(w(label))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    static_cast<QLabel*>(w(apiKeyLabel))->setBuddy(w(apiKeyField));
    w(apiKeyField)->setAccessibleName(apiKey);
    static_cast<QLabel*>(w(workspaceIDLabel))->setBuddy(w(workspaceIDField));
    w(workspaceIDField)->setAccessibleName(workspaceID);
    w(statusLabel)->setMaximumHeight(ui::scaled(34));
    w(privacyLabel)->setFont(ui::systemFont(12, QFont::Medium));
    w(privacyGatewayLabel)->setFont(ui::systemFont(11, QFont::DemiBold));
    // Where the person's text goes is read as much as any setting: Tab stops on the notice and its gateway
    // line, which scrolls them into sight below the grid and lets a screen reader speak them.
    for (SettingsControl notice : {privacyLabel, privacyGatewayLabel}) {
        auto* label = static_cast<QLabel*>(w(notice));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFocusPolicy(Qt::StrongFocus);
    }
    w(versionLabel)->setFont(ui::systemFont(11));
    static_cast<QLabel*>(w(versionLabel))->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (SettingsControl popup : {providerPopup, accentPopup, hotKeyPopup})
        w(popup)->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    w(streamAnswerInfoButton)->setAccessibleName(infoButtonLabel);
    w(streamAnswerInfoButton)->setAccessibleDescription(streamAnswerHelp);
    static_cast<QLabel*>(w(testResultLabel))->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    grid_->setObjectName(QStringLiteral("generalGrid"));
    grid_->setVerticalSpacing(ui::scaled(10));
    grid_->setHorizontalSpacing(kColumnSpacing);
    grid_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    grid_->setRowWrapPolicy(QFormLayout::DontWrapRows);
    const auto empty = [] { return new QWidget; };
    // The switches of the settings table, a row each, in the table's order.
    const auto addSwitches = [&](SwitchPlace place) {
        for (const auto& [setting, which] : switchControls()) {
            if (setting->place != place) continue;
            if (setting->member == &AppConfiguration::extensionsEnabled && !extensionsPackaged) {
                // A build without extensions has no switch for them.
                w(which)->setParent(this);
                w(which)->hide();
                continue;
            }
            grid_->addRow(empty(), w(which));
        }
    };
    // The label of the second box of its row stands beside it, not in the labels' column.
    auto* accentLabel = new QLabel(accentColourLabel);
    accentLabel->setTextFormat(Qt::PlainText);
    accentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    accentLabel->setBuddy(w(accentPopup));
    w(accentPopup)->setAccessibleName(accentColourLabel);
    // The test's result stands beside its button, where the person who pressed it looks.
    auto* testRow = new QWidget;
    auto* testLayout = new QHBoxLayout(testRow);
    testLayout->setContentsMargins(0, 0, 0, 0);
    testLayout->addWidget(w(testButton), 0, Qt::AlignTop);
    testLayout->addWidget(w(testResultLabel), 1);
    // Without a result the button keeps its own width.
    testLayout->addStretch(0);
    // The labels' column is as wide as its longest label; the controls take the rest of the grid, which is
    // wider than 350 points only where the fonts of this desktop need it.
    grid_->addRow(gridLabel(aiProviderLabel, w(providerPopup)), w(providerPopup));
    grid_->addRow(gridLabel(endpointLabel, w(endpointField)), w(endpointField));
    grid_->addRow(gridLabel(trustedCALabel, w(trustedCAField), trustedCAHelp),
                  stack({w(trustedCAField), w(trustedCAChoose), w(trustedCAClear)}, 6, true));
    addSwitches(SwitchPlace::connection);
    grid_->addRow(w(apiKeyLabel), w(apiKeyField));
    grid_->addRow(w(workspaceIDLabel), w(workspaceIDField));
    grid_->addRow(empty(), testRow);
    grid_->addRow(gridLabel(modelLabel, w(modelField)), w(modelField));
    grid_->addRow(gridLabel(timeoutLabel, w(timeoutField)), w(timeoutField));
    grid_->addRow(gridLabel(temperatureLabel, w(temperatureField), temperatureHelp), w(temperatureField));
    grid_->addRow(gridLabel(contextWindowLabel, w(contextTokensField), contextTokensHelp),
                  w(contextTokensField));
    grid_->addRow(empty(), w(webSearchCheckbox));
    grid_->addRow(empty(), w(webApprovalCheckbox));
    grid_->addRow(gridLabel(searchServiceLabel, w(webSearchURLField), PlainAgentWebSettings::urlHelp()),
                  w(webSearchURLField));
    grid_->addRow(empty(), stack({w(streamAnswerCheckbox), w(streamAnswerInfoButton)}));
    grid_->addRow(gridLabel(globalShortcutLabel, w(hotKeyPopup)),
                  stack({w(hotKeyPopup), accentLabel, w(accentPopup)}));
    addSwitches(SwitchPlace::behaviour);
    grid_->addRow(empty(), stack({w(diagnosticsCheckbox), w(showLogButton)}, ui::scaled(8)));
    grid_->addRow(empty(), w(launchAtLoginCheckbox));
    grid_->addRow(empty(), w(notifyCheckbox));
    grid_->addRow(empty(), w(notifyQuestionCheckbox));

    auto* content = new QVBoxLayout(this);
    const int inset = generalInset();
    content->setContentsMargins(inset, inset, inset, inset / 2);
    content->setSpacing(ui::scaled(16));
    content->addLayout(grid_);
    content->addWidget(w(privacyLabel));
    content->addWidget(w(privacyGatewayLabel));
    content->addStretch(1);

    // The reason a value was refused, in a row of its own under the control; out of the grid meanwhile.
    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName(QStringLiteral("problemLabel"));
    problemLabel_->setTextFormat(Qt::PlainText);
    problemLabel_->setWordWrap(true);
    problemLabel_->setFont(ui::systemFont(12));
    problemLabel_->hide();
    problemSpacer_ = new QWidget(this);
    problemSpacer_->hide();
    frame_ = new ProblemFrame(this);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ui::scaled(8));
    buttons->addStretch(1);
    buttons->addWidget(w(cancelButton));
    buttons->addWidget(w(saveButton));
    auto* foot = new QVBoxLayout(footer_);
    foot->setContentsMargins(inset, inset / 3, inset, inset / 2);
    foot->setSpacing(ui::scaled(10));
    foot->addWidget(w(statusLabel));
    foot->addLayout(buttons);
    foot->addWidget(w(versionLabel));
    SettingsControlWidgets::applyTone(problemLabel_, ui::Tone::red, palette());
}

std::optional<int> SettingsGeneralTab::row(const QWidget* holding) const {
    int row = -1;
    QFormLayout::ItemRole role = QFormLayout::LabelRole;
    grid_->getWidgetPosition(const_cast<QWidget*>(holding), &row, &role);
    if (row < 0) return std::nullopt;
    return row;
}

std::optional<int> SettingsGeneralTab::rowOf(SettingsControl rowControl) const {
    switch (rowControl) {
        case SettingsControl::apiKeyRow:
            return row(widgets_.at(SettingsControl::apiKeyField));
        case SettingsControl::workspaceIDRow:
            return row(widgets_.at(SettingsControl::workspaceIDField));
        default:
            return std::nullopt;
    }
}

std::optional<int> SettingsGeneralTab::rowContaining(const QWidget* widget) const {
    for (int i = 0; i < grid_->rowCount(); ++i) {
        for (QFormLayout::ItemRole role : {QFormLayout::LabelRole, QFormLayout::FieldRole}) {
            const QLayoutItem* item = grid_->itemAt(i, role);
            const QWidget* cell = item ? item->widget() : nullptr;
            if (cell && (cell == widget || cell->isAncestorOf(widget))) return i;
        }
    }
    return std::nullopt;
}

void SettingsGeneralTab::showProblem(QWidget* control, const QString& reason) {
    if (marked_ != control) {
        if (marked_) marked_->removeEventFilter(this);
        if (const std::optional<int> shown = row(problemLabel_)) {
            const QFormLayout::TakeRowResult taken = grid_->takeRow(*shown);
            delete taken.labelItem;
            delete taken.fieldItem;
            problemLabel_->hide();
            problemSpacer_->hide();
        }
        marked_ = control;
        if (control) {
            control->installEventFilter(this);
            // Right under the row of the control, in the controls' column.
            const std::optional<int> at = rowContaining(control);
            grid_->insertRow(at ? *at + 1 : grid_->rowCount(), problemSpacer_, problemLabel_);
            problemSpacer_->show();
            problemLabel_->show();
        }
    }
    problemLabel_->setText(reason);
    placeFrame();
}

void SettingsGeneralTab::placeFrame() {
    if (!marked_ || !marked_->isVisible()) {
        frame_->hide();
        return;
    }
    const int outset = ui::scaled(kFrameOutset);
    const QRect around =
        QRect(marked_->mapTo(this, QPoint(0, 0)), marked_->size()).adjusted(-outset, -outset, outset, outset);
    frame_->setGeometry(around);
    frame_->show();
    frame_->raise();
}

bool SettingsGeneralTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == marked_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                placeFrame();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool SettingsGeneralTab::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The grid has been laid out again (rows shown or hidden, texts rewrapped): the frame follows.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) placeFrame();
    return handled;
}

void SettingsGeneralTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        SettingsControlWidgets::applyTone(problemLabel_, ui::Tone::red, palette());
        frame_->update();
    }
}

}  // namespace quenmar
