#include "app/settings/views/SettingsGeneralTab.h"

#include "app/config/PlainAgentWebSettings.h"
#include "app/settings/SettingsTexts.h"
#include "app/ui/Fonts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenmar {
namespace {

constexpr int kGeneralInset = 24;
constexpr int kColumnSpacing = 12;

QLabel* gridLabel(const QString& text, const std::optional<QString>& toolTip = std::nullopt) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (toolTip) label->setToolTip(*toolTip);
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

}  // namespace

SettingsGeneralTab::SettingsGeneralTab(const Widgets& widgets, bool extensionsPackaged,
                                       std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), widgets_(widgets), grid_(new QFormLayout) {
    using namespace SettingsTexts;
    using enum SettingsControl;
    const auto w = [&widgets](SettingsControl control) { return widgets.at(control); };
    setObjectName(QStringLiteral("generalContent"));

    // The controls' looks that never change.
    for (SettingsControl label : {workspaceIDLabel, apiKeyLabel})
        static_cast<QLabel*>(w(label))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    w(statusLabel)->setMaximumHeight(34);
    w(privacyLabel)->setFont(ui::systemFont(12, QFont::Medium));
    w(privacyGatewayLabel)->setFont(ui::systemFont(11, QFont::DemiBold));
    w(versionLabel)->setFont(ui::systemFont(11));
    static_cast<QLabel*>(w(versionLabel))->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (SettingsControl popup : {providerPopup, accentPopup, hotKeyPopup})
        w(popup)->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    w(accentPopup)->setAccessibleName(accentColourLabel);
    w(streamAnswerInfoButton)->setAccessibleName(infoButtonLabel);
    w(streamAnswerInfoButton)->setAccessibleDescription(streamAnswerHelp);

    grid_->setObjectName(QStringLiteral("generalGrid"));
    grid_->setVerticalSpacing(10);
    grid_->setHorizontalSpacing(kColumnSpacing);
    grid_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    grid_->setRowWrapPolicy(QFormLayout::DontWrapRows);
    const auto empty = [] { return new QWidget; };
    auto* accentLabel = gridLabel(accentColourLabel);
    // The labels' column is as wide as its longest label; the controls take the rest of the grid, which is
    // wider than 350 points only where the fonts of this desktop need it.
    grid_->addRow(gridLabel(aiProviderLabel), w(providerPopup));
    grid_->addRow(gridLabel(endpointLabel), w(endpointField));
    grid_->addRow(gridLabel(trustedCALabel, trustedCAHelp),
                  stack({w(trustedCAField), w(trustedCAChoose), w(trustedCAClear)}, 6, true));
    grid_->addRow(empty(), w(remoteCheckbox));
    grid_->addRow(empty(), w(authenticationCheckbox));
    grid_->addRow(w(apiKeyLabel), w(apiKeyField));
    grid_->addRow(w(workspaceIDLabel), w(workspaceIDField));
    grid_->addRow(empty(), stack({w(testButton), empty()}));
    grid_->addRow(gridLabel(modelLabel), w(modelField));
    grid_->addRow(gridLabel(timeoutLabel), w(timeoutField));
    grid_->addRow(gridLabel(temperatureLabel, temperatureHelp), w(temperatureField));
    grid_->addRow(gridLabel(contextWindowLabel, contextTokensHelp), w(contextTokensField));
    grid_->addRow(empty(), w(webSearchCheckbox));
    grid_->addRow(empty(), w(webApprovalCheckbox));
    grid_->addRow(gridLabel(searchServiceLabel, PlainAgentWebSettings::urlHelp()), w(webSearchURLField));
    grid_->addRow(empty(), stack({w(streamAnswerCheckbox), w(streamAnswerInfoButton)}));
    grid_->addRow(gridLabel(globalShortcutLabel), stack({w(hotKeyPopup), accentLabel, w(accentPopup)}));
    grid_->addRow(empty(), w(clipboardFallbackCheckbox));
    grid_->addRow(empty(), w(surroundingTextCheckbox));
    grid_->addRow(empty(), w(siteCheckCheckbox));
    grid_->addRow(empty(), stack({w(diagnosticsCheckbox), w(showLogButton)}, 8));
    grid_->addRow(empty(), w(launchAtLoginCheckbox));
    grid_->addRow(empty(), w(dockIconCheckbox));
    grid_->addRow(empty(), w(notifyCheckbox));
    grid_->addRow(empty(), w(notifyQuestionCheckbox));
    if (extensionsPackaged) {
        // Directly above the update check.
        const std::optional<int> above = row(w(siteCheckCheckbox));
        grid_->insertRow(above.value_or(grid_->rowCount()), empty(), w(extensionsCheckbox));
    } else {
        w(extensionsCheckbox)->setParent(this);
        w(extensionsCheckbox)->hide();
    }

    auto* cancelButton = new QPushButton(SettingsTexts::cancel);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel) onCancel();
    });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(w(saveButton));

    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(kGeneralInset, kGeneralInset, kGeneralInset, kGeneralInset);
    content->setSpacing(16);
    content->addLayout(grid_);
    content->addWidget(w(privacyLabel));
    content->addWidget(w(privacyGatewayLabel));
    content->addWidget(w(statusLabel));
    content->addLayout(buttons);
    content->addWidget(w(versionLabel));
    content->addStretch(1);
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

}  // namespace quenmar
