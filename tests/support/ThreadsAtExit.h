#pragma once

// For every test program's main: threads that are still ending when the process ends are waited for before
// the leak checker looks. Qt deletes a thread's object (the global thread pool's, its D-Bus thread's) while
// the thread itself is still on its way out; one still ending then leaves Qt's data of it with nothing
// pointing to it, which the leak checker reports.

namespace quenmar::test {

// Called first thing in main: the wait runs at the process's end, after Qt's own ending and before the leak
// check (which was set up before main).
void waitForEndingThreadsAtExit();

}  // namespace quenmar::test
