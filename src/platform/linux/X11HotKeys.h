#pragma once

// Global shortcuts on X11: a passive grab of the key combination on the root window, over an X connection
// of our own whose events the main thread's event loop reads. The grab is taken four times, with and
// without Caps Lock and Num Lock, so that neither lock stops the shortcut. Another client holding the same
// grab makes the server refuse ours (BadAccess): that is `hotKeyStatus::alreadyTaken`. A Wayland session
// is refused outright, as its applications never send their keys through the X server, and so is a
// process without a display.

#include "platform/HotKeys.h"

#include <QProcessEnvironment>

#include <memory>

namespace quenmar::platform {

class X11HotKeys final : public HotKeys {
public:
    // The connection is opened on first use, with the display the environment names.
    explicit X11HotKeys(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
    // Ungrabs every combination still registered and closes the connection.
    ~X11HotKeys() override;

    std::int32_t installHandler(Handler handler, Reference* reference) override;
    void removeHandler(Reference reference) override;
    std::int32_t registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id,
                                Reference* reference) override;
    void unregisterHotKey(Reference reference) override;

private:
    struct State;
    bool connect();
    void readEvents();
    std::unique_ptr<State> state_;
};

}  // namespace quenmar::platform
