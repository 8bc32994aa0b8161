#include "RealPrograms.h"

#include "DesktopFixture.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <functional>

#include <signal.h>
#include <unistd.h>

namespace quenmar::desktoptest {
namespace {

using platform::AXElementRef;
using platform::AXResult;

QString executableOf(RealProgram program) {
    switch (program) {
        case RealProgram::mousepad:
            return QStringLiteral("mousepad");
        case RealProgram::gedit:
            return QStringLiteral("gedit");
        case RealProgram::firefoxTextarea:
        case RealProgram::firefoxContentEditable:
            return QStringLiteral("firefox-esr");
        case RealProgram::epiphanyTextarea:
            return QStringLiteral("epiphany");
        case RealProgram::gnomeTextEditor:
            return QStringLiteral("gnome-text-editor");
    }
    return {};
}

// The page: a <textarea> that has the focus when the page opens, and a contenteditable block. F2 and F4
// put the focus into one or the other (keys Firefox itself leaves to the page); their accessible names tell
// which one holds it.
const char* kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Quenmar test page</title></head>
<body>
<textarea id="plain" aria-label="plain" autofocus rows="6" cols="60"></textarea>
<div id="rich" aria-label="rich" contenteditable="true" style="min-height: 4em; border: 1px solid gray"></div>
<script>
document.addEventListener('keydown', (e) => {
  const target = e.key === 'F2' ? 'plain' : e.key === 'F4' ? 'rich' : null;
  if (!target) return;
  document.getElementById(target).focus();
  e.preventDefault();
});
</script>
</body></html>
)";

// A fresh profile that shows no first-run pages and reaches no network: every connection goes to a proxy
// on a closed local port.
const char* kProfilePreferences = R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.startup.firstrunSkipsHomepage", true);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.translations.automaticallyPopup", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("toolkit.startup.max_resumed_crashes", -1);
user_pref("app.update.auto", false);
user_pref("extensions.update.enabled", false);
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
user_pref("network.proxy.allow_hijacking_localhost", true);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
)";

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The focused element when it belongs to `pid`.
AXElementRef focusedElementOf(std::int32_t pid) {
    const auto d = desktop();
    const AXResult focused =
        d.accessibility->systemWideElement()->copyAttributeValue(platform::ax::FocusedUIElement);
    if (!focused.ok()) return nullptr;
    const auto* element = std::get_if<AXElementRef>(&focused.value);
    std::int32_t owner = 0;
    if (!element || !*element || (*element)->processIdentifier(owner) != 0 || owner != pid) return nullptr;
    return *element;
}

std::optional<QString> textAttribute(const AXElementRef& element, const QString& attribute) {
    if (!element) return std::nullopt;
    const AXResult r = element->copyAttributeValue(attribute);
    const auto* text = r.ok() ? std::get_if<QString>(&r.value) : nullptr;
    if (!text) return std::nullopt;
    return *text;
}

// Asks every 0.05 s: asking a program more often keeps it busy answering.
bool pollUntil(const std::function<bool()>& condition, double timeout) {
    auto& clock = platform::systemClock();
    const double deadline = clock.now() + timeout;
    while (!condition()) {
        if (clock.now() >= deadline) return false;
        clock.runEventLoop(0.05);
    }
    return true;
}

bool xdotool(const QStringList& arguments) {
    const auto run = runProgram(QStringLiteral("xdotool"), arguments);
    return run && run->exitCode == 0;
}

// A window manager names a window of its own on the root window, and that window names it back (EWMH); the
// name on the root window outlives a manager that was stopped.
bool windowManagerRuns() {
    const QString property = QStringLiteral("_NET_SUPPORTING_WM_CHECK");
    const auto root = runProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
    if (!root || root->exitCode != 0) return false;
    const qsizetype at = root->out.indexOf("window id # ");
    if (at < 0) return false;
    const QString window =
        QString::fromLatin1(root->out.mid(at + 12)).trimmed().section(QLatin1Char(','), 0, 0);
    const auto check = runProgram(QStringLiteral("xprop"), {QStringLiteral("-id"), window, property});
    return check && check->exitCode == 0 && check->out.contains("window id");
}

