// The whole program walked with the keyboard alone on a 1366×768 screen, at the default font and at one
// and a half times it: every tab of the settings window, every extension pane opened from its tile with
// Tab and Space and left again, and the Ask window up to its "+" button. Each view is gone round by Tab
// and read as a screen reader reads it: every control that acts must have a name, Tab must go in reading
// order, and everything it reaches must lie on the screen. A button that acts keeps the focus (the
// settings' Test & Load Models, a connection pane's buttons), and the wheel over a box scrolls the page.

#include "SceneWalk.h"
#include "support/GTestQtPrinters.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace quenmar::test::walk {
namespace {

QString rectText(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

struct WalkCase {
    const char* name;
    double fontScale;
};

void PrintTo(const WalkCase& walkCase, std::ostream* out) {
    *out << walkCase.name;
}

class KeyboardWalk : public ::testing::TestWithParam<WalkCase> {
protected:
    void SetUp() override { clock.start(); }

    // The walk's table, also when it stopped early.
    void TearDown() override {
        std::cout << "walk at " << GetParam().name << ", " << clock.elapsed() << " ms:\n"
                  << table.join(QLatin1Char('\n')).toStdString() << std::endl;
    }

    // The checks every view passes; its line goes into the walk's table.
    void expectSound(const Scene& scene) {
        table << scene.summary();
        const std::string title = scene.title.toStdString();
        EXPECT_EQ(scene.stuckAt, QString()) << title << ": Tab does not leave this control";
        EXPECT_EQ(scene.unnamed, QStringList()) << title << ": controls without a name";
        EXPECT_EQ(scene.outOfOrder, QStringList()) << title << ": Tab out of reading order";
        EXPECT_EQ(scene.offScreen, QStringList()) << title << ": outside the screen's available area";
        EXPECT_EQ(scene.unreachable, QStringList()) << title << ": controls Tab never reaches";
        EXPECT_EQ(scene.windowProblem, QString()) << title;
    }

    // Every extension's tile must be among the controls Tab reaches; the tiles Tab misses are unreachable.
    static void checkTiles(Scene& tiles) {
        for (const QString& label : WalkedProgram::extensionLabels()) {
            if (!tileOf(tiles, label)) tiles.unreachable << QStringLiteral("the tile of ") + label;
        }
    }

    // A tile is known by its label (the page may build its tiles again when it comes back).
    static bool isTileOf(const Control& c, const QString& label) {
        return c.role != ATSPI_ROLE_PAGE_TAB_LIST && c.name.contains(label);
    }

    static std::optional<Control> tileOf(const Scene& tiles, const QString& label) {
        for (const Control& c : tiles.cycle) {
            if (isTileOf(c, label)) return c;
        }
        return std::nullopt;
    }

    // Presses each button named so that is enabled, from the keyboard: the focus must be on it once its run
    // has ended. Whatever the press opened over the window is closed with Escape. How many started a run.
    int expectFocusKeptBy(const QStringList& buttons, const Scene& scene, Walker& walker) {
        int ran = 0;
        for (const QString& name : buttons) {
            const auto isButton = [&](const Control& c) {
                return c.role == ATSPI_ROLE_PUSH_BUTTON && c.name == name;
            };
            const auto found = std::find_if(scene.cycle.begin(), scene.cycle.end(), isButton);
            if (found == scene.cycle.end() || !reader.hasState(found->id, ATSPI_STATE_ENABLED)) continue;
            if (!walker.tabTo(isButton, int(scene.cycle.size()) * 2)) {
                ADD_FAILURE() << scene.title.toStdString() << ": Tab no longer reaches "
                              << name.toStdString();
                continue;
            }
            const Walker::ActionFocus after = walker.focusAfterPressing(*found);
            ran += after.ran ? 1 : 0;
            table << QStringLiteral("%1 | focus after %2: %3%4")
                         .arg(scene.title, name,
                              after.lostTo.isEmpty() ? QStringLiteral("kept") : after.lostTo,
                              after.ran ? QString() : QStringLiteral(" (no run started)"));
            EXPECT_EQ(after.lostTo, QString())
                << scene.title.toStdString() << ": " << name.toStdString() << " threw the focus away";
            const std::optional<Control> now = reader.focused();
            if (now && now->windowId != found->windowId) walker.pressAndFollow(QStringLiteral("Escape"));
        }
        return ran;
    }

    // The wheel turned over a box the focus is not in: the page scrolls (when it can) and no setting
    // changes, which the controls shown would tell (another provider shows other rows).
    // The page is taken to its top first, the focus on its second control.
    void expectWheelScrollsPastBoxes(const Scene& scene, Walker& walker) {
        if (!walker.tabTo([](const Control& c) { return c.role == ATSPI_ROLE_PAGE_TAB_LIST; },
                          int(scene.cycle.size()) + 1) ||
            !walker.pressAndFollow(QStringLiteral("Tab")) || !walker.pressAndFollow(QStringLiteral("Tab"))) {
            ADD_FAILURE() << scene.title.toStdString() << ": Tab does not reach the page's top";
            return;
        }
        const std::optional<Control> focus = reader.focused();
        const QRect inSight = reader.extentsNow(scene.cycle.first().windowId);
        const auto box = std::find_if(scene.cycle.begin(), scene.cycle.end(), [&](const Control& c) {
            return c.role == ATSPI_ROLE_COMBO_BOX && !c.fieldName && (!focus || c.id != focus->id) &&
                   inSight.contains(reader.extentsNow(c.id));
        });
        if (box == scene.cycle.end()) {
            ADD_FAILURE() << scene.title.toStdString() << ": no box to turn the wheel over";
            return;
        }
        const QString window = box->windowId;
        const QRect page = reader.extentsNow(window);
        // The page scrolls when one of its controls lies below the window now.
        const bool scrolls = std::any_of(scene.cycle.begin(), scene.cycle.end(), [&](const Control& c) {
            return reader.extentsNow(c.id).bottom() > page.bottom();
        });
        const auto shown = [&] {
            QStringList labels;
            for (const Control& c : reader.actingControls(window)) labels << c.label();
            return labels;
        };
        const QStringList before = shown();
        const QRect at = reader.extentsNow(box->id);
        ASSERT_TRUE(wheelDown(screen(), at.center(), 3));
        const std::optional<Control> focused = reader.focusAfter(reader.focusChanges(), 700);
        EXPECT_FALSE(focused && focused->id == box->id) << box->label().toStdString() << " took the focus";
        EXPECT_EQ(shown(), before) << "the wheel over " << box->label().toStdString() << " changed a setting";
        const int after = reader.extentsNow(box->id).top();
        if (scrolls) {
            EXPECT_LT(after, at.top())
                << "the wheel over " << box->label().toStdString() << " did not scroll the page";
        }
        table << QStringLiteral("%1 | wheel over %2 at %3 in the window %4: %5")
                     .arg(scene.title, box->label(), rectText(at), rectText(page),
                          scrolls ? QStringLiteral("page scrolled from y %1 to %2").arg(at.top()).arg(after)
                                  : QStringLiteral("nothing to scroll"));
    }

    // Opens each reached tile's pane with Space, walks it and goes back to the tiles with its back button.
    // The connection panes are one pane of one kind: the first one's buttons are pressed.
    void walkExtensionPanes(const Scene& tiles, Walker& walker) {
        for (const QString& label : WalkedProgram::extensionLabels()) {
            if (!tileOf(tiles, label)) continue;
            if (!walker.tabTo([&](const Control& c) { return isTileOf(c, label); },
                              int(tiles.cycle.size()) + 1) ||
                // A pane is built the first time it opens: under the sanitizers that may take seconds.
                !walker.pressAndFollow(QStringLiteral("space"), 20000)) {
                ADD_FAILURE() << label.toStdString() << ": Space on its tile opens nothing";
                continue;
            }
            const Scene pane = walker.walkRound(QStringLiteral("Extensions: ") + label);
            expectSound(pane);
            // The first pane lists one saved connection: chosen with the arrow key, its test and its save
            // each run the engine, and the focus must come back to the button pressed.
            if (label == WalkedProgram::extensionLabels().first()) {
                // Tab makes the first row current without choosing it; Space chooses it (the focus stays).
                const auto isList = [](const Control& c) { return c.role == ATSPI_ROLE_LIST; };
                if (!walker.tabTo(isList, int(pane.cycle.size()) * 2)) {
                    ADD_FAILURE() << label.toStdString() << ": Tab does not reach its list of connections";
                } else {
                    walker.pressAndFollow(QStringLiteral("space"), 500);
                    EXPECT_EQ(expectFocusKeptBy(
                                  {QStringLiteral("Test Connection"), QStringLiteral("Save Connection")},
                                  pane, walker),
                              2)
                        << label.toStdString() << ": a button started no run on the chosen connection";
                }
            }
            const auto isBack = [](const Control& c) {
                // A push button: the Prometheus form's "Backend" box is no way back.
                return c.role == ATSPI_ROLE_PUSH_BUTTON && (c.name.contains(QStringLiteral("Extensions")) ||
                                                            c.name.startsWith(QStringLiteral("Back")));
            };
            if (!walker.tabTo(isBack, int(pane.cycle.size()) * 2) ||
                !walker.pressAndFollow(QStringLiteral("space"))) {
                ADD_FAILURE() << label.toStdString() << ": no way back to the tiles by keyboard";
                return;
            }
        }
    }

    // Waits until a window whose name holds `name` shows.
    bool waitForWindow(const QString& name) {
        QDeadlineTimer deadline(30000);
        const auto shown = [&] {
            return !reader.windows().filter(name).filter(QStringLiteral("shown")).isEmpty();
        };
        while (!shown() && !deadline.hasExpired()) reader.focusAfter(reader.focusChanges(), 100);
        return shown();
    }

    std::function<bool(const Control&)> inWindow(const QString& name) {
        return [this, name](const Control& c) { return reader.windowName(c.windowId).contains(name); };
    }

    // Moves down the status menu a launch popped up to the item whose name starts with `item` (any item
    // when empty), then presses `key`. A window activated while the menu closes gets no focus event: the
    // caller's first Tab tells where the focus went.
    bool inStatusMenu(Walker& walker, const QString& item, const QString& key) {
        if (!waitForPopup(true)) return false;
        std::optional<Control> now;
        for (int i = 0; i < 20 && !(now && now->role == ATSPI_ROLE_MENU_ITEM && now->name.startsWith(item));
             ++i)
            now = walker.pressAndFollow(QStringLiteral("Down"));
        return now && now->role == ATSPI_ROLE_MENU_ITEM && screen().press(key) && waitForPopup(false);
    }

    bool waitForPopup(bool shown) {
        QDeadlineTimer deadline(20000);
        while (screen().popupShown() != shown && !deadline.hasExpired())
            reader.focusAfter(reader.focusChanges(), 50);
        return screen().popupShown() == shown;
    }

    std::string windowList() {
        return "windows: " + reader.windows().join(QStringLiteral(", ")).toStdString();
    }

    PrivateScreen& screen() { return *screen_; }

    AccessibleReader reader;
    std::unique_ptr<PrivateScreen> screen_;
    QStringList table;
    QElapsedTimer clock;
};

TEST_P(KeyboardWalk, EveryWindowIsGoneRoundByTabInReadingOrderNamedAndOnScreen) {
    screen_ = std::make_unique<PrivateScreen>(QSize(1366, 768));
    PrivateScreen& screen = *screen_;
    ASSERT_TRUE(screen.started()) << "no X server of our own";
    WalkedProgram program(screen, {GetParam().fontScale, {}});
    ASSERT_TRUE(program.start()) << WalkedProgram::programPath().toStdString();
    ASSERT_TRUE(reader.attach(program.pid(), 60000)) << "the program never reached the accessibility bus";
    Walker walker(reader, screen);

    // A second launch opens the Ask window and pops up the status menu over it; the menu is closed with
    // Escape and the window given the keyboard, as a click would. From here on only keys.
    ASSERT_TRUE(program.launchAgain());
    ASSERT_TRUE(waitForWindow(QStringLiteral("Ask"))) << windowList();
    ASSERT_TRUE(inStatusMenu(walker, QString(), QStringLiteral("Escape"))) << windowList();
    ASSERT_TRUE(screen.focusWindow(QStringLiteral("Ask")));
    // The first Tab tells where the focus is; a field that keeps Tab for itself tells nothing, and is
    // looked up.
    ASSERT_TRUE(walker.tabTo(inWindow(QStringLiteral("Ask")), 1) || reader.lookUpFocus(QStringLiteral("Ask")))
        << "the Ask window has no focus; " << windowList();
    const Scene ask = walker.walkRound(QStringLiteral("Ask"));
    expectSound(ask);
    EXPECT_TRUE(std::any_of(ask.cycle.begin(), ask.cycle.end(), [](const Control& c) {
        return c.name == QStringLiteral("Add") || c.description.startsWith(QStringLiteral("Add files"));
    })) << "Tab never reaches the Ask window's \"+\"";

    // A third launch pops up the status menu alone; its "Settings…" is chosen with the arrow keys.
    ASSERT_TRUE(program.launchAgain());
    ASSERT_TRUE(inStatusMenu(walker, QStringLiteral("Settings"), QStringLiteral("Return"))) << windowList();
    ASSERT_TRUE(waitForWindow(QStringLiteral("Settings"))) << windowList();
    const std::optional<Control> first = walker.tabTo(inWindow(QStringLiteral("Settings")), 3);
    ASSERT_TRUE(first) << "the settings window has no focus; " << windowList();
    const QString settings = first->windowId;

    Scene opening = walker.walkRound(QStringLiteral("Settings"));
    const auto bar = std::find_if(opening.cycle.begin(), opening.cycle.end(),
                                  [](const Control& c) { return c.role == ATSPI_ROLE_PAGE_TAB_LIST; });
    if (bar == opening.cycle.end()) {
        expectSound(opening);
        FAIL() << "Tab never reaches the settings window's tabs";
    }
    int current = -1;
    const QStringList tabs = reader.tabs(bar->id, &current);
    if (current < 0) current = int(tabs.indexOf(bar->name));
    ASSERT_EQ(current, 0) << "the settings window opens on its first tab: " << bar->label().toStdString()
                          << " of " << tabs.join(QStringLiteral(", ")).toStdString();
    opening.title = QStringLiteral("Settings: ") + tabs.first();
    expectSound(opening);
    expectWheelScrollsPastBoxes(opening, walker);
    EXPECT_EQ(expectFocusKeptBy({QStringLiteral("Test & Load Models")}, opening, walker), 1)
        << "Test & Load Models started no run (not reached, not enabled, or nothing held)";

    qsizetype round = opening.cycle.size();
    for (int tab = 1; tab < tabs.size(); ++tab) {
        ASSERT_TRUE(
            walker.tabTo([](const Control& c) { return c.role == ATSPI_ROLE_PAGE_TAB_LIST; }, int(round) + 1))
            << "Tab no longer reaches the settings window's tabs";
        const std::optional<Control> next = walker.pressAndFollow(QStringLiteral("Right"));
        ASSERT_TRUE(next && next->name == tabs[tab])
            << "Right on the tabs does not reach " << tabs[tab].toStdString();
        const bool extensions = tabs[tab].contains(QStringLiteral("Extensions"));
        if (extensions) {
            // The tiles come with the engine's catalogue.
            QDeadlineTimer loading(20000);
            while (!reader.shows(settings, WalkedProgram::extensionLabels().first()) && !loading.hasExpired())
                reader.focusAfter(reader.focusChanges(), 100);
        }
        Scene page = walker.walkRound(QStringLiteral("Settings: ") + tabs[tab]);
        round = page.cycle.size();
        if (extensions) checkTiles(page);
        expectSound(page);
        if (extensions) walkExtensionPanes(page, walker);
    }

    QString output;
    EXPECT_TRUE(program.stop(&output)) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(At1366x768, KeyboardWalk,
                         ::testing::Values(WalkCase{"the default font", 1.0}, WalkCase{"font 1.5x", 1.5}),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                             return info.param.fontScale == 1.0 ? std::string("DefaultFont")
                                                                : std::string("FontOneAndAHalf");
                         });

}  // namespace
}  // namespace quenmar::test::walk

