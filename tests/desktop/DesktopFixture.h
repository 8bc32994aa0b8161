#pragma once

// Shared pieces of the desktop tests: target programs started and stopped by their own process ids,
// bounded waiting, and the text a target reports about itself.

#include "platform/Desktop.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

struct _XDisplay;

namespace quenmar::desktoptest {

enum class Toolkit { gtk, qt };

struct TargetOptions {
    Toolkit toolkit = Toolkit::gtk;
    QString entry;
    QString editor;
    QString focus = QStringLiteral("entry");  // or "editor"
    QString select;                           // selected in the focused widget
    bool accessible = true;                   // false: the program exposes nothing to accessibility
    QStringList windowClass = {};             // WM_CLASS instance and class (GTK only); empty: the default
    QString lie =
        {};  // GTK only: the field reports this kind of selection outside its text (see GtkTarget.c)
    QString role = {};  // GTK only: "terminal": the focused widget tells accessibility it is a terminal
    // A program that starts the target (e.g. "unshare -Urpf": a sandbox of its own); pid() is then the
    // launcher's.
    QStringList launcher = {};
};

// One running target program. Stopped (by its own pid) when destroyed.
class Target {
public:
    explicit Target(const TargetOptions& options);
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    bool started() const { return pid_ > 0; }
    std::int32_t pid() const { return pid_; }
    // The field's and the editor's text as the program last wrote them.
    std::optional<std::pair<QString, QString>> state() const;
    // The key presses the program's window got, one per entry, e.g. "control+shift+c" (GTK only).
    QStringList keysPressed() const;
    // Waits until the program reports this editor (or field) text.
    bool waitForText(const QString& expected, bool editor, double timeout = 5.0) const;
    // Brings the program to the front and waits until the desktop sees its focused element.
    bool bringToFront(double timeout = 5.0);
    void stop();

private:
    TargetOptions options_;
    QTemporaryDir dir_;
    QProcess process_;
    std::int32_t pid_ = 0;
};

// The hostile editor (targets/HostileTarget.c): started with its arguments (without --state, which it adds)
// and, with `accessible` false, hidden from accessibility. Stopped by its own pid when destroyed.
class HostileTarget {
public:
    explicit HostileTarget(const QStringList& arguments, bool accessible = true);
    ~HostileTarget();
    HostileTarget(const HostileTarget&) = delete;
    HostileTarget& operator=(const HostileTarget&) = delete;

    bool started() const { return pid_ > 0; }
    std::int32_t pid() const { return pid_; }
    // The first window's editor text as the program last wrote it.
    std::optional<QString> text() const;
    // Brings the window with this title to the front and waits until its editor has the keyboard focus (and,
    // where the program tells its range, shows its selection; one it hides, `selectionShown` false, is not
    // waited for).
    bool bringToFront(const QString& title = QStringLiteral("Hostile first"), double timeout = 10.0,
                      bool selectionShown = true);

private:
    QTemporaryDir dir_;
    QProcess process_;
    std::int32_t pid_ = 0;
    bool accessible_ = true;
};

// The program that answers every accessibility call late (targets/SlowAnsweringTarget.c), with `windows`
// windows of many objects showing and none active, each call answered `lateMs` late once its drawn surface
// has the focus. Stopped by its own process id when destroyed.
class SlowProgram {
public:
    SlowProgram(int windows, int lateMs);
    ~SlowProgram();
    SlowProgram(const SlowProgram&) = delete;
    SlowProgram& operator=(const SlowProgram&) = delete;

    std::int32_t pid() const { return pid_; }
    // What its surface copies.
    static QString copied() { return QStringLiteral("the surface's copied words"); }
    // Gives its surface the keyboard focus and waits until the program answers late.
    bool focusSurface();
    // When it answered its last call, on the monotonic clock in milliseconds; 0 when it answered none.
    double lastAnswered();

private:
    bool said(const QByteArray& line, double timeout);

    QProcess process_;
    QByteArray out_;
    std::int32_t pid_ = 0;
};

// Polls `condition` while processing events, at most `timeout` seconds.
bool waitUntil(const std::function<bool()>& condition, double timeout = 5.0);

platform::Desktop desktop();

QString testBinary(const QString& name);

// Whether the X server's input focus is in `window` (a top-level window's id) or a window inside it: where
// the keys typed go, whatever the toolkit believes.
bool inputFocusWithin(unsigned long window);
// Whether a pop-up of process `pid` (a menu, which the window manager does not manage) has the X server's
// input focus: keys typed now go to it.
bool popUpHasTheKeyboard(qint64 pid);

// Runs a program to its end while this process keeps serving its own clipboard; standard output, or
// nothing when it could not run or did not end in time.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
std::optional<Run> runProgram(const QString& program, const QStringList& arguments,
                              const QByteArray& input = {}, double timeout = 20.0);

// The session's input counters as another process reads them.
std::optional<QList<std::uint32_t>> countersFromAnotherProcess();

// Another application (a GTK program) that owns the clipboard with this text (and HTML) until it is
// destroyed. Waits for it without running the event loop.
class ClipboardOwner {
public:
    explicit ClipboardOwner(const QByteArray& text, const QByteArray& html = {});
    ~ClipboardOwner();
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    bool started() const { return started_; }
    std::int32_t pid() const { return std::int32_t(process_.processId()); }

private:
    QTemporaryDir dir_;
    QProcess process_;
    bool started_ = false;
};

// Another program that reads the clipboard's text whenever its owner changes, as a clipboard manager does
// (targets/ClipboardTool.c "watch"), until it is destroyed.
class ClipboardManager {
public:
    ClipboardManager();
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    bool started() const { return started_; }
    // The texts it read, one a line, in order.
    QStringList texts() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    bool started_ = false;
};

// Another application (a plain X client) that owns the clipboard and misbehaves as its arguments say (see
// targets/HostileClipboardOwner.c: --delay, --types, --size, --bogus, --silent) until it is destroyed.
// The ways a hostile clipboard owner misbehaves: answering after the time an answer may take, answering
// each of 40 types just in time, offering 60 types of 4 MiB, listing 200,000 targets the X server never
// made, never answering.
struct HostileClipboardKind {
    const char* name;
    QStringList arguments;
};
QList<HostileClipboardKind> hostileClipboardKinds();
// The text every hostile owner offers.
inline const QString kHostileOwnersText = QStringLiteral("the hostile owner's text");

class HostileClipboardOwner {
public:
    explicit HostileClipboardOwner(const QStringList& arguments);
    ~HostileClipboardOwner();
    HostileClipboardOwner(const HostileClipboardOwner&) = delete;
    HostileClipboardOwner& operator=(const HostileClipboardOwner&) = delete;