// The environment of a real program started with a home folder of its own: the sanitizers' settings of this
// process are not its business.
QProcessEnvironment programEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ASAN_OPTIONS"));
    env.remove(QStringLiteral("LSAN_OPTIONS"));
    env.remove(QStringLiteral("UBSAN_OPTIONS"));
    env.insert(QStringLiteral("HOME"), home);
    // Settings in memory: every start is a first start, and no settings daemon is left behind.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return env;
}

// Starts a real program in `dir`, its output in a log there, in a process group of its own: its helper
// processes (Firefox's content processes) end with it.
bool startProgram(QProcess& process, const QTemporaryDir& dir, const QProcessEnvironment& env,
                  const QString& program, const QStringList& arguments) {
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.setStandardOutputFile(dir.filePath(QStringLiteral("output.log")));
    process.setStandardErrorFile(dir.filePath(QStringLiteral("output.log")), QIODevice::Append);
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(program, arguments);
    return process.waitForStarted(10000);
}

// Ends the program's process group.
void stopProgram(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    ::kill(-pid_t(process.processId()), SIGKILL);
    process.waitForFinished(10000);
}

}  // namespace

WindowManager::WindowManager() {
    if (windowManagerRuns()) return;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (process_.waitForStarted(5000)) pollUntil(windowManagerRuns, 10.0);
}

WindowManager::~WindowManager() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool WindowManager::running() const {
    return windowManagerRuns();
}

QString realProgramName(RealProgram program) {
    switch (program) {
        case RealProgram::mousepad:
            return QStringLiteral("Mousepad");
        case RealProgram::gedit:
            return QStringLiteral("gedit");
        case RealProgram::firefoxTextarea:
            return QStringLiteral("Firefox ESR, textarea");
        case RealProgram::firefoxContentEditable:
            return QStringLiteral("Firefox ESR, contenteditable");
        case RealProgram::epiphanyTextarea:
            return QStringLiteral("Epiphany, textarea");
        case RealProgram::gnomeTextEditor:
            return QStringLiteral("GNOME Text Editor");
    }
    return {};
}

bool realProgramInstalled(RealProgram program) {
    return !QStandardPaths::findExecutable(executableOf(program)).isEmpty();
}

RealProgramTarget::RealProgramTarget(RealProgram program, int documents) : program_(program) {
    if (!dir_.isValid()) return;
    QProcessEnvironment env = programEnvironment(dir_.path());
    QStringList arguments;
    const QString document = dir_.filePath(QStringLiteral("document.txt"));
    QStringList others;
    for (int i = 1; i < documents; ++i) {
        others << dir_.filePath(QStringLiteral("document%1.txt").arg(i));
        if (!writeFile(others.last(), QByteArray("document ") + QByteArray::number(i))) return;
    }
    switch (program) {
        case RealProgram::mousepad:
            if (!writeFile(document, {})) return;
            arguments = QStringList{QStringLiteral("--disable-server")} + others + QStringList{document};
            break;
        case RealProgram::gedit:
            if (!writeFile(document, {})) return;
            arguments = QStringList{QStringLiteral("--standalone")} + others + QStringList{document};
            break;
        case RealProgram::gnomeTextEditor:
            if (!writeFile(document, {})) return;
            // Its drafts and the documents it restores live in the data folder, which the session shares.
            env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
            env.insert(QStringLiteral("XDG_STATE_HOME"), dir_.filePath(QStringLiteral("state")));
            arguments = QStringList{QStringLiteral("--standalone")} + others + QStringList{document};
            break;
        case RealProgram::firefoxTextarea:
        case RealProgram::firefoxContentEditable: {
            const QString profile = dir_.filePath(QStringLiteral("profile"));
            const QString page = dir_.filePath(QStringLiteral("page.html"));
            if (!QDir().mkpath(profile) ||
                !writeFile(profile + QStringLiteral("/user.js"), kProfilePreferences) ||
                !writeFile(page, kPage))
                return;
            env.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
            env.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
            arguments = {QStringLiteral("--new-instance"), QStringLiteral("--profile"), profile,
                         QUrl::fromLocalFile(page).toString()};
            break;
        }
        case RealProgram::epiphanyTextarea: {
            const QString profile = dir_.filePath(QStringLiteral("profile"));
            const QString page = dir_.filePath(QStringLiteral("page.html"));
            if (!QDir().mkpath(profile) || !writeFile(page, kPage)) return;
            // The page process's sandbox needs user namespaces a test session may not have; the page is a
            // local file and every network name fails here.
            env.insert(QStringLiteral("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"), QStringLiteral("1"));
            env.insert(QStringLiteral("WEBKIT_DISABLE_COMPOSITING_MODE"), QStringLiteral("1"));
            arguments = {QStringLiteral("--profile=") + profile, QUrl::fromLocalFile(page).toString()};
            break;
        }
    }
    const double started = platform::systemClock().now();
    if (!startProgram(process_, dir_, env, executableOf(program), arguments)) return;
    pid_ = std::int32_t(process_.processId());
    if (!bringToFront(program, 120.0)) {
        stop();
        return;
    }
    startSeconds_ = platform::systemClock().now() - started;
}

