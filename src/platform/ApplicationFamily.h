#pragma once

// The kinds of programs whose selection is read or written differently: browsers and code editors expose
// text that cannot be trusted for the selection, terminals report selected text without a real selection and
// copy on other keys, Emacs copies on keys of its own and pastes beside its selection (as Tk's text and
// classic entry fields do), and file managers have no text selection worth reading.

namespace quenmar::platform {

enum class ApplicationFamily {
    other,
    browser,
    codeEditor,
    terminal,              // copies and pastes with Ctrl+Shift+C / Ctrl+Shift+V
    interruptingTerminal,  // no copy keys at all: Ctrl+C, with any other modifier, interrupts its program
    fileManager,
    // Emacs in a window of its own: Ctrl+C begins a command there, and its copy key is Alt+W (M-w). Its
    // paste (yank) goes in at the cursor beside the selected region rather than over it, unless the person
    // turned Delete Selection mode on, which nothing outside it can see.
    emacs,
    // A Tk program (wish, a tkinter program) the table names no other way: it shows nothing to accessibility
    // and copies on Ctrl+C, and on X11 Tk's text and classic entry fields paste at the cursor beside the
    // selected text. Its themed entry replaces the selection, but nothing outside tells which field has the
    // focus. IDLE is no member: its own paste replaces the selection, and the table names it.
    tk,
};

inline bool isTerminal(ApplicationFamily family) {
    return family == ApplicationFamily::terminal || family == ApplicationFamily::interruptingTerminal;
}

}  // namespace quenmar::platform