    bool started() const { return started_; }

private:
    QProcess process_;
    bool started_ = false;
};

// How this thread waits for another program's read: in the event loop in the slices the selection library
// waits in, or blocked, its event loop standing still.
enum class WhileReadElsewhere { eventLoopTurns, threadBlocked };
// The clipboard's text as another application (a GTK program) reads it, while this thread waits as `wait`
// says; nothing when the read failed. `launcher` (a program and its arguments) starts the reader inside it,
// e.g. in a process namespace of its own.
std::optional<QByteArray> clipboardTextReadElsewhere(
    double timeout = 20.0, const QStringList& launcher = {},
    WhileReadElsewhere wait = WhileReadElsewhere::eventLoopTurns);

// The running processes of the clipboard keeper program on this display.
QList<int> clipboardKeepers();

// Whether `pasteboard` holds `rewrite` staged by us in the person's place (our staged marker with it).
bool rewriteStaged(platform::Pasteboard& pasteboard, const QString& rewrite);

// Whether process `pid` catches `signal` (from its status in /proc).
bool catchesSignal(qint64 pid, int signal);

// A clipboard manager that never answers: it owns the manager's selection and lets every request wait, so a
// program that ends hands its clipboard over to it in vain for as long as it waits for an answer. Tells
// whether anyone asked it to take the clipboard over.
class SilentClipboardManager {
public:
    SilentClipboardManager();
    ~SilentClipboardManager();
    SilentClipboardManager(const SilentClipboardManager&) = delete;
    SilentClipboardManager& operator=(const SilentClipboardManager&) = delete;

    bool owns() const;
    bool asked();

private:
    ::_XDisplay* display_;
    unsigned long window_ = 0;
    unsigned long manager_ = 0;
    bool asked_ = false;
};

// A key held down (by its key symbol's name, "Control_L"), as a person holds one, until released or
// destroyed: XTest on a connection of its own, so each press is on the X server when a call returns.
class HeldKey {
public:
    explicit HeldKey(const char* name);
    ~HeldKey();
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

    bool held() const { return down_; }
    // Presses and releases another key (by its key symbol's name) while this one stays down.
    bool tap(const char* name);
    void release();

private:
    ::_XDisplay* display_;
    unsigned keycode_ = 0;
    bool down_ = false;
};

// Presses a key or a mouse button the way another client of the X server would.
bool simulateUserKey(const QString& key = QStringLiteral("shift"));
bool simulateUserClick(int button);
// The person presses the hot key (Super+Shift+R) through XTest, held by a grab of its own as the tray holds
// it, so that it reaches no program's window: it types nothing. Whether the grab got it.
bool pressTheHotKey();
// A person's key chords (xdotool syntax, e.g. "ctrl+c"), pressed in turn through XTest as an assistive tool
// types, once the X input focus is within `window` (a top-level window's id): they reach that program.
bool simulateUserKeys(const QStringList& chords, unsigned long window, double timeout = 5.0);

// A program a person copies in (targets/HostileClipboardOwner.c --on-key): a window that takes the clipboard
// when Ctrl+C is pressed in it, its copy misbehaving as the other arguments say (--delay, --text,
// --text-bytes, --incr). Stopped by its own pid when destroyed.
class CopyingProgram {
public:
    explicit CopyingProgram(const QStringList& arguments = {});
    ~CopyingProgram();
    CopyingProgram(const CopyingProgram&) = delete;
    CopyingProgram& operator=(const CopyingProgram&) = delete;

    bool started() const { return started_; }
    std::int32_t pid() const { return std::int32_t(process_.processId()); }
    // Brings its window to the front and copies there by the person's hand (Ctrl+C through XTest); whether
    // it took the clipboard within `timeout`.
    bool copyByHand(double timeout = 10.0);

private:
    QProcess process_;
    QByteArray output_;
    bool started_ = false;
};

// The person copies `text` by hand next (Ctrl+C in a program of its own, which serves it until this goes):
// whatever of ours still keeps the clipboard lets go of it. A program that takes the clipboard by itself is
// no copy of theirs: while a rewrite of ours waits for its paste, it gives way.
class CopiedByHand {
public:
    explicit CopiedByHand(const QByteArray& text);
    bool copied() const { return copied_; }

private:
    CopyingProgram program_;
    bool copied_ = false;
};

}  // namespace quenmar::desktoptest
