// The shell's widgets offscreen: the status menu and the tray glyph's colours, the settings window and
// About, with pictures of each in light and dark to <build>/screenshots.

#include "app/assistwindow/views/AssistWindow.h"
#include "app/shell/views/AboutPanel.h"
#include "app/shell/views/MainMenuBar.h"
#include "app/shell/views/TrayStatusItem.h"
#include "app/ui/views/MenuWindowPresenter.h"

#include "app/ui/ColorRoles.h"
#include "support/FakeAppearance.h"
#include "support/FakePreferences.h"
#include "support/FakeTrayColors.h"
#include "support/WaitUntil.h"
#include "support/widgets/WidgetTesting.h"
#include "support/widgets/WindowChecks.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace quenmar::test {
namespace {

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
    child<QAction>(menu, "showSettings")->trigger();
    child<QAction>(menu, "runAssistTask-translate")->trigger();
    child<QAction>(menu, "quitApplication")->trigger();
    EXPECT_EQ(called, (QStringList{"settings", "translate", "quit"}));
    for (QAction* action : menu->actions())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    item.setExtensionsVisible(true);
    EXPECT_TRUE(child<QAction>(menu, "showExtensions")->isVisible());
    item.setUpdateItem("Quenmar 2.0 is available…", true);
    EXPECT_TRUE(child<QAction>(menu, "openDownloadPage")->isVisible());
    item.setBusy(true);
    EXPECT_TRUE(item.busy());

    TrayStatusItem shown(StatusMenuActions{});
    shown.setExtensionsVisible(true);
    shown.menu()->adjustSize();
    saveScreenshots(*shown.menu(), "status-menu");
}

// The update item's title carries a version a server sent: shown as written, with no mnemonic, shortcut
// column or turned-around words.
TEST(ShellViewsUiTest, TheUpdateItemShowsItsTitleAsWritten) {
    TrayStatusItem item(StatusMenuActions{});
    auto* update = child<QAction>(item.menu(), "openDownloadPage");
    const std::pair<QString, QString> cases[] = {
        {"Update available: 1.5.0", "Update available: 1.5.0"},
        {"Update available: 1&2 & more", "Update available: 1&&2 && more"},
        {"Update available: 2.0\tCtrl+Q", "Update available: 2.0 Ctrl+Q"},
        {"Update available: 2.0\nline", "Update available: 2.0 line"},
        {"Update available: \u202Eexe.9\u202C \u2066x\u2069\u200E\u200F\u061C", "Update available: exe.9 x"},
    };
    for (const auto& [title, shown] : cases) {
        item.setUpdateItem(title, true);
        EXPECT_EQ(update->text(), shown) << title.toStdString();
        EXPECT_TRUE(QKeySequence::mnemonic(update->text()).isEmpty());
        EXPECT_TRUE(update->isVisible());
    }
}

// The colour of the glyph's ink: its most opaque pixel.
QColor inkOf(const QIcon& icon) {
    const QImage image = icon.pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); !ink.isValid() || pixel.alpha() > ink.alpha())
                ink = pixel;
    ink.setAlpha(255);
    return ink;
}

