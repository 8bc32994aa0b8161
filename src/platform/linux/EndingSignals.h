#pragma once

// The signals that end a program from outside while it may hold something of the person's: SIGINT (Ctrl+C),
// SIGTERM (the session ending at logout), SIGHUP (the terminal it was started from closed), SIGQUIT (the quit
// key, Ctrl and backslash, in a terminal) and SIGALRM sent by anyone else (`timeout -s ALRM`, `kill -ALRM`);
// the program's own alarm, the hurry's below, is told apart.
//
// - One that was ignored when the program started stays ignored: `nohup` and a shell's background jobs
//   ask for that.
// - The first is answered on the application's thread, from its event loop, so that the answer may do
//   anything a program does before it ends.
// - Later ones hurry the end but never skip giving back what the person lent the program (their clipboard,
//   put back and handed over): once the program says that is done (`nothingLeftToGiveBack`), an ending signal
//   ends the process at once by its default action; before that, kEndingHurryMilliseconds after the first
//   later one at the latest, in case the end is stuck.
// - A signal that came decides how the process ends, whenever it came: `endBySignalIfOneCame` ends it by
//   that signal also when it came after the event loop stopped answering.

#include <functional>

class QCoreApplication;

namespace quenmar::platform {

// How long a later signal waits for the end to give back what it holds before it ends the process anyway:
// the end's longest wait of its own, a rewrite's check for its paste that gives up after eight seconds, fits
// in it.
inline constexpr int kEndingHurryMilliseconds = 10000;

// Answers the first of those signals by `answer(signal)` on `application`'s thread, once. Call once, on the
// application's thread.
void answerEndingSignals(QCoreApplication& application, std::function<void(int signal)> answer);

// What the person lent the program is back and handed over: from now on an ending signal ends the process
// at once.
void nothingLeftToGiveBack();

// Ends the process by `signal`'s default action.
[[noreturn]] void endBySignal(int signal);

// Ends the process by the first ending signal that came, if one did; else gives `status` back.
int endBySignalIfOneCame(int status);

}  // namespace quenmar::platform