RealProgramTarget::~RealProgramTarget() {
    stop();
}

void RealProgramTarget::stop() {
    stopProgram(process_);
    pid_ = 0;
}

bool RealProgramTarget::bringToFront(RealProgram program, double timeout) {
    if (pid_ <= 0) return false;
    // In Firefox the focus moves to the other block some time after its key: until then the block that had
    // it is still the focused element.
    std::optional<QString> block;
    if (program == RealProgram::firefoxTextarea || program == RealProgram::epiphanyTextarea)
        block = QStringLiteral("plain");
    if (program == RealProgram::firefoxContentEditable) block = QStringLiteral("rich");
    platform::Workspace* workspace = desktop().workspace;
    if (!waitUntil([&] { return process_.state() == QProcess::Running && workspace->activate(pid_); },
                   timeout))
        return false;
    if ((program == RealProgram::firefoxTextarea || program == RealProgram::epiphanyTextarea) &&
        !pressKeys({QStringLiteral("F2")}))
        return false;
    if (program == RealProgram::firefoxContentEditable && !pressKeys({QStringLiteral("F4")})) return false;
    // The element found is kept: asking again at once can fail where a loaded program answered late (the
    // backend then answers nothing from it for a moment).
    return pollUntil(
        [&] {
            const AXElementRef focused = focusedElementOf(pid_);
            if (!focused || (block && textAttribute(focused, platform::ax::Title) != block)) return false;
            element_ = focused;
            return true;
        },
        timeout);
}

bool RealProgramTarget::prepare(RealProgram program, const QString& text, int selectedLength) {
    if (!bringToFront(program)) return false;
    // Through accessibility where the program takes a new text that way at once (GTK does); else typed over
    // everything, as a person would (Firefox's blocks).
    element_->setAttributeValue(platform::ax::Value, text);
    if (!waitForText(text, 1.5)) {
        if (!pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}) || !typeText(text) ||
            !waitForText(text))
            return false;
    }
    // Epiphany keeps Ctrl+Home from its page; the texts of these tests are one line.
    QStringList keys{program == RealProgram::epiphanyTextarea ? QStringLiteral("Home")
                                                              : QStringLiteral("ctrl+Home")};
    for (int i = 0; i < selectedLength; ++i) keys << QStringLiteral("shift+Right");
    if (!pressKeys(keys)) return false;
    return pollUntil([&] { return selectedText() == text.left(selectedLength); }, 10.0);
}

std::optional<QString> RealProgramTarget::text() const {
    return textAttribute(element_, platform::ax::Value);
}

std::optional<QString> RealProgramTarget::selectedText() const {
    return textAttribute(element_, platform::ax::SelectedText);
}

bool RealProgramTarget::waitForText(const QString& expected, double timeout) const {
    return pollUntil([&] { return text() == expected; }, timeout);
}

namespace {

// The buffer of the window that has the focus, in the expressions given to Emacs.
QString inShownBuffer(const QString& body) {
    return QStringLiteral("(with-current-buffer (window-buffer (selected-window)) %1)").arg(body);
}

// A string for the expression: the text as base64 of its UTF-8, which needs no quoting.
QString lispString(const QString& text) {
    return QStringLiteral("(decode-coding-string (base64-decode-string \"%1\") 'utf-8)")
        .arg(QString::fromLatin1(text.toUtf8().toBase64()));
}

}  // namespace

bool EmacsTarget::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("emacs")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("emacsclient")).isEmpty();
}

