#include "platform/linux/AtspiTree.h"

#include "platform/linux/AtspiObject.h"

#include <queue>

namespace quenmar::platform::atspi {
namespace {

// Every walk over another program's tree is bounded: in the objects it looks at, how deep it goes and how
// long it takes. Of an object that makes its children as they are asked for (managesDescendants) it asks
// only for those made already (madeChildrenOf), and it asks no object for more than kChildrenLimit
// children. The text being edited in such an object is among those made already.
//
// Nor does it hand the search to the program: a toolkit's own search of its tree (the Collection interface)
// goes into every object, also into a sheet of billions of cells, whatever the search is for, and the
// program then makes cell after cell for good. A count limit does not stop that when nothing matches before
// the sheet.
struct WalkBudget {
    int objects;
    int depth;
    double seconds;
};

// The focused text of a browser's page lies deep; a spreadsheet's cell being edited lies past a few hundred
// objects of menus and toolbars.
constexpr WalkBudget kFocusWalk{2000, 40, 1.5};
// A menu bar sits near the top of its window.
constexpr WalkBudget kMenuBarWalk{300, 8, 0.5};

// A page in a word processor counts the paragraphs in view among its children, a slide its shapes; a sheet
// counts all its cells.
constexpr int kFewManagedChildren = 100;

// The children an object that makes its children as they are asked for has made already, for being in
// view: all of them where it counts a few, else none (asking a sheet for even one cell makes it).
QList<Obj> madeChildrenOf(AtspiAccessible* a) {
    Call call(a);
    if (call.paused()) return {};
    const int n = atspi_accessible_get_child_count(a, call.error());
    if (n <= 0 || n > kFewManagedChildren) return {};
    return childrenOf(a).value;
}

class Walk {
public:
    explicit Walk(const WalkBudget& budget) : budget_(budget), deadline_(now() + budget.seconds) {}

    struct Step {
        Obj node;
        int depth = 0;
        // Some object above it has the focus.
        bool withinFocused = false;
    };

