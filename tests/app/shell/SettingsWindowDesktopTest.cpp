// The settings window in the whole application on a real X display: opened from the tray, its size and
// place, one frame for every tab, a trusted CA path reaching the engine, the accent restyling an open
// Assist window until Cancel puts it back.

#include "WholeApplicationFixture.h"
#include "app/assistwindow/core/AssistAccent.h"
#include "app/settings/views/SettingsGeneralTab.h"

#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

class SettingsWindowDesktop : public WholeApplicationFixture {
protected:
    SettingsWindow& openFromTheTray() {
        triggerTrayItem(QStringLiteral("Settings…"));
        EXPECT_TRUE(waitUntil([&] { return settingsWindow && settingsWindow->isVisible(); }));
        // Mapped by the X server under its title.
        EXPECT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", "Quenmar Settings"}));
        return *settingsWindow;
    }
    template <typename T>
    T* control(SettingsControl which) {
        return dynamic_cast<T*>(settingsWindow->controlWidget(which));
    }
};

TEST_F(SettingsWindowDesktop, OpensFromTheTrayCentredOnThePointersScreen) {
    launch();
    SettingsWindow& window = openFromTheTray();
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    ASSERT_TRUE(waitUntil([&] { return window.frameGeometry().center().x() - area.center().x() <= 1; }));
    EXPECT_EQ(window.width(), 560);
    const QRect frame = window.frameGeometry();
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1);
    EXPECT_TRUE(area.contains(frame));
}

TEST_F(SettingsWindowDesktop, AnotherTabAndBackKeepsTheFrameItOpenedWith) {
    launch();
    SettingsWindow& window = openFromTheTray();
    // Framed by the window manager first.
    waitUntil([] { return false; }, 0.5);
    const QRect opened = window.frameGeometry();
    QTabWidget* tabs = window.tabWidget();
    for (const SettingsTab tab : {SettingsTab::conversations, SettingsTab::general}) {
        tabs->setCurrentWidget(window.page(tab));
        // Time for a refit, which must not come: the tab bar stays under the pointer.
        EXPECT_FALSE(waitUntil([&] { return window.frameGeometry() != opened; }, 0.5))
            << rawValue(tab).toStdString();
    }
}

TEST_F(SettingsWindowDesktop, ATrustedCAPathTypedWithReturnReachesTheNextEngineRun) {
    engine.setScript(FakeEngineScript().when({"extensions"}).out(R"({"extensions":[]})"));
    launch();
    openFromTheTray();
    QLineEdit* field = control<QLineEdit>(SettingsControl::trustedCAField);
    ASSERT_NE(field, nullptr);
    // Return stores only a path that names a usable file.
    QTemporaryDir folder;
    const QString ca = folder.filePath("corp-root.pem");
    QFile file(ca);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN CERTIFICATE-----\n");
    file.close();
    settingsWindow->activateWindow();
    field->setFocus();
    QTest::keyClicks(field, ca + " ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(settingsWindow->isVisible()) << "Return in the CA field does not save";

    bool loaded = false;
    delegate->reloadExtensionCatalog([&](const QList<ExtensionDescription>&) { loaded = true; });
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    ASSERT_FALSE(engine.runs().isEmpty());
    EXPECT_EQ(engine.runs().last().environment.value("QUENMAR_TLS_CA"), ca);
}

// The accent is tried out in the open Assist window at once; Cancel puts the one before back there too.
TEST_F(SettingsWindowDesktop, TealRestylesAnOpenAssistWindowUntilCancelPutsTheAccentBack) {
    launch();
    delegate->conversations()->startAskSession(false, false);
    ASSERT_FALSE(windows.empty());
    AssistWindowController& assist = newest();
    ASSERT_TRUE(waitUntil([&] { return assist.window().isShown(); }));
    ASSERT_TRUE(assist.controls().accent.has_value());
    const AccentRGB before = assist.controls().accent->fill;

    openFromTheTray();
    QComboBox* accent = control<QComboBox>(SettingsControl::accentPopup);
    ASSERT_NE(accent, nullptr);
    const int teal = accent->findData(QStringLiteral("teal"));
    accent->setCurrentIndex(teal);
    emit accent->activated(teal);
    ASSERT_TRUE(
        waitUntil([&] { return assist.controls().accent && assist.controls().accent->fill != before; }));
    const QWidget& assistWidget = widgetOf(assist);
    EXPECT_EQ(assist.controls().accent->fill,
              AssistAccentPalette::resolve(assistWidget.palette(), *defaults).fill);
    EXPECT_EQ(AssistAccentSettings::accent(*defaults), AssistAccent::teal);

    control<QPushButton>(SettingsControl::cancelButton)->click();
    EXPECT_FALSE(settingsWindow->isVisible());
    ASSERT_TRUE(
        waitUntil([&] { return assist.controls().accent && assist.controls().accent->fill == before; }));
    EXPECT_EQ(AssistAccentSettings::accent(*defaults), AssistAccent::system);
}

}  // namespace
}  // namespace quenmar::test
