#pragma once

// The real program on an X server of a chosen size, given the scripted fake engine, and keys pressed on
// that server as a person would press them (XTest):
//
//   PrivateScreen screen(QSize(1366, 768));
//   WalkedProgram program(screen, {.fontScale = 1.5});
//   program.start();  program.launchAgain();          // a second launch hands over to the first
//   screen.press("Tab");  screen.press("ctrl+t");
//
// Every process is stopped by its own process id when its object goes.

#include "fake-engine/FakeEngine.h"

#include <QJsonObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

typedef struct _XDisplay Display;

namespace quenmar::test::walk {

// An X server of its own, with no window manager: its whole screen is the available area.
class PrivateScreen {
public:
    explicit PrivateScreen(QSize size);
    ~PrivateScreen();
    PrivateScreen(const PrivateScreen&) = delete;
    PrivateScreen& operator=(const PrivateScreen&) = delete;

    bool started() const { return display_ != nullptr; }
    QString name() const { return name_; }  // ":12"
    QSize size() const { return size_; }

    // Presses and releases a key with its modifiers, as xdotool writes them: "Tab", "shift+Tab",
    // "ctrl+t", "space", "Right", "Escape".
    bool press(const QString& keys);
    // Presses the keys and lets them go once `done` (which waits for what the press does) has answered, as
    // a person's finger does: keys let go at once may reach a window the press deleted, whose copy of the
    // release the toolkit's accessibility bridge then never frees.
    bool pressUntil(const QString& keys, const std::function<bool()>& done);
    // Types the text key by key, as a person on a US keyboard: letters, digits, spaces and ":/.-_".
    bool type(const QString& text);
    // Gives the keyboard to the top-level window whose title holds `title`, as a window manager does when
    // the window is clicked (this server has none).
    bool focusWindow(const QString& title);
    // Whether a pop-up (a menu) is shown: a window the window manager would not handle.
    bool popupShown();

private:
    struct TopLevel {
        unsigned long window;
        bool popup;  // override-redirect
        int width;
        int height;
    };
    // Whether a shown top-level window is `wanted`.
    bool anyTopLevel(const std::function<bool(const TopLevel&)>& wanted);
    // The key codes of "ctrl+t" and the like; none when a key is unknown.
    std::optional<QList<unsigned char>> keyCodes(const QString& keys) const;
    void sendKeys(const QList<unsigned char>& codes, bool down);

    QSize size_;
    QProcess server_;
    QString name_;
    Display* display_ = nullptr;
};

struct ProgramOptions {
    // The application font's size against the default: the fonts' resolution is raised, the rest of the
    // interface is not scaled.
    double fontScale = 1.0;
    // Settings the program finds in its settings file at start (key and JSON value).
    QJsonObject settings;
};

class WalkedProgram {
public:
    // `answers`: the engine's answers for this walk, looked up before the walk's usual ones (the catalogue,
    // the lists, and "{}" for anything else).
    WalkedProgram(PrivateScreen& screen, ProgramOptions options,
                  const std::function<void(FakeEngineScript&)>& answers = {});
    ~WalkedProgram();
    WalkedProgram(const WalkedProgram&) = delete;
    WalkedProgram& operator=(const WalkedProgram&) = delete;

    // The program to walk: QUENMAR_WALK_PROGRAM when set (another build of it), else this build's.
    static QString programPath();

    bool start();
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Starts the program again and waits until that copy handed over and ended: the first one shows its
    // settings window while it has no model, and its status menu.
    bool launchAgain();
    // Ends the program as the desktop does at logout; whether it ended cleanly (no sanitizer finding).
    bool stop(QString* output);
    // Waits until the program ends by itself (it was told to quit); whether it did in time, cleanly.
    bool waitForEnd(int timeoutMs, QString* output);
    // The stand-in engine, with the runs the program started.
    const FakeEngine& engine() const { return *engine_; }

    // The extensions the fake engine's catalogue lists, by label, in the catalogue's order.
    static QStringList extensionLabels();

private:
    QProcessEnvironment environment() const;
    // Whether the program ended cleanly, with what it wrote.
    bool endedCleanly(bool inTime, QString* output);

    PrivateScreen& screen_;
    ProgramOptions options_;
    std::unique_ptr<FakeEngine> engine_;
    QTemporaryDir home_;
    QProcess process_;
};

}  // namespace quenmar::test::walk
