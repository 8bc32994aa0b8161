/*
 * Watches and questions another program's user interface through the AT-SPI library, as a screen
 * reader does. A listener made in the constructor counts focus changes and collects announcements,
 * while the other methods walk the program's accessible tree on request. Calls to the library run
 * on its own thread, through onThread or onLibraryThread; busName_ and known_ are used only there,
 * whereas mutex_ guards what the listener shares with waiting threads. attach has to succeed
 * first, since events and searches are matched by the bus name it finds. Controls and windows are
 * handed out as string ids, which later calls look up in known_; an id not kept there gives an
 * empty answer.
 */
#include "AccessibleReader.h"

#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/AtspiCall.h"

#include <QDeadlineTimer>

#include <chrono>
#include <type_traits>

namespace quenmar::test::walk {

namespace {

// A program built with the sanitizers answers slowly while it builds a window.
constexpr int kPatientCallMs = 5000;
// Applies to calls to a program that has only just started; the shorter limit above holds for the
// others.
constexpr int kPatientStartMs = 20000;

// Runs `work` on the library's thread and hands its result back; the type's empty value when that thread did
// not take it up.
template <typename Work>
auto onThread(Work work) -> decltype(work()) {
    using Result = decltype(work());
    // A void result cannot be stored in a variable, so such work is passed on as it is.
    if constexpr (std::is_void_v<Result>) {
        onLibraryThread(work);
    } else {
        // Callers cannot tell work that did not run from an answer that is empty: both arrive as
        // false, an empty list or no value.
        Result result{};
        onLibraryThread([&] { result = work(); });
        return result;
    }
}

// The constructor registers and the destructor deregisters from this one table. onEvent treats
// whatever is not the "showing" kind as news of the focus, so a kind added here needs a branch of
// its own there.
const char* const kEvents[] = {"focus:", "object:state-changed:focused", "object:state-changed:showing"};

// Takes ownership of a string the library allocated: copies it, then frees it. Null, as a failed
// call returns, becomes an empty string, and g_free accepts it too.
QString takeText(gchar* text) {
    const QString value = QString::fromUtf8(text ? text : "");
    g_free(text);
    return value;
}

// An object path is unique only within one bus connection, so the bus name goes in front: ":1.42"
// and "/a/7" give ":1.42:/a/7".
QString idOf(AtspiAccessible* accessible) {
    const AtspiObject* object = ATSPI_OBJECT(accessible);
    return QString::fromUtf8(object->app ? object->app->bus_name : "") + QLatin1Char(':') +
           QString::fromUtf8(object->path ? object->path : "");
}

AtspiRole roleOf(AtspiAccessible* accessible) {
    return atspi_accessible_get_role(accessible, nullptr);
}

// A missing state set counts as having none of the states, so callers need not test for null.
bool has(AtspiStateSet* states, AtspiStateType state) {
    return states && atspi_state_set_contains(states, state);
}

// Items that stand for their container when focused.
bool isItem(AtspiRole role) {
    return role == ATSPI_ROLE_LIST_ITEM || role == ATSPI_ROLE_TABLE_CELL || role == ATSPI_ROLE_TREE_ITEM ||
           role == ATSPI_ROLE_PAGE_TAB || role == ATSPI_ROLE_TABLE_ROW || role == ATSPI_ROLE_COLUMN_HEADER ||
           role == ATSPI_ROLE_ROW_HEADER;
}

// The roles at which describe stops climbing from a focused item.
bool isContainer(AtspiRole role) {
    return role == ATSPI_ROLE_LIST || role == ATSPI_ROLE_LIST_BOX || role == ATSPI_ROLE_TABLE ||
           role == ATSPI_ROLE_TREE || role == ATSPI_ROLE_TREE_TABLE || role == ATSPI_ROLE_PAGE_TAB_LIST;
}

// A tab bar acts but is missing from needsName, because describe names it after its current tab.
bool acts(AtspiRole role) {
    return needsName(role) || role == ATSPI_ROLE_PAGE_TAB_LIST;
}

// In screen coordinates. An empty rectangle means that the object has no component interface or
// that the call failed. The interface comes with a reference of its own, which is released before
// the result is looked at.
QRect extentsOf(AtspiAccessible* accessible) {
    AtspiComponent* component = atspi_accessible_get_component_iface(accessible);
    if (!component) return {};
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    g_object_unref(component);
    if (!rect) return {};
    const QRect extents(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return extents;
}

}  // namespace

bool onLibraryThread(const std::function<void()>& work) {
    return platform::atspi::runOnAccessibilityThread([&] {
        // The program's own calls set theirs, each: the reader's are patient, and leave the program's as
        // they were.
        atspi_set_timeout(kPatientCallMs, kPatientStartMs);
        work();
        // The program's limit is kept in seconds while the library takes milliseconds; the one
        // value serves for running and starting programs alike.
        const int ms = int(platform::kCallTimeoutSeconds * 1000);
        atspi_set_timeout(ms, ms);
    });
}

QString roleName(AtspiRole role) {
    return takeText(atspi_role_get_name(role));
}

// For messages: a combo box reads "combo box 'Language'" with a name and "unnamed combo box"
// without one.
QString Control::label() const {
    return name.isEmpty() ? QStringLiteral("unnamed %1").arg(roleName(role))
                          : QStringLiteral("%1 '%2'").arg(roleName(role), name);
}

// Judges by role alone: a text counts here even if it cannot be edited. actingControls asks for
// its states as well before it takes a text for a control.
bool needsName(AtspiRole role) {
    switch (role) {
        case ATSPI_ROLE_PUSH_BUTTON:
        case ATSPI_ROLE_PUSH_BUTTON_MENU:
        case ATSPI_ROLE_TOGGLE_BUTTON:
        case ATSPI_ROLE_CHECK_BOX:
        case ATSPI_ROLE_RADIO_BUTTON:
        case ATSPI_ROLE_COMBO_BOX:
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_PASSWORD_TEXT:
        case ATSPI_ROLE_SPIN_BUTTON:
        case ATSPI_ROLE_LIST:
        case ATSPI_ROLE_LIST_BOX:
        case ATSPI_ROLE_TABLE:
        case ATSPI_ROLE_TREE:
        case ATSPI_ROLE_TREE_TABLE:
        case ATSPI_ROLE_SLIDER:
            return true;
        default:
            return false;
    }
}

AccessibleReader::AccessibleReader() {
    onLibraryThread([this] {
        // Started as the program's own layer starts it, so that the library's events are served on its
        // thread from now on.
        if (!platform::atspi::ensureClient()) return;
        // The reader itself goes along as the callback's user data, and onEvent casts it back, so
        // the object has to stay at this address until the destructor has deregistered the
        // listener.
        listener_ = atspi_event_listener_new(&AccessibleReader::onEvent, this, nullptr);
        // Qt sends focus changes only to clients that asked for the "focus:" kind.
        for (const char* kind : kEvents) atspi_event_listener_register(listener_, kind, nullptr);
    });
}

// Runs on the thread that serves the events, so deregistering does not overlap with an event being
// handled there. The listener goes first, and the references onEvent uses are dropped after it.
AccessibleReader::~AccessibleReader() {
    onLibraryThread([this] {
        if (listener_) {
            for (const char* kind : kEvents) atspi_event_listener_deregister(listener_, kind, nullptr);
            g_object_unref(listener_);
        }
        std::lock_guard lock(mutex_);
        if (lastFocus_) g_object_unref(lastFocus_);
        // keep took one reference for each id, which is given back here.
        for (AtspiAccessible* accessible : std::as_const(known_)) g_object_unref(accessible);
    });
}

// Read this before pressing a key and pass it on as `seen`: a change that arrives before the wait
// begins is then still noticed.
int AccessibleReader::focusChanges() const {
    std::lock_guard lock(mutex_);
    return focusChanges_;
}

// Each counted change adds one entry, so a count from focusChanges serves as an index: with 5
// entries, `seen` 3 gives the last two.
QStringList AccessibleReader::focusTrail(int seen) const {
    std::lock_guard lock(mutex_);
    return focusTrail_.mid(seen);
}

QStringList AccessibleReader::announcements() const {
    std::lock_guard lock(mutex_);
    return announcements_;
}

// `until` is evaluated with mutex_ held, so it reads the members directly and must not call a
// method that locks again. A negative time is taken as zero, which still tests the condition once.
template <typename Condition>
void AccessibleReader::waitUntil(Condition until, qint64 timeoutMs) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(0, timeoutMs)), until);
}

