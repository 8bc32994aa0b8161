#pragma once

// For every test program's main, after the tests: the global thread pool's work done and its threads ended.
// The pool's threads are deleted while they are still on their way out; one that is still ending when the
// process ends leaves Qt's data of it where nothing points to it, and the leak checker reports it.

namespace quenmar::test {

void endPoolThreads();

}  // namespace quenmar::test
