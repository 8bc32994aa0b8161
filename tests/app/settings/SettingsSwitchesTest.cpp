// A switch of the settings table reaches the window through its row alone: its control shows the row's
// title, help and the stored value, Save stores what it shows, a forced value locks it and keeps it, and a
// running connection test holds it as the row says. Each control is found by its object name.

#include "SettingsFixture.h"
#include "app/config/AppSettingsTable.h"
#include "app/settings/SettingsTexts.h"

#include <QSet>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using enum SettingsControl;

TEST(SettingsSwitchesTest, EachSwitchLoadsSavesAndLocksThroughItsRow) {
    for (const auto& [row, which] : switchControls()) {
        SCOPED_TRACE(row->key.toStdString());
        // Away from the default, so that a switch left unread or unsaved shows.
        const bool stored = !row->defaultValue;
        {
            SettingsFixture f;
            f.defaults.setValue(row->key, stored);
            if (row->member == &AppConfiguration::authenticateWithAPIKey) {
                // The window shows the settings in force: a key is sent over HTTPS only, so the stored
                // value stands with an endpoint that takes it.
                f.defaults.setValue("allowRemoteOllama", true);
                f.defaults.setValue("ollamaURL", "https://models.example/api/chat");
            }
            f.apiKeys->keys[AIProvider::ollama] = QStringLiteral("sk-stored");
            f.make().show(SettingsTab::general);
            EXPECT_EQ(f[which].text, row->title);
            EXPECT_EQ(f[which].look.toolTip, row->help);
            EXPECT_TRUE(f[which].look.shown);
            EXPECT_TRUE(f[which].look.enabled);
            EXPECT_EQ(f[which].on, stored);
            f.view->toggle(which);
            f.pressSave();
            ASSERT_EQ(f.applied.size(), 1) << f[statusLabel].text.toStdString();
            EXPECT_EQ(f.applied.first().*row->member, !stored);
            EXPECT_EQ(f.defaults.userValue(row->key), QJsonValue(!stored));
        }
        {
            // The administrator's value over the user's.
            SettingsFixture f;
            f.defaults.setValue(row->key, stored);
            f.defaults.force(row->key, !stored);
            f.make().show(SettingsTab::general);
            EXPECT_FALSE(f[which].look.enabled);
            EXPECT_EQ(f[which].look.toolTip, SettingsTexts::managedByAdministrator);
            EXPECT_EQ(f[which].on, !stored);
            f.view->toggle(which);
            f.pressSave();
            ASSERT_EQ(f.applied.size(), 1) << f[statusLabel].text.toStdString();
            EXPECT_EQ(f.applied.first().*row->member, !stored);
            EXPECT_EQ(f.defaults.userValue(row->key), QJsonValue(stored)) << "the user's value stays";
        }
    }
}

TEST(SettingsSwitchesTest, ARunningConnectionTestHoldsTheSwitchesTheirRowsSay) {
    SettingsFixture f;
    f.holdCheck = true;
    f.make().show(SettingsTab::general);
    f.view->click(testButton);
    ASSERT_TRUE(f.heldCheck);
    for (const auto& [row, which] : switchControls())
        EXPECT_EQ(f[which].look.enabled, !row->heldWhileTesting) << row->key.toStdString();
    f.view->click(cancelButton);
    for (const auto& [row, which] : switchControls())
        EXPECT_TRUE(f[which].look.enabled) << row->key.toStdString();
    f.heldCheck(f.reachability);
}

// The window finds every control by its object name and back; a switch named like another control would
// be shown, locked and saved as that one.
TEST(SettingsSwitchesTest, EveryControlIsFoundByItsOwnObjectName) {
    QSet<QString> names;
    for (SettingsControl which : settingsControls()) {
        const QString name = rawValue(which);
        EXPECT_FALSE(name.isEmpty()) << int(which);
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
        EXPECT_EQ(fromRawValue<SettingsControl>(name), which) << name.toStdString();
    }
    for (const auto& [row, which] : switchControls()) {
        EXPECT_EQ(rawValue(which), row->control);
        EXPECT_EQ(switchControl(row->member), which);
    }
    EXPECT_EQ(fromRawValue<SettingsControl>(QStringLiteral("noSuchControl")), std::nullopt);
    EXPECT_EQ(rawValue(SettingsControl(settingsControls().size())), QString());
}

}  // namespace
}  // namespace quenmar::test
