// What an administrator forces is locked: the control disabled with "Managed by your administrator.", its own
// tooltip back once the value is no longer forced. Also the keys whose values the window would otherwise
// let the user override until the next launch.

#include "SettingsFixture.h"
#include "app/config/AppSettingsTable.h"
#include "app/settings/SettingsTexts.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using enum SettingsControl;

const QString kLocked = QStringLiteral("Managed by your administrator.");

QString switchHelp(const char* key) {
    return switchSetting(QString::fromLatin1(key))->help;
}

struct Lock {
    const char* key;
    QJsonValue value;
    QList<SettingsControl> locked;
    // The tooltip each locked control has again once released; none for a control without one.
    QList<QString> released;
};

TEST(SettingsLocksTest, EachForcedKeyLocksItsControlsUntilItIsReleased) {
    using namespace SettingsTexts;
    const QString none;
    const Lock locks[] = {
        {"provider", "openai", {providerPopup}, {none}},
        {"ollamaURL", "http://10.0.0.2:11434/api/chat", {endpointField, remoteCheckbox}, {none, none}},
        {"model", "llama3", {modelField}, {none}},
        {"timeoutMilliseconds", 60000, {timeoutField}, {none}},
        {"temperature", 0.4, {temperatureField}, {temperatureHelp}},
        {"contextTokens", 8192, {contextTokensField}, {contextTokensHelp}},
        {"extensionsEnabled", true, {extensionsCheckbox}, {switchHelp("extensionsEnabled")}},
        {"authenticateWithAPIKey", false, {authenticationCheckbox}, {none}},
        {"sendsSurroundingText", false, {surroundingTextCheckbox}, {switchHelp("sendsSurroundingText")}},
        {"checksQuenmarSite", true, {siteCheckCheckbox}, {switchHelp("checksQuenmarSite")}},
        {"allowClipboardFallback", true, {clipboardFallbackCheckbox}, {switchHelp("allowClipboardFallback")}},
        {"tlsTrustedCA",
         "/etc/ssl/corp.pem",
         {trustedCAField, trustedCAChoose, trustedCAClear},
         {trustedCAHelp, none, none}},
        // Beyond the endpoint's own list: values the user could otherwise override in the running
        // application while the store keeps the administrator's.
        {"allowRemoteOllama", true, {remoteCheckbox}, {none}},
        {"hotKey", "controlShiftR", {hotKeyPopup}, {none}},
        {"anthropicWorkspaceID", "wrkspc_corp", {workspaceIDField}, {none}},
        {"notifyWhenWorkFinishes", false, {notifyCheckbox}, {notifyHelp}},
        {"includeQuestionInNotifications", true, {notifyQuestionCheckbox}, {notifyQuestionHelp}},
        {"assistTabs", true, {tabsInAskCheckbox}, {none}},
        {"assistTabsLayout", "side", {tabsLayoutPopup}, {none}},
    };
    for (const Lock& lock : locks) {
        SCOPED_TRACE(lock.key);
        SettingsFixture f;
        f.defaults.setValue("assistTabs", true);  // the layout pop-up is usable only with tabs on
        f.defaults.force(lock.key, lock.value);
        f.make().show(SettingsTab::general);
        for (SettingsControl control : lock.locked) {
            EXPECT_FALSE(f[control].look.enabled) << rawValue(control).toStdString();
            EXPECT_EQ(f[control].look.toolTip, kLocked) << rawValue(control).toStdString();
        }
        f.defaults.unforce(lock.key);
        f.controller().managedSettingsChanged();
        for (qsizetype i = 0; i < lock.locked.size(); ++i) {
            EXPECT_TRUE(f[lock.locked[i]].look.enabled) << rawValue(lock.locked[i]).toStdString();
            EXPECT_EQ(f[lock.locked[i]].look.toolTip, lock.released[i])
                << rawValue(lock.locked[i]).toStdString();
        }
    }
}

TEST(SettingsLocksTest, NothingElseIsLockedAndTheControlsOfTheKeyStayTheirOwn) {
    SettingsFixture f;
    f.defaults.force("ollamaURL", "http://10.0.0.2:11434/api/chat");
    f.make().show(SettingsTab::general);
    for (SettingsControl control : settingsControls()) {
        if (control == endpointField || control == remoteCheckbox) continue;
        if (f[control].look.toolTip == kLocked)
            ADD_FAILURE() << rawValue(control).toStdString() << " is locked";
    }
    EXPECT_EQ(f[endpointField].text, QString("http://10.0.0.2:11434/api/chat"));
}

TEST(SettingsLocksTest, AnEnvironmentSwitchLocksOnlyOnAYesOrNoWord) {
    for (const auto& [word, locked] :
         {std::pair{" OFF ", true}, {"1", true}, {"maybe", false}, {"", false}}) {
        SettingsFixture f;
        f.environmentVariable("QUENMAR_SEND_SURROUNDING_TEXT", word);
        f.make().show(SettingsTab::general);
        EXPECT_EQ(f[surroundingTextCheckbox].look.enabled, !locked) << word;
        EXPECT_EQ(f[surroundingTextCheckbox].look.toolTip,
                  locked ? kLocked : switchHelp("sendsSurroundingText"))
            << word;
    }
}

TEST(SettingsLocksTest, LockedTabSettingsWriteNothing) {
    SettingsFixture f;
    f.defaults.force("assistTabs", false);
    f.defaults.force("assistTabsLayout", "top");
    f.make().show(SettingsTab::conversations);
    f.view->toggle(tabsInAskCheckbox);
    f.view->chooseValue(tabsLayoutPopup, "side");
    EXPECT_EQ(f.defaults.userValue("assistTabs"), std::nullopt);
    EXPECT_EQ(f.defaults.userValue("assistTabsLayout"), std::nullopt);
    EXPECT_FALSE(f[tabsLayoutPopup].look.enabled);
}

// Every row of the settings table is shown by a control of this window, a switch by a switch, and no control
// shows two rows.
TEST(SettingsLocksTest, EveryTableRowHasAControlOfItsOwn) {
    QList<SettingsControl> seen;
    for (const auto& [row, which] : switchControls()) {
        EXPECT_EQ(kind(which), SettingsControlKind::checkbox) << row->key.toStdString();
        EXPECT_FALSE(seen.contains(which)) << row->key.toStdString();
        seen.append(which);
    }
    EXPECT_EQ(seen.size(), qsizetype(switchSettings().size()));
    for (const auto& [row, which] : valueControls()) {
        EXPECT_NE(kind(which), SettingsControlKind::checkbox) << row->key.toStdString();
        EXPECT_FALSE(seen.contains(which)) << row->key.toStdString();
        seen.append(which);
    }
    EXPECT_EQ(seen.size(), qsizetype(switchSettings().size() + valueSettings().size()));
}

}  // namespace
}  // namespace quenmar::test
