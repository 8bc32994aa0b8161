/*
 * Picks one of three copy-and-paste shortcut styles for a window by looking up its lowercased
 * class names in two fixed sets. The sets are built on first use and shared by later calls. A
 * window whose names are in neither set gets the standard style, so an unlisted terminal is
 * handled like an ordinary program.
 */
#include "platform/linux/TerminalShortcuts.h"

#include <QSet>

namespace quenmar::platform {
namespace {

// Entries here must be lowercase, since the lookup lowercases the window's name and then needs an
// exact match.
const QSet<QString>& shiftedTerminals() {
    static const QSet<QString> names{
        "gnome-terminal",
        "gnome-terminal-server",
        "org.gnome.terminal",
        "kgx",
        "org.gnome.console",
        "konsole",
        "org.kde.konsole",
        "xfce4-terminal",
        "mate-terminal",
        "lxterminal",
        "qterminal",
        "terminator",
        "tilix",
        "com.gexperts.tilix",
        "kitty",
        "alacritty",
        "org.alacritty",
        "wezterm",
        "org.wezfurlong.wezterm",
        "wezterm-gui",
        "foot",
        "footclient",
        "ghostty",
        "com.mitchellh.ghostty",
        "sakura",
        "terminology",
        "guake",
        "tilda",
        "yakuake",
        "deepin-terminal",
        "io.elementary.terminal",
        "blackbox",
        "com.raggesilver.blackbox",
        "cool-retro-term",
        "contour",
        "rio",
        "x-terminal-emulator",
        "roxterm",
        "terminix",
    };
    return names;
}

const QSet<QString>& interruptingTerminals() {
    static const QSet<QString> names{
        "xterm", "uxterm",      "urxvt", "rxvt",  "urxvt-unicode", "rxvt-unicode",
        "st",    "st-256color", "eterm", "aterm", "mlterm",        "9term",
    };
    return names;
}

}  // namespace

ShortcutStyle shortcutStyleForWindowClass(const QStringList& wmClass) {
    bool shifted = false;
    for (const QString& name : wmClass) {
        const QString key = name.toLower();
        // An interrupting name decides at once while a shifted one is only remembered, so order
        // does not matter: both {"kgx", "XTerm"} and {"XTerm", "kgx"} give terminalInterrupts.
        if (interruptingTerminals().contains(key)) return ShortcutStyle::terminalInterrupts;
        if (shiftedTerminals().contains(key)) shifted = true;
    }
    return shifted ? ShortcutStyle::terminalShifted : ShortcutStyle::standard;
}

}  // namespace quenmar::platform
