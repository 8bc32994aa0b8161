#pragma once

// The application's own connection to the X server (the one its windows live on) queues requests until
// its event loop next waits. A request whose answer another program is waiting for (the tray icon's
// request to be docked) is sent at once with this, so that the work before the event loop runs does not
// hold it back. Nothing without an X11 display.

namespace quenmar::platform {

void sendQueuedDisplayRequests();

}  // namespace quenmar::platform