    // Takes the next object to look at; false when none is left or the budget is spent.
    bool next(Step& step) {
        if (queue_.empty() || visited_ >= budget_.objects || now() > deadline_) return false;
        step = std::move(queue_.front());
        queue_.pop();
        ++visited_;
        return true;
    }
    void push(Obj node, int depth, bool withinFocused = false) {
        queue_.push({std::move(node), depth, withinFocused});
    }
    // Queues the children of an object, unless they are too deep, noting whether the object or one above it
    // has the focus. Of an object that makes its children as they are asked for, only those it has made
    // already (madeChildrenOf).
    void expand(const Step& step, const States& s, bool focused = false) {
        if (step.depth >= budget_.depth) return;
        const bool withinFocused = step.withinFocused || focused;
        const QList<Obj> children =
            managesDescendants(s) ? madeChildrenOf(step.node.get()) : childrenOf(step.node.get()).value;
        for (const Obj& child : children) push(child, step.depth + 1, withinFocused);
    }

private:
    WalkBudget budget_;
    double deadline_;
    std::queue<Step> queue_;
    int visited_ = 0;
};

// The focused object found last in a window, given again while it keeps the focus, for a few seconds: one
// read asks for the focus several times (for the front program's family, for the read, for the copy key's
// checks), and in a large window each walk takes a good part of a second.
struct FoundFocus {
    Obj window;
    Obj focused;
    double until = 0;
    // The active text within a focused object (focusedIn), not the focused object itself.
    bool active = false;
};
constexpr double kFoundFocusSeconds = 3.0;

FoundFocus& lastFound() {
    // Never destroyed: its references belong to the client library, which is not to be called at exit.
    static auto* found = new FoundFocus;
    return *found;
}

// The focused object inside a window: a walk over the showing part of its tree, a focused object with text
// first. It also goes into a focused container that is not showing (the focus is somewhere inside it) and
// into a node without any state: content another process embeds there (a browser's page) hangs in below such
// nodes. Without that the caller would go asking every text of the page for its selection, and a browser's
// page process can die of being asked that on the container of the field that holds the selection.
//
// Where the focus lies among the cells of an object that manages its descendants, the walk gives that object
// (or nothing): the caller then has the program copy its selection.
//
// An office program's slide or sheet keeps the focus for itself while the text being edited in it loses its
// own as soon as the program's window loses the keyboard (to a global key's grab, to our panel): that text
// still says it is the active one. Within a focused object, the active text stands for the focus.
//
// GTK 4 tells of no object below a window that it is showing, only that it is visible, also of what it does
// not draw (a tab in the background): in a window none of whose children says it is showing, an object is
// shown where it is visible and drawn with a size. Walked by showing alone, such a window yields nothing.
bool showingToldBelow(const Obj& window) {
    const QList<Obj> children = childrenOf(window.get()).value;
    if (children.isEmpty()) return true;
    for (const Obj& child : children) {
        if (statesOf(child.get()).has(ATSPI_STATE_SHOWING)) return true;
    }
    return false;
}

// Drawn with no size: an object of a page in the background.
bool drawnEmpty(AtspiAccessible* a) {
    auto component = componentOf(a);
    if (!component) return false;
    Call call(a);
    if (call.paused()) return false;
    AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_WINDOW, call.error());
    const bool empty = rect && !call.failed() && (rect->width <= 0 || rect->height <= 0);
    g_free(rect);
    return empty;
}

Obj focusedIn(const Obj& window) {
    FoundFocus& last = lastFound();
    if (last.window == window && now() < last.until) {
        const States s = statesOf(last.focused.get());
        if (s.has(ATSPI_STATE_FOCUSED) || (last.active && s.has(ATSPI_STATE_ACTIVE))) return last.focused;
    }
    Walk walk(kFocusWalk);
    walk.push(window, 0);
    const bool showingTold = showingToldBelow(window);
    const auto shown = [showingTold](const Obj& node, const States& s) {
        if (s.has(ATSPI_STATE_SHOWING)) return true;
        return !showingTold && s.has(ATSPI_STATE_VISIBLE) && !drawnEmpty(node.get());
    };
    Obj focusedText;
    Obj activeText;
    Obj firstFocused;
    Walk::Step step;
    while (walk.next(step)) {
        const Obj& node = step.node;
        const States s = statesOf(node.get());
        if (s.error != kAXErrorSuccess && !s.stateless) continue;
        const bool focused = s.has(ATSPI_STATE_FOCUSED);
        if (focused && node != window) {
            if (hasText(node.get())) {
                focusedText = node;
                break;
            }
            if (!firstFocused) firstFocused = node;
        } else if (step.withinFocused && !activeText && s.has(ATSPI_STATE_ACTIVE) && hasText(node.get())) {
            activeText = node;
        }
        if (node == window || s.stateless || focused || shown(node, s))
            walk.expand(step, s, focused && node != window);
    }
    const Obj found = focusedText ? focusedText : activeText ? activeText : firstFocused;
    // Only a text is given again: a walk a moment later may find the text within a focused object that held
    // none (an office program's cell being edited, whose text gets the focus back after a key's grab).
    last = focusedText || activeText ? FoundFocus{window, found, now() + kFoundFocusSeconds, !focusedText}
                                     : FoundFocus{};
    return found;
}

// The menu bar under a window: a walk over its upper part that does not go into text or menus.
Obj menuBarIn(const Obj& window) {
    Walk walk(kMenuBarWalk);
    walk.push(window, 0);
    Walk::Step step;
    while (walk.next(step)) {
        const AtspiRole role = roleOf(step.node.get()).value;
        if (role == ATSPI_ROLE_MENU_BAR) return step.node;
        if (role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_MENU_ITEM || hasText(step.node.get())) continue;
        const States s = statesOf(step.node.get());
        if (s.error != kAXErrorSuccess && !s.stateless) continue;
        walk.expand(step, s);
    }
    return {};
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
        if (Obj found = menuBarIn(window)) return {found, kAXErrorSuccess};
    }
    return {{}, kAXErrorNoValue};
}

}  // namespace quenmar::platform::atspi
