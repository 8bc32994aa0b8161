/*
 * Drives real X11 programs and simulated key presses for desktop tests, then reports what those
 * programs saw. Helper programs run as child processes: the constructors start them and wait for a
 * "ready" line on standard output, and later results come back through further output lines or
 * through files whose paths are passed as arguments. Most waits go through waitUntil(), which
 * keeps this process's event loop running so that it can answer requests while a condition is
 * polled; the clipboard programs are started without it. Input comes from xdotool or XTest and
 * lands wherever the X focus is, so a window has to be activated and hold the focus before keys
 * are sent. Destructors end what the constructors started.
 */
#include "DesktopFixture.h"

#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/linux/X11HotKeys.h"
#include "platform/linux/X11Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <signal.h>
#include <sys/stat.h>

// Xlib's macros after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quenmar::desktoptest {

// Opens its own connection to the X server, so the answer doesn't depend on any state Qt has
// cached. It is false when there is no display or nothing has the focus.
bool inputFocusWithin(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    bool within = false;
    // From the focus up to the root: the window asked about, or none of its ancestors is it.
    while (focus != None && focus != PointerRoot && !within) {
        // Tested before the root check below, so asking about the root window itself also gives
        // true when the walk reaches it.
        within = focus == window;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, focus, &root, &parent, &children, &count)) break;
        // Xlib allocates the child list and leaves it to the caller to free; it is null for a
        // window without children.
        if (children) XFree(children);
        if (focus == root) break;
        focus = parent;
    }
    XCloseDisplay(d);
    return within;
}

// True if the focused window, or one of its ancestors below the root, is override-redirect and
// names this pid in _NET_WM_PID. An override-redirect window that names another pid doesn't end
// the walk.
bool popUpHasTheKeyboard(qint64 pid) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    bool popUp = false;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    // From the focus up to the top-level window: a pop-up is one the window manager leaves alone.
    while (focus != None && focus != PointerRoot && !popUp) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(d, focus, &attributes) && attributes.override_redirect) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // Xlib hands back format 32 items as C longs, whatever the width of a long, so the
            // value is read as an unsigned long and not as a 32-bit integer. The type, format and
            // count rule out a missing or malformed property before the data is read.
            popUp = XGetWindowProperty(d, focus, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                       &after, &data) == Success &&
                    data && count == 1 && format == 32 &&
                    qint64(*reinterpret_cast<unsigned long*>(data)) == pid;
            if (data) XFree(data);
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(d, focus, &root, &parent, &children, &childCount)) break;
        if (children) XFree(children);
        if (parent == root) break;
        focus = parent;
    }
    XCloseDisplay(d);
    return popUp;
}

