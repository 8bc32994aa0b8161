/*
 * Walks /proc and reports which of the current user's processes carry the name of a listed
 * clipboard manager. The scan trims each name it reads and hands it to the matcher, which trims
 * again for callers that pass a raw line. Nothing is cached, so each call sees the processes of
 * that moment.
 */
#include "platform/linux/ClipboardManagers.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace quenmar::platform::x11 {

namespace {

// The clipboard managers of the desktops people run, by the names their processes carry (the kernel keeps
// the first fifteen bytes of a name).
constexpr std::array<std::string_view, 13> kManagers = {
    "parcellite",    "diodon",  "copyq",     "clipit",    "xfce4-clipman", "klipper", "plasmashell",
    "gpaste-daemon", "clipman", "greenclip", "clipmenud", "glipper",       "qlipper"};

}  // namespace

bool isClipboardManagerCommand(const std::string& command) {
    std::string name = command;
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    // The comparison is exact and case-sensitive. The cut to 15 characters follows the kernel's: a
    // listed name of 18 characters would otherwise never equal the shortened one a process shows.
    return std::any_of(kManagers.cbegin(), kManagers.cend(),
                       [&](std::string_view known) { return name == known.substr(0, 15); });
}

std::vector<std::string> clipboardManagersRunning() {
    std::vector<std::string> found;
    DIR* proc = ::opendir("/proc");
    // An empty list therefore also stands for a /proc that could not be opened.
    if (!proc) return found;
    const uid_t self = ::getuid();
    while (const dirent* entry = ::readdir(proc)) {
        const std::string_view name = entry->d_name;
        if (name.empty() ||
            !std::all_of(name.cbegin(), name.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string folder = "/proc/" + std::string(name);
        struct stat status {};
        // A process may end between readdir and this call, so a failed stat only skips that entry.
        if (::stat(folder.c_str(), &status) != 0 || status.st_uid != self) continue;
        std::FILE* comm = std::fopen((folder + "/comm").c_str(), "r");
        if (!comm) continue;
        char line[64] = {};
        const bool read = std::fgets(line, sizeof line, comm) != nullptr;
        std::fclose(comm);
        std::string command = read ? std::string(line) : std::string();
        while (!command.empty() && std::isspace(static_cast<unsigned char>(command.back())))
            command.pop_back();
        // Several processes may share one name; the search keeps it listed once.
        if (isClipboardManagerCommand(command) &&
            std::find(found.cbegin(), found.cend(), command) == found.cend())
            found.push_back(command);
    }
    ::closedir(proc);
    return found;
}

}  // namespace quenmar::platform::x11
