#pragma once

// Whether the user is looking at the window that started some work: the application active, and the window
// shown, not minimised and not covered.

class QWindow;

namespace quenmar {

struct WorkPresence {
    bool applicationActive = false;
    bool windowVisible = false;
    bool windowMiniaturized = false;
    bool windowOccluded = true;

    bool operator==(const WorkPresence&) const = default;

    bool userIsLooking() const {
        return applicationActive && windowVisible && !windowMiniaturized && !windowOccluded;
    }

    // Read now, on the main thread. The application is active while one of its windows is; the desktop
    // reports no covering, so a window counts as covered unless it is the active one. Without a window
    // the work counts as not looked at.
    static WorkPresence current(const QWindow* window);
};

}  // namespace quenmar