// pid_ is set only once the program has said "ready", within 15 seconds; focusSurface() relies on
// it being positive.
SlowProgram::SlowProgram(int windows, int lateMs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The sanitizer options of the test run are meant for this process and would otherwise be
    // inherited by the child.
    env.remove(QStringLiteral("ASAN_OPTIONS"));
    env.remove(QStringLiteral("LSAN_OPTIONS"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(testBinary(QStringLiteral("quenmar_slow_answering_target")),
                   {QStringLiteral("--windows"), QString::number(windows), QStringLiteral("--late"),
                    QString::number(lateMs)});
    if (process_.waitForStarted(5000) && said("ready", 15.0)) pid_ = std::int32_t(process_.processId());
}

SlowProgram::~SlowProgram() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

// Activation is retried, since the window may not be there at the first attempt. After that the
// program's own "slow" line is awaited, so a true result means that the program has reported it
// and is still running.
bool SlowProgram::focusSurface() {
    auto* workspace = static_cast<platform::X11Workspace*>(desktop().workspace);
    return pid_ > 0 &&
           waitUntil([&] { return workspace->activateWindow(pid_, QStringLiteral("Slow surface")); }, 5.0) &&
           said("slow", 5.0);
}

// The largest number on any "answered" line so far, or 0 without one. out_ is shared with said()
// and keeps everything read, so lines that arrived during an earlier wait still count. The prefix
// is nine characters long: "answered 12.5" leaves "12.5".
double SlowProgram::lastAnswered() {
    out_ += process_.readAllStandardOutput();
    const QList<QByteArray> lines = out_.split('\n');
    double last = 0;
    // The last piece is a line not yet ended.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith("answered ")) last = std::max(last, lines[i].mid(9).toDouble());
    }
    return last;
}

// Looks through all the output so far, so a line printed before the call counts too. The wait also
// ends when the program exits, and the result is then false even if the line was printed.
bool SlowProgram::said(const QByteArray& line, double timeout) {
    return waitUntil(
               [&] {
                   out_ += process_.readAllStandardOutput();
                   return out_.split('\n').contains(line) || process_.state() != QProcess::Running;
               },
               timeout) &&
           process_.state() == QProcess::Running;
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last pass of the event loop. The timeout is in seconds and is checked only
// between calls: a condition that blocks lengthens the wait.
bool waitUntil(const std::function<bool()>& condition, double timeout) {
    auto& clock = platform::systemClock();
    const double deadline = clock.now() + timeout;
    while (true) {
        if (condition()) return true;
        if (clock.now() >= deadline) return false;
        clock.runEventLoop(0.01);
    }
}

platform::Desktop desktop() {
    return platform::systemDesktop();
}

QString testBinary(const QString& name) {
    return QStringLiteral(QUENMAR_TEST_BIN_DIR "/") + name;
}

namespace {

// Starts a target program of the tests and waits until it says "ready"; its pid, or 0.
std::int32_t startTarget(QProcess& process, const QString& name, const QStringList& arguments,
                         const QProcessEnvironment& env, double timeout, const QStringList& launcher = {}) {
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (launcher.isEmpty()) {
        process.start(testBinary(name), arguments);
    } else {
        // The launcher's own arguments come first, then the target's path, then the target's
        // arguments: {"a", "-b"} runs a -b <target> <arguments>.
        process.start(launcher.first(), launcher.mid(1) << testBinary(name) << arguments);
    }
    if (!process.waitForStarted(5000)) return 0;
    QByteArray out;
    const bool ready = waitUntil(
        [&] {
            // Output can arrive in pieces, so it is collected and searched as a whole. The newline
            // in "ready\n" keeps a longer word that starts the same way from matching.
            out += process.readAllStandardOutput();
            return out.contains("ready\n") || process.state() != QProcess::Running;
        },
        timeout);
    // This is the pid of the process QProcess started. With a launcher it is the target's pid only
    // if the launcher replaces itself with the target.
    return ready && process.state() == QProcess::Running ? static_cast<std::int32_t>(process.processId()) : 0;
}

}  // namespace

// Starts the GTK or Qt target with its texts as arguments and with a state file in dir_ that
// state() reads back. Options inside the GTK branch have no effect on the Qt target.
Target::Target(const TargetOptions& options) : options_(options) {
    QStringList args = {QStringLiteral("--entry"),  options.entry,
                        QStringLiteral("--editor"), options.editor,
                        QStringLiteral("--focus"),  options.focus,
                        QStringLiteral("--state"),  dir_.filePath(QStringLiteral("state"))};
    if (!options.select.isEmpty()) args << QStringLiteral("--select") << options.select;
    if (options.toolkit == Toolkit::gtk) {
        args << QStringLiteral("--keys") << dir_.filePath(QStringLiteral("keys"));
        if (!options.lie.isEmpty()) args << QStringLiteral("--lie") << options.lie;
        if (!options.role.isEmpty()) args << QStringLiteral("--role") << options.role;
        // Used only when both parts, name and class, are given; a list of any other length is
        // ignored.
        if (options.windowClass.size() == 2) {
            args << QStringLiteral("--name=") + options.windowClass[0]
                 << QStringLiteral("--class=") + options.windowClass[1];
        }
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes the Qt target an X11 client, which the X11 workspace code needs in order to find and
    // activate its window.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!options.accessible) {
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));      // GTK
        env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("0"));  // Qt
    }
    env.remove(QStringLiteral("ASAN_OPTIONS"));
    env.remove(QStringLiteral("LSAN_OPTIONS"));
    pid_ = startTarget(process_,
                       options.toolkit == Toolkit::gtk ? QStringLiteral("quenmar_gtk_target")
                                                       : QStringLiteral("quenmar_qt_target"),
                       args, env, 15.0, options.launcher);
}

Target::~Target() {
    stop();
}

// A second call finds no running process and only clears pid_ again, so a test may stop the
// program itself before the destructor does.
void Target::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    pid_ = 0;
}

// The file holds the entry's text, a NUL and the editor's text: "ab", NUL, "cd" gives the pair
// "ab" and "cd". Without a NUL there is no result, so a file that isn't there yet or has only its
// first part is not mistaken for empty texts.
std::optional<std::pair<QString, QString>> Target::state() const {
    QFile f(dir_.filePath(QStringLiteral("state")));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray all = f.readAll();
    const qsizetype nul = all.indexOf('\0');
    if (nul < 0) return std::nullopt;
    return std::make_pair(QString::fromUtf8(all.left(nul)), QString::fromUtf8(all.mid(nul + 1)));
}

