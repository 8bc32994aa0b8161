// The shell's widgets offscreen: the status menu, the settings window and About, with pictures of each
// in light and dark to <build>/screenshots.

#include "app/settings/views/SettingsWindow.h"
#include "app/shell/views/AboutPanel.h"
#include "app/shell/views/MainMenuBar.h"
#include "app/shell/views/TrayStatusItem.h"
#include "app/ui/views/MenuWindowPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>

#include "support/FakePreferences.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    p.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

// Renders the widget in both palettes. `make` gives the widget and what owns it.
using Made = std::pair<std::shared_ptr<QObject>, QWidget*>;
void screenshots(const QString& name, const std::function<Made()>& make) {
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(folder);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    for (const auto& [scheme, palette] :
         {std::pair{QString("light"), QApplication::style()->standardPalette()},
          std::pair{QString("dark"), darkPalette()}}) {
        QApplication::setPalette(palette);
        const auto [owner, widget] = make();
        widget->adjustSize();
        widget->show();
        QApplication::processEvents();
        EXPECT_TRUE(widget->grab().save(folder + "/" + name + "-" + scheme + ".png"));
        widget->hide();
    }
    QApplication::setPalette(QApplication::style()->standardPalette());
}

TEST(ShellViewsUiTest, StatusMenu) {
    QStringList called;
    StatusMenuActions actions;
    actions.showSettings = [&] { called << "settings"; };
    actions.runAssistTask = [&](AssistTask task) { called << rawValue(task); };
    actions.quit = [&] { called << "quit"; };
    TrayStatusItem item(actions);
    QMenu* menu = item.menu();
    QStringList titles;
    for (QAction* action : menu->actions()) {
        if (action->isVisible()) titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"Rewrite Selection…", "Summarize Document…", "Explain / Ask…",
                                   "Draft a Reply…", "Translate Selection…", "", "About Quenmar", "Settings…",
                                   "Install Command Line Tool…", "", "Quit Quenmar"}));
    menu->findChild<QAction*>("showSettings")->trigger();
    menu->findChild<QAction*>("runAssistTask-translate")->trigger();
    menu->findChild<QAction*>("quitApplication")->trigger();
    EXPECT_EQ(called, (QStringList{"settings", "translate", "quit"}));
    EXPECT_EQ(menu->findChild<QAction*>("showSettings")->shortcut(), QKeySequence("Ctrl+,"));
    item.setExtensionsVisible(true);
    EXPECT_TRUE(menu->findChild<QAction*>("showExtensions")->isVisible());
    item.setUpdateItem("Quenmar 2.0 is available…", true);
    EXPECT_TRUE(menu->findChild<QAction*>("openDownloadPage")->isVisible());
    item.setBusy(true);
    EXPECT_TRUE(item.busy());

    screenshots("status-menu", [] {
        auto shown = std::make_shared<TrayStatusItem>(StatusMenuActions{});
        shown->setExtensionsVisible(true);
        return Made{shown, shown->menu()};
    });
}

TEST(ShellViewsUiTest, MenuBarKeepsItsActionsUntilTheMenuChanges) {
    ApplicationMainMenu menu;
    menu.refresh(true, false, false);
    QStringList performed;
    MainMenuBar bar(menu, {[&](const QString& action) { performed << action; },
                           [](const QString& action) {
                               return MenuValidation::validate(action, {true, true, false, 8});
                           }});
    QAction* newTab = bar.findChild<QAction*>("openNewAssistTab");
    ASSERT_NE(newTab, nullptr);
    EXPECT_EQ(newTab->shortcut(), QKeySequence("Ctrl+T"));
    newTab->trigger();
    EXPECT_EQ(performed, QStringList{"openNewAssistTab"});
    QMenu* file = bar.findChild<QMenu*>(ApplicationMainMenu::fileMenuIdentifier);
    ASSERT_NE(file, nullptr);
    emit file->aboutToShow();
    EXPECT_FALSE(newTab->isEnabled());
    EXPECT_EQ(newTab->toolTip(), MenuValidation::tabLimitText);
}