// Owns the event, so both ways out free it. Names and roles are asked of the program before the
// lock is taken; a slow answer then does not hold up threads that want the mutex.
void AccessibleReader::onEvent(AtspiEvent* event, void* self) {
    auto* reader = static_cast<AccessibleReader*>(self);
    const AtspiObject* source = event->source ? ATSPI_OBJECT(event->source) : nullptr;
    // Events arrive from all programs on the accessibility bus. Until attach has found a bus name,
    // none of them counts as ours.
    const bool ours =
        source && source->app && !reader->busName_.isEmpty() && reader->busName_ == source->app->bus_name;
    // This kind ends here in any case: it too carries detail1 == 1, and would otherwise be counted
    // as a gained focus below.
    if (qstrcmp(event->type, "object:state-changed:showing") == 0) {
        // A notification that tells it shows is announced with the name it has now.
        if (ours && event->detail1 == 1 && roleOf(event->source) == ATSPI_ROLE_NOTIFICATION) {
            const QString name = takeText(atspi_accessible_get_name(event->source, nullptr));
            std::lock_guard lock(reader->mutex_);
            reader->announcements_ << name;
            reader->changed_.notify_all();
        }
        g_boxed_free(ATSPI_TYPE_EVENT, event);
        return;
    }
    // A state change carries 1 for gained and 0 for lost, while a "focus:" event always means
    // gained. A move reported by both kinds is counted twice, so the count tells that something
    // new came, not how many keys were pressed.
    const bool gained = event->detail1 == 1 || qstrncmp(event->type, "focus:", 6) == 0;
    if (gained && ours) {
        const QString step = QStringLiteral("%1 '%2'").arg(
            roleName(roleOf(event->source)), takeText(atspi_accessible_get_name(event->source, nullptr)));
        std::lock_guard lock(reader->mutex_);
        // The old reference is released before the new one is stored; the event's own reference
        // goes with the event, hence the extra one.
        if (reader->lastFocus_) g_object_unref(reader->lastFocus_);
        reader->lastFocus_ = ATSPI_ACCESSIBLE(g_object_ref(event->source));
        ++reader->focusChanges_;
        reader->focusTrail_ << step;
        reader->changed_.notify_all();
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// Finds the program by its process id among the children of the accessibility desktop and
// remembers its bus name. False when it has not turned up there in time.
bool AccessibleReader::attach(qint64 pid, int timeoutMs) {
    const auto look = [&] {
        return onThread([&] {
            // Another program than the one attached to before, if any.
            busName_.clear();
            AtspiAccessible* desktop = atspi_get_desktop(0);
            const int count = atspi_accessible_get_child_count(desktop, nullptr);
            for (int i = 0; i < count && busName_.isEmpty(); ++i) {
                AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
                if (!application) continue;
                // Only the name is kept, not the application object, which is released right away.
                // application() looks the object up again by this name whenever it is needed.
                if (atspi_accessible_get_process_id(application, nullptr) == guint(pid))
                    busName_ = ATSPI_OBJECT(application)->app->bus_name;
                g_object_unref(application);
            }
            g_object_unref(desktop);
            return !busName_.isEmpty();
        });
    };
    QDeadlineTimer deadline(timeoutMs);
    // The program registers while it starts: asked again every tenth of a second.
    while (!look()) {
        // Tested after a look, so even a timeout of 0 looks once. With 30 ms left the pause is 30
        // and not 100, and one last look follows it.
        if (deadline.hasExpired()) return false;
        pause(std::min<qint64>(100, deadline.remainingTime()));
    }
    return true;
}

// The condition never holds, so events that wake the wait do not cut it short.
void AccessibleReader::pause(qint64 ms) const {
    waitUntil([] { return false; }, ms);
}

// Waits until the count exceeds `seen`, then describes the control focused last. No value when
// nothing changed in time.
std::optional<Control> AccessibleReader::focusAfter(int seen, int timeoutMs) {
    waitUntil([&] { return focusChanges_ > seen; }, timeoutMs);
    // The wait ends the same way on success and on timeout, so the count is read once more to tell
    // them apart.
    if (focusChanges() <= seen) return std::nullopt;
    // One key press may move the focus through several controls (a box and its field): take the last.
    takePendingEvents();
    return focused();
}

void AccessibleReader::takePendingEvents() {
    // The library's thread serves its events as they come: what has come is in once it served the rest.
    onThread([] {
        // Called on the library's thread, this gives the context its events are served from. FALSE
        // makes an iteration return at once when nothing is ready, which ends the loop.
        GMainContext* context = g_main_context_get_thread_default();
        while (g_main_context_iteration(context, FALSE)) {
        }
    });
}

std::optional<Control> AccessibleReader::focused() {
    return onThread([&]() -> std::optional<Control> {
        AtspiAccessible* last = nullptr;
        {
            std::lock_guard lock(mutex_);
            // Takes a reference of its own, so that the object outlives a change of lastFocus_.
            // The lock is released before describe, whose calls wait for the program's answers.
            if (lastFocus_) last = ATSPI_ACCESSIBLE(g_object_ref(lastFocus_));
        }
        if (!last) return std::nullopt;
        const Control control = describe(last);
        g_object_unref(last);
        return control;
    });
}

// Tries two sources in each round: the newest focus event after `seen`, then a search of the tree
// for a control that claims the focus. The second finds a focus for which no event came. No value
// when neither names a control of this window in time.
std::optional<Control> AccessibleReader::keyboardIn(const QString& windowId, int seen, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        takePendingEvents();
        std::optional<Control> focus = focusChanges() > seen ? focused() : std::nullopt;
        // An event may be out of date, so the control must still claim the focus. For an item or a
        // field, the id is that of its container or box, whose state is what is asked; if that
        // lacks the focus, the search below decides.
        if (focus && focus->windowId == windowId && hasState(focus->id, ATSPI_STATE_FOCUSED)) return focus;
        // The search narrows by window name, which several windows can share, so the id is
        // compared afterwards.
        focus = lookUpFocus(windowName(windowId));
        if (focus && focus->windowId == windowId) return focus;
        if (deadline.hasExpired()) return std::nullopt;
        // Serves as a wait that a new focus change ends early. Its result is dropped, because the
        // next round looks again from the start.
        focusAfter(focusChanges(), int(std::min<qint64>(100, deadline.remainingTime())));
    }
}

std::optional<Control> AccessibleReader::lookUpFocus(const QString& windowName) {
    return onThread([&]() -> std::optional<Control> {
        AtspiAccessible* program = application();
        AtspiAccessible* found = nullptr;
        if (program) {
            visitShown(program, [&](AtspiAccessible* node, AtspiRole role, AtspiStateSet* states) {
                // Once something is found, no further node is entered, so the rest of the walk is
                // short.
                if (found) return false;
                // Only into the window named so.
                if (role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_DIALOG || role == ATSPI_ROLE_WINDOW ||
                    role == ATSPI_ROLE_FILLER) {
                    AtspiAccessible* parent = atspi_accessible_get_parent(node, nullptr);
                    // These roles also occur deep inside a window. Only a direct child of the
                    // application is tested by name; others are searched like any node.
                    const bool topLevel = parent && roleOf(parent) == ATSPI_ROLE_APPLICATION;
                    if (parent) g_object_unref(parent);
                    if (topLevel)
                        return takeText(atspi_accessible_get_name(node, nullptr)).contains(windowName);
                }
                // The visitor is lent the node for the call only, hence the reference that keeps
                // it beyond the walk.
                if (has(states, ATSPI_STATE_FOCUSED)) found = ATSPI_ACCESSIBLE(g_object_ref(node));
                return !found;
            });
            g_object_unref(program);
        }
        if (!found) return std::nullopt;
        {
            // What the search found becomes the last focus, so focused() answers with it from now
            // on. focusChanges_ stays as it is, because no event was received.
            std::lock_guard lock(mutex_);
            if (lastFocus_) g_object_unref(lastFocus_);
            lastFocus_ = ATSPI_ACCESSIBLE(g_object_ref(found));
        }
        const Control control = describe(found);
        g_object_unref(found);
        return control;
    });
}

// The first object met for an id is the one kept, and known_ only grows until the destructor. The
// pointer returned belongs to known_: callers must not release it, and still release their own.
AtspiAccessible* AccessibleReader::keep(AtspiAccessible* accessible) {
    const QString id = idOf(accessible);
    if (!known_.contains(id)) known_.insert(id, ATSPI_ACCESSIBLE(g_object_ref(accessible)));
    return known_.value(id);
}

// Climbs until the parent is the application; the node below it is the window. If the parents end
// earlier, the topmost one reached is taken. The limit of 100 steps ends the climb even if the
// parents form a ring.
AtspiAccessible* AccessibleReader::windowOf(AtspiAccessible* accessible) {
    AtspiAccessible* node = ATSPI_ACCESSIBLE(g_object_ref(accessible));
    for (int depth = 0; depth < 100; ++depth) {
        AtspiAccessible* parent = atspi_accessible_get_parent(node, nullptr);
        if (!parent) break;
        if (roleOf(parent) == ATSPI_ROLE_APPLICATION) {
            g_object_unref(parent);
            break;
        }
        g_object_unref(node);
        node = parent;
    }
    AtspiAccessible* window = keep(node);
    g_object_unref(node);
    return window;
}

// Describes what a user would call the focused control: for an item in a list it is the list, for
// the field of an editable box the box. Id, role, description and place are then those of the
// container. The control and its window are kept in known_, so both ids can be used in later
// calls.
Control AccessibleReader::describe(AtspiAccessible* accessible) {
    Control control;
    AtspiAccessible* shown = accessible;
    AtspiRole role = roleOf(accessible);
    AtspiAccessible* container = nullptr;
    if (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) {
        // The field of an editable box or a spin box is that box's.
        AtspiAccessible* up = atspi_accessible_get_parent(accessible, nullptr);
        // A missing parent gives a role that matches neither box, so the field then stands for
        // itself.
        const AtspiRole upRole = up ? roleOf(up) : ATSPI_ROLE_INVALID;
        if (upRole == ATSPI_ROLE_COMBO_BOX || upRole == ATSPI_ROLE_SPIN_BUTTON)
            container = up;
        else if (up)
            g_object_unref(up);
    } else if (isItem(role)) {
        // Up to the list, table, tree or tab bar that holds the item.
        AtspiAccessible* up = atspi_accessible_get_parent(accessible, nullptr);
        // Climbs at most four further levels, releasing each one it leaves: from a cell through
        // its row to the table takes one. An item with no container that near is described as
        // itself.
        for (int depth = 0; up && depth < 4 && !isContainer(roleOf(up)); ++depth) {
            AtspiAccessible* next = atspi_accessible_get_parent(up, nullptr);
            g_object_unref(up);
            up = next;
        }
        if (up && isContainer(roleOf(up)))
            container = up;
        else if (up)
            g_object_unref(up);
    }
    // `container` still holds the reference gained while climbing. keep has to take its own before
    // this one is released.
    if (container) {
        shown = keep(container);
        role = roleOf(shown);
        g_object_unref(container);
    } else {
        shown = keep(accessible);
    }
    control.id = idOf(shown);
    control.role = role;
    // A tab bar is known by its current tab; other containers by their own name.
    control.name =
        takeText(atspi_accessible_get_name(role == ATSPI_ROLE_PAGE_TAB_LIST ? accessible : shown, nullptr));
    control.description = takeText(atspi_accessible_get_description(shown, nullptr));
    control.extents = extentsOf(shown);
    control.windowId = idOf(windowOf(shown));
    // The first text child gives the field's name. fieldName stays unset for a box without such a
    // child, and is set but empty for a field without a name.
    if (role == ATSPI_ROLE_COMBO_BOX) {
        const int count = atspi_accessible_get_child_count(shown, nullptr);
        for (int i = 0; i < count && !control.fieldName; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(shown, i, nullptr);
            if (!child) continue;
            const AtspiRole childRole = roleOf(child);
            if (childRole == ATSPI_ROLE_TEXT || childRole == ATSPI_ROLE_ENTRY)
                control.fieldName = takeText(atspi_accessible_get_name(child, nullptr));
            g_object_unref(child);
        }
    }
    return control;
}

// Asks the program again, whereas a Control's extents are those of the moment it was described.
// Empty for an unknown id.
QRect AccessibleReader::extentsNow(const QString& id) {
    return onThread([&]() -> QRect {
        AtspiAccessible* accessible = known_.value(id);
        return accessible ? extentsOf(accessible) : QRect();
    });
}

// Asks for the present states each time. An unknown id has none, so the answer is false.
bool AccessibleReader::hasState(const QString& id, AtspiStateType state) {
    return onThread([&]() -> bool {
        AtspiAccessible* accessible = known_.value(id);
        AtspiStateSet* states = accessible ? atspi_accessible_get_state_set(accessible) : nullptr;
        const bool found = has(states, state);
        if (states) g_object_unref(states);
        return found;
    });
}

QString AccessibleReader::windowName(const QString& windowId) {
    return onThread([&]() -> QString {
        AtspiAccessible* window = known_.value(windowId);
        return window ? takeText(atspi_accessible_get_name(window, nullptr)) : QString();
    });
}

// The invalid role stands for a window id that is not known.
AtspiRole AccessibleReader::windowRole(const QString& windowId) {
    return onThread([&]() -> AtspiRole {
        AtspiAccessible* window = known_.value(windowId);
        return window ? roleOf(window) : ATSPI_ROLE_INVALID;
    });
}

// Walks the shown tree of the window and stops at each acting control, so a box and its field give
// one entry. Empty for an unknown window.
QList<Control> AccessibleReader::actingControls(const QString& windowId) {
    return onThread([&]() -> QList<Control> {
        QList<Control> controls;
        AtspiAccessible* window = known_.value(windowId);
        if (!window) return controls;
        visitShown(window, [&](AtspiAccessible* child, AtspiRole role, AtspiStateSet* states) {
            // The menu bar is reached by its own keys, scroll bars by the view they scroll.
            if (role == ATSPI_ROLE_MENU_BAR || role == ATSPI_ROLE_SCROLL_BAR) return false;
            // A text that can be neither edited nor focused is a label drawn as text.
            const bool text = role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY;
            const bool acting = acts(role) && (!text || has(states, ATSPI_STATE_EDITABLE) ||
                                               has(states, ATSPI_STATE_FOCUSABLE));
            // What does not act itself, such as a group or a panel, is entered in search of
            // controls.
            if (!acting) return true;
            // Either state is enough. A disabled control is left out together with its parts.
            if (has(states, ATSPI_STATE_ENABLED) || has(states, ATSPI_STATE_SENSITIVE)) {
                Control control = describe(child);
                control.windowId = windowId;
                controls << control;
            }
            // Inside a control that acts, the parts are that control's (a box's field, a list's items).
            return false;
        });
        return controls;
    });
}

// Finds the notifications shown at this moment, while announcements() keeps those that were seen
// to appear. One without a name is left out, and none is searched for others inside it.
QList<Control> AccessibleReader::notifications(const QString& windowId) {
    return onThread([&]() -> QList<Control> {
        QList<Control> found;
        AtspiAccessible* window = known_.value(windowId);
        if (!window) return found;
        visitShown(window, [&](AtspiAccessible* child, AtspiRole role, AtspiStateSet*) {
            if (role != ATSPI_ROLE_NOTIFICATION) return true;
            Control control = describe(child);
            control.windowId = windowId;
            if (!control.name.isEmpty()) found << control;
            return false;
        });
        return found;
    });
}

// Goes through the direct children itself, since visitShown would pass over an item that claims
// the focus without being shown. An item "Inbox" with both states gives two entries: "Inbox shows"
// and "Inbox has the focus".
QStringList AccessibleReader::itemsClaimingSight(const QString& id) {
    return onThread([&]() -> QStringList {
        QStringList claims;
        AtspiAccessible* container = known_.value(id);
        const int count = container ? atspi_accessible_get_child_count(container, nullptr) : 0;
        for (int i = 0; i < count; ++i) {
            AtspiAccessible* item = atspi_accessible_get_child_at_index(container, i, nullptr);
            if (!item) continue;
            if (isItem(roleOf(item))) {
                AtspiStateSet* states = atspi_accessible_get_state_set(item);
                const QString name = takeText(atspi_accessible_get_name(item, nullptr));
                if (has(states, ATSPI_STATE_SHOWING)) claims << name + QStringLiteral(" shows");
                if (has(states, ATSPI_STATE_FOCUSED)) claims << name + QStringLiteral(" has the focus");
                if (states) g_object_unref(states);
            }
            g_object_unref(item);
        }
        return claims;
    });
}

// Climbs from the control and names the nearest holder whose rectangle does not contain the
// control's whole rectangle. Empty when all holders up to the application contain it.
QString AccessibleReader::cutOffBy(const QString& id) {
    return onThread([&]() -> QString {
        AtspiAccessible* control = known_.value(id);
        if (!control) return QStringLiteral("(gone)");
        const QRect place = extentsOf(control);
        QString cut;
        AtspiAccessible* node = ATSPI_ACCESSIBLE(g_object_ref(control));
        for (int depth = 0; depth < 100 && cut.isEmpty(); ++depth) {
            AtspiAccessible* parent = atspi_accessible_get_parent(node, nullptr);
            // The child is released as soon as its parent is known, and the parent's reference
            // passes to `node`. With no parent nothing is held any more, so the function returns
            // without the release at the end.
            g_object_unref(node);
            if (!parent) return cut;
            node = parent;
            if (roleOf(node) == ATSPI_ROLE_APPLICATION) break;
            // A control at x 150, 80 wide, covers 150 to 229; a holder at x 0, 200 wide, ends at
            // 199 and is named as the one that cuts it off.
            const QRect holder = extentsOf(node);
            // A part that only groups others may have no place of its own.
            if (!holder.isEmpty() && !holder.contains(place))
                cut = QStringLiteral("%1 '%2'").arg(roleName(roleOf(node)),
                                                    takeText(atspi_accessible_get_name(node, nullptr)));
        }
        g_object_unref(node);
        return cut;
    });
}

// `selected` must not be null and becomes -1 when no tab is selected; `extents` may be null, and
// otherwise gets one rectangle for each name, in the same order.
QStringList AccessibleReader::tabs(const QString& id, int* selected, QList<QRect>* extents) {
    return onThread([&]() -> QStringList {
        QStringList names;
        *selected = -1;
        if (extents) extents->clear();
        AtspiAccessible* bar = known_.value(id);
        const int count = bar ? atspi_accessible_get_child_count(bar, nullptr) : 0;
        for (int i = 0; i < count; ++i) {
            AtspiAccessible* tab = atspi_accessible_get_child_at_index(bar, i, nullptr);
            if (!tab) continue;
            // The bar's scroll buttons are its children too.
            if (roleOf(tab) != ATSPI_ROLE_PAGE_TAB) {
                g_object_unref(tab);
                continue;
            }
            AtspiStateSet* states = atspi_accessible_get_state_set(tab);
            // Counts the tabs collected so far, not the children: for tab, scroll button, selected
            // tab, the index is 1 although the child's is 2. It therefore has to come before the
            // name is added.
            if (has(states, ATSPI_STATE_SELECTED)) *selected = int(names.size());
            if (states) g_object_unref(states);
            names << takeText(atspi_accessible_get_name(tab, nullptr));
            if (extents) *extents << extentsOf(tab);
            g_object_unref(tab);
        }
        return names;
    });
}

// Searches accessible names only, for `text` as a part of one, and enters no further node after
// the first match.
bool AccessibleReader::shows(const QString& windowId, const QString& text) {
    return onThread([&]() -> bool {
        AtspiAccessible* window = known_.value(windowId);
        bool found = false;
        if (window) {
            visitShown(window, [&](AtspiAccessible* child, AtspiRole, AtspiStateSet*) {
                if (!found && takeText(atspi_accessible_get_name(child, nullptr)).contains(text))
                    found = true;
                return !found;
            });
        }
        return found;
    });
}

// Gathers the names and, for objects with a text interface, also the text they hold, which shows()
// does not look at. A text equal to the object's name is listed once.
QStringList AccessibleReader::shownTexts(const QString& windowId) {
    return onThread([&]() -> QStringList {
        QStringList texts;
        if (AtspiAccessible* window = known_.value(windowId)) {
            visitShown(window, [&](AtspiAccessible* child, AtspiRole, AtspiStateSet*) {
                const QString name = takeText(atspi_accessible_get_name(child, nullptr));
                if (!name.isEmpty()) texts << name;
                if (AtspiText* text = atspi_accessible_get_text_iface(child)) {
                    // From 0 to -1 means the whole text.
                    const QString held = takeText(atspi_text_get_text(text, 0, -1, nullptr));
                    if (!held.isEmpty() && held != name) texts << held;
                    g_object_unref(text);
                }
                return true;
            });
        }
        return texts;
    });
}

// Returns a reference the caller has to release, or null when no program with this bus name is on
// the desktop.
AtspiAccessible* AccessibleReader::application() {
    AtspiAccessible* found = nullptr;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible* candidate = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        // The match keeps the reference it came with, which passes to the caller; the others are
        // released here.
        if (candidate && busName_ == ATSPI_OBJECT(candidate)->app->bus_name)
            found = candidate;
        else if (candidate)
            g_object_unref(candidate);
    }
    g_object_unref(desktop);
    return found;
}

