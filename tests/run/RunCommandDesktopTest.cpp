// The README's run command, run as a person runs it: `scripts/run` starts the program that it built (the
// release build, which scripts/test makes beforehand with `scripts/run --build-only` in the folder named by
// QUENMAR_RUN_BUILD_DIR), here in the headless session with the scripted fake engine where the program looks
// for its engine. The program must dock in the tray, show the rewrite panel on the shortcut over a text
// selected in a real program, show the settings window from the tray's menu, and quit when asked from it,
// with nothing on standard error.

#include "AccessibleReader.h"
#include "DesktopFixture.h"
#include "MenuChoice.h"
#include "RealPrograms.h"
#include "fake-engine/FakeEngine.h"
#include "support/GTestQtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <csignal>
#include <functional>
#include <optional>

// After every Qt and test header: Xlib's macros (Bool, None, Status) would clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quenmar::test {
namespace {

using desktoptest::RealProgram;
using desktoptest::RealProgramTarget;

// The program's window inside the tray host: a window of the tray host's that belongs to the program (its
// _NET_WM_PID), mapped there. Its middle on the screen, when there is one.
class TrayIconFinder {
public:
    TrayIconFinder() : display_(XOpenDisplay(nullptr)) {
        // Windows come and go while we look at them: an error about one that went is no reason to end.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~TrayIconFinder() {
        if (display_) XCloseDisplay(display_);
    }
    TrayIconFinder(const TrayIconFinder&) = delete;
    TrayIconFinder& operator=(const TrayIconFinder&) = delete;

    std::optional<QPoint> dockedIcon(qint64 pid) {
        if (!display_) return std::nullopt;
        std::optional<QPoint> found;
        visit(DefaultRootWindow(display_), false, [&](Window window, bool inTray) {
            if (found || !inTray || pidOf(window) != pid) return;
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
                return;
            int x = 0;
            int y = 0;
            Window child = 0;
            XTranslateCoordinates(display_, window, DefaultRootWindow(display_), attributes.width / 2,
                                  attributes.height / 2, &x, &y, &child);
            found = QPoint(x, y);
        });
        return found;
    }