// Explain / Ask from the tray while another program is in front and its selection cannot be read (the
// keyboard-and-clipboard fallback is off), with tabs and kept conversations on, twice, under a window
// manager at one and a half times the font on a 1280 × 800 screen: the Ask window comes, has the keyboard
// (what is typed lands in it, not in the other program), lies on the screen, says why no selection came
// once, and offers no Replace.
namespace quenmar::test::walk {
namespace {

// A program of the session on the private screen, ended with the test.
class ScreenProgram {
public:
    ScreenProgram(const PrivateScreen& screen, const QString& program, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), screen.name());
        process_.setProcessEnvironment(environment);
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(program, arguments);
    }
    ~ScreenProgram() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

class ExplainOrAskWalk : public ::testing::Test {
protected:
    // Moves down the status menu a launch popped up to the item whose name starts with `item` and presses
    // Return on it.
    bool choose(Walker& walker, PrivateScreen& screen, const QString& item) {
        if (!waitForPopup(screen, true)) return false;
        std::optional<Control> now;
        for (int i = 0; i < 20 && !(now && now->role == ATSPI_ROLE_MENU_ITEM && now->name.startsWith(item));
             ++i)
            now = walker.pressAndFollow(QStringLiteral("Down"));
        return now && now->name.startsWith(item) && screen.press(QStringLiteral("Return")) &&
               waitForPopup(screen, false);
    }
    bool waitForPopup(PrivateScreen& screen, bool shown) {
        QDeadlineTimer deadline(20000);
        while (screen.popupShown() != shown && !deadline.hasExpired())
            reader.focusAfter(reader.focusChanges(), 50);
        return screen.popupShown() == shown;
    }
    // The window manager activates a window as a click would.
    static bool activate(const PrivateScreen& screen, const QString& title) {
        ScreenProgram tool(screen, QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--name"), title,
                            QStringLiteral("windowactivate"), QStringLiteral("--sync")});
        return tool.process().waitForFinished(10000) && tool.process().exitCode() == 0;
    }
    // The shown window of ours that holds `text`, once one does.
    std::optional<QString> windowHolding(const QString& text) {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            for (const QString& window : reader.shownWindows()) {
                if (reader.shownTexts(window).join(QLatin1Char('\n')).contains(text)) return window;
            }
            reader.focusAfter(reader.focusChanges(), 100);
        }
        return std::nullopt;
    }

    AccessibleReader reader;
};

