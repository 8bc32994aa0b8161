#pragma once

// The signals that end a program from outside while it may hold something of the person's: SIGINT (Ctrl+C),
// SIGTERM (the session ending at logout) and SIGHUP (the terminal it was started from closed). Each is
// answered on the application's thread, from its event loop, so that the answer may do anything a program
// does before it ends. A second signal, while the first is still being answered, ends the process the
// default way.

#include <functional>

class QCoreApplication;

namespace quenmar::platform {

// Answers each of those signals by `answer(signal)` on `application`'s thread, once.
void answerEndingSignals(QCoreApplication& application, std::function<void(int signal)> answer);

}  // namespace quenmar::platform
