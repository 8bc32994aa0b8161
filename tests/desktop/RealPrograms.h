#pragma once

// Real programs people write in, installed from the distribution (scripts/install-deps), as targets of the
// desktop tests: Mousepad and gedit (GTK 3), GNOME Text Editor (GTK 4), Firefox ESR with a local page holding
// a <textarea> and a contenteditable block, and Epiphany (GNOME Web) with the same page's <textarea>. Each
// runs with a home and profile of its own in a temporary folder, is told apart by its process id and stopped
// by it. What a program holds is read through accessibility, which sends no key; selections are made with
// keys, as a person makes them.

#include "platform/Accessibility.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <optional>

namespace quenmar::desktoptest {

enum class RealProgram {
    mousepad,
    gedit,
    firefoxTextarea,
    firefoxContentEditable,
    epiphanyTextarea,
    gnomeTextEditor
};

// A window manager (openbox) for the session while it lives: the programs get the focus and activation a
// desktop gives them. Started only when none runs; stopped by its own process id.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether a window manager runs (this one or another).
    bool running() const;

private:
    QProcess process_;
};

QString realProgramName(RealProgram program);
// Whether the program is installed here (its executable is on the PATH).
bool realProgramInstalled(RealProgram program);

class RealProgramTarget {
public:
    // With `documents` documents open (the editors; the last one in front), GNOME Text Editor's kept in a
    // profile of its own.
    explicit RealProgramTarget(RealProgram program, int documents = 1);
    ~RealProgramTarget();
    RealProgramTarget(const RealProgramTarget&) = delete;
    RealProgramTarget& operator=(const RealProgramTarget&) = delete;

    RealProgram program() const { return program_; }
    bool started() const { return pid_ > 0; }
    std::int32_t pid() const { return pid_; }
    // Seconds from starting the program until its text element had the keyboard focus.
    double startSeconds() const { return startSeconds_; }

    // In front, with the keyboard focus in its text element; the Firefox page's block is chosen by `program`
    // (one Firefox serves both of its blocks).
    bool bringToFront(RealProgram program, double timeout = 20.0);
    // The text element holds `text`, and its first `selectedLength` characters are selected by keys.
    bool prepare(RealProgram program, const QString& text, int selectedLength);

    // The text element's text and selected text, as accessibility reports them: the element that had the
    // focus when prepare() last ran (our own windows may have taken the focus since).
    std::optional<QString> text() const;
    std::optional<QString> selectedText() const;
    // Reads the text every 0.05 s: reading more often would keep the program busy answering.
    bool waitForText(const QString& expected, double timeout = 10.0) const;

    void stop();

private:
    RealProgram program_;
    QTemporaryDir dir_;
    QProcess process_;
    std::int32_t pid_ = 0;
    double startSeconds_ = 0;
    std::shared_ptr<platform::AXElement> element_;
};

// Emacs in a window of its own (the GTK build, `emacs -Q`) on a file of the test's in a temporary folder,
// started under the window manager and stopped by its process id. It shows no text to accessibility: its
// buffer and region are read through its own server (emacsclient, on a socket in that folder), which sends
// no key. The region is selected with keys, as a person selects it.
class EmacsTarget {
public:
    EmacsTarget();
    ~EmacsTarget();
    EmacsTarget(const EmacsTarget&) = delete;
    EmacsTarget& operator=(const EmacsTarget&) = delete;

    static bool installed();
    bool started() const { return pid_ > 0; }
    std::int32_t pid() const { return pid_; }

    // In front; its buffer holds `text` and its first `selectedLength` characters are the active region.
    bool prepare(const QString& text, int selectedLength);
    // The buffer's text, and the active region's (empty when no region is active).
    std::optional<QString> text() const;
    std::optional<QString> region() const;

    void stop();

private:
    // The value of a Lisp expression that gives a string, evaluated by the running Emacs.
    std::optional<QString> evaluate(const QString& expression) const;

    QTemporaryDir dir_;
    QProcess process_;
    std::int32_t pid_ = 0;
};

// A Tk program (the distribution's wish) with one text widget in a window of its own, started under the
// window manager and stopped by its process id. Tk shows nothing to accessibility and names no process on its
// window (no _NET_WM_PID), as Motif, Xaw and Java programs do: it is read with its copy key, Ctrl+C, which
// puts the selection on the clipboard. Its text is set, and its text and selection read, through the
// program's standard input and output, which send no key; the selection is made with keys, as a person
// makes it.
class TkTarget {
public:
    TkTarget();
    ~TkTarget();
    TkTarget(const TkTarget&) = delete;
    TkTarget& operator=(const TkTarget&) = delete;

    static bool installed();
    bool started() const { return pid_ > 0; }
    std::int32_t pid() const { return pid_; }

    // In front; its text is `text` and its first `selectedLength` characters are selected.
    bool prepare(const QString& text, int selectedLength);
    // The widget's text, and its selected text (empty when nothing is selected).
    std::optional<QString> text();
    std::optional<QString> selection();