TEST(ShellViewsUiTest, TheTrayGlyphFollowsTheTrayNotTheApplication) {
    FakeTrayColors tray;
    FakeAppearance appearance;
    const QPalette original = QApplication::palette();
    // The application paints light windows on a desktop whose panels are dark, and the other way round.
    struct Step {
        const char* what;
        std::optional<QColor> trayForeground;
        std::optional<QColor> panelSeen;
        platform::ColorScheme desktop;
        QPalette application;
        QColor ink;
    };
    const Step steps[] = {
        {"dark desktop, no tray colours", std::nullopt, std::nullopt, platform::ColorScheme::dark,
         lightPalette(), Qt::white},
        {"the tray publishes its colours", QColor(0xFF, 0xCC, 0x00), std::nullopt,
         platform::ColorScheme::dark, lightPalette(), QColor(0xFF, 0xCC, 0x00)},
        {"they change", QColor(0x20, 0x40, 0x80), QColor(0xF0, 0xF0, 0xF0), platform::ColorScheme::light,
         darkPalette(), QColor(0x20, 0x40, 0x80)},
        {"the tray withdraws them on a light desktop", std::nullopt, std::nullopt,
         platform::ColorScheme::light, darkPalette(), Qt::black},
        // A tray that publishes nothing is seen: its own panel decides, whatever the desktop's style.
        {"a dark panel on a light desktop", std::nullopt, QColor(0x30, 0x30, 0x38),
         platform::ColorScheme::light, lightPalette(), Qt::white},
        {"a light panel on a dark desktop", std::nullopt, QColor(0xE8, 0xE8, 0xE8),
         platform::ColorScheme::dark, darkPalette(), Qt::black},
    };
    appearance.set(steps[0].desktop);
    QApplication::setPalette(steps[0].application);
    TrayStatusItem item(StatusMenuActions{}, {&tray, &appearance});
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QApplication::setPalette(step.application);
        tray.set(step.trayForeground);
        tray.setBackground(step.panelSeen);
        tray.replaceHost();
        appearance.set(step.desktop);
        EXPECT_EQ(inkOf(item.trayIcon()->icon()), step.ink);
    }
    // With nothing known of the tray or the desktop, the palette's text is all there is.
    TrayStatusItem unknown(StatusMenuActions{});
    EXPECT_EQ(inkOf(unknown.trayIcon()->icon()), darkPalette().color(QPalette::WindowText));
    QApplication::setPalette(original);
}

// Neither docking the icon nor drawing the panel beside it is announced: the tray is seen some moments
// after the icon was shown, or after another tray host took over, and the glyph follows what is seen then.
TEST(ShellViewsUiTest, TheTrayGlyphFollowsThePanelOnceItIsDrawn) {
    FakeTrayColors tray;
    FakeAppearance appearance;
    appearance.set(platform::ColorScheme::light);
    TrayStatusItem item(StatusMenuActions{}, {&tray, &appearance});
    const auto inkBecomes = [&item](const QColor& ink) {
        // Well before the few seconds the item looks for.
        return waitUntil([&] { return inkOf(item.trayIcon()->icon()) == ink; }, std::chrono::seconds(3));
    };
    // Not docked yet: the desktop's style is all there is.
    EXPECT_EQ(inkOf(item.trayIcon()->icon()), Qt::black);
    tray.setBackground(QColor(0x30, 0x30, 0x38));
    EXPECT_TRUE(inkBecomes(Qt::white)) << "a dark panel drawn after the icon was shown";

    // A light tray takes over; the icon is docked there a moment later.
    tray.replaceHost();
    EXPECT_EQ(inkOf(item.trayIcon()->icon()), Qt::white);
    tray.setBackground(QColor(0xDC, 0xDA, 0xD5));
    EXPECT_TRUE(inkBecomes(Qt::black)) << "a light panel drawn after the tray changed";
}

TEST(ShellViewsUiTest, MenuBarKeepsItsActionsUntilTheMenuChanges) {
    ApplicationMainMenu menu;
    menu.refresh(true, false, false);
    QStringList performed;
    MainMenuBar bar(menu,
                    {[&](const QString& action) { performed << action; },
                     [](const QString& action) {
                         return MenuValidation::validate(action, {true, true, false, 8});
                     }},
                    true, nullptr);
    QAction* newTab = child<QAction>(&bar, "openNewAssistTab");
    EXPECT_EQ(newTab->shortcut(), QKeySequence("Ctrl+T"));
    newTab->trigger();
    // Quit goes to the delegate, which asks first where quitting would lose work.
    child<QAction>(&bar, "terminate")->trigger();
    EXPECT_EQ(performed, QStringList({"openNewAssistTab", "terminate"}));
    QMenu* file = child<QMenu>(&bar, ApplicationMainMenu::fileMenuIdentifier);
    emit file->aboutToShow();
    EXPECT_FALSE(newTab->isEnabled());
    EXPECT_EQ(newTab->toolTip(), MenuValidation::tabLimitText);
    // Once the menu closed, Ctrl+T reaches the delegate again, which says why it refuses.
    emit file->aboutToHide();
    EXPECT_TRUE(newTab->isEnabled());
    newTab->trigger();
    EXPECT_EQ(performed.last(), "openNewAssistTab");
}

