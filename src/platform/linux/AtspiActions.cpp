#include "platform/linux/AtspiActions.h"

#include "platform/linux/MenuKeyBinding.h"

#include <algorithm>

namespace quenmar::platform::atspi {
namespace {

// An object offers a handful of actions; a count beyond this is not asked after, one call each.
constexpr int kActionsLimit = 32;

int pressActionIndex(AtspiAction* action, AtspiAccessible* a, int count) {
    for (int i = 0; i < std::min(count, kActionsLimit); ++i) {
        Call call(a);
        gchar* name = atspi_action_get_action_name(action, i, call.error());
        const QString n = QString::fromUtf8(name ? name : "").toLower();
        g_free(name);
        if (n == QLatin1String("click") || n == QLatin1String("press") || n == QLatin1String("activate") ||
            n == QLatin1String("jump")) {
            return i;
        }
    }
    return 0;
}

}  // namespace

AXError press(AtspiAccessible* a) {
    auto actions = actionOf(a);
    if (!actions) return actions.error == kAXErrorCannotComplete ? actions.error : kAXErrorActionUnsupported;
    Call count(a);
    if (count.paused()) return kAXErrorCannotComplete;
    const int n = atspi_action_get_n_actions(actions.get(), count.error());
    // A property read: one that ran out of time reads 0 without an error.
    if (n <= 0) return n < 0 || count.timedOut() ? count.code() : kAXErrorActionUnsupported;
    const int index = pressActionIndex(actions.get(), a, n);
    Call call(a);
    if (!atspi_action_do_action(actions.get(), index, call.error())) return call.code();
    return kAXErrorSuccess;
}

AXResult menuShortcutAttribute(AtspiAccessible* a, const QString& attribute) {
    auto actions = actionOf(a);
    if (!actions) return {actions.error == kAXErrorCannotComplete ? actions.error : kAXErrorNoValue, {}};
    Call count(a);
    if (count.paused()) return {kAXErrorCannotComplete, {}};
    const int n = atspi_action_get_n_actions(actions.get(), count.error());
    if (n < 0 || (n == 0 && count.timedOut())) return {count.code(), {}};
    if (n == 0) return {kAXErrorNoValue, {}};
    const int index = pressActionIndex(actions.get(), a, n);
    Call call(a);
    gchar* binding = atspi_action_get_key_binding(actions.get(), index, call.error());
    const QString text = QString::fromUtf8(binding ? binding : "");
    g_free(binding);
    if (call.failed()) return {call.code(), {}};
    const auto shortcut = parseMenuKeyBinding(text);
    if (!shortcut) return {kAXErrorNoValue, {}};
    if (attribute == ax::MenuItemCmdChar) return {kAXErrorSuccess, shortcut->character};
    return {kAXErrorSuccess, shortcut->modifiers};
}

}  // namespace quenmar::platform::atspi