TEST_F(ExplainOrAskWalk, WithNothingToReadTheAskWindowComesWithTheKeyboardAndSaysWhyOnce) {
    const QString refusal = QStringLiteral("This application requires keyboard/clipboard fallback");
    PrivateScreen screen(QSize(1280, 800));
    ASSERT_TRUE(screen.started()) << "no X server of our own";
    ScreenProgram windowManager(screen, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    const QJsonObject settings{
        {"allowClipboardFallback", false}, {"assistTabs", true}, {"conversationsKeep", true}};
    WalkedProgram program(screen, {1.5, settings});
    ASSERT_TRUE(program.start()) << WalkedProgram::programPath().toStdString();
    ASSERT_TRUE(reader.attach(program.pid(), 60000)) << "the program never reached the accessibility bus";
    Walker walker(reader, screen);
    // Another program, its text focused and nothing selected in it; it writes its text to a file.
    QTemporaryDir scratch;
    const QString typed = scratch.filePath(QStringLiteral("typed"));
    ScreenProgram other(screen, QStringLiteral(QUENMAR_TEST_BIN_DIR "/quenmar_gtk_target"),
                        {QStringLiteral("--editor"), QStringLiteral("Some words"), QStringLiteral("--focus"),
                         QStringLiteral("editor"), QStringLiteral("--state"), typed});
    ASSERT_TRUE(other.process().waitForReadyRead(20000)) << "the other program did not start";

    // The launch that opens the program's first Ask window pops up the status menu over it.
    ASSERT_TRUE(program.launchAgain());
    ASSERT_TRUE(waitForPopup(screen, true));
    screen.press(QStringLiteral("Escape"));
    ASSERT_TRUE(waitForPopup(screen, false));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(activate(screen, QStringLiteral("GTK target")));
        ASSERT_TRUE(program.launchAgain());
        ASSERT_TRUE(choose(walker, screen, QStringLiteral("Explain")))
            << "no Explain / Ask… in the status menu";
        const std::optional<QString> window = windowHolding(refusal);
        ASSERT_TRUE(window) << "no window says why: " << reader.windows().join(", ").toStdString();
        const QString title = reader.windowName(*window);
        EXPECT_TRUE(title.contains(QStringLiteral("New conversation")) ||
                    title.contains(QStringLiteral("Ask")))
            << "Explain / Ask with nothing to explain is Ask, not " << title.toStdString();
        const QStringList said = reader.shownTexts(*window);
        EXPECT_EQ(said.filter(refusal).size(), 1) << "said " << said.filter(refusal).size() << " times";
        EXPECT_TRUE(said.filter(QStringLiteral("Replace selection")).isEmpty()) << "Replace offered";
        const QRect frame = reader.extentsNow(*window);
        EXPECT_TRUE(QRect(QPoint(0, 0), screen.size()).contains(frame))
            << "the window at " << rectText(frame).toStdString() << " leaves the screen";

        // What is typed next goes to the question box, not to the other program.
        const QString word = round == 1 ? QStringLiteral("why") : QStringLiteral("how");
        for (const QChar letter : word) screen.press(QString(letter));
        QDeadlineTimer deadline(10000);
        while (!reader.shownTexts(*window).join(QLatin1Char('\n')).contains(word) && !deadline.hasExpired())
            reader.focusAfter(reader.focusChanges(), 100);
        EXPECT_TRUE(reader.shownTexts(*window).join(QLatin1Char('\n')).contains(word))
            << "the Ask window did not get what was typed";
        QFile state(typed);
        EXPECT_TRUE(!state.open(QIODevice::ReadOnly) || !state.readAll().contains(word.toUtf8()))
            << "what was typed went into the other program";
    }
    QString output;
    EXPECT_TRUE(program.stop(&output)) << output.toStdString();
}

}  // namespace
}  // namespace quenmar::test::walk

