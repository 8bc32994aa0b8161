#pragma once

// The settings window: a General tab with the connection form, the shortcut and the switches, and the
// Extensions and Conversations tabs. Passive: the controller fills it and gets the form back on Save.

#include "app/settings/SettingsWindowView.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace quenmar {

namespace ui {
class StatusLine;
}

class SettingsWindow final : public QWidget, public SettingsWindowView {
    Q_OBJECT

public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    void setForm(const SettingsForm& form, const SettingsLocks& locks) override;
    void setExtensionsOffered(bool offered) override;
    void selectTab(SettingsTab tab) override;
    void present() override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void showError(const QString& message) override;

    SettingsForm form() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QTabWidget* tabs_;
    QWidget* extensionsPage_;
    QComboBox* provider_;
    QLineEdit* endpoint_;
    QLineEdit* model_;
    QComboBox* hotKey_;
    QCheckBox* extensions_;
    QCheckBox* launchAtLogin_;
    QLabel* loginNote_;
    QCheckBox* showDockIcon_;
    QLabel* managedNote_;
    ui::StatusLine* error_;
    bool filling_ = false;
};

}  // namespace quenmar
