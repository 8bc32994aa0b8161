/*
 * Answers from the action name and a snapshot of the tab state, without keeping any state.
 */
#include "app/shell/MenuValidation.h"

namespace quenmar {

MenuItemState MenuValidation::validate(const QString& action, const MenuValidationInput& in) {
    if (action == QLatin1String("showNextAssistTab") || action == QLatin1String("showPreviousAssistTab")) {
        return {in.conversationsExist && in.sidebarInEffect && in.tabsEnabled && in.openConversations > 1,
                {}};
    }
    if (action == QLatin1String("openNewAssistTab")) {
        const bool tabs = in.conversationsExist && in.tabsEnabled;
        if (tabs && in.openConversations < kMaximumTabs) return {true, {}};
        // The tool tip appears just when the limit is the reason: with tabs available, 7 open
        // enables the item, 8 disables it with the text.
        return {false, tabs ? tabLimitText : QString()};
    }
    return {};
}

}  // namespace quenmar
