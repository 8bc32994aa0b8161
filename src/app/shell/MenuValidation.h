#pragma once

// Which menu items are enabled, and the tab-limit tool tip of "New Tab".

#include <QString>

namespace quenmar {

struct MenuItemState {
    bool enabled = true;
    QString toolTip;  // empty: cleared
    bool operator==(const MenuItemState&) const = default;
};

struct MenuValidationInput {
    bool conversationsExist = false;
    bool tabsEnabled = false;
    bool sidebarInEffect = false;
    int openConversations = 0;
};

struct MenuValidation {
    static constexpr int kMaximumTabs = 8;
    static inline const QString tabLimitText = QStringLiteral("8 tabs are open. Close one to start another.");

    // By the item's action name ("showNextAssistTab", "openNewAssistTab", ...); every other item is enabled.
    static MenuItemState validate(const QString& action, const MenuValidationInput& input);
};

}  // namespace quenmar