// Each window's bar holds what acts on it: the tab commands and History only on an Assist window.
TEST(ShellViewsUiTest, OnlyAnAssistWindowsMenuBarHasTheFileMenu) {
    ApplicationMainMenu menu;
    menu.refresh(true, true, false);
    FakePreferences defaults;
    AssistWindow assist(defaults, nullptr);
    QWidget settings;
    const MainMenuBar onAssist(menu, {}, &assist);
    const MainMenuBar onSettings(menu, {}, &settings);
    const auto titles = [](const MainMenuBar& bar) {
        QStringList shown;
        for (const QAction* action : bar.actions()) shown << QString(action->text()).remove('&');
        return shown;
    };
    EXPECT_EQ(titles(onAssist), QStringList({"Quenmar", "File", "Edit"}));
    EXPECT_EQ(titles(onSettings), QStringList({"Quenmar", "Edit"}));
    EXPECT_EQ(onSettings.findChild<QAction*>("showConversationHistory"), nullptr);
}

// The menu bar the way Linux desktops reach it without a mouse: Alt with a menu's letter, F10 for the first
// menu; History… has a key of its own, which works from the question box.
TEST(ShellViewsUiTest, TheMenuBarIsReachedByKeyboard) {
    ApplicationMainMenu menu;
    menu.refresh(true, true, false);
    QStringList performed;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* question = new QPlainTextEdit(&window);
    layout->addWidget(question);
    auto* bar =
        new MainMenuBar(menu, {[&](const QString& action) { performed << action; }, {}}, true, &window);
    layout->setMenuBar(bar);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Every menu and item has a letter of its own within its menu.
    const auto letters = [](const QList<QAction*>& actions) {
        QStringList found;
        for (const QAction* action : actions) {
            if (action->isSeparator()) continue;
            found << QKeySequence::mnemonic(action->text()).toString();
            EXPECT_FALSE(found.last().isEmpty()) << action->text().toStdString() << " has no letter";
        }
        EXPECT_EQ(QSet<QString>(found.begin(), found.end()).size(), found.size())
            << found.join(' ').toStdString();
    };
    letters(bar->actions());
    for (QAction* title : bar->actions()) letters(title->menu()->actions());

    // Keys as the desktop delivers them: through the window, the focus in the question box.
    QWindow* native = window.windowHandle();
    struct Case {
        const char* what;
        std::function<void()> press;
        QString opened;  // the menu open afterwards, by object name
    };
    const Case cases[] = {
        {"Alt+F", [&] { QTest::keyClick(native, Qt::Key_F, Qt::AltModifier); },
         ApplicationMainMenu::fileMenuIdentifier},
        {"F10", [&] { QTest::keyClick(native, Qt::Key_F10); }, "Quenmar"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        question->setFocus();
        k.press();
        QApplication::processEvents();
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr) << "no menu opened";
        EXPECT_EQ(open->objectName(), k.opened);
        QTest::keyClick(open, Qt::Key_Escape);
        if (QApplication::activePopupWidget()) QApplication::activePopupWidget()->close();
        QApplication::processEvents();
        EXPECT_EQ(question->toPlainText(), QString()) << "the key was typed";
    }
    // The same Alt+F delivered again, posted (as a screen reader's bridge does), leaves the menu open.
    question->setFocus();
    QTest::keyClick(native, Qt::Key_F, Qt::AltModifier);
    QTest::keyPress(question, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(question, Qt::Key_Alt);
    QApplication::processEvents();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget()->objectName(), ApplicationMainMenu::fileMenuIdentifier);
    QApplication::activePopupWidget()->close();
    QApplication::processEvents();
    question->setFocus();
    QTest::keyClick(native, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(performed, QStringList{"showConversationHistory"});
    EXPECT_EQ(child<QAction>(bar, "showConversationHistory")->shortcut(), QKeySequence("Ctrl+H"));
}

// The filter that keeps a screen reader's echoed Alt from a menu just opened sees every event of the program:
// it is there only while one of the bar's menus is open, whatever the number of windows with a bar.
TEST(ShellViewsUiTest, TheMenuBarWatchesTheProgramsKeysOnlyWhileAMenuIsOpen) {
    ApplicationMainMenu menu;
    menu.refresh(true, true, false);
    const auto filters = [](const QObject& bar) {
        return bar.findChildren<QObject*>(QStringLiteral("echoedAltFilter")).size();
    };
    QWidget other;
    const MainMenuBar idle(menu, {}, true, &other);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QPlainTextEdit(&window));
    auto* bar = new MainMenuBar(menu, {}, true, &window);
    layout->setMenuBar(bar);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(filters(idle), 0);
    EXPECT_EQ(filters(*bar), 0);

    // Open, and from one menu to the next: one filter; closed: none.
    QTest::keyClick(window.windowHandle(), Qt::Key_F10);
    QApplication::processEvents();
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(filters(*bar), 1);
    QTest::keyClick(open, Qt::Key_Right);
    QApplication::processEvents();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    EXPECT_NE(QApplication::activePopupWidget(), open);
    EXPECT_EQ(filters(*bar), 1);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    if (QApplication::activePopupWidget()) QApplication::activePopupWidget()->close();
    QApplication::processEvents();
    EXPECT_EQ(filters(*bar), 0);
    EXPECT_EQ(filters(idle), 0);

    // A bar that goes while its menu is open takes its filter along.
    QTest::keyClick(window.windowHandle(), Qt::Key_F10);
    QApplication::processEvents();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    delete bar;
    QApplication::processEvents();
    EXPECT_EQ(window.findChildren<QObject*>(QStringLiteral("echoedAltFilter")).size(), 0);
}

