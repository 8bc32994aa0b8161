#pragma once

// The clipboard managers that run on this desktop: programs that keep a history of what was copied (and
// some put the last of it back when the clipboard empties). What ends with a program of ours is said truly
// only when it is known whether one runs. Plain C++: the keeper uses it.

#include <string>
#include <vector>

namespace quenmar::platform::x11 {

// Whether `command` (a process's name, as /proc/<pid>/comm gives it) is a clipboard manager's.
bool isClipboardManagerCommand(const std::string& command);

// The names of the clipboard managers this user runs now, each once, as /proc tells.
std::vector<std::string> clipboardManagersRunning();

}  // namespace quenmar::platform::x11
