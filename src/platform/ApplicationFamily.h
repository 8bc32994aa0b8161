#pragma once

// The kinds of programs whose selection is read or written differently: browsers and code editors expose
// text that cannot be trusted for the selection, terminals report selected text without a real selection and
// copy on other keys, and file managers have no text selection worth reading.

namespace quenmar::platform {

enum class ApplicationFamily {
    other,
    browser,
    codeEditor,
    terminal,              // copies and pastes with Ctrl+Shift+C / Ctrl+Shift+V
    interruptingTerminal,  // no copy keys at all: Ctrl+C, with any other modifier, interrupts its program
    fileManager,
};

inline bool isTerminal(ApplicationFamily family) {
    return family == ApplicationFamily::terminal || family == ApplicationFamily::interruptingTerminal;
}

}  // namespace quenmar::platform
