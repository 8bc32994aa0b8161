// The program as a person runs it, with and without a window manager: while the rewrite panel floats on top
// saying a program's late paste is awaited, the questions the program asks (the second hot key's notice,
// shown before the panel came forward; Quit's question over a settings change, after) stand above the panel,
// their buttons in sight, and the keyboard answers them.

#include "AccessibleReader.h"
#include "DesktopFixture.h"
#include "InstalledProgram.h"
#include "MenuChoice.h"
#include "RealPrograms.h"
#include "fake-engine/FakeEngine.h"
#include "support/GTestQtPrinters.h"

#include <QRect>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

// After every Qt header: Xlib's macros would clash with Qt's names.
#include <X11/Xlib.h>

namespace quenmar::test {
namespace alerts_above_panel_desktop_test {
namespace {

using desktoptest::HostileTarget;

const QString kInProgress = QStringLiteral("Another Quenmar request is in progress");
const QString kLookAtDocument = QStringLiteral("Look at your document");

// Whether the X window or one of its descendants (the client inside a window manager's frame) is named
// `title`.
bool holdsTitle(Display* display, Window window, const QString& title, int depth) {
    char* name = nullptr;
    const bool named = XFetchName(display, window, &name) && name && QString::fromUtf8(name) == title;
    if (name) XFree(name);
    if (named || depth == 0) return named;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = holdsTitle(display, children[i], title, depth - 1);
    if (children) XFree(children);
    return found;
}

// Whether a top-level X window at `frame` is the window a reader sees at `extents`, or the window manager's
// frame around it (a border and a title bar more).
bool framing(const QRect& frame, const QRect& extents) {
    return frame.contains(extents) && frame.width() - extents.width() < 64 &&
           frame.height() - extents.height() < 64;
}

// A shown top-level window (a frame, under a window manager) at the `extents` where a reader sees it and
// holding a window named `title` (any, when empty), by its place among the screen's windows, bottom first;
// -1 for none.
struct Shown {
    QString title;
    QRect extents;
};
QList<int> stackingPlaces(const QList<Shown>& windows) {
    QList<int> places(windows.size(), -1);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return places;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            const QRect frame(attributes.x, attributes.y, attributes.width, attributes.height);
            for (qsizetype w = 0; w < windows.size(); ++w)
                if (framing(frame, windows[w].extents) &&
                    (windows[w].title.isEmpty() || holdsTitle(display, children[i], windows[w].title, 3)))
                    places[w] = int(i);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return places;
}

QString windowNames() {
    QString names;
    Display* display = XOpenDisplay(nullptr);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        XGetWindowAttributes(display, children[i], &a);
        if (a.map_state != IsViewable) continue;
        char* name = nullptr;
        XFetchName(display, children[i], &name);
        names += QStringLiteral("[%1 %2 %3,%4 %5x%6] ")
                     .arg(i)
                     .arg(QString::fromUtf8(name ? name : "-"))
                     .arg(a.x)
                     .arg(a.y)
                     .arg(a.width)
                     .arg(a.height);
        if (name) XFree(name);
    }
    XFree(children);
    XCloseDisplay(display);
    return names;
}

class AlertsAbovePanel : public ProgramAsAPerson {
protected:
    // An item of the status menu, which launching the program again pops up (as a click on the tray icon
    // does), chosen by keys.
    bool fromStatusMenu(const QString& item) {
        QProcess again;
        again.setProcessEnvironment(program.processEnvironment());
        again.start(program.program(), {});
        return again.waitForFinished(30000) && again.exitStatus() == QProcess::NormalExit &&
               again.exitCode() == 0 && walk::chooseMenuItem(*reader, item);
    }
    // Settings from the status menu, and a timeout typed: a change Quit would lose.
    void changeASetting() {
        ASSERT_TRUE(fromStatusMenu(QStringLiteral("Settings\u2026")))
            << reader->windows().join(", ").toStdString()
            << "; focus: " << reader->focusTrail(0).join(", ").toStdString();
        ASSERT_TRUE(reader->waitForWindow(QStringLiteral("Settings"), 30000));
        std::optional<walk::Control> field;
        const auto timeout = [&] { return field && field->name.startsWith(QStringLiteral("Timeout")); };
        for (int press = 0; press < 40 && !timeout(); ++press) {
            const int seen = reader->focusChanges();
            ASSERT_TRUE(desktoptest::pressKeys({"Tab"}));
            field = reader->focusAfter(seen, 4000);
        }
        ASSERT_TRUE(timeout()) << "Tab does not reach the timeout";
        ASSERT_TRUE(desktoptest::pressKeys({"4", "3"}));
    }
    // Whether the alert that holds `text` stands above the panel (`panel`, shown, saying `panelSays`) once
    // both are shown and stacked (under a window manager, once it has restacked them); `alert` is set to it.
    testing::AssertionResult aboveThePanel(const QString& text, const QString& panelSays) {
        alert.reset();
        if (!desktoptest::waitUntil(
                [&] {
                    for (const QString& window : reader->shownWindows())
                        if (reader->shownTexts(window).join(QLatin1Char('\n')).contains(text)) alert = window;
                    return alert.has_value();
                },
                20.0))
            return testing::AssertionFailure() << "no alert saying " << text.toStdString() << ": "
                                               << reader->windows().join(", ").toStdString();
        if (!desktoptest::waitUntil(
                [&] {
                    return reader->shownWindows().contains(*panel) &&
                           reader->shownTexts(*panel).join(QLatin1Char('\n')).contains(panelSays);
                },
                30.0))
            return testing::AssertionFailure()
                   << "the panel does not show " << panelSays.toStdString() << ": "
                   << reader->shownTexts(*panel).join(" | ").toStdString();
        QList<int> places;
        const auto above = [&] {
            places = stackingPlaces({{QStringLiteral("Selection actions"), reader->extentsNow(*panel)},
                                     {QString(), reader->extentsNow(*alert)}});
            return places[0] >= 0 && places[1] > places[0];
        };
        if (desktoptest::waitUntil(above, 5.0)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the alert's place " << places[1] << ", the panel's "
                                           << places[0] << ": " << windowNames().toStdString();
    }
    // Return answers the alert, whose keyboard is on its safe button; it goes.
    bool answered() {
        return desktoptest::pressKeys({"Return"}) &&
               desktoptest::waitUntil([&] { return !reader->shownWindows().contains(*alert); }, 10.0);
    }

    // One for the whole test, attached to each run of the program in turn.
    std::unique_ptr<walk::AccessibleReader> reader = std::make_unique<walk::AccessibleReader>();
    std::optional<QString> panel;
    std::optional<QString> alert;
};

TEST_F(AlertsAbovePanel, OurQuestionsStandAboveThePanel) {
    InstalledProgram installed;
    ASSERT_TRUE(installed.ok());
    FakeEngine engine;
    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .out("{\"replacementText\":\"DONE\"}"));
    const QString text = QStringLiteral("Intro SELECTME tail.");
    const QString quitting = QStringLiteral("Quitting now loses");
    for (const bool managed : {true, false}) {
        SCOPED_TRACE(managed ? "with a window manager" : "without a window manager");
        std::unique_ptr<desktoptest::WindowManager> windowManager;
        if (managed) {
            windowManager = std::make_unique<desktoptest::WindowManager>();
            ASSERT_TRUE(windowManager->running());
        }
        HostileTarget target({QStringLiteral("--paste-when-told"), QStringLiteral("--read-only-a11y"),
                              QStringLiteral("--text"), text, QStringLiteral("--select"),
                              QStringLiteral("SELECTME")});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(start(installed));
        ASSERT_TRUE(desktoptest::waitUntil([] { return !trayIcon().isEmpty(); }, 60.0))
            << stderrText().toStdString();
        ASSERT_TRUE(reader->attach(program.processId(), 20000));

        if (!managed) {
            // A rewrite the program does not paste yet; the hot key again meanwhile: the notice that another
            // request is in progress, and the panel comes forward under it to say the paste is awaited.
            ASSERT_TRUE(target.bringToFront());
            ASSERT_TRUE(desktoptest::pressKeys({"super+shift+r"}));
            panel = reader->waitForWindow(QStringLiteral("Selection actions"), 20000);
            ASSERT_TRUE(panel) << reader->windows().join('\n').toStdString();
            ASSERT_TRUE(desktoptest::pressKeys({"ctrl+1"}));
            auto d = desktoptest::desktop();
            ASSERT_TRUE(desktoptest::waitUntil(
                [&] { return desktoptest::rewriteStaged(*d.pasteboard, QStringLiteral("DONE")); }, 20.0))
                << stderrText().toStdString();
            ASSERT_TRUE(desktoptest::pressKeys({"super+shift+r"}));
            EXPECT_TRUE(aboveThePanel(kInProgress, kLookAtDocument));
            ASSERT_TRUE(answered()) << "Return left the notice open";

            // Quit over a settings change while the panel still says so: its question stands above it.
            ASSERT_NO_FATAL_FAILURE(changeASetting());
            ASSERT_TRUE(fromStatusMenu(QStringLiteral("Quit Quenmar")));
            EXPECT_TRUE(aboveThePanel(quitting, kLookAtDocument));
        } else {
            // Under a window manager, which keeps the panel in a layer above ordinary windows: Quit over a
            // settings change while the panel, called up over the settings window, offers its actions.
            ASSERT_NO_FATAL_FAILURE(changeASetting());
            ASSERT_TRUE(desktoptest::pressKeys({"super+shift+r"}));
            panel = reader->waitForWindow(QStringLiteral("Selection actions"), 20000);
            ASSERT_TRUE(panel) << reader->windows().join('\n').toStdString();
            ASSERT_TRUE(fromStatusMenu(QStringLiteral("Quit Quenmar")));
            EXPECT_TRUE(aboveThePanel(quitting, QStringLiteral("Fix grammar")));
        }
        ASSERT_TRUE(answered()) << "Return left the question open";
        EXPECT_EQ(program.state(), QProcess::Running) << "Return quit";

        ::kill(pid_t(target.pid()), SIGUSR1);
        program.terminate();
        ASSERT_TRUE(ended());
        panel.reset();
        alert.reset();
    }
}

}  // namespace
}  // namespace alerts_above_panel_desktop_test
}  // namespace quenmar::test
