// The one table of Linux program families, over the names Linux knows a program by.

#include "platform/KeyEvents.h"
#include "platform/linux/ApplicationFamilies.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

#include <QSet>

namespace quenmar::platform::linux_application_families_test {
namespace {

using F = ApplicationFamily;

TEST(LinuxApplicationFamilies, EveryNameAProgramGoesByFindsItsFamily) {
    struct Case {
        ApplicationIdentity identity;
        ApplicationFamily expected;
    };
    const Case cases[] = {
        // What Debian's own programs show: desktop entry, WM_CLASS, executable.
        {{{"firefox-esr"}, {"Navigator", "firefox-esr"}, {"firefox-esr"}}, F::browser},
        {{{}, {"Navigator", "Firefox-esr"}, {}}, F::browser},
        {{{}, {}, {"firefox-esr"}}, F::browser},
        {{{"org.xfce.mousepad"}, {"mousepad", "Mousepad"}, {"mousepad"}}, F::other},
        {{{"org.gnome.gedit"}, {"gedit", "Gedit"}, {"gedit"}}, F::other},
        {{{}, {"xterm", "XTerm"}, {"xterm"}}, F::interruptingTerminal},
        {{{"debian-uxterm"}, {"uxterm", "UXTerm"}, {"xterm"}}, F::interruptingTerminal},
        {{{}, {"urxvt", "URxvt"}, {"urxvt"}}, F::interruptingTerminal},
        {{{"org.gnome.Terminal"}, {"gnome-terminal-server", "Gnome-terminal"}, {"gnome-terminal-server"}},
         F::terminal},
        {{{"org.gnome.Console"}, {"kgx", "Kgx"}, {"kgx"}}, F::terminal},
        {{{"org.kde.konsole.desktop"}, {}, {}}, F::terminal},
        {{{}, {"xfce4-terminal", "Xfce4-terminal"}, {}}, F::terminal},
        {{{}, {"Alacritty", "Alacritty"}, {"alacritty"}}, F::terminal},
        {{{}, {}, {"wezterm-gui"}}, F::terminal},
        {{{}, {"foot", "foot"}, {"footclient"}}, F::terminal},
        {{{"com.mitchellh.ghostty"}, {}, {}}, F::terminal},
        // Terminals of recent desktops and of their own makers.
        {{{"org.gnome.Ptyxis"}, {"ptyxis", "Ptyxis"}, {"ptyxis"}}, F::terminal},
        {{{"app.devsuite.Ptyxis.desktop"}, {}, {}}, F::terminal},
        {{{}, {"tabby", "Tabby"}, {"tabby"}}, F::terminal},
        {{{"com.system76.CosmicTerm"}, {}, {"cosmic-term"}}, F::terminal},
        {{{}, {"hyper", "Hyper"}, {}}, F::terminal},
        {{{"dev.warp.Warp"}, {"dev.warp.Warp", "dev.warp.Warp"}, {"warp-terminal"}}, F::terminal},
        {{{}, {"pterm", "Pterm"}, {"pterm"}}, F::interruptingTerminal},
        {{{}, {"putty", "Putty"}, {}}, F::interruptingTerminal},
        // Debian's other terminals, as they show themselves: without accessibility, their names are all
        // that tells them from a program a Ctrl+C would only copy in.
        {{{}, {"Zutty", "Zutty"}, {"zutty"}}, F::terminal},
        {{{"zutty"}, {}, {}}, F::terminal},
        {{{"pangoterm"}, {"pangoterm", "Pangoterm"}, {"pangoterm"}}, F::terminal},
        {{{}, {"terminus", "Terminus"}, {"terminus"}}, F::terminal},
        {{{"lomiri-terminal-app"}, {}, {"lomiri-terminal-app"}}, F::terminal},
        {{{"gtkterm"}, {"gtkterm", "Gtkterm"}, {"gtkterm"}}, F::terminal},
        {{{"qterminal-drop"}, {}, {}}, F::terminal},
        {{{"termit"}, {"termit", "Termit"}, {"termit"}}, F::interruptingTerminal},
        {{{"Terminal"}, {"Terminal", "GNUstep"}, {"Terminal"}}, F::interruptingTerminal},
        {{{}, {}, {"stterm"}}, F::interruptingTerminal},
        {{{}, {"xgterm", "XGterm"}, {"xgterm"}}, F::interruptingTerminal},
        {{{"xiterm+thai"}, {}, {}}, F::interruptingTerminal},
        {{{}, {}, {"txiterm"}}, F::interruptingTerminal},
        // A script's interpreter is not the program; the name it runs under is.
        {{{}, {}, {"python3.11", "terminator"}}, F::terminal},
        {{{"org.gnome.Nautilus"}, {"org.gnome.Nautilus", "Org.gnome.Nautilus"}, {"nautilus"}},
         F::fileManager},
        {{{}, {"Thunar", "Thunar"}, {"thunar"}}, F::fileManager},
        {{{}, {"pcmanfm-qt", "pcmanfm-qt"}, {}}, F::fileManager},
        {{{"caja-browser"}, {}, {}}, F::fileManager},
        {{{}, {"code", "Code"}, {"code"}}, F::codeEditor},
        {{{}, {"code-oss", "Code - OSS"}, {}}, F::codeEditor},
        {{{}, {"vscodium", "VSCodium"}, {"codium"}}, F::codeEditor},
        {{{}, {"google-chrome", "Google-chrome"}, {"chrome"}}, F::browser},
        {{{}, {"brave-browser", "Brave-browser"}, {"brave"}}, F::browser},
        {{{"microsoft-edge"}, {}, {"msedge"}}, F::browser},
        {{{}, {"vivaldi-stable", "Vivaldi-stable"}, {"vivaldi-bin"}}, F::browser},
        {{{"org.gnome.Epiphany"}, {"epiphany", "Epiphany"}, {"epiphany-browser"}}, F::browser},
        {{{}, {"librewolf", "LibreWolf"}, {}}, F::browser},
        {{{}, {"opera", "Opera"}, {}}, F::browser},
        {{{}, {"chromium", "Chromium"}, {"chromium"}}, F::browser},
        // Flatpak ids, Snap entries ("<snap>_<app>"), any case.
        {{{"org.mozilla.firefox"}, {}, {}}, F::browser},
        {{{"io.gitlab.librewolf-community"}, {}, {}}, F::browser},
        {{{"com.google.Chrome"}, {}, {}}, F::browser},
        {{{"com.visualstudio.code"}, {}, {}}, F::codeEditor},
        {{{"com.vscodium.codium.desktop"}, {}, {}}, F::codeEditor},
        {{{"firefox_firefox.desktop"}, {}, {}}, F::browser},
        {{{"chromium_chromium"}, {}, {}}, F::browser},
        // Emacs: Debian's GTK build, a frame emacsclient opened, the Lucid build, Flatpak and Snap.
        {{{"emacs"}, {"emacs", "Emacs"}, {"emacs-gtk", "emacs"}}, F::emacs},
        {{{"emacsclient.desktop"}, {"emacs", "Emacs"}, {}}, F::emacs},
        {{{}, {"emacs", "Emacs"}, {"emacs-lucid"}}, F::emacs},
        {{{"org.gnu.emacs"}, {}, {}}, F::emacs},
        {{{"emacs_emacs"}, {}, {}}, F::emacs},
        // Emacs inside a terminal is the terminal's.
        {{{"org.gnome.Terminal"}, {"gnome-terminal-server", "Gnome-terminal"}, {"emacs"}}, F::terminal},
        // A Tk program is known by the library it loads, under whatever interpreter runs it (wish, a tkinter
        // script), as Debian's show themselves; a name the table knows still decides.
        {{{}, {"target.tcl", "Target.tcl"}, {"wish8.6", "wish"}, true}, F::tk},
        {{{}, {"tk", "Tk"}, {"python3.11", "python3"}, true}, F::tk},
        {{{}, {"xterm", "XTerm"}, {"xterm"}, true}, F::interruptingTerminal},
        {{{}, {"tk", "Tk"}, {"python3.11", "python3"}, false}, F::other},
        // IDLE is a Tk program whose own paste replaces the selection: any program's rules, however it
        // was started (Debian's idle and idle-python3.11, Python's idle3.12, python3 -m idlelib). Its
        // windows show only tkinter's class.
        {{{}, {"!listedtoplevel", "Toplevel"}, {"python3.11", "idle"}, true}, F::other},
        {{{}, {"!listedtoplevel", "Toplevel"}, {"python3.11", "idle-python3.11"}, true}, F::other},
        {{{}, {"!listedtoplevel", "Toplevel"}, {"python3.12", "idle3.12"}, true}, F::other},
        {{{}, {"!listedtoplevel", "Toplevel"}, {"python3.11", "python3", "idlelib"}, true}, F::other},
        {{{}, {"idle", "Idle"}, {"python3.11"}, true}, F::other},
        {{{"code_code"}, {}, {}}, F::codeEditor},
        {{{"ALACRITTY_alacritty"}, {}, {}}, F::terminal},
        // A terminal's name wins over any other family's: a terminal with a browser's or an editor's class
        // (an Electron program's, say) gets a terminal's keys; the xterm family's, which are none, win
        // over the other terminals'.
        {{{"org.mozilla.firefox"}, {"Navigator", "firefox"}, {"hyper"}}, F::terminal},
        {{{}, {"code", "Code"}, {"tabby"}}, F::terminal},
        {{{"org.kde.dolphin"}, {"konsole", "konsole"}, {}}, F::terminal},
        {{{"org.gnome.Terminal"}, {"xterm", "XTerm"}, {}}, F::interruptingTerminal},
        // Otherwise the first name the table knows decides, desktop entries first.
        {{{"org.example.Unknown", "org.kde.dolphin"}, {"code", "Code"}, {}}, F::fileManager},
        {{{}, {"chromium", "Chromium"}, {"code"}}, F::browser},
        // A name that merely contains a program's name is not that program; an underscore elsewhere than in
        // a desktop entry is no Snap form.
        {{{}, {"xterm-notes", "XtermNotes"}, {}}, F::other},
        {{{}, {"my_st", "St_notes"}, {"notes_st"}}, F::other},
        {{{"firefox-notes"}, {}, {}}, F::other},
        {{}, F::other},
    };
    for (const Case& c : cases) {
        const QString names = (c.identity.desktopEntries + c.identity.windowClass + c.identity.executables)
                                  .join(QLatin1Char(','));
        EXPECT_EQ(applicationFamily(c.identity), c.expected) << names.toStdString();
    }
}

// An interpreter's own name says nothing of the program it runs: the module it runs does. Options may
// stand together or carry values; a script, a command or standard input runs no module.
TEST(LinuxApplicationFamilies, TheModuleAPythonInterpreterRunsNamesItsProgram) {
    const struct {
        QStringList arguments;
        std::optional<QString> module;
    } cases[] = {
        {{"-m", "idlelib", "/tmp/note.py"}, QStringLiteral("idlelib")},
        {{"-midlelib.idle"}, QStringLiteral("idlelib")},
        {{"-I", "-X", "dev", "-W", "ignore", "-m", "idlelib"}, QStringLiteral("idlelib")},
        {{"-Im", "idlelib"}, QStringLiteral("idlelib")},
        {{"-Wdefault", "-m", "idlelib"}, QStringLiteral("idlelib")},
        {{"/usr/bin/idle", "-m", "idlelib"}, std::nullopt},
        {{"-c", "import idlelib", "-m", "idlelib"}, std::nullopt},
        {{"-Ic", "-m idlelib"}, std::nullopt},
        {{"-W", "-m", "idlelib"}, std::nullopt},
        {{"-", "-m", "idlelib"}, std::nullopt},
        {{"--", "-m", "idlelib"}, std::nullopt},
        {{"-m"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(moduleRunByPython(c.arguments), c.module)
            << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

// The copy and paste chords each family is sent: a terminal's own, Emacs's copy key, and none where the
// chord would do something else (interrupt a terminal's program; scroll Emacs, whose paste would go beside
// its region anyway). Keys without Command go as they are.
TEST(LinuxApplicationFamilies, EachFamilyGetsItsOwnCopyAndPasteKeys) {
    using namespace keycode;
    using namespace keyflag;
    const struct {
        ApplicationFamily family;
        KeyChord chord;
        std::optional<KeyChord> sent;
    } cases[] = {
        {F::other, {C, Command}, KeyChord{C, Command}},
        {F::browser, {V, Command}, KeyChord{V, Command}},
        {F::terminal, {C, Command}, KeyChord{C, Command | Shift}},
        {F::terminal, {V, Command}, KeyChord{V, Command | Shift}},
        {F::interruptingTerminal, {C, Command}, std::nullopt},
        {F::interruptingTerminal, {Delete, 0}, KeyChord{Delete, 0}},
        {F::emacs, {C, Command}, KeyChord{W, Option}},
        {F::emacs, {V, Command}, std::nullopt},
        {F::emacs, {Delete, 0}, KeyChord{Delete, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.family));
        SCOPED_TRACE(c.chord.keyCode);
        EXPECT_EQ(keyChordFor(c.family, c.chord), c.sent);
    }
}

TEST(LinuxApplicationFamilies, EveryNameBelongsToOneMemberAndIsWrittenInLowerCase) {
    QSet<QString> seen;
    for (const ApplicationFamilyMember& member : applicationFamilyMembers()) {
        EXPECT_FALSE(member.identities.isEmpty()) << member.name.toStdString();
        for (const QString& name : member.identities) {
            EXPECT_EQ(name, name.toLower()) << name.toStdString();
            EXPECT_FALSE(seen.contains(name)) << name.toStdString();
            seen.insert(name);
        }
    }
}

}  // namespace
}  // namespace quenmar::platform::linux_application_families_test
