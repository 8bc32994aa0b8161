#include "platform/linux/AtspiTree.h"

#include "platform/linux/AtspiObject.h"

#include <optional>
#include <queue>

namespace quenmar::platform::atspi {
namespace {

constexpr int kFocusSearchLimit = 1000;
constexpr int kMenuBarSearchLimit = 300;

// Objects under `root` in the given state or role, found by the application itself; nothing when it
// offers no such search.
std::optional<QList<Obj>> collectionMatches(const Obj& root, AtspiStateType state, AtspiRole role,
                                            int count) {
    auto collection = collectionOf(root.get());
    if (!collection) return std::nullopt;
    GArray* states = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
    if (state != ATSPI_STATE_INVALID) g_array_append_val(states, state);
    GObj<AtspiStateSet> stateSet(atspi_state_set_new(states));
    g_array_free(states, TRUE);
    GArray* roles = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
    if (role != ATSPI_ROLE_INVALID) g_array_append_val(roles, role);
    GObj<AtspiMatchRule> rule(atspi_match_rule_new(
        stateSet.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, roles,
        role != ATSPI_ROLE_INVALID ? ATSPI_Collection_MATCH_ANY : ATSPI_Collection_MATCH_ALL, nullptr,
        ATSPI_Collection_MATCH_ALL, FALSE));
    g_array_free(roles, TRUE);
    Call call(root.get());
    if (call.paused()) return std::nullopt;
    GArray* found = atspi_collection_get_matches(
        collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, count, TRUE, call.error());
    if (!found || call.failed()) {
        if (found) g_array_free(found, TRUE);
        return std::nullopt;
    }
    QList<Obj> result;
    for (guint i = 0; i < found->len; ++i) result << adopt(g_array_index(found, AtspiAccessible*, i));
    g_array_free(found, TRUE);
    return result;
}

// A bounded walk over the showing part of the tree under `window` for the focused object, one with text
// first. It also goes into a focused container that is not showing (the focus is somewhere inside it) and
// into a node without any state: content another process embeds there (a browser's page) hangs in below such
// nodes.
Obj focusedByWalk(const Obj& window) {
    std::queue<Obj> queue;
    queue.push(window);
    Obj firstFocused;
    int visited = 0;
    while (!queue.empty() && visited < kFocusSearchLimit) {
        Obj node = queue.front();
        queue.pop();
        ++visited;
        const States s = statesOf(node.get());
        if (s.error != kAXErrorSuccess && !s.stateless) continue;
        const bool focused = s.has(ATSPI_STATE_FOCUSED);
        if (focused && node != window) {
            if (hasText(node.get())) return node;
            if (!firstFocused) firstFocused = node;
        }
        const bool inside = node == window || s.stateless || focused || s.has(ATSPI_STATE_SHOWING);
        if (inside && !s.has(ATSPI_STATE_MANAGES_DESCENDANTS)) {
            for (const Obj& child : childrenOf(node.get()).value) queue.push(child);
        }
    }
    return firstFocused;
}

// The focused object inside a window: one query where the toolkit can search its own tree (GTK), the walk
// otherwise (Qt). A focused object with text wins over a focused container. The toolkit's own search does not
// reach content another process embeds (a browser's page): when it finds no focused text, the walk looks
// there. Without that the caller would go asking every text of the page for its selection, and a browser's
// page process can die of being asked that on the container of the field that holds the selection.
Obj focusedIn(const Obj& window) {
    if (auto matches = collectionMatches(window, ATSPI_STATE_FOCUSED, ATSPI_ROLE_INVALID, 0)) {
        Obj first;
        for (const Obj& m : *matches) {
            if (hasText(m.get())) return m;
            if (!first) first = m;
        }
        if (Obj walked = focusedByWalk(window); walked && hasText(walked.get())) return walked;
        return first;
    }
    return focusedByWalk(window);
}

}  // namespace

Windows windowsOf(const Obj& app) {
    Windows w;
    auto children = childrenOf(app.get());
    if (!children.ok()) {
        w.error = children.error;
        return w;
    }
    w.all = children.value;
    for (const Obj& window : w.all) {
        if (statesOf(window.get()).has(ATSPI_STATE_ACTIVE)) {
            w.active = window;
            break;
        }
    }
    return w;
}

Got<Obj> focusedObjectOf(const Obj& app) {
    const Windows w = windowsOf(app);
    if (w.error != kAXErrorSuccess) return {{}, w.error};
    QList<Obj> order;
    if (w.active) {
        order << w.active;
    } else {
        for (const Obj& window : w.all) {
            if (statesOf(window.get()).has(ATSPI_STATE_SHOWING)) order << window;
        }
    }
    for (const Obj& window : order) {
        if (Obj found = focusedIn(window)) return {found, kAXErrorSuccess};
    }
    return {{}, kAXErrorNoValue};
}

Got<Obj> menuBarOf(const Obj& app) {
    const Windows w = windowsOf(app);
    if (w.error != kAXErrorSuccess) return {{}, w.error};
    QList<Obj> order;
    if (w.active) order << w.active;
    for (const Obj& window : w.all) {
        if (window != w.active) order << window;
    }
    for (const Obj& window : order) {
        if (auto matches = collectionMatches(window, ATSPI_STATE_INVALID, ATSPI_ROLE_MENU_BAR, 1)) {
            if (!matches->isEmpty()) return {matches->first(), kAXErrorSuccess};
            continue;
        }
        std::queue<std::pair<Obj, int>> queue;
        queue.push({window, 0});
        int visited = 0;
        while (!queue.empty() && visited < kMenuBarSearchLimit) {
            auto [node, depth] = queue.front();
            queue.pop();
            ++visited;
            auto role = roleOf(node.get());
            if (role.value == ATSPI_ROLE_MENU_BAR) return {node, kAXErrorSuccess};
            if (depth >= 4 || hasText(node.get())) continue;
            for (const Obj& child : childrenOf(node.get()).value) queue.push({child, depth + 1});
        }
    }
    return {{}, kAXErrorNoValue};
}

}  // namespace quenmar::platform::atspi
