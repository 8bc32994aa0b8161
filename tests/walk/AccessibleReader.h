#pragma once

// Another program's controls as a screen reader sees them over AT-SPI, and its focus changes as events:
//
//   AccessibleReader reader;                        // listens to focus changes from now on
//   reader.attach(pid, 20000);                      // the program's application on the bus
//   const int seen = reader.focusChanges();
//   screen.press("Tab");
//   std::optional<Control> next = reader.focusAfter(seen, 3000);
//
// Every call into the client library runs on the one thread that makes the program's own calls in this
// process (platform/linux/AtspiCall.h), which serves the library's events as they come: the library is not
// made for two threads. Waits end at the event they wait for or at their deadline.

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// GLib's headers use the name Qt defines as a keyword.
#undef signals
#include <atspi/atspi.h>

namespace quenmar::test::walk {

// One control. A focused item of a list, table, tree or tab bar stands for its container: Tab reaches
// the container, and the item only says which part of it is current.
struct Control {
    QString id;  // the same control, the same id
    AtspiRole role = ATSPI_ROLE_INVALID;
    QString name;  // for a tab bar, the current tab's
    QString description;
    QRect extents;  // on the screen
    QString windowId;
    // A box one can type in: the name of its text field, which a reader says when it lands in the field.
    std::optional<QString> fieldName;

    // Role and name, for messages: "push button 'Save'".
    QString label() const;
};

class AccessibleReader {
public:
    AccessibleReader();
    ~AccessibleReader();
    AccessibleReader(const AccessibleReader&) = delete;
    AccessibleReader& operator=(const AccessibleReader&) = delete;

    // Waits until the program with this process id is on the accessibility bus. A reader may attach to one
    // program after another: each attach looks its program up afresh.
    bool attach(qint64 pid, int timeoutMs);

    // Takes in the events already come, without waiting.
    void takePendingEvents();
    // How many times the program's focus moved so far.
    int focusChanges() const;
    // Where the focus went at each change after the `seen`-th, as "role 'name'", for failure messages.
    QStringList focusTrail(int seen) const;
    // The control focused after the `seen`-th change, once one more came; none when none came in time.
    std::optional<Control> focusAfter(int seen, int timeoutMs);
    // The control focused last.
    std::optional<Control> focused();
    // The control that has the keyboard in the window `windowId` once the window has it. The focus events
    // after the `seen`-th name it, but they may come after the window shows, other controls' events may come
    // in between, and a window given the keyboard back over a control that kept its focus (a menu closed
    // over it) sends none: then the window's tree says which of its controls is focused. None in time.
    std::optional<Control> keyboardIn(const QString& windowId, int seen, int timeoutMs);
    // The focused control of the window whose name holds `windowName`, looked up in its tree, for a window
    // that took the keyboard without telling; it becomes the control focused last.
    std::optional<Control> lookUpFocus(const QString& windowName);

    // The place on the screen now of a control or window met before (a control moves when its view
    // scrolls); empty when it is gone.
    QRect extentsNow(const QString& id);
    // Whether a control met before is in this state now (focused, enabled).
    bool hasState(const QString& id, AtspiStateType state);
    QString windowName(const QString& windowId);
    AtspiRole windowRole(const QString& windowId);

    // The window's tabs of the tab bar `id`, by name, and which one is selected (and where each is).
    QStringList tabs(const QString& id, int* selected, QList<QRect>* extents = nullptr);
    // Whether the window shows a control of this role whose name holds `text`.
    bool shows(const QString& windowId, const QString& text);
    // What a reader could say of everything the window shows, in tree order: each name, and the text of
    // what holds text (a field, a transcript's bubble), empty ones left out.
    QStringList shownTexts(const QString& windowId);
    // Whether one of the program's menus is open.
    bool menuOpen();
    // The id of a shown top-level window whose name holds `name`, once one shows; none when none did in time.
    std::optional<QString> waitForWindow(const QString& name, int timeoutMs);
    // The ids of the program's shown top-level windows, now.
    QStringList shownWindows();
    // The program's windows as "role 'name' shown|hidden", for failure messages.
    QStringList windows();

    // The controls of the window that act (buttons, fields, boxes, lists, tab bars, sliders) and are shown
    // and enabled, the menu bar's aside; an item's container in its place.
    QList<Control> actingControls(const QString& windowId);

    // What the program announced so far, in order: the name each notification (a status line) had when it
    // told that it shows, which a screen reader speaks unasked.
    QStringList announcements() const;
    // The shown notifications of the window (its status lines) with a name.
    QList<Control> notifications(const QString& windowId);
    // Each item of the container `id` (a list met before) that claims to show or to have the focus, as
    // "name shows" or "name has the focus", whether or not the container itself shows.
    QStringList itemsClaimingSight(const QString& id);
    // What hides part of the control `id` from sight: the first of its ancestors, its window included, whose
    // place does not hold the control's whole, as "role 'name'"; empty when every one does.
    QString cutOffBy(const QString& id);

private:
    // On the library's thread, as the events come.
    static void onEvent(AtspiEvent* event, void* self);
    // Until `until` holds (asked under the lock) or the time is up.
    template <typename Condition>
    void waitUntil(Condition until, qint64 timeoutMs) const;
    void pause(qint64 ms) const;
    // The rest run on the library's thread.
    Control describe(AtspiAccessible* accessible);
    AtspiAccessible* keep(AtspiAccessible* accessible);
    AtspiAccessible* windowOf(AtspiAccessible* accessible);
    // The program's application object (a new reference), or null.
    AtspiAccessible* application();
    // Calls `visit` on every shown descendant of `node`, and goes into those it returns true for.
    void visitShown(AtspiAccessible* node,
                    const std::function<bool(AtspiAccessible*, AtspiRole, AtspiStateSet*)>& visit,
                    int depth = 0);

    // Used on the library's thread only.
    AtspiEventListener* listener_ = nullptr;
    QByteArray busName_;
    QHash<QString, AtspiAccessible*> known_;  // one reference each

    // What the events told, read by the waits.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int focusChanges_ = 0;
    QStringList focusTrail_;
    AtspiAccessible* lastFocus_ = nullptr;
    QStringList announcements_;
};

// Runs `work` on the thread that makes every call into the client library in this process, with patient
// time-outs (a program built with the sanitizers answers slowly while it builds a window), and waits for it;
// false when that thread did not take it up.
bool onLibraryThread(const std::function<void()>& work);

// Whether a control of this role must carry a name of its own.
bool needsName(AtspiRole role);
// "push button", "frame".
QString roleName(AtspiRole role);

}  // namespace quenmar::test::walk
