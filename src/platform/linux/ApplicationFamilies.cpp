#include "platform/linux/ApplicationFamilies.h"

#include "platform/KeyEvents.h"

#include <QHash>

#include <optional>

namespace quenmar::platform {
namespace {

using F = ApplicationFamily;

// The names IDLE runs under: Debian's launchers (idle, idle-python3.N), Python's own (idle3, idle3.N), and
// the module an interpreter runs (python3 -m idlelib).
QStringList idleNames() {
    QStringList names{"idle", "idle3", "idlelib"};
    for (int minor = 0; minor <= 20; ++minor)
        names << QStringLiteral("idle3.%1").arg(minor) << QStringLiteral("idle-python3.%1").arg(minor);
    return names;
}

QList<ApplicationFamilyMember> makeMembers() {
    return {
        {"Firefox", F::browser, {"firefox", "firefox-esr", "firefox-bin", "org.mozilla.firefox"}},
        {"LibreWolf", F::browser, {"librewolf", "io.gitlab.librewolf-community"}},
        {"Chromium", F::browser, {"chromium", "chromium-browser", "org.chromium.chromium"}},
        {"Google Chrome",
         F::browser,
         {"google-chrome", "google-chrome-stable", "google-chrome-beta", "google-chrome-unstable", "chrome",
          "com.google.chrome"}},
        {"Brave", F::browser, {"brave-browser", "brave", "com.brave.browser"}},
        {"Microsoft Edge",
         F::browser,
         {"microsoft-edge", "microsoft-edge-stable", "microsoft-edge-beta", "microsoft-edge-dev", "msedge",
          "com.microsoft.edge"}},
        {"Opera", F::browser, {"opera", "com.opera.opera"}},
        {"Vivaldi", F::browser, {"vivaldi", "vivaldi-stable", "vivaldi-bin", "com.vivaldi.vivaldi"}},
        {"Epiphany (GNOME Web)", F::browser, {"epiphany", "epiphany-browser", "org.gnome.epiphany"}},

        {"Visual Studio Code", F::codeEditor, {"code", "visual-studio-code", "com.visualstudio.code"}},
        {"Code - OSS", F::codeEditor, {"code-oss", "code - oss", "com.visualstudio.code-oss"}},
        {"VSCodium", F::codeEditor, {"codium", "vscodium", "com.vscodium.codium"}},

        {"GNOME Terminal", F::terminal, {"gnome-terminal", "gnome-terminal-server", "org.gnome.terminal"}},
        {"Console (kgx)", F::terminal, {"kgx", "org.gnome.console"}},
        {"Konsole", F::terminal, {"konsole", "org.kde.konsole"}},
        {"Xfce Terminal", F::terminal, {"xfce4-terminal", "org.xfce.terminal"}},
        {"Tilix", F::terminal, {"tilix", "com.gexperts.tilix", "terminix"}},
        {"Terminator", F::terminal, {"terminator"}},
        {"MATE Terminal", F::terminal, {"mate-terminal"}},
        {"LXTerminal", F::terminal, {"lxterminal"}},
        {"QTerminal", F::terminal, {"qterminal", "qterminal-drop"}},
        {"Alacritty", F::terminal, {"alacritty", "org.alacritty.alacritty"}},
        {"kitty", F::terminal, {"kitty"}},
        {"WezTerm", F::terminal, {"wezterm", "wezterm-gui", "org.wezfurlong.wezterm"}},
        {"foot",
         F::terminal,
         {"foot", "footclient", "org.codeberg.dnkl.foot", "org.codeberg.dnkl.footclient"}},
        {"Ghostty", F::terminal, {"ghostty", "com.mitchellh.ghostty"}},
        {"Ptyxis",
         F::terminal,
         {"ptyxis", "org.gnome.ptyxis", "org.gnome.ptyxis.devel", "app.devsuite.ptyxis"}},
        {"Tabby", F::terminal, {"tabby"}},
        {"COSMIC Terminal", F::terminal, {"cosmic-term", "com.system76.cosmicterm"}},
        {"Hyper", F::terminal, {"hyper"}},
        {"Warp", F::terminal, {"warp-terminal", "warp-terminal-preview", "dev.warp.warp"}},
        {"Zutty", F::terminal, {"zutty"}},
        {"PangoTerm", F::terminal, {"pangoterm"}},
        {"Terminus", F::terminal, {"terminus"}},
        {"Lomiri Terminal", F::terminal, {"lomiri-terminal-app"}},
        // A serial line's terminal: Ctrl+C would reach the program on the other end.
        {"GTKTerm", F::terminal, {"gtkterm"}},
        {"Other terminals",
         F::terminal,
         {"sakura", "terminology", "guake", "tilda", "yakuake", "org.kde.yakuake", "deepin-terminal",
          "io.elementary.terminal", "blackbox", "com.raggesilver.blackbox", "cool-retro-term", "contour",
          "rio", "roxterm", "x-terminal-emulator"}},
        {"xterm, uxterm", F::interruptingTerminal, {"xterm", "uxterm", "debian-xterm", "debian-uxterm"}},
        {"rxvt-unicode (urxvt)",
         F::interruptingTerminal,
         {"urxvt", "rxvt", "urxvt-unicode", "rxvt-unicode", "urxvtc", "urxvtd"}},
        // They copy by selecting, and not every version takes Ctrl+Shift+C as a copy: no key is sent there.
        {"PuTTY, pterm", F::interruptingTerminal, {"pterm", "putty"}},
        // They copy on Ctrl+Insert or on GNUstep's Alt+C; Ctrl+Shift+C reaches their program as Ctrl+C.
        {"Termit", F::interruptingTerminal, {"termit"}},
        // Its window class is every GNUstep program's: it is known by its instance, entry and executable.
        {"GNUstep Terminal", F::interruptingTerminal, {"terminal"}},
        {"Other xterm-like terminals",
         F::interruptingTerminal,
         {"st", "st-256color", "stterm", "eterm", "aterm", "mlterm", "9term", "xgterm", "xiterm+thai",
          "txiterm"}},

        // Its GTK, Lucid and pure-GTK builds, the client that opens frames in a running one, Flatpak and
        // Snap. Emacs inside a terminal (emacs -nw) is the terminal's.
        {"Emacs",
         F::emacs,
         {"emacs", "emacs-gtk", "emacs-lucid", "emacs-pgtk", "emacsclient", "emacs-mail", "emacsclient-mail",
          "org.gnu.emacs"}},

        // Python's editor, a Tk program whose own paste replaces the selection on X11 (it deletes the
        // selection first): written as any program is, not kept to Tk's rules. Its windows show only
        // tkinter's class (Toplevel), so it is known by the name it runs under.
        {"IDLE", F::other, idleNames()},

        {"Nautilus (Files)", F::fileManager, {"nautilus", "org.gnome.nautilus"}},
        {"Dolphin", F::fileManager, {"dolphin", "org.kde.dolphin"}},
        {"Thunar", F::fileManager, {"thunar", "org.xfce.thunar"}},
        {"Nemo", F::fileManager, {"nemo"}},
        {"Caja", F::fileManager, {"caja", "caja-browser"}},
        {"PCManFM", F::fileManager, {"pcmanfm"}},
        {"PCManFM-Qt", F::fileManager, {"pcmanfm-qt"}},
    };
}

const QHash<QString, ApplicationFamily>& familyByIdentity() {
    static const QHash<QString, ApplicationFamily> index = [] {
        QHash<QString, ApplicationFamily> map;
        for (const ApplicationFamilyMember& member : applicationFamilyMembers()) {
            for (const QString& identity : member.identities) map.insert(identity, member.family);
        }
        return map;
    }();
    return index;
}

// The forms a desktop-entry id may take: without ".desktop", and a Snap's "<snap>_<app>" by its snap's and
// its application's name.
QStringList desktopEntryForms(const QString& id) {
    QString name = id.trimmed().toLower();
    if (name.endsWith(QLatin1String(".desktop"))) name.chop(8);
    QStringList result{name};
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    if (underscore > 0 && underscore < name.size() - 1)
        result << name.left(underscore) << name.mid(underscore + 1);
    return result;
}

}  // namespace

const QList<ApplicationFamilyMember>& applicationFamilyMembers() {
    static const QList<ApplicationFamilyMember> members = makeMembers();
    return members;
}

ApplicationFamily applicationFamily(const ApplicationIdentity& identity) {
    QStringList names;
    for (const QString& id : identity.desktopEntries) names << desktopEntryForms(id);
    for (const QString& name : identity.windowClass + identity.executables) names << name.trimmed().toLower();
    const auto& index = familyByIdentity();
    std::optional<ApplicationFamily> first;
    bool terminal = false;
    for (const QString& name : names) {
        const auto it = index.constFind(name);
        if (it == index.constEnd()) continue;
        // Taken for anything else, a terminal gets keys that interrupt the program running in it: any of
        // its names makes it one, and the xterm family's keys, which are never sent, outrank the others'.
        if (*it == ApplicationFamily::interruptingTerminal) return *it;
        terminal = terminal || *it == ApplicationFamily::terminal;
        if (!first) first = *it;
    }
    if (terminal) return ApplicationFamily::terminal;
    if (!first && identity.loadsTk) return ApplicationFamily::tk;
    return first.value_or(ApplicationFamily::other);
}

std::optional<QString> moduleRunByPython(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A script, standard input ("-"), or the options' end: what follows is the program's own.
        if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("--"))
            return std::nullopt;
        if (argument.startsWith(QLatin1String("--"))) continue;
        // Short options may stand together ("-Im"); a value follows its letter, or is the next argument.
        for (qsizetype at = 1; at < argument.size(); ++at) {
            const QChar letter = argument[at];
            if (letter == QLatin1Char('c')) return std::nullopt;
            if (letter != QLatin1Char('m') && letter != QLatin1Char('W') && letter != QLatin1Char('X'))
                continue;
            QString value = argument.mid(at + 1);
            if (value.isEmpty() && ++i < arguments.size()) value = arguments[i];
            if (letter != QLatin1Char('m')) break;
            value = value.section(QLatin1Char('.'), 0, 0).trimmed();
            if (value.isEmpty()) return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}

std::optional<KeyChord> keyChordFor(ApplicationFamily family, KeyChord chord) {
    if (!(chord.flags & keyflag::Command)) return chord;
    switch (family) {
        case ApplicationFamily::terminal:
            // Ctrl+C alone interrupts the terminal's program: its copy and paste keys add Shift.
            chord.flags |= keyflag::Shift;
            return chord;
        case ApplicationFamily::interruptingTerminal:
            return std::nullopt;
        case ApplicationFamily::emacs:
            // Ctrl+C begins a command of its own and Ctrl+V scrolls; nothing pastes over its region.
            if (chord.keyCode != keycode::C) return std::nullopt;
            return KeyChord{keycode::W, (chord.flags & ~keyflag::Command) | keyflag::Option};
        default:
            return chord;
    }
}

}  // namespace quenmar::platform
