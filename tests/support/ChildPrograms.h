#pragma once

// For tests of code that runs helper programs: stand-in programs written as shell scripts, and the test's
// own child processes as the system lists them.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quenmar::test {

// Writes an executable shell script running `body` to `path`, and gives the path.
QString writeScript(const QString& path, const QByteArray& body);

// The names of this process's child processes, zombies included (the system keeps 15 characters of a
// name).
QStringList childProcessNames();

}  // namespace quenmar::test