EmacsTarget::EmacsTarget() {
    if (!dir_.isValid() || !installed()) return;
    const QString file = dir_.filePath(QStringLiteral("note.txt"));
    const QString server = dir_.filePath(QStringLiteral("server"));
    if (!writeFile(file, {}) ||
        !startProgram(
            process_, dir_, programEnvironment(dir_.path()), QStringLiteral("emacs"),
            {QStringLiteral("-Q"), QStringLiteral("--eval"),
             QStringLiteral("(progn (setq server-name %1) (server-start))").arg(lispString(server)), file}))
        return;
    pid_ = std::int32_t(process_.processId());
    platform::Workspace* workspace = desktop().workspace;
    if (!pollUntil([&] { return QFile::exists(server) && evaluate(inShownBuffer("(buffer-name)")); }, 60.0) ||
        !waitUntil([&] { return process_.state() == QProcess::Running && workspace->activate(pid_); }, 60.0))
        stop();
}

EmacsTarget::~EmacsTarget() {
    stop();
}

void EmacsTarget::stop() {
    stopProgram(process_);
    pid_ = 0;
}

std::optional<QString> EmacsTarget::evaluate(const QString& expression) const {
    // Printed as a Lisp string of base64, which holds no character that needs reading back.
    const auto run = runProgram(
        QStringLiteral("emacsclient"),
        {QStringLiteral("-s"), dir_.filePath(QStringLiteral("server")), QStringLiteral("--eval"),
         QStringLiteral("(base64-encode-string (encode-coding-string %1 'utf-8) t)").arg(expression)});
    if (!run || run->exitCode != 0) return std::nullopt;
    const QByteArray printed = run->out.trimmed();
    if (printed.size() < 2 || !printed.startsWith('"') || !printed.endsWith('"')) return std::nullopt;
    return QString::fromUtf8(QByteArray::fromBase64(printed.mid(1, printed.size() - 2)));
}

bool EmacsTarget::prepare(const QString& text, int selectedLength) {
    if (pid_ <= 0 || !waitUntil([&] { return desktop().workspace->activate(pid_); }, 20.0)) return false;
    const QString replaced = inShownBuffer(
        QStringLiteral("(progn (deactivate-mark) (erase-buffer) (insert %1) \"\")").arg(lispString(text)));
    if (evaluate(replaced) != QString() || !pollUntil([&] { return this->text() == text; }, 10.0))
        return false;
    QStringList keys{QStringLiteral("ctrl+Home")};
    for (int i = 0; i < selectedLength; ++i) keys << QStringLiteral("shift+Right");
    if (!pressKeys(keys)) return false;
    return pollUntil([&] { return region() == text.left(selectedLength); }, 10.0);
}

std::optional<QString> EmacsTarget::text() const {
    return evaluate(
        inShownBuffer(QStringLiteral("(buffer-substring-no-properties (point-min) (point-max))")));
}

std::optional<QString> EmacsTarget::region() const {
    return evaluate(inShownBuffer(QStringLiteral(
        "(if (region-active-p) (buffer-substring-no-properties (region-beginning) (region-end)) \"\")")));
}

namespace {

// The Tk program: one command a line on its standard input, one answer a line on its output, texts as base64
// of their UTF-8 both ways, so that nothing needs quoting.
const char* kTkProgram = R"(wm title . "Quenmar Tk target"
text .text -width 60 -height 6 -undo 1
pack .text -fill both -expand 1
focus .text
fconfigure stdin -blocking 0 -translation lf
fconfigure stdout -translation lf
proc decoded {data} { encoding convertfrom utf-8 [binary decode base64 $data] }
proc encoded {text} { binary encode base64 [encoding convertto utf-8 $text] }
proc answer {} {
    if {[gets stdin line] < 0} {
        if {[eof stdin]} { exit }
        return
    }
    switch -- [lindex $line 0] {
        set {
            .text delete 1.0 end
            .text insert 1.0 [decoded [lindex $line 1]]
            .text tag remove sel 1.0 end
            .text mark set insert 1.0
            focus .text
            puts ok
        }
        text { puts "= [encoded [.text get 1.0 {end - 1 chars}]]" }
        selection {
            if {[.text tag ranges sel] eq ""} { puts "= " } else { puts "= [encoded [.text get sel.first sel.last]]" }
        }
        default { puts unknown }
    }
    flush stdout
}
fileevent stdin readable answer
)";

}  // namespace