TEST(ShellViewsUiTest, SettingsWindow) {
    SettingsWindow window;
    std::optional<SettingsForm> saved;
    window.onSave = [&](const SettingsForm& form) { saved = form; };
    window.fieldsForProvider = [](AIProvider provider) {
        AppConfiguration::ProviderFields fields;
        fields.endpoint = defaultEndpoint(provider);
        fields.model = defaultModel(provider);
        return fields;
    };
    SettingsForm form;
    form.endpoint = "http://localhost:11434";
    form.model = "llama3";
    SettingsLocks locks;
    locks.model = true;
    locks.launchAtLoginAvailable = false;
    window.setForm(form, locks);
    EXPECT_FALSE(window.findChild<QLineEdit*>("model")->isEnabled());
    EXPECT_FALSE(window.findChild<QCheckBox*>("launchAtLogin")->isEnabled());
    // A new provider fills the endpoint, but not a locked model.
    window.findChild<QComboBox*>("provider")->setCurrentIndex(1);
    EXPECT_EQ(window.findChild<QLineEdit*>("endpoint")->text(), defaultEndpoint(AIProvider::openAI));
    EXPECT_EQ(window.findChild<QLineEdit*>("model")->text(), QString("llama3"));
    window.findChild<QPushButton*>("save")->click();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->provider, AIProvider::openAI);
    window.setExtensionsOffered(false);
    auto* tabs = window.findChild<QTabWidget*>("tabs");
    EXPECT_FALSE(tabs->isTabVisible(1));
    window.showError("The endpoint is not a valid address.");
    EXPECT_EQ(window.findChild<QLabel*>("error")->text(), QString("The endpoint is not a valid address."));

    screenshots("settings-window", [] {
        auto shown = std::make_shared<SettingsWindow>();
        SettingsForm f;
        f.endpoint = "http://localhost:11434";
        f.model = "llama3.1:8b";
        f.launchAtLogin = true;
        SettingsLocks l;
        l.hotKey = true;
        shown->setForm(f, l);
        shown->showError({});
        return Made{shown, shown.get()};
    });
    MenuWindowPresenter::reset();
}

TEST(ShellViewsUiTest, About) {
    AboutPanel panel("1.4.0 (build 57 \u00B7 beta \u00B7 1a2b3c4)");
    EXPECT_EQ(panel.findChild<QLabel*>("version")->text(),
              QString("Version 1.4.0 (build 57 \u00B7 beta \u00B7 1a2b3c4)"));
    screenshots("about", [] {
        auto shown = std::make_shared<AboutPanel>("1.4.0 (build 57 \u00B7 1a2b3c4)");
        return Made{shown, shown.get()};
    });
}

TEST(ShellViewsUiTest, PresenterKeepsTheWindowsShown) {
    FakePreferences defaults;
    defaults.setValue(MenuWindowPresenter::preferenceKey, false);
    MenuWindowPresenter::loadPreference(defaults);
    EXPECT_EQ(MenuWindowPresenter::activationPolicy(), MenuWindowPresenter::ActivationPolicy::accessory);
    QWidget first;
    QWidget second;
    MenuWindowPresenter::present(nullptr);
    EXPECT_EQ(MenuWindowPresenter::visibleCount(), 0);
    MenuWindowPresenter::present(&first);
    MenuWindowPresenter::shown(&second);
    EXPECT_TRUE(first.isVisible());
    EXPECT_FALSE(second.isVisible());  // recorded, not shown
    EXPECT_EQ(MenuWindowPresenter::activationPolicy(), MenuWindowPresenter::ActivationPolicy::regular);
    MenuWindowPresenter::dismissed(&first);
    EXPECT_EQ(MenuWindowPresenter::activationPolicy(), MenuWindowPresenter::ActivationPolicy::regular);
    MenuWindowPresenter::dismissed(&second);
    MenuWindowPresenter::dismissed(&second);
    EXPECT_EQ(MenuWindowPresenter::activationPolicy(), MenuWindowPresenter::ActivationPolicy::accessory);
    MenuWindowPresenter::setShowsDockWhileRunning(true, defaults);
    EXPECT_EQ(MenuWindowPresenter::activationPolicy(), MenuWindowPresenter::ActivationPolicy::regular);
    EXPECT_EQ(defaults.userValue(MenuWindowPresenter::preferenceKey), QJsonValue(true));
    FakePreferences fresh;
    MenuWindowPresenter::loadPreference(fresh);  // no stored choice: shown
    EXPECT_TRUE(MenuWindowPresenter::showsDockWhileRunning());
    MenuWindowPresenter::reset();
}

}  // namespace
}  // namespace quenmar::test