// The menu bar of an Ask window by keyboard, as on other Linux desktops' windows: Alt with a menu's letter,
// F10 and Alt alone open a menu instead of typing into the question box, and History… has a key of its own,
// which brings the History window, which says which conversations it keeps.
namespace quenmar::test::walk {
namespace {

class MenuBarWalk : public ::testing::Test {
protected:
    bool waitForPopup(PrivateScreen& screen, bool shown) {
        QDeadlineTimer deadline(20000);
        while (screen.popupShown() != shown && !deadline.hasExpired())
            reader.focusAfter(reader.focusChanges(), 50);
        return screen.popupShown() == shown;
    }
    AccessibleReader reader;
};

TEST_F(MenuBarWalk, MenusOpenByKeyboardAndHistoryHasAKey) {
    PrivateScreen screen(QSize(1366, 768));
    ASSERT_TRUE(screen.started()) << "no X server of our own";
    const QJsonObject settings{{"assistTabs", true}, {"conversationsKeep", true}};
    WalkedProgram program(screen, {1.0, settings});
    ASSERT_TRUE(program.start()) << WalkedProgram::programPath().toStdString();
    ASSERT_TRUE(reader.attach(program.pid(), 60000)) << "the program never reached the accessibility bus";
    Walker walker(reader, screen);
    ASSERT_TRUE(program.launchAgain());
    ASSERT_TRUE(waitForPopup(screen, true));
    screen.press(QStringLiteral("Escape"));
    ASSERT_TRUE(waitForPopup(screen, false));
    ASSERT_TRUE(screen.focusWindow(QStringLiteral("New conversation")));
    const std::optional<Control> question =
        walker.tabTo([](const Control& c) { return c.name == QStringLiteral("Question"); }, 12);
    ASSERT_TRUE(question) << "Tab does not reach the question box";
    const QString ask = question->windowId;

    // Alt with a menu's letter opens that menu, F10 the first one.
    for (const char* keys : {"alt+f", "F10"}) {
        SCOPED_TRACE(keys);
        screen.press(QString::fromLatin1(keys));
        ASSERT_TRUE(waitForPopup(screen, true)) << "no menu opened";
        const std::optional<Control> item = walker.pressAndFollow(QStringLiteral("Down"));
        EXPECT_TRUE(item && item->role == ATSPI_ROLE_MENU_ITEM) << "the keyboard is not in the menu";
        // Escape closes the menu (the bar may keep its title chosen: the next keys work from there too).
        screen.press(QStringLiteral("Escape"));
        ASSERT_TRUE(waitForPopup(screen, false));
        EXPECT_FALSE(reader.shownTexts(ask).contains(QStringLiteral("f")))
            << "the key typed a letter into the question box";
    }

    screen.press(QStringLiteral("ctrl+h"));
    const std::optional<QString> history =
        reader.waitForWindow(QStringLiteral("Conversation History"), 20000);
    ASSERT_TRUE(history) << "Ctrl+H brings no History: " << reader.windows().join(", ").toStdString();
    EXPECT_TRUE(
        reader.shownTexts(*history).join('\n').contains(QStringLiteral("Conversations asked in Ask tabs")))
        << "History does not say which conversations it keeps";
    QString output;
    EXPECT_TRUE(program.stop(&output)) << output.toStdString();
}

}  // namespace
}  // namespace quenmar::test::walk