bool TkTarget::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("wish")).isEmpty();
}

TkTarget::TkTarget() {
    const QString script = dir_.filePath(QStringLiteral("target.tcl"));
    if (!dir_.isValid() || !installed() || !writeFile(script, kTkProgram)) return;
    process_.setProcessEnvironment(programEnvironment(dir_.path()));
    process_.setWorkingDirectory(dir_.path());
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("output.log")));
    process_.setChildProcessModifier([] { ::setpgid(0, 0); });
    process_.start(QStringLiteral("wish"), {script});
    if (!process_.waitForStarted(10000)) return;
    pid_ = std::int32_t(process_.processId());
    if (!ask(QStringLiteral("text")) || !pollUntil([&] { return activate(); }, 60.0)) stop();
}

// Brought to the front by its title: its window names no process to find it by.
bool TkTarget::activate() {
    return process_.state() == QProcess::Running &&
           xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Quenmar Tk target$"),
                    QStringLiteral("windowactivate"), QStringLiteral("--sync")});
}

TkTarget::~TkTarget() {
    stop();
}

void TkTarget::stop() {
    stopProgram(process_);
    pid_ = 0;
}

std::optional<QString> TkTarget::ask(const QString& command) {
    if (process_.state() != QProcess::Running) return std::nullopt;
    process_.write(command.toUtf8() + '\n');
    auto& clock = platform::systemClock();
    const double deadline = clock.now() + 30.0;
    while (!process_.canReadLine()) {
        if (clock.now() >= deadline || process_.state() != QProcess::Running) return std::nullopt;
        process_.waitForReadyRead(100);
    }
    return QString::fromUtf8(process_.readLine()).chopped(1);
}

bool TkTarget::prepare(const QString& text, int selectedLength) {
    if (pid_ <= 0 || !pollUntil([&] { return activate(); }, 20.0)) return false;
    const QString encoded = QString::fromLatin1(text.toUtf8().toBase64());
    if (ask(QStringLiteral("set ") + encoded) != QStringLiteral("ok") || this->text() != text) return false;
    QStringList keys{QStringLiteral("ctrl+Home")};
    for (int i = 0; i < selectedLength; ++i) keys << QStringLiteral("shift+Right");
    if (!pressKeys(keys)) return false;
    return pollUntil([&] { return selection() == text.left(selectedLength); }, 10.0);
}

namespace {

std::optional<QString> decodedAnswer(const std::optional<QString>& answer) {
    if (!answer || !answer->startsWith(QStringLiteral("= "))) return std::nullopt;
    return QString::fromUtf8(QByteArray::fromBase64(answer->mid(2).toLatin1()));
}

}  // namespace

std::optional<QString> TkTarget::text() {
    return decodedAnswer(ask(QStringLiteral("text")));
}

std::optional<QString> TkTarget::selection() {
    return decodedAnswer(ask(QStringLiteral("selection")));
}

namespace {

// Debian's IDLE: an IDLE found first on the PATH may be another Python's.
const char* kIdle = "/usr/bin/idle";
const char* kIdleFile = "quenmar-idle-note.txt";
const char* kIdleFilePattern = "quenmar-idle-note\\.txt";  // in a window title

}  // namespace

bool IdleTarget::installed() {
    return QFileInfo(QString::fromLatin1(kIdle)).isExecutable();
}

IdleTarget::IdleTarget(const QString& text) {
    const QString file = dir_.filePath(QString::fromLatin1(kIdleFile));
    if (!dir_.isValid() || !installed() || !writeFile(file, text.toUtf8())) return;
    const double started = platform::systemClock().now();
    if (!startProgram(process_, dir_, programEnvironment(dir_.path()), QString::fromLatin1(kIdle), {file}))
        return;
    pid_ = std::int32_t(process_.processId());
    if (!pollUntil([&] { return titled(std::nullopt, true); }, 60.0)) {
        stop();
        return;
    }
    startSeconds_ = platform::systemClock().now() - started;
}

IdleTarget::~IdleTarget() {
    stop();
}

void IdleTarget::stop() {
    stopProgram(process_);
    pid_ = 0;
}

