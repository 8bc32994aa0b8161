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

#include <csignal>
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

// Every walk at the default font and at one and a half times it.
const auto kFonts = ::testing::Values(WalkCase{"the default font", 1.0}, WalkCase{"font 1.5x", 1.5});
std::string fontName(const ::testing::TestParamInfo<WalkCase>& info) {
    return info.param.fontScale == 1.0 ? std::string("DefaultFont") : std::string("FontOneAndAHalf");
}

INSTANTIATE_TEST_SUITE_P(At1366x768, KeyboardWalk, kFonts, fontName);

// The answers to presses, walked as a person with a screen reader walks them: each result is announced and
// comes wholly into sight on its page (Test & Load Models beside its button, Show Log before anything was
// logged, a connection pane's test: PostgreSQL, and Redis with its warning of a password sent unencrypted,
// and the security review when the engine crashed, which tells a sentence and no traceback); a pane that
// is left takes its rows out of what the reader sees.
class PressAnswers : public KeyboardWalk {
protected:
    // The engine of this walk: PostgreSQL and Redis connections that test well, one saved Redis
    // connection without TLS, and a security review that crashes.
    static void engineAnswers(FakeEngineScript& script) {
        script.when({QStringLiteral("pg"), QStringLiteral("test"), QStringLiteral("...")})
            .readInput()
            .out(
                R"({"connection":"prod","server":{"version":"16.2","database":"shop","user":"monitor",)"
                R"("isReplica":false,"isSuperuser":false,"sessions":14,"maxConnections":200,"tls":"TLSv1.3"}})");
        script.when({QStringLiteral("redis"), QStringLiteral("list"), QStringLiteral("--json")})
            .out(R"({"connections":[{"name":"cache","host":"redis.internal","port":6379,"user":"",)"
                 R"("sslMode":"disable"}]})");
        script.when({QStringLiteral("redis"), QStringLiteral("test"), QStringLiteral("...")})
            .readInput()
            .out(R"({"server":{"version":"7.2.4","product":"Redis 7.2.4","user":"default","clients":42,)"
                 R"("keys":18250}})");
        script.when({QStringLiteral("security"), QStringLiteral("review"), QStringLiteral("...")})
            .readInput()
            .err(
                "Traceback (most recent call last):\n  File \"/opt/engine/security.py\", line 88, in review\n"
                "    rows = cursor.fetchall()\nKeyError: 'controls'\n")
            .exit(1);
    }

    static std::function<bool(const Control&)> named(AtspiRole role, const QString& name) {
        return [role, name](const Control& c) { return c.role == role && c.name == name; };
    }

