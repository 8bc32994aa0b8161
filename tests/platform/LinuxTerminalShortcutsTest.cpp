/*
 * Checks, row by row, that the names in a window's class list select the expected copy chord
 * style, with standard as the answer for an empty list and for names that match no known terminal.
 */
#include "platform/linux/TerminalShortcuts.h"

#include <gtest/gtest.h>

using quenmar::platform::ShortcutStyle;
using quenmar::platform::shortcutStyleForWindowClass;

TEST(LinuxTerminalShortcuts, WindowClassDecidesWhichChordCopies) {
    struct Case {
        QStringList wmClass;
        ShortcutStyle expected;
    };
    const Case cases[] = {
        {{"gedit", "Gedit"}, ShortcutStyle::standard},
        {{"gnome-terminal-server", "Gnome-terminal"}, ShortcutStyle::terminalShifted},
        {{"konsole", "konsole"}, ShortcutStyle::terminalShifted},
        {{"Alacritty", "Alacritty"}, ShortcutStyle::terminalShifted},
        {{"kitty", "kitty"}, ShortcutStyle::terminalShifted},
        {{"xterm", "XTerm"}, ShortcutStyle::terminalInterrupts},
        {{"urxvt", "URxvt"}, ShortcutStyle::terminalInterrupts},
        {{"st-256color", "St"}, ShortcutStyle::terminalInterrupts},
        {{}, ShortcutStyle::standard},
        // A name that merely contains a terminal's name is not that terminal.
        {{"xterm-notes", "XtermNotes"}, ShortcutStyle::standard},
    };
    for (const Case& c : cases) {
        // A mismatch doesn't stop the loop, so one run reports each wrong row; the joined names
        // tell which, and the empty list prints as nothing.
        EXPECT_EQ(shortcutStyleForWindowClass(c.wmClass), c.expected) << c.wmClass.join(',').toStdString();
    }
}