QStringList Target::keysPressed() const {
    QFile f(dir_.filePath(QStringLiteral("keys")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The whole text must match exactly. A state that can't be read yet counts as not matching, and
// the wait goes on.
bool Target::waitForText(const QString& expected, bool editor, double timeout) const {
    return waitUntil(
        [&] {
            auto s = state();
            return s && (editor ? s->second : s->first) == expected;
        },
        timeout);
}

// Activation and focus are separate waits, each with the full timeout, so the call can take twice
// that long. Without accessibility the focused element can't be asked for, and activation alone is
// the answer.
bool Target::bringToFront(double timeout) {
    if (!started()) return false;
    auto d = desktop();
    if (!waitUntil([&] { return d.workspace->activate(pid_); }, timeout)) return false;
    if (!options_.accessible) return true;
    // A window that was closing as this one came up (the last test's program) may have the focus given back
    // to it: asked again each second until the focus is ours.
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    return waitUntil(
        [&] {
            if (sinceAsked.elapsed() >= 1000) {
                d.workspace->activate(pid_);
                sinceAsked.restart();
            }
            auto focused =
                d.accessibility->systemWideElement()->copyAttributeValue(platform::ax::FocusedUIElement);
            if (!focused.ok()) return false;
            auto element = std::get_if<platform::AXElementRef>(&focused.value);
            std::int32_t pid = 0;
            // processIdentifier() returns 0 on success and puts the pid in its argument, so both
            // the return value and the pid are checked.
            return element && *element && (*element)->processIdentifier(pid) == 0 && pid == pid_;
        },
        timeout);
}

// accessible_ is kept because bringToFront() can check the focused element only for a program that
// shows itself to accessibility.
HostileTarget::HostileTarget(const QStringList& arguments, bool accessible) : accessible_(accessible) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!accessible) env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.remove(QStringLiteral("ASAN_OPTIONS"));
    env.remove(QStringLiteral("LSAN_OPTIONS"));
    // A long document takes the editor a while to lay out.
    pid_ = startTarget(
        process_, QStringLiteral("quenmar_hostile_target"),
        QStringList(arguments) << QStringLiteral("--state") << dir_.filePath(QStringLiteral("state")), env,
        30.0);
}

HostileTarget::~HostileTarget() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// Only the part after the first NUL is returned; what comes before it is dropped. A missing file
// or one without a NUL gives no result, as opposed to an empty text.
std::optional<QString> HostileTarget::text() const {
    QFile f(dir_.filePath(QStringLiteral("state")));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray all = f.readAll();
    const qsizetype nul = all.indexOf('\0');
    if (nul < 0) return std::nullopt;
    return QString::fromUtf8(all.mid(nul + 1));
}

bool HostileTarget::bringToFront(const QString& title, double timeout, bool selectionShown) {
    if (!started()) return false;
    auto d = desktop();
    auto* workspace = static_cast<platform::X11Workspace*>(d.workspace);
    if (!waitUntil([&] { return workspace->activateWindow(pid_, title); }, timeout)) return false;
    if (!accessible_) return true;
    // The program names the window's editor as focused once it has taken in the activation: with two
    // windows, the one whose editor holds the selection.
    return waitUntil(
        [&] {
            auto focused =
                d.accessibility->systemWideElement()->copyAttributeValue(platform::ax::FocusedUIElement);
            auto element = focused.ok() ? std::get_if<platform::AXElementRef>(&focused.value) : nullptr;
            std::int32_t pid = 0;
            if (!element || !*element || (*element)->processIdentifier(pid) != 0 || pid != pid_) return false;
            const auto range = (*element)->copyAttributeValue(platform::ax::SelectedTextRange);
            const auto* r = range.ok() ? std::get_if<platform::AXTextRange>(&range.value) : nullptr;
            // Only a range that can be read and is empty keeps the wait going. An element that
            // gives no range at all is accepted, and without selectionShown the pid is enough.
            return !selectionShown || !r || r->length > 0;
        },
        timeout);
}

// No result means that the program didn't start or was killed at the timeout. One that crashed
// does give a result, with exit code -1 and the output it had written.
std::optional<Run> runProgram(const QString& program, const QStringList& arguments, const QByteArray& input,
                              double timeout) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(5000)) return std::nullopt;
    if (!input.isEmpty()) p.write(input);
    // Lets a program that reads its input to the end see that end; data already written is still
    // delivered first.
    p.closeWriteChannel();
    // Keep processing events: the program may ask this process for the clipboard it owns.
    if (!waitUntil([&] { return p.state() == QProcess::NotRunning; }, timeout)) {
        p.kill();
        p.waitForFinished(5000);
        return std::nullopt;
    }
    return Run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
               p.readAllStandardError()};
}