    // Waits until a status line of the window says something that starts with one of `starts`: it must
    // have been announced so and come wholly into sight. What it says; empty when it never did.
    QString expectAnswer(const QString& window, const QStringList& starts, const QString& after) {
        const auto answer = [&]() -> std::optional<Control> {
            for (const Control& line : reader.notifications(window)) {
                for (const QString& start : starts)
                    if (line.name.startsWith(start)) return line;
            }
            return std::nullopt;
        };
        std::optional<Control> line = answer();
        QDeadlineTimer deadline(20000);
        while (!line && !deadline.hasExpired()) {
            reader.focusAfter(reader.focusChanges(), 100);
            line = answer();
        }
        if (!line) {
            QStringList said;
            for (const Control& shown : reader.notifications(window)) said << shown.name;
            ADD_FAILURE() << after.toStdString() << ": no status line says "
                          << starts.join(QStringLiteral(" or ")).toStdString() << "; they say "
                          << said.join(QStringLiteral(" | ")).toStdString();
            table << after + QStringLiteral(" | no answer");
            return {};
        }
        // The page scrolls once the text has its height, a moment after it shows.
        QString cut = reader.cutOffBy(line->id);
        QDeadlineTimer settling(3000);
        while (!cut.isEmpty() && !settling.hasExpired()) {
            reader.focusAfter(reader.focusChanges(), 100);
            cut = reader.cutOffBy(line->id);
        }
        reader.takePendingEvents();
        const std::string said = line->name.toStdString();
        EXPECT_EQ(cut, QString()) << after.toStdString() << ": \"" << said << "\" is cut off";
        EXPECT_TRUE(reader.announcements().contains(line->name))
            << after.toStdString() << ": \"" << said << "\" was never announced; announced: "
            << reader.announcements().join(QStringLiteral(" | ")).toStdString();
        table << QStringLiteral("%1 | answer at %2%3: %4")
                     .arg(after, rectText(reader.extentsNow(line->id)),
                          cut.isEmpty() ? QString() : QStringLiteral(" cut off by ") + cut,
                          line->name.left(70).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return line->name;
    }

    // Opens the pane of a tile with Space, and chooses its saved connection `row` with Down on its list,
    // once the list is read: the list.
    std::optional<Control> openAndChoose(const QString& label, const QString& row, Walker& walker) {
        if (!walker.tabTo([&](const Control& c) { return isTileOf(c, label); }, 40) ||
            !walker.pressAndFollow(QStringLiteral("space"), 20000)) {
            ADD_FAILURE() << label.toStdString() << ": Space on its tile opens nothing";
            return std::nullopt;
        }
        std::optional<Control> list =
            walker.tabTo([](const Control& c) { return c.role == ATSPI_ROLE_LIST; }, 40);
        if (!list) {
            ADD_FAILURE() << label.toStdString() << ": Tab does not reach its list of connections";
            return std::nullopt;
        }
        QDeadlineTimer reading(20000);
        while (!reader.shows(list->windowId, row) && !reading.hasExpired())
            reader.focusAfter(reader.focusChanges(), 100);
        walker.pressAndFollow(QStringLiteral("Down"), 2000);
        return list;
    }

    // Presses a button of the focused pane from the keyboard and waits until its run has ended.
    void press(const QString& button, Walker& walker) {
        const std::optional<Control> found = walker.tabTo(named(ATSPI_ROLE_PUSH_BUTTON, button), 60);
        if (!found) {
            ADD_FAILURE() << "Tab does not reach " << button.toStdString();
            return;
        }
        walker.focusAfterPressing(*found);
    }

    void goBack(Walker& walker) {
        const auto isBack = [](const Control& c) {
            return c.role == ATSPI_ROLE_PUSH_BUTTON && c.name.contains(QStringLiteral("Extensions"));
        };
        EXPECT_TRUE(walker.tabTo(isBack, 60) && walker.pressAndFollow(QStringLiteral("space")))
            << "no way back to the tiles by keyboard";
    }
};

TEST_P(PressAnswers, EachIsAnnouncedAndWhollyInSight) {
    screen_ = std::make_unique<PrivateScreen>(QSize(1366, 768));
    ASSERT_TRUE(screen().started()) << "no X server of our own";
    WalkedProgram program(screen(), {GetParam().fontScale, {}}, &engineAnswers);
    ASSERT_TRUE(program.start()) << WalkedProgram::programPath().toStdString();
    ASSERT_TRUE(reader.attach(program.pid(), 60000)) << "the program never reached the accessibility bus";
    Walker walker(reader, screen());
    // To the settings window as the walk above goes: the status menu of a third launch.
    ASSERT_TRUE(program.launchAgain());
    ASSERT_TRUE(waitForWindow(QStringLiteral("Ask"))) << windowList();
    ASSERT_TRUE(inStatusMenu(walker, QString(), QStringLiteral("Escape"))) << windowList();
    ASSERT_TRUE(program.launchAgain());
    ASSERT_TRUE(inStatusMenu(walker, QStringLiteral("Settings"), QStringLiteral("Return"))) << windowList();
    ASSERT_TRUE(waitForWindow(QStringLiteral("Settings"))) << windowList();
    const std::optional<Control> first = walker.tabTo(inWindow(QStringLiteral("Settings")), 3);
    ASSERT_TRUE(first) << "the settings window has no focus; " << windowList();
    const QString settings = first->windowId;

    // General: no model is reachable in this session.
    press(QStringLiteral("Test & Load Models"), walker);
    expectAnswer(settings, {QStringLiteral("Connection failed"), QStringLiteral("Connected.")},
                 QStringLiteral("Settings: General, Test & Load Models"));

    ASSERT_TRUE(walker.tabTo([](const Control& c) { return c.role == ATSPI_ROLE_PAGE_TAB_LIST; }, 60));
    const std::optional<Control> tab = walker.pressAndFollow(QStringLiteral("Right"));
    ASSERT_TRUE(tab && tab->name.contains(QStringLiteral("Extensions")));
    QDeadlineTimer loading(20000);
    while (!reader.shows(settings, WalkedProgram::extensionLabels().first()) && !loading.hasExpired())
        reader.focusAfter(reader.focusChanges(), 100);

    if (const std::optional<Control> list =
            openAndChoose(QStringLiteral("PostgreSQL"), QStringLiteral("prod"), walker)) {
        press(QStringLiteral("Test Connection"), walker);
        expectAnswer(settings, {QStringLiteral("Connected.")},
                     QStringLiteral("Extensions: PostgreSQL, Test Connection"));
        goBack(walker);
        EXPECT_EQ(reader.itemsClaimingSight(list->id), QStringList())
            << "the rows of the PostgreSQL pane, left";
    }
    if (openAndChoose(QStringLiteral("Redis"), QStringLiteral("cache"), walker)) {
        // The saved connection's password typed again: it goes unencrypted, which the answer says last.
        ASSERT_TRUE(walker.tabTo([](const Control& c) { return c.role == ATSPI_ROLE_PASSWORD_TEXT; }, 40));
        ASSERT_TRUE(screen().press(QStringLiteral("x")));
        press(QStringLiteral("Test Connection"), walker);
        const QString answer = expectAnswer(settings, {QStringLiteral("Connected.")},
                                            QStringLiteral("Extensions: Redis, Test Connection"));
        EXPECT_TRUE(answer.contains(QStringLiteral("Not encrypted"))) << answer.toStdString();
        goBack(walker);
    }
    if (walker.tabTo([](const Control& c) { return isTileOf(c, QStringLiteral("Security review")); }, 40) &&
        walker.pressAndFollow(QStringLiteral("space"), 20000)) {
        press(QStringLiteral("Run Review"), walker);
        expectAnswer(settings, {QStringLiteral("The Quenmar engine stopped unexpectedly.")},
                     QStringLiteral("Extensions: Security review, an engine that crashed"));
        for (const QString& said : reader.announcements())
            EXPECT_FALSE(said.contains(QStringLiteral("Traceback"))) << said.toStdString();
    } else {
        ADD_FAILURE() << "Security review: Space on its tile opens nothing";
    }

    // Back on General, last (what Show Log opened might take the keyboard): the log switched on, and Show
    // Log before anything was logged.
    ASSERT_TRUE(walker.tabTo([](const Control& c) { return c.role == ATSPI_ROLE_PAGE_TAB_LIST; }, 60));
    const std::optional<Control> general = walker.pressAndFollow(QStringLiteral("Left"));
    ASSERT_TRUE(general && general->name.contains(QStringLiteral("General")));
    ASSERT_TRUE(walker.tabTo(named(ATSPI_ROLE_CHECK_BOX, QStringLiteral("Write a diagnostic log")), 60));
    ASSERT_TRUE(screen().press(QStringLiteral("space")));
    expectAnswer(settings, {QStringLiteral("Diagnostic log on.")},
                 QStringLiteral("Settings: General, the diagnostic log switched on"));
    ASSERT_TRUE(walker.tabTo(named(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Show Log")), 60));
    ASSERT_TRUE(screen().press(QStringLiteral("space")));
    expectAnswer(settings, {QStringLiteral("Nothing logged yet.")},
                 QStringLiteral("Settings: General, Show Log before anything was logged"));

    QString output;
    EXPECT_TRUE(program.stop(&output)) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(At1366x768, PressAnswers, kFonts, fontName);

// Where the focus goes while buttons hold themselves and sheets come and go: the Extensions tab opened
// from the status menu starts at its first tile; Run Review, and a website sheet's Preview and Add and
// Index, keep the focus through their runs, and Stop gives it back to the run's button; closing the sheet
// gives it back to the button that opened it.
class FocusWalk : public KeyboardWalk {
protected:
    // Types `text` key by key, as a person on a US keyboard.
    bool typeText(const QString& text) {
        if (!screen().type(text)) return false;
        // The last key's character has reached the field once the program answers the next event.
        reader.focusAfter(reader.focusChanges(), 200);
        return true;
    }

    // The focused control once the window named so has the keyboard again (as a window manager gives it
    // back to the window under a closed sheet).
    std::optional<Control> focusIn(const QString& window) {
        reader.focusAfter(reader.focusChanges(), 500);
        const std::optional<Control> now = reader.focused();
        if (now && reader.windowName(now->windowId).contains(window) &&
            reader.hasState(now->id, ATSPI_STATE_FOCUSED))
            return now;
        screen().focusWindow(window);
        reader.focusAfter(reader.focusChanges(), 500);
        return reader.lookUpFocus(window);
    }

    static std::function<bool(const Control&)> named(AtspiRole role, const QString& name) {
        return [role, name](const Control& c) { return c.role == role && c.name == name; };
    }

    // From the Knowledge pane: Add Source…, the menu's item that starts with `item`, and the sheet it opens
    // given the keyboard.
    bool openSheet(Walker& walker, const QString& item, const QString& title) {
        if (!walker.tabTo(named(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Add Source\u2026")), 40) ||
            !screen().press(QStringLiteral("space")) || !waitForPopup(true))
            return false;
        std::optional<Control> now;
        for (int i = 0; i < 10 && !(now && now->name.startsWith(item)); ++i)
            now = walker.pressAndFollow(QStringLiteral("Down"));
        if (!now || !now->name.startsWith(item) || !screen().press(QStringLiteral("Return")) ||
            !waitForPopup(false) || !reader.waitForWindow(title, 20000))
            return false;
        return focusIn(title).has_value();
    }

    // Close, from the keyboard: the sheet goes and the focus is back on the button that opened it. Over what
    // was typed, Close asks first, the keyboard on Cancel: Discard, reached by Tab and pressed, closes it.
    void expectClosedBackTo(Walker& walker, const QString& sheet, bool typedIn) {
        if (!walker.tabTo(named(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Close")), 40) ||
            !screen().press(QStringLiteral("space"))) {
            ADD_FAILURE() << sheet.toStdString() << ": Tab does not reach Close";
            return;
        }
        if (typedIn && !(reader.waitForWindow(QStringLiteral("Discard the"), 20000) &&
                         walker.tabTo(named(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Discard")), 4) &&
                         screen().press(QStringLiteral("space")))) {
            ADD_FAILURE() << sheet.toStdString() << ": Close over what was typed asked nothing";
            return;
        }
        QDeadlineTimer closing(20000);
        while (!reader.windows().filter(sheet).filter(QStringLiteral("shown")).isEmpty() &&
               !closing.hasExpired())
            reader.focusAfter(reader.focusChanges(), 100);
        const std::optional<Control> back = focusIn(QStringLiteral("Settings"));
        const QString label = back ? back->label() : QStringLiteral("nothing");
        table << QStringLiteral("%1 closed | focus on %2").arg(sheet, label);
        EXPECT_EQ(label, QStringLiteral("push button 'Add Source\u2026'"))
            << sheet.toStdString() << ": closing the sheet gave the focus elsewhere";
    }

    // `started` pressed starts a run that never ends by itself; Stop, reached by Tab and pressed, ends it
    // and stays off: the focus is back on `started`, not on what follows the spinner (the report, Close).
    void expectStopGivesTheFocusBackTo(Walker& walker, const QString& started, const QString& sheet) {
        const std::optional<Control> button = walker.tabTo(named(ATSPI_ROLE_PUSH_BUTTON, started), 40);
        if (!button || !screen().press(QStringLiteral("space")) ||
            !walker.tabTo(named(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Stop")), 40) ||
            !screen().press(QStringLiteral("space"))) {
            ADD_FAILURE() << sheet.toStdString() << ": no run of " << started.toStdString()
                          << " to stop by keyboard";
            return;
        }
        QDeadlineTimer stopping(20000);
        while (!reader.hasState(button->id, ATSPI_STATE_ENABLED) && !stopping.hasExpired())
            reader.focusAfter(reader.focusChanges(), 100);
        // The focus given back comes as an event of its own.
        reader.focusAfter(reader.focusChanges(), 300);
        const std::optional<Control> now = reader.focused();
        const QString label = now ? now->label() : QStringLiteral("nothing");
        table << QStringLiteral("%1 | focus after Stop: %2").arg(sheet, label);
        EXPECT_EQ(label, QStringLiteral("push button '%1'").arg(started))
            << sheet.toStdString() << ": Stop threw the focus away";
    }
};

// A website that never answers a preview: its run lasts until Stop.
const QString kSiteThatNeverAnswers = QStringLiteral("https://never.example/");

TEST_P(FocusWalk, TheFocusStaysWithTheButtonsAndComesBackFromSheets) {
    screen_ = std::make_unique<PrivateScreen>(QSize(1366, 768));
    ASSERT_TRUE(screen().started()) << "no X server of our own";
    WalkedProgram program(screen(), {GetParam().fontScale, {}}, [](FakeEngineScript& script) {
        script
            .when({QStringLiteral("knowledge"), QStringLiteral("website"), QStringLiteral("preview"),
                   QStringLiteral("--url"), kSiteThatNeverAnswers, QStringLiteral("...")})
            .hang();
    });
    ASSERT_TRUE(program.start()) << WalkedProgram::programPath().toStdString();
    ASSERT_TRUE(reader.attach(program.pid(), 60000)) << "the program never reached the accessibility bus";
    Walker walker(reader, screen());

    // "Extensions…" of the status menu: the tab opens at its first tile, once the tiles are there.
    ASSERT_TRUE(program.launchAgain());
    ASSERT_TRUE(waitForWindow(QStringLiteral("Ask"))) << windowList();
    ASSERT_TRUE(inStatusMenu(walker, QStringLiteral("Extensions"), QStringLiteral("Return"))) << windowList();
    const std::optional<QString> settings = reader.waitForWindow(QStringLiteral("Settings"), 30000);
    ASSERT_TRUE(settings) << windowList();
    QDeadlineTimer loading(20000);
    while (!reader.shows(*settings, WalkedProgram::extensionLabels().first()) && !loading.hasExpired())
        reader.focusAfter(reader.focusChanges(), 100);
    const std::optional<Control> opened = focusIn(QStringLiteral("Settings"));
    ASSERT_TRUE(opened) << "the settings window has no focus; " << windowList();
    EXPECT_EQ(opened->label(),
              QStringLiteral("push button '%1'").arg(WalkedProgram::extensionLabels().first()))
        << "the Extensions tab opens with the focus elsewhere than its first tile";
    table << QStringLiteral("Extensions opened | focus on %1").arg(opened->label());

    const auto openTile = [&](const QString& label) {
        return walker.tabTo([&](const Control& c) { return isTileOf(c, label); }, 40) &&
               walker.pressAndFollow(QStringLiteral("space"), 20000);
    };
    const auto back = [&] {
        return walker.tabTo(named(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("\u2039 Extensions")), 60) &&
               walker.pressAndFollow(QStringLiteral("space"));
    };

    // Run Review holds itself while the review runs, and has the focus again when it ends.
    ASSERT_TRUE(openTile(QStringLiteral("Security review")));
    const Scene review = walker.walkRound(QStringLiteral("Extensions: Security review"));
    EXPECT_EQ(expectFocusKeptBy({QStringLiteral("Run Review")}, review, walker), 1)
        << "Run Review started no run";
    ASSERT_TRUE(back());

    // Add Source… > Website… opens the website sheet, filled as a person would; Preview and Add and Index
    // each keep the focus, and Close, over what was typed, asks first and gives it back to Add Source….
    ASSERT_TRUE(openTile(QStringLiteral("Knowledge")));
    ASSERT_TRUE(openSheet(walker, QStringLiteral("Website"), QStringLiteral("Add a website")));
    const auto isField = [](const QString& name) { return named(ATSPI_ROLE_TEXT, name); };
    ASSERT_TRUE(walker.tabTo(isField(QStringLiteral("Name")), 30));
    ASSERT_TRUE(typeText(QStringLiteral("docs")));
    ASSERT_TRUE(walker.tabTo(isField(QStringLiteral("Address")), 30));
    ASSERT_TRUE(typeText(QStringLiteral("https://docs.example/guide/")));
    const Scene website = walker.walkRound(QStringLiteral("Add a website"));
    expectSound(website);
    EXPECT_EQ(
        expectFocusKeptBy({QStringLiteral("Preview"), QStringLiteral("Add and Index")}, website, walker), 2)
        << "a button of the website sheet started no run";
    ASSERT_TRUE(walker.tabTo(isField(QStringLiteral("Address")), 30));
    ASSERT_TRUE(screen().press(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(typeText(kSiteThatNeverAnswers));
    expectStopGivesTheFocusBackTo(walker, QStringLiteral("Preview"), QStringLiteral("Add a website"));
    expectClosedBackTo(walker, QStringLiteral("Add a website"), true);

    // The Confluence sheet: on the screen, gone round in reading order, and closed back to Add Source….
    ASSERT_TRUE(openSheet(walker, QStringLiteral("Confluence"), QStringLiteral("Add a Confluence wiki")));
    expectSound(walker.walkRound(QStringLiteral("Add a Confluence wiki")));
    expectClosedBackTo(walker, QStringLiteral("Add a Confluence wiki"), false);

    QString output;
    EXPECT_TRUE(program.stop(&output)) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(At1366x768, FocusWalk,
                         ::testing::Values(WalkCase{"the default font", 1.0}, WalkCase{"font 1.5x", 1.5}),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                             return info.param.fontScale == 1.0 ? std::string("DefaultFont")
                                                                : std::string("FontOneAndAHalf");
                         });

}  // namespace
}  // namespace quenmar::test::walk

// The walks over the program started with tabs in Ask and kept conversations: each starts it on a screen of
// its own (under a window manager where the walk needs one) and opens its first Ask window.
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

class TabsStart : public ::testing::Test {
protected:
    struct Start {
        QSize screen{1366, 768};
        double fontScale = 1.0;
        // Settings besides tabs in Ask and kept conversations.
        QJsonObject settings = {};
        bool windowManager = false;
        std::function<void(FakeEngineScript&)> answers = {};
    };

    // Starts the program and waits until it is on the accessibility bus; call it under
    // ASSERT_NO_FATAL_FAILURE.
    void startProgram(const Start& start) {
        screen_ = std::make_unique<PrivateScreen>(start.screen);
        ASSERT_TRUE(screen_->started()) << "no X server of our own";
        if (start.windowManager)
            windowManager_ = std::make_unique<ScreenProgram>(*screen_, QStringLiteral("openbox"),
                                                             QStringList{"--sm-disable"});
        QJsonObject settings = start.settings;
        settings.insert(QStringLiteral("assistTabs"), true);
        settings.insert(QStringLiteral("conversationsKeep"), true);
        program_ = std::make_unique<WalkedProgram>(*screen_, ProgramOptions{start.fontScale, settings},
                                                   start.answers);
        ASSERT_TRUE(program_->start()) << WalkedProgram::programPath().toStdString();
        ASSERT_TRUE(reader.attach(program_->pid(), 60000))
            << "the program never reached the accessibility bus";
        walker_ = std::make_unique<Walker>(reader, *screen_);
    }

    // The launch that opens the first Ask window pops up the status menu over it: the menu is closed with
    // Escape and the window given the keyboard, as a click would. Under ASSERT_NO_FATAL_FAILURE.
    void openFirstAskWindow() {
        ASSERT_TRUE(program_->launchAgain());
        ASSERT_TRUE(waitForPopup(true));
        screen_->press(QStringLiteral("Escape"));
        ASSERT_TRUE(waitForPopup(false));
        const QString ask = QStringLiteral("New conversation");
        ASSERT_TRUE(windowManager_ ? activate(ask) : screen_->focusWindow(ask));
    }

    // Moves down the status menu a launch popped up to the item whose name starts with `item` and presses
    // Return on it.
    bool choose(const QString& item) {
        if (!waitForPopup(true)) return false;
        std::optional<Control> now;
        for (int i = 0; i < 20 && !(now && now->role == ATSPI_ROLE_MENU_ITEM && now->name.startsWith(item));
             ++i)
            now = walker_->pressAndFollow(QStringLiteral("Down"));
        return now && now->name.startsWith(item) && screen_->press(QStringLiteral("Return")) &&
               waitForPopup(false);
    }
    bool waitForPopup(bool shown) {
        QDeadlineTimer deadline(20000);
        while (screen_->popupShown() != shown && !deadline.hasExpired())
            reader.focusAfter(reader.focusChanges(), 50);
        return screen_->popupShown() == shown;
    }
    // The window manager activates a window as a click would.
    bool activate(const QString& title) {
        ScreenProgram tool(*screen_, QStringLiteral("xdotool"),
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
    // Waits until the window shows `text` (or, with `shown` false, no longer does).
    bool waitForText(const QString& window, const QString& text, bool shown = true) {
        QDeadlineTimer deadline(20000);
        const auto holds = [&] { return reader.shownTexts(window).join(QLatin1Char('\n')).contains(text); };
        while (holds() != shown && !deadline.hasExpired()) reader.focusAfter(reader.focusChanges(), 100);
        return holds() == shown;
    }
    // The tabs of the Ask window's bar, with where each is; none when the window shows no bar.
    QStringList tabs(const QString& window, QList<QRect>* extents = nullptr) {
        int selected = -1;
        for (const Control& control : reader.actingControls(window)) {
            if (control.role == ATSPI_ROLE_PAGE_TAB_LIST) return reader.tabs(control.id, &selected, extents);
        }
        return {};
    }
    bool waitForTabs(const QString& window, qsizetype count) {
        QDeadlineTimer deadline(20000);
        while (tabs(window).size() != count && !deadline.hasExpired())
            reader.focusAfter(reader.focusChanges(), 100);
        return tabs(window).size() == count;
    }
    bool click(QPoint at) {
        ScreenProgram tool(screen(), QStringLiteral("xdotool"),
                           {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                            QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
        return tool.process().waitForFinished(10000) && tool.process().exitCode() == 0;
    }
    // Ends the program as the desktop does at logout: it must end cleanly, without a sanitizer's finding.
    void expectCleanStop() {
        QString output;
        EXPECT_TRUE(program_->stop(&output)) << output.toStdString();
    }

    PrivateScreen& screen() { return *screen_; }
    WalkedProgram& program() { return *program_; }
    Walker& walker() { return *walker_; }

    AccessibleReader reader;

private:
    // Ended in the reverse order: the program before its window manager and its screen.
    std::unique_ptr<PrivateScreen> screen_;
    std::unique_ptr<ScreenProgram> windowManager_;
    std::unique_ptr<WalkedProgram> program_;
    std::unique_ptr<Walker> walker_;
};

// Explain / Ask from the tray while another program is in front and its selection cannot be read (the
// keyboard-and-clipboard fallback is off), twice, under a window manager at one and a half times the font on
// a 1280 × 800 screen: the Ask window comes, has the keyboard (what is typed lands in it, not in the other
// program), lies on the screen, says why no selection came once, and offers no Replace.
class ExplainOrAskWalk : public TabsStart {};

TEST_F(ExplainOrAskWalk, WithNothingToReadTheAskWindowComesWithTheKeyboardAndSaysWhyOnce) {
    const QString refusal = QStringLiteral("This application requires keyboard/clipboard fallback");
    ASSERT_NO_FATAL_FAILURE(startProgram(
        {QSize(1280, 800), 1.5, QJsonObject{{"allowClipboardFallback", false}}, /*windowManager=*/true}));
    // Another program, its text focused and nothing selected in it; it writes its text to a file.
    QTemporaryDir scratch;
    const QString typed = scratch.filePath(QStringLiteral("typed"));
    ScreenProgram other(screen(), QStringLiteral(QUENMAR_TEST_BIN_DIR "/quenmar_gtk_target"),
                        {QStringLiteral("--editor"), QStringLiteral("Some words"), QStringLiteral("--focus"),
                         QStringLiteral("editor"), QStringLiteral("--state"), typed});
    ASSERT_TRUE(other.process().waitForReadyRead(20000)) << "the other program did not start";
    ASSERT_NO_FATAL_FAILURE(openFirstAskWindow());

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(activate(QStringLiteral("GTK target")));
        ASSERT_TRUE(program().launchAgain());
        ASSERT_TRUE(choose(QStringLiteral("Explain"))) << "no Explain / Ask… in the status menu";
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
        EXPECT_TRUE(QRect(QPoint(0, 0), screen().size()).contains(frame))
            << "the window at " << rectText(frame).toStdString() << " leaves the screen";

        // What is typed next goes to the question box, not to the other program.
        const QString word = round == 1 ? QStringLiteral("why") : QStringLiteral("how");
        for (const QChar letter : word) screen().press(QString(letter));
        EXPECT_TRUE(waitForText(*window, word)) << "the Ask window did not get what was typed";
        QFile state(typed);
        EXPECT_TRUE(!state.open(QIODevice::ReadOnly) || !state.readAll().contains(word.toUtf8()))
            << "what was typed went into the other program";
    }
    expectCleanStop();
}

// Tabs in Ask closed as a person closes them, in the program as built and under the sanitizers: a second,
// empty tab by Escape, by Ctrl+W and by its close button, a new tab after each; then a tab holding a kept
// conversation: Escape leaves it, Ctrl+W asks with the keyboard on Cancel and Return keeps the tab; and
// Explain / Ask… chosen from the tray while that question is open brings the question back with the
// keyboard, and opens its chat once the question is answered.
class TabsWalk : public TabsStart {};

TEST_F(TabsWalk, TabsCloseByKeysAndTheirButtonAndAKeptOneAsksWithCancelFirst) {
    const QString answer = QStringLiteral("The disk holds old logs.");
    const QString question = QStringLiteral("Close this tab?");
    Start start;
    start.answers = [&](FakeEngineScript& script) {
        script.when({"assist-chat"})
            .readInput()
            .out(QStringLiteral(R"({"answer":"%1","status":{},"evidence":{"excerpted":false,)"
                                R"("matchedTerms":[],"totalLines":0},"turns":[],"compactedTurnCount":0})")
                     .arg(answer)
                     .toUtf8());
        script.when({"conversations", "save"}).readInput().out(R"({"ok":true})");
    };
    ASSERT_NO_FATAL_FAILURE(startProgram(start));
    ASSERT_NO_FATAL_FAILURE(openFirstAskWindow());
    PrivateScreen& screen = this->screen();
    const std::optional<QString> window = reader.waitForWindow(QStringLiteral("New conversation"), 20000);
    ASSERT_TRUE(window) << reader.windows().join(", ").toStdString();
    ASSERT_TRUE(waitForTabs(*window, 1)) << "the Ask window shows no tab bar";

    // A second, empty tab, closed three ways, and another tab after each close.
    const QStringList closings = {QStringLiteral("Escape"), QStringLiteral("ctrl+w"), QStringLiteral("x")};
    for (const QString& closing : closings) {
        SCOPED_TRACE(closing.toStdString());
        screen.press(QStringLiteral("ctrl+t"));
        ASSERT_TRUE(waitForTabs(*window, 2)) << "Ctrl+T opened no tab";
        if (closing == QLatin1String("x")) {
            QList<QRect> places;
            tabs(*window, &places);
            ASSERT_EQ(places.size(), 2);
            // The close button stands at the right end of the tab.
            const QRect tab = places.last();
            ASSERT_TRUE(click(QPoint(tab.right() - tab.height() / 2, tab.center().y())));
        } else {
            screen.press(closing);
        }
        ASSERT_TRUE(waitForTabs(*window, 1)) << "the tab did not close";
        screen.press(QStringLiteral("ctrl+t"));
        ASSERT_TRUE(waitForTabs(*window, 2)) << "no tab after the close: the program ended";
        screen.press(QStringLiteral("Escape"));
        ASSERT_TRUE(waitForTabs(*window, 1));
    }

    // A conversation kept on this computer: Escape leaves it, keys go on to the question box.
    for (const QString& key : QStringList{"w", "h", "y", "Return"}) screen.press(key);
    ASSERT_TRUE(waitForText(*window, answer)) << "no answer came";
    screen.press(QStringLiteral("Escape"));
    screen.press(QStringLiteral("q"));
    screen.press(QStringLiteral("z"));
    ASSERT_TRUE(waitForText(*window, QStringLiteral("qz"))) << "the question box lost the keyboard";
    for (const QString& shown : reader.shownWindows())
        EXPECT_FALSE(reader.shownTexts(shown).join(QLatin1Char('\n')).contains(question))
            << "Escape asked to delete the conversation";
    screen.press(QStringLiteral("BackSpace"));
    screen.press(QStringLiteral("BackSpace"));

    // Ctrl+W asks first, the keyboard on Cancel: Return keeps the tab and its conversation.
    int seen = reader.focusChanges();
    screen.press(QStringLiteral("ctrl+w"));
    const std::optional<QString> prompt = windowHolding(question);
    ASSERT_TRUE(prompt) << "Ctrl+W closed a kept conversation without asking";
    std::optional<Control> focus = reader.keyboardIn(*prompt, seen, 10000);
    ASSERT_TRUE(focus) << "the question has no keyboard; the focus went to "
                       << reader.focusTrail(seen).join(", ").toStdString();
    EXPECT_EQ(focus->name, QStringLiteral("Cancel"))
        << "the keyboard starts on " << focus->label().toStdString() << "; the focus went to "
        << reader.focusTrail(seen).join(", ").toStdString();
    screen.press(QStringLiteral("Return"));
    ASSERT_TRUE(waitForText(*prompt, question, false)) << "Return left the question open";
    EXPECT_EQ(tabs(*window).size(), 1);
    EXPECT_TRUE(waitForText(*window, answer)) << "Return deleted the kept conversation";

    // Explain / Ask… while the question is open: the question comes back with the keyboard, and the chat
    // opens once it is answered.
    screen.press(QStringLiteral("ctrl+w"));
    const std::optional<QString> asking = windowHolding(question);
    ASSERT_TRUE(asking);
    ASSERT_TRUE(program().launchAgain());
    seen = reader.focusChanges();
    ASSERT_TRUE(choose(QStringLiteral("Explain"))) << "no Explain / Ask… in the status menu";
    focus = reader.keyboardIn(*asking, seen, 10000);
    ASSERT_TRUE(focus) << "the question did not get the keyboard back; the focus went to "
                       << reader.focusTrail(seen).join(", ").toStdString();
    EXPECT_EQ(tabs(*window).size(), 1) << "a tab opened under the question";
    screen.press(QStringLiteral("Escape"));
    EXPECT_TRUE(waitForTabs(*window, 2)) << "the chat asked for did not open once the question was answered";

    expectCleanStop();
}

// Work in Ask tabs kept on every road, walked by keyboard: two untitled tabs read each close button right
// after its tab, named apart by place; a question typed in the second tab keeps Escape from closing it and
// the status line says why, told at every press; Ctrl+W asks, Cancel first, and Return keeps the tab and
// the question. Rename Tab… asks over its window alone: the tray icon still opens Settings meanwhile, and
// the name typed then renames the tab. At eight tabs Ctrl+T is refused with one note however often it is
// pressed, gone once a tab closes.
TEST_F(TabsWalk, ATypedQuestionIsNeverLostTheBarReadsEachButtonByItsTabAndTheLimitIsOneNote) {
    // Under a window manager, which gives the keyboard back to the window a sheet closed over.
    Start start;
    start.windowManager = true;
    ASSERT_NO_FATAL_FAILURE(startProgram(start));
    ASSERT_NO_FATAL_FAILURE(openFirstAskWindow());
    PrivateScreen& screen = this->screen();
    const std::optional<QString> window = reader.waitForWindow(QStringLiteral("New conversation"), 20000);
    ASSERT_TRUE(window) << reader.windows().join(", ").toStdString();
    ASSERT_TRUE(waitForTabs(*window, 1)) << "the Ask window shows no tab bar";
    screen.press(QStringLiteral("ctrl+t"));
    ASSERT_TRUE(waitForTabs(*window, 2));

    // The bar as a reader goes through it: each tab, then its own close button, named by its place.
    const QString untitled = QStringLiteral("New conversation");
    const QStringList read = reader.shownTexts(*window);
    for (int place = 1; place <= 2; ++place) {
        SCOPED_TRACE(place);
        const qsizetype button =
            read.indexOf(QStringLiteral("Close New conversation, tab %1 of 2").arg(place));
        ASSERT_GT(button, 0) << "no close button named by its place: " << read.join(" | ").toStdString();
        EXPECT_EQ(read.at(button - 1), untitled)
            << "not right after its tab: " << read.join(" | ").toStdString();
    }

    // A question typed in the second tab: Escape leaves the tab, saying why at every press.
    ASSERT_TRUE(screen.type(QStringLiteral("second tab draft")));
    ASSERT_TRUE(waitForText(*window, QStringLiteral("second tab draft")));
    const QString why =
        QStringLiteral("The question typed here is not sent yet: Return sends it, Ctrl+W closes the tab.");
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        screen.press(QStringLiteral("Escape"));
        QDeadlineTimer deadline(10000);
        while (reader.announcements().count(why) < press && !deadline.hasExpired())
            reader.focusAfter(reader.focusChanges(), 100);
        EXPECT_EQ(reader.announcements().count(why), press)
            << "not told; told: " << reader.announcements().join(" | ").toStdString();
        EXPECT_TRUE(waitForText(*window, why));
        EXPECT_EQ(tabs(*window).size(), 2) << "Escape closed the tab";
    }

    // Ctrl+W asks, the keyboard on Cancel: Return keeps the tab and what was typed in it.
    const QString question = QStringLiteral("Close this tab?");
    int seen = reader.focusChanges();
    screen.press(QStringLiteral("ctrl+w"));
    const std::optional<QString> prompt = windowHolding(question);
    ASSERT_TRUE(prompt) << "Ctrl+W closed a tab holding a typed question without asking";
    EXPECT_TRUE(reader.shownTexts(*prompt).join('\n').contains(QStringLiteral("not sent yet")));
    const std::optional<Control> focus = reader.keyboardIn(*prompt, seen, 10000);
    EXPECT_TRUE(focus && focus->name == QStringLiteral("Cancel"))
        << "the keyboard starts on " << (focus ? focus->label() : QStringLiteral("nothing")).toStdString()
        << "; the focus went to " << reader.focusTrail(seen).join(", ").toStdString();
    ASSERT_TRUE(screen.pressUntil(QStringLiteral("Return"), [&] {
        return waitForText(*prompt, question, false);
    })) << "Return left the question open";
    EXPECT_EQ(tabs(*window).size(), 2) << "Return closed the tab";
    EXPECT_TRUE(waitForText(*window, QStringLiteral("second tab draft"))) << "the question typed went";

    // Rename Tab… asks over its window alone: the tray icon opens Settings meanwhile.
    screen.press(QStringLiteral("alt+f"));
    ASSERT_TRUE(waitForPopup(true)) << "no File menu";
    screen.press(QStringLiteral("r"));
    const std::optional<QString> rename = reader.waitForWindow(QStringLiteral("Rename Tab"), 20000);
    ASSERT_TRUE(rename) << "Rename Tab… asked nothing: " << reader.windows().join(", ").toStdString();
    ASSERT_TRUE(program().launchAgain());
    ASSERT_TRUE(choose(QStringLiteral("Settings"))) << "the tray icon opens nothing while Rename Tab… asks";
    const std::optional<QString> settings = reader.waitForWindow(QStringLiteral("Settings"), 30000);
    ASSERT_TRUE(settings) << "no settings window: " << reader.windows().join(", ").toStdString();
    ASSERT_TRUE(screen.pressUntil(QStringLiteral("Escape"), [&] {
        QDeadlineTimer deadline(10000);
        while (reader.shownWindows().contains(*settings) && !deadline.hasExpired())
            reader.focusAfter(reader.focusChanges(), 100);
        return !reader.shownWindows().contains(*settings);
    })) << "Escape left the settings window open";
    ASSERT_TRUE(reader.shownWindows().contains(*rename)) << "the keys meant for Settings went to the prompt";
    ASSERT_TRUE(activate(QStringLiteral("Rename Tab")));
    ASSERT_TRUE(screen.type(QStringLiteral("Drafts")));
    screen.press(QStringLiteral("Return"));
    QDeadlineTimer renamed(10000);
    while (!tabs(*window).contains(QStringLiteral("Drafts")) && !renamed.hasExpired())
        reader.focusAfter(reader.focusChanges(), 100);
    EXPECT_EQ(tabs(*window), (QStringList{untitled, QStringLiteral("Drafts")}));

    // Eight tabs, and Ctrl+T twice more: one note, told twice.
    ASSERT_TRUE(activate(QStringLiteral("Drafts")));
    for (int count = 3; count <= 8; ++count) screen.press(QStringLiteral("ctrl+t"));
    ASSERT_TRUE(waitForTabs(*window, 8)) << tabs(*window).size() << " tabs";
    const QString limit = QStringLiteral("8 tabs are open. Close one to start another.");
    for (int press = 1; press <= 2; ++press) {
        screen.press(QStringLiteral("ctrl+t"));
        QDeadlineTimer deadline(10000);
        while (reader.announcements().count(limit) < press && !deadline.hasExpired())
            reader.focusAfter(reader.focusChanges(), 100);
        EXPECT_EQ(reader.announcements().count(limit), press) << "refusal " << press << " not told";
    }
    ASSERT_TRUE(waitForText(*window, limit));
    // The status line and one note.
    EXPECT_EQ(reader.shownTexts(*window).count(limit), 2)
        << reader.shownTexts(*window).join(" | ").toStdString();

    // The first tab's close button: seven tabs, and the note goes.
    QList<QRect> places;
    tabs(*window, &places);
    ASSERT_EQ(places.size(), 8);
    const QRect first = places.first();
    ASSERT_TRUE(click(QPoint(first.right() - first.height() / 2, first.center().y())));
    ASSERT_TRUE(waitForTabs(*window, 7)) << "the first tab did not close";
    EXPECT_TRUE(waitForText(*window, limit, false)) << "the note outlived the limit";

    expectCleanStop();
}

// The menu bar of an Ask window by keyboard, as on other Linux desktops' windows: Alt with a menu's letter
// and F10 open a menu instead of typing into the question box, and History… has a key of its own,
// which brings the History window, which says which conversations it keeps.
class MenuBarWalk : public TabsStart {};

TEST_F(MenuBarWalk, MenusOpenByKeyboardAndHistoryHasAKey) {
    ASSERT_NO_FATAL_FAILURE(startProgram({}));
    ASSERT_NO_FATAL_FAILURE(openFirstAskWindow());
    PrivateScreen& screen = this->screen();
    const std::optional<Control> question =
        walker().tabTo([](const Control& c) { return c.name == QStringLiteral("Question"); }, 12);
    ASSERT_TRUE(question) << "Tab does not reach the question box";
    const QString ask = question->windowId;

    // Alt with a menu's letter opens that menu, F10 the first one.
    for (const char* keys : {"alt+f", "F10"}) {
        SCOPED_TRACE(keys);
        screen.press(QString::fromLatin1(keys));
        ASSERT_TRUE(waitForPopup(true)) << "no menu opened";
        const std::optional<Control> item = walker().pressAndFollow(QStringLiteral("Down"));
        EXPECT_TRUE(item && item->role == ATSPI_ROLE_MENU_ITEM) << "the keyboard is not in the menu";
        // Escape closes the menu (the bar may keep its title chosen: the next keys work from there too).
        screen.press(QStringLiteral("Escape"));
        ASSERT_TRUE(waitForPopup(false));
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
    expectCleanStop();
}

// Quit and the title bar's close over work not kept, met with the keyboard under a window manager at one and
// a half times the font: the settings window with a change, closed with Alt+F4, asks whether to save it with
// the keyboard on Save, and Escape keeps the window and the change; then, with a question typed in an Ask
// tab (and only a space in another, which is no question) and a document summary being made besides, Quit
// from the tray asks once, naming all three, with the keyboard on Cancel: Return keeps everything; Quit
// Anyway ends the program at once, the summary's engine with it.
class QuitWalk : public TabsStart {};

TEST_F(QuitWalk, QuitAndTheTitleBarCloseAskBeforeWorkIsLost) {
    // The document, in the test's own temporary folder, at a path typed key by key.
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString document = folder.filePath(QStringLiteral("notes.txt"));
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("Notes to summarize, a few words long.") > 0);
    file.close();
    Start start;
    start.screen = QSize(1280, 800);
    start.fontScale = 1.5;
    start.windowManager = true;
    // The summary is made until the engine is stopped.
    start.answers = [](FakeEngineScript& script) {
        script.when({QStringLiteral("document-summary-request"), QStringLiteral("...")}).readInput().hang();
    };
    ASSERT_NO_FATAL_FAILURE(startProgram(start));
    ASSERT_NO_FATAL_FAILURE(openFirstAskWindow());
    const std::optional<QString> ask = reader.waitForWindow(QStringLiteral("New conversation"), 20000);
    ASSERT_TRUE(ask) << reader.windows().join(", ").toStdString();

    // A space alone in the first tab's question box, which is no question; a question typed and not sent
    // in a second tab.
    ASSERT_TRUE(screen().type(QStringLiteral("zq")));
    ASSERT_TRUE(waitForText(*ask, QStringLiteral("zq"))) << "the question box did not get what was typed";
    for (const char* key : {"BackSpace", "BackSpace", "space"}) screen().press(QString::fromLatin1(key));
    ASSERT_TRUE(waitForText(*ask, QStringLiteral("zq"), false));
    screen().press(QStringLiteral("ctrl+t"));
    ASSERT_TRUE(waitForTabs(*ask, 2)) << "Ctrl+T opened no tab";
    ASSERT_TRUE(screen().type(QStringLiteral("why")));
    ASSERT_TRUE(waitForText(*ask, QStringLiteral("why"))) << "the question box did not get what was typed";

    // The settings window with a change: Alt+F4 asks first, Save first; Escape keeps the window and the
    // change.
    ASSERT_TRUE(program().launchAgain());
    ASSERT_TRUE(choose(QStringLiteral("Settings"))) << "no Settings… in the status menu";
    const std::optional<QString> settings = reader.waitForWindow(QStringLiteral("Settings"), 30000);
    ASSERT_TRUE(settings) << reader.windows().join(", ").toStdString();
    ASSERT_TRUE(walker().tabTo(
        [](const Control& c) {
            return c.role == ATSPI_ROLE_TEXT && c.name.startsWith(QStringLiteral("Timeout"));
        },
        40))
        << "Tab does not reach the timeout field";
    ASSERT_TRUE(screen().type(QStringLiteral("4321")));
    ASSERT_TRUE(waitForText(*settings, QStringLiteral("4321")));
    int seen = reader.focusChanges();
    screen().press(QStringLiteral("alt+F4"));
    const QString saveChanges = QStringLiteral("Save your changes to the settings before closing?");
    const std::optional<QString> closing = windowHolding(saveChanges);
    ASSERT_TRUE(closing) << "Alt+F4 closed the settings without asking: "
                         << reader.windows().join(", ").toStdString();
    std::optional<Control> focus = reader.keyboardIn(*closing, seen, 10000);
    EXPECT_TRUE(focus && focus->name == QStringLiteral("Save"))
        << "the keyboard starts on " << (focus ? focus->label() : QStringLiteral("nothing")).toStdString()
        << "; the focus went to " << reader.focusTrail(seen).join(", ").toStdString();
    EXPECT_TRUE(screen().pressUntil(QStringLiteral("Escape"), [&] {
        return waitForText(*closing, saveChanges, false);
    })) << "Escape left the question open";
    EXPECT_TRUE(reader.shownWindows().contains(*settings)) << "the settings window went";
    EXPECT_TRUE(waitForText(*settings, QStringLiteral("4321"))) << "the change went";

    // A summary being made, of the document chosen in the open panel by typing its path.
    ASSERT_TRUE(program().launchAgain());
    ASSERT_TRUE(choose(QStringLiteral("Summarize Document"))) << "no Summarize Document… in the status menu";
    ASSERT_TRUE(reader.waitForWindow(QStringLiteral("Summarize a Document"), 20000))
        << reader.windows().join(", ").toStdString();
    ASSERT_TRUE(screen().type(document));
    screen().press(QStringLiteral("Return"));
    const std::optional<QString> summary = windowHolding(QStringLiteral("Summarizing"));
    ASSERT_TRUE(summary) << "no summary is being made: " << reader.windows().join(", ").toStdString();

    // Quit from the tray: one question names all three, the keyboard on Cancel; Return keeps everything.
    const QString quitting = QStringLiteral("Quitting now loses");
    ASSERT_TRUE(program().launchAgain());
    seen = reader.focusChanges();
    ASSERT_TRUE(choose(QStringLiteral("Quit Quenmar"))) << "no Quit Quenmar in the status menu";
    std::optional<QString> question = windowHolding(quitting);
    ASSERT_TRUE(question) << "Quit asked nothing; the program "
                          << (program().running() ? "runs on" : "ended");
    const QString said = reader.shownTexts(*question).join(QLatin1Char('\n'));
    for (const QString& lost :
         {QStringLiteral("Your changes in Settings"), QStringLiteral("A question typed in Ask"),
          QStringLiteral("The summary of notes.txt, still being made")})
        EXPECT_TRUE(said.contains(lost))
            << "the question does not name " << lost.toStdString() << ": " << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Questions typed in")))
        << "a box holding only a space is named as a question: " << said.toStdString();
    focus = reader.keyboardIn(*question, seen, 10000);
    EXPECT_TRUE(focus && focus->name == QStringLiteral("Cancel"))
        << "the keyboard starts on " << (focus ? focus->label() : QStringLiteral("nothing")).toStdString()
        << "; the focus went to " << reader.focusTrail(seen).join(", ").toStdString();
    ASSERT_TRUE(screen().pressUntil(QStringLiteral("Return"), [&] {
        return waitForText(*question, quitting, false);
    })) << "Return left the question open";
    ASSERT_TRUE(program().running()) << "Return quit";
    EXPECT_TRUE(waitForText(*summary, QStringLiteral("Summarizing"))) << "the summary went";
    EXPECT_TRUE(waitForText(*settings, QStringLiteral("4321"))) << "the settings change went";
    EXPECT_TRUE(waitForText(*ask, QStringLiteral("why"))) << "the question typed went";

    // Quit Anyway: the program ends at once, and the summary's engine with it.
    ASSERT_TRUE(program().launchAgain());
    ASSERT_TRUE(choose(QStringLiteral("Quit Quenmar")));
    question = windowHolding(quitting);
    ASSERT_TRUE(question);
    ASSERT_TRUE(walker().tabTo(
        [](const Control& c) {
            return c.role == ATSPI_ROLE_PUSH_BUTTON && c.name == QStringLiteral("Quit Anyway");
        },
        4))
        << "Tab does not reach Quit Anyway";
    QElapsedTimer ending;
    ending.start();
    screen().press(QStringLiteral("space"));
    QString output;
    EXPECT_TRUE(program().waitForEnd(30000, &output)) << output.toStdString();
    std::cout << "Quit Anyway: the program ended after " << ending.elapsed() << " ms" << std::endl;
    EXPECT_LT(ending.elapsed(), 10000) << "the program lived on after Quit";
    for (const FakeEngineRun& run : program().engine().runs()) {
        if (run.arguments.value(0) == QLatin1String("document-summary-request")) {
            EXPECT_NE(::kill(pid_t(run.pid), 0), 0) << "the summary's engine outlived the program";
        }
    }
}

}  // namespace
}  // namespace quenmar::test::walk
