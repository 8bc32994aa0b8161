#include "app/settings/views/SettingsWindow.h"

#include "app/ui/Fonts.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "app/ui/views/TonedLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quenmar {
namespace {

QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

SettingsWindow::SettingsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Quenmar Settings"));
    setObjectName(QStringLiteral("settingsWindow"));

    auto* general = new QWidget;
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    provider_ = new QComboBox;
    provider_->setObjectName(QStringLiteral("provider"));
    for (AIProvider provider : allCases<AIProvider>())
        provider_->addItem(displayName(provider), rawValue(provider));
    endpoint_ = new QLineEdit;
    endpoint_->setObjectName(QStringLiteral("endpoint"));
    model_ = new QLineEdit;
    model_->setObjectName(QStringLiteral("model"));
    hotKey_ = new QComboBox;
    hotKey_->setObjectName(QStringLiteral("hotKey"));
    for (HotKeyChoice choice :
         {HotKeyChoice::commandShiftR, HotKeyChoice::commandOptionR, HotKeyChoice::controlShiftR,
          HotKeyChoice::controlOptionR, HotKeyChoice::commandShiftV}) {
        hotKey_->addItem(title(choice), rawValue(choice));
    }
    form->addRow(QStringLiteral("Provider:"), provider_);
    form->addRow(QStringLiteral("Endpoint:"), endpoint_);
    form->addRow(QStringLiteral("Model:"), model_);
    form->addRow(QStringLiteral("Shortcut:"), hotKey_);
    managedNote_ = note(QStringLiteral("Some settings are managed by your administrator."), general);
    form->addRow(QString(), managedNote_);

    extensions_ = new QCheckBox(QStringLiteral("Enable extensions"));
    extensions_->setObjectName(QStringLiteral("extensionsEnabled"));
    launchAtLogin_ = new QCheckBox(QStringLiteral("Launch Quenmar at login"));
    launchAtLogin_->setObjectName(QStringLiteral("launchAtLogin"));
    loginNote_ = note({}, general);
    showDockIcon_ = new QCheckBox(QStringLiteral("Show Dock icon while running"));
    showDockIcon_->setObjectName(QStringLiteral("showDockIcon"));
    form->addRow(QString(), extensions_);
    form->addRow(QString(), launchAtLogin_);
    form->addRow(QString(), loginNote_);
    form->addRow(QString(), showDockIcon_);
    general->setLayout(form);

    extensionsPage_ = new QWidget;
    auto* extensionsLayout = new QVBoxLayout(extensionsPage_);
    extensionsLayout->addWidget(
        note(QStringLiteral("Extensions connect Quenmar to your databases and services."), extensionsPage_));
    extensionsLayout->addStretch();
    auto* conversations = new QWidget;
    auto* conversationsLayout = new QVBoxLayout(conversations);
    conversationsLayout->addWidget(
        note(QStringLiteral("Assist conversations are kept while Quenmar runs."), conversations));
    conversationsLayout->addStretch();

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(general, QStringLiteral("General"));
    tabs_->addTab(extensionsPage_, QStringLiteral("Extensions"));
    tabs_->addTab(conversations, QStringLiteral("Conversations"));

    error_ = new ui::StatusLine(nullptr, ui::pixelSize(font()));
    error_->setObjectName(QStringLiteral("error"));
    error_->hide();

    auto* buttons = new QDialogButtonBox;
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("save"));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] {
        if (onSave) onSave(this->form());
    });
    connect(provider_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_ || !fieldsForProvider) return;
        const auto provider = fromRawValue<AIProvider>(provider_->currentData().toString());
        if (!provider) return;
        const AppConfiguration::ProviderFields fields = fieldsForProvider(*provider);
        if (endpoint_->isEnabled()) endpoint_->setText(fields.endpoint);
        if (model_->isEnabled()) model_->setText(fields.model);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(error_);
    layout->addWidget(buttons);
    resize(520, 380);
}

void SettingsWindow::setForm(const SettingsForm& form, const SettingsLocks& locks) {
    filling_ = true;
    provider_->setCurrentIndex(provider_->findData(rawValue(form.provider)));
    endpoint_->setText(form.endpoint);
    model_->setText(form.model);
    hotKey_->setCurrentIndex(hotKey_->findData(rawValue(form.hotKey)));
    extensions_->setChecked(form.extensionsEnabled);
    launchAtLogin_->setChecked(form.launchAtLogin);
    showDockIcon_->setChecked(form.showDockIcon);
    provider_->setEnabled(!locks.provider);
    endpoint_->setEnabled(!locks.endpoint);
    model_->setEnabled(!locks.model);
    hotKey_->setEnabled(!locks.hotKey);
    managedNote_->setVisible(locks.provider || locks.endpoint || locks.model || locks.hotKey);
    launchAtLogin_->setEnabled(locks.launchAtLoginAvailable);
    if (!locks.launchAtLoginAvailable) {
        loginNote_->setText(
            QStringLiteral("Launch at login is available only from the installed Quenmar.app."));
    } else if (locks.launchAtLoginNeedsApproval) {
        loginNote_->setText(QStringLiteral("Quenmar is waiting for your approval to launch at login."));
    } else {
        loginNote_->clear();
    }
    loginNote_->setVisible(!loginNote_->text().isEmpty());
    filling_ = false;
    setExtensionsOffered(locks.extensionsOffered);
}

void SettingsWindow::setExtensionsOffered(bool offered) {
    extensions_->setVisible(offered);
    tabs_->setTabVisible(tabs_->indexOf(extensionsPage_), offered);
}

void SettingsWindow::selectTab(SettingsTab tab) {
    tabs_->setCurrentIndex(int(tab));
}

void SettingsWindow::present() {
    MenuWindowPresenter::present(this);
}

void SettingsWindow::showError(const QString& message) {
    error_->setStatus(message, ui::Tone::red);
    error_->setVisible(!message.isEmpty());
}

SettingsForm SettingsWindow::form() const {
    SettingsForm form;
    form.provider =
        fromRawValue<AIProvider>(provider_->currentData().toString()).value_or(AIProvider::ollama);
    form.endpoint = endpoint_->text();
    form.model = model_->text();
    form.hotKey =
        fromRawValue<HotKeyChoice>(hotKey_->currentData().toString()).value_or(HotKeyChoice::commandShiftR);
    form.extensionsEnabled = extensions_->isChecked();
    form.launchAtLogin = launchAtLogin_->isChecked();
    form.showDockIcon = showDockIcon_->isChecked();
    return form;
}

void SettingsWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    MenuWindowPresenter::dismissed(this);
    if (onClosed) onClosed();
}

}  // namespace quenmar