// The counters are read by a separate program, which prints them separated by spaces: "3 0 7 1"
// becomes the list 3, 0, 7, 1. Any other number of fields gives no result.
std::optional<QList<std::uint32_t>> countersFromAnotherProcess() {
    auto run = runProgram(testBinary(QStringLiteral("quenmar_desktop_probe")), {QStringLiteral("counters")});
    if (!run || run->exitCode != 0) return std::nullopt;
    QList<std::uint32_t> values;
    for (const QByteArray& part : run->out.trimmed().split(' ')) values << part.toUInt();
    if (values.size() != 4) return std::nullopt;
    return values;
}

namespace {

// Starts a program that prints "ready" once it owns the clipboard, waiting without running the event loop;
// whether it got ready.
bool startClipboardProgram(QProcess& process, const QString& program, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(testBinary(program), arguments);
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains("ready\n") && process.state() != QProcess::NotRunning && timer.elapsed() < 15000) {
        // Blocks for at most 100 ms at a time, so that the program's exit and the 15-second limit
        // are noticed even when nothing is printed.
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    return out.contains("ready\n") && process.state() == QProcess::Running;
}

void stopClipboardProgram(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    ::kill(pid_t(process.processId()), SIGCONT);  // in case a test stopped it
    process.kill();
    process.waitForFinished(5000);
}

}  // namespace

// The texts go to the program in files, not as arguments. If a file can't be written completely,
// the constructor returns before starting anything.
ClipboardOwner::ClipboardOwner(const QByteArray& text, const QByteArray& html) {
    QStringList args = {QStringLiteral("own"), dir_.filePath(QStringLiteral("text"))};
    QFile t(args[1]);
    if (!t.open(QIODevice::WriteOnly) || t.write(text) != text.size()) return;
    // Closing flushes the text to disk before the program can open the file. The HTML file is
    // closed in the same way when its block ends, also ahead of the start.
    t.close();
    if (!html.isEmpty()) {
        args << dir_.filePath(QStringLiteral("html"));
        QFile h(args[2]);
        if (!h.open(QIODevice::WriteOnly) || h.write(html) != html.size()) return;
    }
    started_ = startClipboardProgram(process_, QStringLiteral("quenmar_clipboard_tool"), args);
}

ClipboardOwner::~ClipboardOwner() {
    stopClipboardProgram(process_);
}

ClipboardManager::ClipboardManager() {
    started_ = startClipboardProgram(process_, QStringLiteral("quenmar_clipboard_tool"),
                                     {QStringLiteral("watch"), dir_.filePath(QStringLiteral("read"))});
}

ClipboardManager::~ClipboardManager() {
    stopClipboardProgram(process_);
}

