#pragma once

// What the application's thread and the accessibility thread owe each other. Accessibility calls run on a
// thread of their own (AtspiCall.h), whose GLib main context alone serves the client library's connections;
// the application's event loop leaves GLib alone, so that it never answers the library's messages in that
// thread's place. A program that ends stops the accessibility thread before it waits for its other threads,
// so that none of them waits for a call that will not be made.

namespace quenmar::platform {

// Called first in main, before the application object is made: its event loop is then Qt's own, not one
// over GLib's default main context (QT_NO_GLIB), which the client library opens its connections to programs
// in.
void keepApplicationLoopOffGlib();

// From now on a call handed to the accessibility thread, or handed before and not taken up yet, is answered
// at once that it could not be made, and the thread ends once the call it runs, if any, is done. Called on
// the application's thread once its event loop has ended (by itself as the application object goes).
void stopAccessibilityCalls();

}  // namespace quenmar::platform
