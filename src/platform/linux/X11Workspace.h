#pragma once

// The running applications of an X11 session: the front one from the window manager's active window
// (_NET_ACTIVE_WINDOW) or, where no window manager runs, from the X input focus; each identified by the
// process id its window carries (_NET_WM_PID), or by the X client that made a window that names none (Tk,
// Motif, Xaw, Java: X-Resource), and by its desktop entry where one can be found; its family
// (browser, terminal, ...) from the names Linux knows it by (ApplicationFamilies.h), and for the front
// application also from what has its focus: a focused terminal makes it a terminal whatever its names say
// (an unknown terminal, or one inside an editor or a file manager), since a copy key meant for anything
// else would interrupt the program running there.

#include "platform/Accessibility.h"
#include "platform/Workspace.h"

#include <QStringList>

namespace quenmar::platform {

class X11Workspace final : public Workspace {
public:
    // Where the front application's focused element is read; without it, families come from names alone.
    void useAccessibility(Accessibility& accessibility) { accessibility_ = &accessibility; }

    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
    bool activate(std::int32_t pid) override;

    // The process of the front window, without describing its application.
    std::optional<std::int32_t> frontmostProcess() override;
    // Brings the window of `pid` whose title is `title` to the front (any of its windows when none has that
    // title, or when `title` is empty); false when the process has no window or did not come to the front.
    bool activateWindow(std::int32_t pid, const QString& title);
    // The family of the program keys for `pid` go to: that process's, or the front application's when `pid`
    // is not given.
    ApplicationFamily familyOf(std::optional<std::int32_t> pid);
    // By the X-Resource client of the application's window: the process that made it, as this process
    // numbers it, and its numbers in the namespaces it runs in.
    QList<std::int32_t> processNumbers(std::int32_t pid) override;
    // The X window id of the process's front-most viewable top-level window.
    std::optional<unsigned long> windowOf(std::int32_t pid);

private:
    // Makes the front application a terminal when its focused element is one.
    void addFocusedFamily(RunningApplication& front);

    Accessibility* accessibility_ = nullptr;
};

}  // namespace quenmar::platform