    // Clicks the left button at `at` as a person does: the pointer comes to rest there first, so the icon has
    // seen it enter before the button goes down.
    static bool click(QPoint at) {
        const auto run = desktoptest::runProgram(
            QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")});
        return run && run->exitCode == 0;
    }

private:
    bool isTrayHost(Window window) {
        XClassHint hint{};
        if (!XGetClassHint(display_, window, &hint)) return false;
        const bool tray =
            hint.res_class && QByteArray(hint.res_class).compare("trayer", Qt::CaseInsensitive) == 0;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        return tray;
    }

    qint64 pidOf(Window window) {
        const Atom property = XInternAtom(display_, "_NET_WM_PID", True);
        if (property == None) return -1;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        qint64 pid = -1;
        if (XGetWindowProperty(display_, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 32 && count == 1)
            pid = qint64(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }

    void visit(Window window, bool inTray, const std::function<void(Window, bool)>& each) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return;
        for (unsigned int i = 0; i < count; ++i) {
            const bool tray = inTray || isTrayHost(children[i]);
            each(children[i], tray);
            visit(children[i], tray, each);
        }
        if (children) XFree(children);
    }

    Display* display_;
};

using walk::chooseMenuItem;

class RunCommand : public ::testing::Test {
protected:
    void SetUp() override {
        buildDir = qEnvironmentVariable("QUENMAR_RUN_BUILD_DIR");
        ASSERT_FALSE(buildDir.isEmpty()) << "QUENMAR_RUN_BUILD_DIR names the folder that `scripts/run "
                                            "--build-only` built (scripts/test sets it)";
        ASSERT_TRUE(QFileInfo(buildDir + "/bin/quenmar").isExecutable())
            << "no program in " << buildDir.toStdString()
            << ": build it with QUENMAR_BUILD_DIR=" << buildDir.toStdString() << " scripts/run --build-only";
        // The engine where the program looks for it, as the README tells a person to put theirs. This build
        // folder belongs to the check: a file already there is a stand-in left by an earlier run.
        engineLink = buildDir + "/libexec/quenmar/quenmar-engine";
        QFile::remove(engineLink);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(engineLink).absolutePath()));
        ASSERT_TRUE(QFile::link(FakeEngine::executablePath(), engineLink));
    }

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(20000)) {
                program.kill();
                program.waitForFinished(5000);
            }
        }
        if (!engineLink.isEmpty()) QFile::remove(engineLink);
    }

    // `scripts/run` in a home of its own, its output kept in files.
    void start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUENMAR_BUILD_DIR", buildDir);
        for (const char* folder : {"config", "data", "cache", "run"}) {
            const QString path = home.filePath(QString::fromLatin1(folder));
            QDir().mkpath(path);
            QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        // Its own run folder: the one-copy claim meets no other copy of the program on this machine.
        environment.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        program.setProcessEnvironment(environment);
        program.setStandardOutputFile(home.filePath("stdout.log"));
        program.setStandardErrorFile(home.filePath("stderr.log"));
        // A test that crashes or runs out of time must not leave the program behind.
        program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        program.start(QStringLiteral(QUENMAR_SOURCE_DIR "/scripts/run"), {});
    }

    QString output(const char* name) const {
        QFile file(home.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    QString buildDir;
    QString engineLink;
    QTemporaryDir home;
    QProcess program;
};

TEST_F(RunCommand, StartsDocksAnswersTheShortcutAndTheMenuAndQuitsCleanly) {
    desktoptest::WindowManager windowManager;
    ASSERT_TRUE(windowManager.running());
    RealProgramTarget editor(RealProgram::mousepad);
    ASSERT_TRUE(editor.started());
    const QString text = QStringLiteral("Quenmar starts from its run command.");
    const QString selected = text.left(14);
    ASSERT_TRUE(editor.prepare(RealProgram::mousepad, text, int(selected.size())));

    FakeEngine engine;
    start();
    ASSERT_TRUE(program.waitForStarted(10000));
    // scripts/run ends in `exec`: the program keeps the process id.
    const qint64 pid = program.processId();

    // Docked: the tray host holds the program's icon. The command first checks the packages and the build,
    // which are up to date, then starts the program.
    TrayIconFinder tray;
    std::optional<QPoint> icon;
    ASSERT_TRUE(desktoptest::waitUntil([&] { return (icon = tray.dockedIcon(pid)).has_value(); }, 120.0))
        << "no icon docked in the tray\nstandard output:\n"
        << output("stdout.log").toStdString() << "\nstandard error:\n"
        << output("stderr.log").toStdString();

    walk::AccessibleReader reader;
    ASSERT_TRUE(reader.attach(pid, 20000));

    // The shortcut over the editor's selection shows the panel with that selection.
    ASSERT_TRUE(editor.bringToFront(RealProgram::mousepad));
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("super+shift+r")}));
    const std::optional<QString> panel = reader.waitForWindow(QStringLiteral("Selection actions"), 20000);
    ASSERT_TRUE(panel.has_value()) << reader.windows().join('\n').toStdString();
    EXPECT_TRUE(desktoptest::waitUntil([&] { return reader.shows(*panel, selected); }, 10.0))
        << "the panel does not show the selection";
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("Escape")}));

    // A click on the icon opens the menu; Settings… opens the settings window.
    ASSERT_TRUE(tray.click(*icon));
    ASSERT_TRUE(chooseMenuItem(reader, QStringLiteral("Settings…")))
        << reader.windows().join('\n').toStdString();
    EXPECT_TRUE(reader.waitForWindow(QStringLiteral("Quenmar Settings"), 20000).has_value())
        << reader.windows().join('\n').toStdString();

    // Quit from the menu: the program ends by itself, successfully, having said nothing on standard error.
    ASSERT_TRUE(tray.click(*icon));
    ASSERT_TRUE(chooseMenuItem(reader, QStringLiteral("Quit Quenmar")));
    // The reader's waits run the event loop, which may already have seen the program end.
    ASSERT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(30000))
        << "the program did not quit";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(output("stderr.log"), QString());
}

}  // namespace
}  // namespace quenmar::test