// A pop-up menu counts when it stands directly under the application, beside the windows. A menu
// deeper in a window's tree is not looked for.
bool AccessibleReader::menuOpen() {
    return onThread([&]() -> bool {
        bool open = false;
        if (AtspiAccessible* program = application()) {
            visitShown(program, [&](AtspiAccessible*, AtspiRole role, AtspiStateSet*) {
                if (role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_POPUP_MENU) open = true;
                return false;  // the windows only
            });
            g_object_unref(program);
        }
        return open;
    });
}

// `name` may be a part of the window's name, and the first match wins. The window is kept, so the
// id returned can be passed to the other methods.
std::optional<QString> AccessibleReader::waitForWindow(const QString& name, int timeoutMs) {
    const auto look = [&] {
        return onThread([&]() -> std::optional<QString> {
            std::optional<QString> id;
            AtspiAccessible* program = application();
            if (!program) return id;
            visitShown(program, [&](AtspiAccessible* window, AtspiRole, AtspiStateSet*) {
                if (!id && takeText(atspi_accessible_get_name(window, nullptr)).contains(name))
                    id = idOf(keep(window));
                return false;  // the windows only
            });
            g_object_unref(program);
            return id;
        });
    };
    // Asked again every tenth of a second: a window that shows sends no event this reader listens to.
    QDeadlineTimer deadline(timeoutMs);
    // The look comes before the test of the deadline, so a window already there is found even with
    // a timeout of 0.
    std::optional<QString> id;
    while (!(id = look()) && !deadline.hasExpired()) pause(std::min<qint64>(100, deadline.remainingTime()));
    return id;
}

