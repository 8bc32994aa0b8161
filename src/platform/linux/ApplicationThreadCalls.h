#pragma once

// Other threads hand some calls to the application's thread and wait for them (accessibility calls run only
// there, AtspiCall.h). A program that ends stops taking them before it waits for its other threads, so that
// it never waits for a thread that waits for it.

namespace quenmar::platform {

// From now on a call handed to the application's thread, or handed before and not taken up yet, is answered
// at once that it could not be made. Called on the application's thread once its event loop has ended.
void stopApplicationThreadCalls();

}  // namespace quenmar::platform