TEST(ShellViewsUiTest, About) {
    AboutPanel panel("1.4.0 (build 57 \u00B7 beta \u00B7 1a2b3c4)");
    EXPECT_EQ(child<QLabel>(&panel, "version")->text(),
              QString("Version 1.4.0 (build 57 \u00B7 beta \u00B7 1a2b3c4)"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&panel);
    EXPECT_EQ(accessible->role(), QAccessible::Dialog);
    EXPECT_EQ(accessible->text(QAccessible::Name), "About Quenmar");
    {
        const ScaledApplicationFont font(1.5);
        AboutPanel large("1.4.0 (build 57 \u00B7 beta \u00B7 1a2b3c4)");
        large.show();
        EXPECT_EQ(clippedViews(large), QStringList{});
    }
    AboutPanel shown("1.4.0 (build 57 \u00B7 1a2b3c4)");
    const Screenshots shots = saveScreenshots(shown, "about");
    // The glyph is drawn in each palette's text colour: light on the dark panel, not black on dark grey.
    const QRect glyph = child<QLabel>(&shown, "icon")->geometry();
    for (const auto& [image, palette] :
         {std::pair{shots.light, lightPalette()}, std::pair{shots.dark, darkPalette()}}) {
        const QColor text = palette.color(QPalette::WindowText);
        int drawn = 0;
        for (int y = glyph.top(); y <= glyph.bottom(); ++y)
            for (int x = glyph.left(); x <= glyph.right(); ++x) drawn += image.pixelColor(x, y) == text;
        EXPECT_GT(drawn, 40) << text.name().toStdString();
    }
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