// Each window is kept in known_, which makes these ids usable in later calls.
QStringList AccessibleReader::shownWindows() {
    return onThread([&]() -> QStringList {
        QStringList ids;
        if (AtspiAccessible* program = application()) {
            visitShown(program, [&](AtspiAccessible* window, AtspiRole, AtspiStateSet*) {
                ids << idOf(keep(window));
                return false;  // the windows only
            });
            g_object_unref(program);
        }
        return ids;
    });
}

// Goes through the children directly, because visitShown would leave out the hidden windows. Gives
// texts to read, such as "frame 'Settings' hidden", and not ids.
QStringList AccessibleReader::windows() {
    return onThread([&]() -> QStringList {
        QStringList found;
        AtspiAccessible* program = application();
        const int count = program ? atspi_accessible_get_child_count(program, nullptr) : 0;
        for (int i = 0; i < count; ++i) {
            AtspiAccessible* window = atspi_accessible_get_child_at_index(program, i, nullptr);
            if (!window) continue;
            AtspiStateSet* states = atspi_accessible_get_state_set(window);
            found << QStringLiteral("%1 '%2' %3")
                         .arg(roleName(roleOf(window)), takeText(atspi_accessible_get_name(window, nullptr)),
                              has(states, ATSPI_STATE_SHOWING) ? QStringLiteral("shown")
                                                               : QStringLiteral("hidden"));
            if (states) g_object_unref(states);
            g_object_unref(window);
        }
        if (program) g_object_unref(program);
        return found;
    });
}

// Visits the shown descendants of `node`, each before its own children; `node` itself is not
// passed to `visit`. Returning false keeps the walk out of that child, but its siblings still
// follow, so a visitor that is done has to go on returning false. The child and its states are
// lent for the call only.
void AccessibleReader::visitShown(
    AtspiAccessible* node, const std::function<bool(AtspiAccessible*, AtspiRole, AtspiStateSet*)>& visit,
    int depth) {
    // Bounds the recursion, even if a tree leads back into itself.
    if (depth > 60) return;
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child) continue;
        AtspiStateSet* states = atspi_accessible_get_state_set(child);
        const bool shown = has(states, ATSPI_STATE_VISIBLE) && has(states, ATSPI_STATE_SHOWING);
        // Both states are required, and a child without them is skipped with all it holds, even
        // parts that claim to be shown.
        if (shown && visit(child, roleOf(child), states)) visitShown(child, visit, depth + 1);
        if (states) g_object_unref(states);
        g_object_unref(child);
    }
}

}  // namespace quenmar::test::walk