// Its title is "<file> - <path> (<version>)", within stars while the text has changes not saved.
bool IdleTarget::titled(std::optional<bool> saved, bool activate) {
    if (process_.state() != QProcess::Running) return false;
    const QString star = !saved ? QStringLiteral("\\*?") : *saved ? QString() : QStringLiteral("\\*");
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--name"),
                          QStringLiteral("^%1%2 - ").arg(star, QString::fromLatin1(kIdleFilePattern))};
    if (activate) arguments << QStringLiteral("windowactivate") << QStringLiteral("--sync");
    return xdotool(arguments);
}

bool IdleTarget::select(const QString& selected) {
    if (pid_ <= 0 || !pollUntil([&] { return titled(std::nullopt, true); }, 20.0)) return false;
    QStringList keys{QStringLiteral("ctrl+Home")};
    for (qsizetype i = 0; i < selected.size(); ++i) keys << QStringLiteral("shift+Right");
    if (!pressKeys(keys)) return false;
    return pollUntil([&] { return desktop().pasteboard->primaryText(1.0) == selected; }, 10.0);
}

bool IdleTarget::waitForChange(double timeout) {
    return pollUntil([&] { return titled(false, false); }, timeout);
}

std::optional<QString> IdleTarget::savedText() {
    if (pid_ <= 0 || !pollUntil([&] { return titled(std::nullopt, true); }, 20.0) ||
        !pressKeys({QStringLiteral("ctrl+s")}) || !pollUntil([&] { return titled(true, false); }, 20.0))
        return std::nullopt;
    QFile file(dir_.filePath(QString::fromLatin1(kIdleFile)));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

namespace {

QByteArray escapedXml(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

const char* kOfficeNamespaces =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
    R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
    R"(xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" )"
    R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3" )";

// The document as flat XML, which the office program opens as it opens its own files.
QByteArray officeDocument(OfficeDocument kind, const QString& text, int filledCells) {
    QByteArray body;
    QByteArray mime;
    switch (kind) {
        case OfficeDocument::writer:
            mime = "text";
            body = "<office:text><text:p>" + escapedXml(text) + "</text:p></office:text>";
            break;
        case OfficeDocument::calc: {
            mime = "spreadsheet";
            constexpr int kColumns = 10;
            body =
                "<office:spreadsheet><table:table table:name=\"Sheet1\">"
                "<table:table-column table:number-columns-repeated=\"10\"/>"
                "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" +
                escapedXml(text) + "</text:p></table:table-cell></table:table-row>";
            if (filledCells > 0) {
                body +=
                    "<table:table-row table:number-rows-repeated=\"" +
                    QByteArray::number((filledCells + kColumns - 1) / kColumns) +
                    "\"><table:table-cell table:number-columns-repeated=\"10\" office:value-type=\"float\" "
                    "office:value=\"7\"><text:p>7</text:p></table:table-cell></table:table-row>";
            }
            body += "</table:table></office:spreadsheet>";
            break;
        }
        case OfficeDocument::impress:
            mime = "presentation";
            body =
                "<office:presentation><draw:page draw:name=\"page1\"><draw:frame "
                "presentation:class=\"title\" "
                "svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"20cm\" svg:height=\"3cm\"><draw:text-box><text:p>" +
                escapedXml(text) + "</text:p></draw:text-box></draw:frame></draw:page></office:presentation>";
            break;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document " + QByteArray(kOfficeNamespaces) +
           "office:mimetype=\"application/vnd.oasis.opendocument." + mime + "\"><office:body>" + body +
           "</office:body></office:document>\n";
}

// A profile that starts as a person's does after its first start: no tip of the day, no document recovery,
// and no word replaced or capitalised as it is typed.
const char* kOfficeProfile = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Impress/Misc"><prop oor:name="StartWithTemplate" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Input"><prop oor:name="AutoInput" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

const char* kOfficeSuffix[] = {"fodt", "fods", "fodp"};

// Bounds of LibreOffice's answers to a key or a write, for a failure on a machine whose every core is busy
// (it then takes seconds to show an edit), not the time of a good run.
constexpr double kOfficeAnswerBound = 60.0;
// How long the keys that open a slide's title or a cell are given to show the edit before they are pressed
// again: pressed again too soon, they close what the first ones opened.
constexpr double kOfficeKeysAgainAfter = 15.0;

// The office program's own process in the process group `group` (the launcher starts it).
std::int32_t officeProcessIn(qint64 group) {
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == "soffice.bin" && fields.size() > 2 &&
            fields.at(2).toLongLong() == group)
            return pid;
    }
    return 0;
}

}  // namespace

