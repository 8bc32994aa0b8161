#pragma once

// For tests of code that runs helper programs: stand-in programs written as shell scripts, and the test's
// own child processes as the system lists them. And for every test program: the programs its tests start end
// with it.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quenmar::test {

// Writes an executable shell script running `body` to `path`, and gives the path.
QString writeScript(const QString& path, const QByteArray& body);

// The names of this process's child processes, zombies included (the system keeps 15 characters of a
// name).
QStringList childProcessNames();

// Makes every program the tests start end with the tests, whatever way they end: a crash, an abort, a failed
// test, a signal. Called first thing in main, before any thread starts. The process forks: the child returns
// and runs the tests; the parent stays behind, adopting what the tests' programs leave orphaned
// (LibreOffice's office process, a clipboard keeper that went on alone), passes the ending signals on to the
// tests, and once they have ended kills whatever they left and ends as they did. CTest, ending a test past
// its time, ends the parent and its whole tree, the adopted programs with it. (A debugger follows the tests
// with `set follow-fork-mode child`.)
void endChildProgramsWithTheTests();

}  // namespace quenmar::test