QStringList ClipboardManager::texts() const {
    QFile f(dir_.filePath(QStringLiteral("read")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Removes just the empty piece after the last newline, so an empty text that was recorded
    // stays: "a\n\n" splits into "a", "" and "", and gives "a" and "". An empty file gives an
    // empty list.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Pairs a label with arguments in the form HostileClipboardOwner takes, so a test can run the same
// checks against each kind in turn.
QList<HostileClipboardKind> hostileClipboardKinds() {
    return {
        {"slow", {QStringLiteral("--delay"), QStringLiteral("1.5")}},
        {"slow types",
         {QStringLiteral("--delay"), QStringLiteral("0.9"), QStringLiteral("--types"), QStringLiteral("40")}},
        {"huge",
         {QStringLiteral("--types"), QStringLiteral("60"), QStringLiteral("--size"),
          QString::number(4 * 1024 * 1024)}},
        {"unknown targets", {QStringLiteral("--bogus"), QStringLiteral("200000")}},
        {"silent", {QStringLiteral("--silent")}}};
}

HostileClipboardOwner::HostileClipboardOwner(const QStringList& arguments) {
    started_ = startClipboardProgram(process_, QStringLiteral("quenmar_hostile_clipboard"), arguments);
}

HostileClipboardOwner::~HostileClipboardOwner() {
    stopClipboardProgram(process_);
}

// Equal text isn't enough: the first item must also carry the marker type, which tells a staged
// rewrite from the same words copied in an ordinary way. The emptiness check has to precede
// first().
bool rewriteStaged(platform::Pasteboard& pasteboard, const QString& rewrite) {
    const auto types = pasteboard.itemTypes();
    return !types.isEmpty() && types.first().contains(platform::pasteboard::StagedType) &&
           pasteboard.string() == rewrite;
}

// Reads the mask of caught signals that Linux gives in hexadecimal, in which signal n is bit n -
// 1. For SIGTERM, 15, a mask of 4000 shifted right by 14 leaves 1. A process that has gone gives
// false.
bool catchesSignal(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// A separate program reads the clipboard and writes it to a file, so an empty clipboard text comes
// back as an empty array while a failure or timeout gives no result. The wait argument decides
// whether this process can serve the clipboard meanwhile.
std::optional<QByteArray> clipboardTextReadElsewhere(double timeout, const QStringList& launcher,
                                                     WhileReadElsewhere wait) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    reader.setProcessEnvironment(env);
    QStringList command = launcher;
    command << testBinary(QStringLiteral("quenmar_clipboard_tool")) << QStringLiteral("read") << out;
    // The list is passed by reference, so the arguments are what remains after takeFirst(): the
    // launcher's program if there is one, otherwise the tool itself, is the command.
    reader.start(command.takeFirst(), command);
    if (!reader.waitForStarted(5000)) return std::nullopt;
    if (wait == WhileReadElsewhere::threadBlocked) {
        // No events are processed here, so a clipboard owned by this thread's event loop goes
        // unanswered until the reader ends or the time is up.
        reader.waitForFinished(int(timeout * 1000));
    } else {
        auto& clock = platform::systemClock();
        const double deadline = clock.now() + timeout;
        while (reader.state() != QProcess::NotRunning && clock.now() < deadline) clock.runEventLoop(0.02);
    }
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished(5000);
        return std::nullopt;
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) return std::nullopt;
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

QList<int> clipboardKeepers() {
    // By the file itself: the program as installed for a test runs the build's keeper through a hard link.
    struct stat keeper {};
    if (::stat(QUENMAR_KEEPER_PROGRAM, &keeper) != 0) return {};
    // Only this display's: other sessions may run tests side by side, each with keepers of its own.
    const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
    QList<int> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number) continue;
        struct stat exe {};
        // The exe link is followed to the program file, and device and inode together identify it
        // under any name. Processes whose link can't be read, such as those just ended, are
        // skipped.
        if (::stat(QStringLiteral("/proc/%1/exe").arg(pid).toLocal8Bit().constData(), &exe) != 0 ||
            exe.st_dev != keeper.st_dev || exe.st_ino != keeper.st_ino)
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        // Entries are separated by NULs and compared whole, so "DISPLAY=:1" doesn't match a
        // process on "DISPLAY=:10".
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(display))
            pids << pid;
    }
    return pids;
}

// Takes the CLIPBOARD_MANAGER selection with an unmapped window and never replies to requests, so
// programs that hand over their clipboard find a manager that stays silent. display_ is null
// without an X server, and the other methods check for that.
SilentClipboardManager::SilentClipboardManager() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    manager_ = XInternAtom(display_, "CLIPBOARD_MANAGER", False);
    XSetSelectionOwner(display_, manager_, window_, CurrentTime);
    // Waits until the server has handled the request, so a program started after the constructor
    // already sees this owner.
    XSync(display_, False);
}

SilentClipboardManager::~SilentClipboardManager() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

// Asks the server each time, because another client may have taken the selection since.
bool SilentClipboardManager::owns() const {
    return display_ && XGetSelectionOwner(display_, manager_) == window_;
}

// Drains the queued events without blocking and drops the others. asked_ stays set, so a request
// seen once is still reported by later calls.
bool SilentClipboardManager::asked() {
    while (display_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionRequest && event.xselectionrequest.selection == manager_) asked_ = true;
    }
    return asked_;
}

// The key stays down on the server until release() sends the matching event. An unknown name or
// one missing from the keyboard map gives keycode 0, and then nothing is pressed and down_ stays
// false.
HeldKey::HeldKey(const char* name) : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    keycode_ = XKeysymToKeycode(display_, XStringToKeysym(name));
    down_ = keycode_ && XTestFakeKeyEvent(display_, keycode_, True, CurrentTime);
    XSync(display_, False);
}