bool LibreOfficeTarget::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

LibreOfficeTarget::LibreOfficeTarget(OfficeDocument kind, const QString& text, int filledCells)
    : kind_(kind) {
    if (!dir_.isValid()) return;
    const QString profile = dir_.filePath(QStringLiteral("profile"));
    documentName_ = QStringLiteral("document.") + QLatin1String(kOfficeSuffix[int(kind)]);
    const QString document = dir_.filePath(documentName_);
    if (!QDir().mkpath(profile + QStringLiteral("/user")) ||
        !writeFile(profile + QStringLiteral("/user/registrymodifications.xcu"), kOfficeProfile) ||
        !writeFile(document, officeDocument(kind, text, filledCells)))
        return;
    QProcessEnvironment env = programEnvironment(dir_.path());
    env.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gtk3"));
    const QStringList arguments{
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
        QStringLiteral("--norestore"), QStringLiteral("--nologo"), document};
    const double started = platform::systemClock().now();
    if (!startProgram(process_, dir_, env, QStringLiteral("soffice"), arguments)) return;
    const qint64 group = process_.processId();
    // The launcher may start the office program a second time as a new profile is made.
    if (!pollUntil(
            [&] {
                pid_ = officeProcessIn(group);
                return pid_ > 0 && desktop().workspace->activate(pid_);
            },
            180.0) ||
        !toTheDocument(120.0)) {
        stop();
        return;
    }
    startSeconds_ = platform::systemClock().now() - started;
}

LibreOfficeTarget::~LibreOfficeTarget() {
    stop();
}

void LibreOfficeTarget::stop() {
    stopProgram(process_);
    pid_ = 0;
}