    void stop();

private:
    // The program's one-line answer to one command.
    std::optional<QString> ask(const QString& command);
    bool activate();

    QTemporaryDir dir_;
    QProcess process_;
    std::int32_t pid_ = 0;
};

// IDLE, Python's editor (the distribution's /usr/bin/idle), on a file of the test's in a temporary folder,
// started under the window manager and stopped by its process id. A Tk program: it shows nothing to
// accessibility and names no process on its window, and its own paste replaces the selection. Its selection
// is seen as the primary selection it exports, and its text as IDLE itself saves it; the selection is made
// with keys, as a person makes it.
class IdleTarget {
public:
    // Opens a file that holds `text`.
    explicit IdleTarget(const QString& text);
    ~IdleTarget();
    IdleTarget(const IdleTarget&) = delete;
    IdleTarget& operator=(const IdleTarget&) = delete;

    static bool installed();
    bool started() const { return pid_ > 0; }
    std::int32_t pid() const { return pid_; }
    // Seconds from starting IDLE until its window was in front.
    double startSeconds() const { return startSeconds_; }

    // In front, with the start of its text selected by keys up to the primary selection being `selected`.
    bool select(const QString& selected);
    // Whether IDLE marks its text as changed since it was opened or saved (its title says so).
    bool waitForChange(double timeout = 10.0);
    // The text as IDLE saves it (Ctrl+S), read once its title says it is saved. IDLE ends a file with a
    // line break.
    std::optional<QString> savedText();

    void stop();

private:
    // Whether its window shows the file as saved (or as changed), and brought to the front where `activate`.
    bool titled(std::optional<bool> saved, bool activate);

    QTemporaryDir dir_;
    QProcess process_;
    std::int32_t pid_ = 0;
    double startSeconds_ = 0;
};

// LibreOffice with the GTK 3 toolkit (what it runs with on GNOME, Xfce and where no desktop is named), on a
// document of the test's written as flat XML in a temporary folder, with a user profile of its own there,
// started under the window manager and stopped by its process group. Its documents' pages, sheets and slides
// make their children as they are asked for: their focused paragraph or cell is reached without walking them.
// What a text holds is read through accessibility, which sends no key; selections are made with keys, as a
// person makes them.
enum class OfficeDocument { writer, calc, impress };

class LibreOfficeTarget {
public:
    // Opens a document of `kind` holding `text` in its first paragraph, first cell or slide's title; a Calc
    // document also fills `filledCells` more cells below its first row (a large sheet).
    LibreOfficeTarget(OfficeDocument kind, const QString& text, int filledCells = 0);
    ~LibreOfficeTarget();
    LibreOfficeTarget(const LibreOfficeTarget&) = delete;
    LibreOfficeTarget& operator=(const LibreOfficeTarget&) = delete;

    static bool installed();
    bool started() const { return pid_ > 0; }
    // The office program's own process (soffice.bin), whose windows and accessibility these are.
    std::int32_t pid() const { return pid_; }
    double startSeconds() const { return startSeconds_; }

    // In front, the focused text (Writer's paragraph, the cell being edited, the title being edited) holding
    // `text` with its first `selectedLength` characters selected by keys.
    bool prepareText(const QString& text, int selectedLength);
    // Calc: the first cell holding `text`, selected as a cell (not being edited).
    bool prepareCell(const QString& text);

    // The text of the element that had the focus when prepareText() last ran, or of the cell prepareCell()
    // selected, and the selected text.
    std::optional<QString> text() const;
    std::optional<QString> selectedText() const;
    bool waitForText(const QString& expected, double timeout = 10.0) const;
    // Whether the program answers keys: a key typed into the focused text shows there (and is taken away).
    bool answersKeys(double timeout = 20.0);

    void stop();

private:
    // Whether the document has the keyboard: the X server's focus is in the document's window and the
    // program's own focus in its view. While the program loads, the focus passes through a start window, the
    // bare frame and nothing: keys pressed then are lost or, in Impress, leave the slide's text edit deaf to
    // BackSpace until it is left.
    bool documentHasTheKeyboard() const;
    // Brings the program to the front until its document has the keyboard.
    bool toTheDocument(double timeout) const;
    bool focusText(double timeout);
    // Calc: the first cell holding `text`, selected as a cell.
    bool typeIntoFirstCell(const QString& text);

    OfficeDocument kind_;
    QString documentName_;
    QTemporaryDir dir_;
    QProcess process_;
    std::int32_t pid_ = 0;
    double startSeconds_ = 0;
    std::shared_ptr<platform::AXElement> element_;
    // prepareCell() ran last: the cell is read by opening it for editing.
    bool cellSelected_ = false;
};

// Presses keys (xdotool key syntax, e.g. "ctrl+1") or types text in whatever window has the focus, as
// another client of the X server would.
bool pressKeys(const QStringList& keys);
bool typeText(const QString& text);

// The bridge program of this build.
QString bridgeProgram();

}  // namespace quenmar::desktoptest