HeldKey::~HeldKey() {
    // The release has to be sent while the connection is still open.
    release();
    if (display_) XCloseDisplay(display_);
}

// Presses and releases another key while the held one may still be down, which together make a
// chord. The sync makes the server process both events before the method returns.
bool HeldKey::tap(const char* name) {
    if (!display_) return false;
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
    const bool tapped = code && XTestFakeKeyEvent(display_, code, True, CurrentTime) &&
                        XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
    return tapped;
}

// down_ lets only the first call send an event, so a test can release the key early and the
// destructor won't repeat it.
void HeldKey::release() {
    if (!down_) return;
    XTestFakeKeyEvent(display_, keycode_, False, CurrentTime);
    XSync(display_, False);
    down_ = false;
}

// Success means that xdotool ran and exited with 0, not that a program has handled the key. The
// name is in xdotool's form, such as "ctrl+c".
bool simulateUserKey(const QString& key) {
    auto run = runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
    return run && run->exitCode == 0;
}

// The pointer moves and clicks in one xdotool run, so the click goes to whatever is at that
// position, and the pointer stays there.
bool simulateUserClick(int button) {
    auto run = runProgram(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("10"),
                           QStringLiteral("click"), QString::number(button)});
    return run && run->exitCode == 0;
}

// Checks the whole path from registration through a simulated press to the handler. The handler
// runs while waitUntil() processes events, and it writes to a local variable, so it is removed
// before the function returns.
bool pressTheHotKey() {
    platform::X11HotKeys hotKeys;
    bool got = false;
    platform::HotKeys::Reference handler = 0, key = 0;
    if (hotKeys.installHandler(
            [&](std::uint32_t) {
                got = true;
                return true;
            },
            &handler) != platform::hotKeyStatus::noError)
        return false;
    // R's position on the standard layout, with Super and Shift.
    const bool registered =
        hotKeys.registerHotKey(15, platform::hotKeyModifier::command | platform::hotKeyModifier::shift, 1,
                               &key) == platform::hotKeyStatus::noError;
    // The order matters: without a registered hot key the chord would go to the focused program
    // instead.
    const bool pressed =
        registered && simulateUserKey(QStringLiteral("super+shift+r")) && waitUntil([&] { return got; }, 5.0);
    if (registered) hotKeys.unregisterHotKey(key);
    hotKeys.removeHandler(handler);
    return pressed;
}

// Waits for the focus first, since xdotool's keys go to whichever window has it. A failure partway
// leaves the earlier chords already sent.
bool simulateUserKeys(const QStringList& chords, unsigned long window, double timeout) {
    if (!waitUntil([&] { return inputFocusWithin(window); }, timeout)) return false;
    for (const QString& chord : chords) {
        if (!simulateUserKey(chord)) return false;
    }
    return true;
}

CopyingProgram::CopyingProgram(const QStringList& arguments) {
    started_ = startClipboardProgram(process_, QStringLiteral("quenmar_hostile_clipboard"),
                                     QStringList{QStringLiteral("--on-key")} + arguments);
}

CopyingProgram::~CopyingProgram() {
    stopClipboardProgram(process_);
}

// Activates the program's window, sends Ctrl+C and waits for the program to print "copied". Each
// step has its own timeout, so the total can be longer than the one given.
bool CopyingProgram::copyByHand(double timeout) {
    if (!started_) return false;
    auto d = desktop();
    auto* workspace = static_cast<platform::X11Workspace*>(d.workspace);
    if (!waitUntil([&] { return workspace->activateWindow(pid(), QStringLiteral("Copies on key")); },
                   timeout))
        return false;
    const auto window = workspace->windowOf(pid());
    if (!window || !simulateUserKeys({QStringLiteral("ctrl+c")}, *window, timeout)) return false;
    return waitUntil(
        [&] {
            output_ += process_.readAllStandardOutput();
            const qsizetype at = output_.indexOf("copied\n");
            if (at < 0) return false;
            // Drops everything through the seven characters of "copied\n", so the next call waits
            // for a new copy and doesn't count this one again.
            output_.remove(0, at + 7);
            return true;
        },
        timeout);
}

// The copying program is a member and runs as long as this object does, so the object must outlive
// any use of the clipboard that needs its owner. copied_ is true only if the program started and
// confirmed the copy.
CopiedByHand::CopiedByHand(const QByteArray& text)
    : program_(QStringList{QStringLiteral("--text"), QString::fromUtf8(text)}) {
    copied_ = program_.started() && program_.copyByHand();
}

}  // namespace quenmar::desktoptest