bool LibreOfficeTarget::documentHasTheKeyboard() const {
    const auto window = runProgram(QStringLiteral("xdotool"),
                                   {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
    if (!window || window->exitCode != 0) return false;
    const QString title = QString::fromUtf8(window->out.trimmed());
    if (!title.startsWith(documentName_ + QStringLiteral(" - "))) return false;
    const AXElementRef focused = focusedElementOf(pid_);
    // Calc names nothing inside its sheet as focused until a cell is opened: its frame stands for the sheet.
    return focused && (kind_ == OfficeDocument::calc || textAttribute(focused, platform::ax::Title) != title);
}

bool LibreOfficeTarget::toTheDocument(double timeout) const {
    auto& clock = platform::systemClock();
    double asked = -1;
    return pollUntil(
        [&] {
            if (documentHasTheKeyboard()) return true;
            // Asked again every 2 s: while the program loads, the window asked for may be its start window.
            if (asked < 0 || clock.now() - asked > 2.0) {
                asked = clock.now();
                desktop().workspace->activate(pid_);
            }
            return false;
        },
        timeout);
}

bool LibreOfficeTarget::focusText(double timeout) {
    auto& clock = platform::systemClock();
    double keysPressed = -1;
    if (!toTheDocument(timeout)) return false;
    return pollUntil(
        [&] {
            const AXElementRef focused = focusedElementOf(pid_);
            if (!focused || !textAttribute(focused, platform::ax::Value)) {
                // A slide's title is edited once it is chosen (Tab) and opened (Return), the first cell
                // once it is chosen and opened (F2); a busy program is given time to show the edit before
                // it is asked again.
                if (kind_ != OfficeDocument::writer &&
                    (keysPressed < 0 || clock.now() - keysPressed > kOfficeKeysAgainAfter) &&
                    documentHasTheKeyboard()) {
                    keysPressed = clock.now();
                    if (kind_ == OfficeDocument::impress)
                        pressKeys(
                            {QStringLiteral("Escape"), QStringLiteral("Tab"), QStringLiteral("Return")});
                    else
                        pressKeys(
                            {QStringLiteral("Escape"), QStringLiteral("ctrl+Home"), QStringLiteral("F2")});
                }
                return false;
            }
            element_ = focused;
            return true;
        },
        timeout);
}

bool LibreOfficeTarget::prepareText(const QString& text, int selectedLength) {
    if (pid_ <= 0) return false;
    // The first cell, typed over and entered, then opened for editing (focusText): in a cell typed into,
    // Home and the arrow keys would leave it for other cells.
    if (kind_ == OfficeDocument::calc && !typeIntoFirstCell(text)) return false;
    cellSelected_ = false;
    if (!focusText(kOfficeAnswerBound)) return false;
    if (kind_ != OfficeDocument::calc) element_->setAttributeValue(platform::ax::Value, text);
    if (!waitForText(text, kOfficeAnswerBound)) return false;
    QStringList keys{kind_ == OfficeDocument::calc ? QStringLiteral("Home") : QStringLiteral("ctrl+Home")};
    for (int i = 0; i < selectedLength; ++i) keys << QStringLiteral("shift+Right");
    if (!pressKeys(keys)) return false;
    return pollUntil([&] { return selectedText() == text.left(selectedLength); }, kOfficeAnswerBound);
}

bool LibreOfficeTarget::prepareCell(const QString& text) {
    return pid_ > 0 && kind_ == OfficeDocument::calc && typeIntoFirstCell(text);
}

bool LibreOfficeTarget::typeIntoFirstCell(const QString& text) {
    // Keys typed while the window manager is still giving Calc the keyboard (after a window of ours had
    // it) are lost: the cell is typed again until it holds the text.
    cellSelected_ = true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (toTheDocument(20.0) && pressKeys({QStringLiteral("Escape"), QStringLiteral("ctrl+Home")}) &&
            typeText(text) && pressKeys({QStringLiteral("Return"), QStringLiteral("ctrl+Home")}) &&
            waitForText(text, 10.0))
            return true;
    }
    return false;
}

std::optional<QString> LibreOfficeTarget::text() const {
    if (!cellSelected_) return textAttribute(element_, platform::ax::Value);
    // A cell selected as a whole shows no text to accessibility: it is opened for editing (F2), read, and
    // closed again unchanged (Escape). The keys go to Calc, also when a window of ours had the keyboard.
    if (!toTheDocument(20.0) || !pressKeys({QStringLiteral("F2")})) return std::nullopt;
    std::optional<QString> text;
    pollUntil(
        [&] {
            text = textAttribute(focusedElementOf(pid_), platform::ax::Value);
            return text.has_value();
        },
        5.0);
    pressKeys({QStringLiteral("Escape")});
    return text;
}

std::optional<QString> LibreOfficeTarget::selectedText() const {
    return textAttribute(element_, platform::ax::SelectedText);
}

bool LibreOfficeTarget::waitForText(const QString& expected, double timeout) const {
    return pollUntil([&] { return text() == expected; }, timeout);
}

bool LibreOfficeTarget::answersKeys(double timeout) {
    if (!toTheDocument(timeout)) return false;
    if (cellSelected_) {
        // The selection moves right to an empty cell (the first row holds one cell; the rows below may be
        // filled) and back.
        const std::optional<QString> before = text();
        return before && pressKeys({QStringLiteral("Right")}) &&
               pollUntil([&] { return text() == QString(); }, timeout) &&
               pressKeys({QStringLiteral("Left")}) && pollUntil([&] { return text() == before; }, timeout);
    }
    if (!element_) return false;
    // Typed only once the caret stands at the end: a letter typed over a selection would replace it.
    const std::optional<QString> before = text();
    const platform::AXValue end = platform::AXTextRange{before ? before->size() : 0, 0};
    if (!before || !pressKeys({QStringLiteral("End")}) ||
        !pollUntil([&] { return element_->copyAttributeValue(platform::ax::SelectedTextRange).value == end; },
                   timeout) ||
        !typeText(QStringLiteral("Z")))
        return false;
    const bool shown = pollUntil([&] { return text() == *before + QLatin1Char('Z'); }, timeout);
    pressKeys({QStringLiteral("BackSpace")});
    return shown && waitForText(*before, timeout);
}

bool pressKeys(const QStringList& keys) {
    return xdotool(QStringList{QStringLiteral("key")} + keys);
}

bool typeText(const QString& text) {
    return xdotool({QStringLiteral("type"), text});
}

QString bridgeProgram() {
    return QStringLiteral(QUENMAR_BIN_DIR "/quenmar-macos-bridge");
}

}  // namespace quenmar::desktoptest
