// Work kept on every road, walked with the keyboard alone under a window manager at one and a half times the
// font, on screens with a panel along their bottom, as a person with a screen reader meets it:
// - the Document Summary window on a 1280 × 800 screen: it comes wholly inside the work area, frame and
//   title bar included; Summarize Document… over a summary neither copied nor saved asks first, and Escape
//   keeps the summary; the title bar's close (Alt+F4) over a summary still being made asks with the keyboard
//   on Cancel, and Return keeps the run;
// - the settings window on a 1024 × 768 screen: the Extensions tab entered with Ctrl+Tab before its tiles
//   came gives no focus to anything unnamed on the way to the first tile; Return in a connection form's
//   field neither saves nor closes anything; Quit names the connection form and a Confluence sheet typed
//   in, Cancel first, and Return keeps both; the Document Summary window fits this screen too;
// - the Knowledge sheets and the central store question on a 1024 × 768 screen: every way out over what was
//   typed keeps it or asks (Alt+F4 and Close over a website typed ask, the keyboard on Cancel; Escape and
//   Alt+F4 over a store typed keep it for the next question, and Quit names it), the sheet's Close stays in
//   sight, and the store question opens with the keyboard in its form, where Return adds nothing.
// Pictures of the whole screen with the summary window are written to <build>/screenshots.

#include "SceneWalk.h"
#include "support/GTestQtPrinters.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <mutex>

// After every Qt header: Xlib's macros would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quenmar::test::walk {
namespace forms_walk_desktop_test {
namespace {

QString rectText(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A program of the session on the private screen (the window manager), ended with the test.
class Helper {
public:
    Helper(const PrivateScreen& screen, const QString& program, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), screen.name());
        process_.setProcessEnvironment(environment);
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(program, arguments);
    }
    ~Helper() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

private:
    QProcess process_;
};

// Every control of the program that gained the focus, in order, as a screen reader hears of them: its
// events come on the client library's thread, as the reader's do.
class FocusLog {
public:
    explicit FocusLog(qint64 pid) : pid_(pid) {
        onLibraryThread([this] {
            listener_ = atspi_event_listener_new(&FocusLog::onEvent, this, nullptr);
            atspi_event_listener_register(listener_, "object:state-changed:focused", nullptr);
        });
    }
    ~FocusLog() {
        onLibraryThread([this] {
            atspi_event_listener_deregister(listener_, "object:state-changed:focused", nullptr);
            g_object_unref(listener_);
        });
    }
    FocusLog(const FocusLog&) = delete;
    FocusLog& operator=(const FocusLog&) = delete;

    // "role 'name'" of each, in order.
    QStringList gained() const {
        std::lock_guard lock(mutex_);
        return gained_;
    }
    // Those without a name.
    QStringList unnamed() const {
        QStringList found;
        for (const QString& control : gained())
            if (control.endsWith(QLatin1String("''"))) found << control;
        return found;
    }

private:
    static void onEvent(AtspiEvent* event, void* data) {
        auto* self = static_cast<FocusLog*>(data);
        if (event->detail1 == 1 && event->source &&
            atspi_accessible_get_process_id(event->source, nullptr) == guint(self->pid_)) {
            gchar* name = atspi_accessible_get_name(event->source, nullptr);
            gchar* role = atspi_accessible_get_role_name(event->source, nullptr);
            std::lock_guard lock(self->mutex_);
            self->gained_ << QStringLiteral("%1 '%2'").arg(QString::fromUtf8(role), QString::fromUtf8(name));
            g_free(name);
            g_free(role);
        }
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    qint64 pid_;
    AtspiEventListener* listener_ = nullptr;
    mutable std::mutex mutex_;
    QStringList gained_;
};

// Whether the window or one of its children (the client inside a window manager's frame) is named so.
bool holdsTitle(Display* display, Window window, const QString& title, int depth) {
    char* name = nullptr;
    const bool named = XFetchName(display, window, &name) && name && QString::fromUtf8(name).contains(title);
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

// Where the shown top-level window named `title` stands with the window manager's frame, title bar
// included; empty when none is shown.
QRect frameOf(const PrivateScreen& screen, const QString& title) {
    Display* display = XOpenDisplay(screen.name().toLatin1().constData());
    if (!display) return {};
    QRect frame;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && frame.isEmpty(); ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable || attributes.override_redirect)
                continue;
            if (holdsTitle(display, children[i], title, 2))
                frame = QRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                              attributes.height + 2 * attributes.border_width);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return frame;
}

// The PNG chunk `type` with `data` and its check sum.
void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> made{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    const auto big = [&png](quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8) png.append(char((value >> shift) & 0xFF));
    };
    big(quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png.append(typed);
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : typed) crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    big(crc ^ 0xFFFFFFFFu);
}

// Writes the whole screen as a PNG, uncompressed (this program links no image library).
bool saveScreen(const PrivateScreen& screen, const QString& path) {
    Display* display = XOpenDisplay(screen.name().toLatin1().constData());
    if (!display) return false;
    const int width = screen.size().width();
    const int height = screen.size().height();
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (!image) {
        XCloseDisplay(display);
        return false;
    }
    QByteArray rows;
    rows.reserve(qsizetype(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        rows.append('\0');
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            rows.append(char((pixel >> 16) & 0xFF))
                .append(char((pixel >> 8) & 0xFF))
                .append(char(pixel & 0xFF));
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    // A zlib stream of stored blocks.
    QByteArray stream("\x78\x01", 2);
    quint32 a = 1;
    quint32 b = 0;
    for (qsizetype at = 0; at < rows.size(); at += 65535) {
        const qsizetype length = std::min<qsizetype>(65535, rows.size() - at);
        stream.append(char(at + length == rows.size() ? 1 : 0));
        stream.append(char(length & 0xFF)).append(char(length >> 8));
        stream.append(char(~length & 0xFF)).append(char((~length >> 8) & 0xFF));
        stream.append(rows.constData() + at, length);
    }
    for (const char byte : rows) {
        a = (a + quint8(byte)) % 65521;
        b = (b + a) % 65521;
    }
    const quint32 adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8) stream.append(char((adler >> shift) & 0xFF));
    QByteArray header;
    for (const int value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.append(char((value >> shift) & 0xFF));
    header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", stream);
    appendChunk(png, "IEND", {});
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(png) == png.size();
}

// Whether the screen's window manager runs: it names a window of its own on the root window once it has
// taken the screen over (a screen of the test's own, where none ran before).
bool windowManagerRuns(const PrivateScreen& screen) {
    Display* display = XOpenDisplay(screen.name().toLatin1().constData());
    if (!display) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool named =
        XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1;
    if (data) XFree(data);
    XCloseDisplay(display);
    return named;
}

// The screen's work area as the window manager publishes it (the screen less its panels); empty before it
// does.
QRect workArea(const PrivateScreen& screen) {
    Display* display = XOpenDisplay(screen.name().toLatin1().constData());
    if (!display) return {};
    QRect area;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", True),
                           0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        area = QRect(int(values[0]), int(values[1]), int(values[2]), int(values[3]));
    }
    if (data) XFree(data);
    XCloseDisplay(display);
    return area;
}

QString screenshotPath(const QString& name) {
    return QDir::cleanPath(QStringLiteral(QUENMAR_TEST_BIN_DIR "/../screenshots/") + name +
                           QStringLiteral(".png"));
}

const QByteArray kSummary =
    R"({"summaryText":"The notes ask for a shorter release checklist.","sectionsProcessed":1,)"
    R"("durationMs":10,"model":"llama3"})";

class FormsWalk : public ::testing::Test {
protected:
    void SetUp() override {
        // A document in the test's own folder, at a path typed with plain keys (letters and digits).
        ASSERT_TRUE(folder_.isValid()) << folder_.errorString().toStdString();
        document = folder_.filePath(QStringLiteral("notes.txt"));
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) &&
                    file.write("Notes to summarize, a few words long.") > 0);
    }

    // Call under ASSERT_NO_FATAL_FAILURE.
    void startProgram(QSize size, const std::function<void(FakeEngineScript&)>& answers) {
        screen_ = std::make_unique<PrivateScreen>(size);
        ASSERT_TRUE(screen_->started()) << "no X server of our own";
        windowManager_ =
            std::make_unique<Helper>(*screen_, QStringLiteral("openbox"), QStringList{"--sm-disable"});
        // The panel once the window manager runs and has published the work area, the last of its start:
        // one mapped while it starts may never have its room reserved.
        QDeadlineTimer managed(20000);
        while (!(windowManagerRuns(*screen_) && !workArea(*screen_).isEmpty()) && !managed.hasExpired())
            reader.focusAfter(reader.focusChanges(), 50);
        ASSERT_TRUE(windowManagerRuns(*screen_)) << "no window manager ran";
        ASSERT_FALSE(workArea(*screen_).isEmpty()) << "the window manager published no work area";
        // A panel along the bottom, as desktops have: the work area ends above it. A panel whose room a
        // window manager still starting never reserved (seldom, on a busy machine) gives way to another.
        for (int attempt = 1; attempt <= 3 && workArea(*screen_).height() != size.height() - 24; ++attempt) {
            panel_.reset();
            panel_ =
                std::make_unique<Helper>(*screen_, QStringLiteral("trayer"),
                                         QStringList{"--edge", "bottom", "--height", "24", "--SetDockType",
                                                     "true", "--SetPartialStrut", "true"});
            QDeadlineTimer panelled(10000);
            while (workArea(*screen_).height() != size.height() - 24 && !panelled.hasExpired())
                reader.focusAfter(reader.focusChanges(), 50);
        }
        ASSERT_EQ(workArea(*screen_).height(), size.height() - 24) << "the panel reserved no room";
        program_ = std::make_unique<WalkedProgram>(
            *screen_, ProgramOptions{1.5, QJsonObject{{"model", "llama3"}}}, answers);
        ASSERT_TRUE(program_->start()) << WalkedProgram::programPath().toStdString();
        ASSERT_TRUE(reader.attach(program_->pid(), 60000))
            << "the program never reached the accessibility bus";
        walker_ = std::make_unique<Walker>(reader, *screen_);
    }

    bool waitForPopup(bool shown) {
        QDeadlineTimer deadline(20000);
        while (screen_->popupShown() != shown && !deadline.hasExpired())
            reader.focusAfter(reader.focusChanges(), 50);
        return screen_->popupShown() == shown;
    }
    // Moves down a menu just opened to the item whose name starts with `item` and presses Return on it.
    bool choose(const QString& item) {
        if (!waitForPopup(true)) return false;
        std::optional<Control> now;
        for (int i = 0; i < 20 && !(now && now->role == ATSPI_ROLE_MENU_ITEM && now->name.startsWith(item));
             ++i)
            now = walker_->pressAndFollow(QStringLiteral("Down"));
        return now && now->name.startsWith(item) && screen_->press(QStringLiteral("Return")) &&
               waitForPopup(false);
    }
    // Launches the program again, which pops up its status menu, and chooses `item` there.
    bool fromStatusMenu(const QString& item) { return program_->launchAgain() && choose(item); }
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
    // Summarize Document… with the walk's document chosen by typing its path; the summary window.
    std::optional<QString> summarize(const QString& shows) {
        if (!fromStatusMenu(QStringLiteral("Summarize Document")) ||
            !reader.waitForWindow(QStringLiteral("Summarize a Document"), 20000) ||
            !screen_->type(document) || !screen_->press(QStringLiteral("Return")))
            return std::nullopt;
        return windowHolding(shows);
    }
    // The Document Summary window, once framed, lies wholly inside the screen's work area, frame and title
    // bar included; a picture of the screen is written.
    void expectSummaryOnTheScreen(const QString& picture) {
        const QRect area = workArea(*screen_);
        QRect frame = frameOf(*screen_, QStringLiteral("Document Summary"));
        QDeadlineTimer fitting(5000);
        while (!(area.contains(frame) && !frame.isEmpty()) && !fitting.hasExpired()) {
            reader.focusAfter(reader.focusChanges(), 100);
            frame = frameOf(*screen_, QStringLiteral("Document Summary"));
        }
        ASSERT_FALSE(frame.isEmpty()) << "no framed Document Summary window";
        EXPECT_TRUE(area.contains(frame)) << "the window's frame at " << rectText(frame).toStdString()
                                          << " leaves the work area " << rectText(area).toStdString();
        EXPECT_TRUE(saveScreen(*screen_, screenshotPath(picture))) << picture.toStdString();
    }
    void expectCleanStop() {
        QString output;
        EXPECT_TRUE(program_->stop(&output)) << output.toStdString();
    }

    PrivateScreen& screen() { return *screen_; }
    WalkedProgram& program() { return *program_; }
    Walker& walker() { return *walker_; }

    AccessibleReader reader;
    QString document;

private:
    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/formswalk-XXXXXX")};
    // Ended in the reverse order: the program before its window manager and its screen.
    std::unique_ptr<PrivateScreen> screen_;
    std::unique_ptr<Helper> windowManager_;
    std::unique_ptr<Helper> panel_;
    std::unique_ptr<WalkedProgram> program_;
    std::unique_ptr<Walker> walker_;
};

TEST_F(FormsWalk, TheSummaryWindowFitsTheScreenAndAsksBeforeASummaryIsLost) {
    // The engine answers while the gate is open.
    QTemporaryDir gates;
    const QString answering = gates.filePath(QStringLiteral("answering"));
    const auto gate = [&](bool open) {
        QFile file(answering);
        if (open) return file.open(QIODevice::WriteOnly);
        return !file.exists() || file.remove();
    };
    ASSERT_TRUE(gate(true));
    ASSERT_NO_FATAL_FAILURE(startProgram(QSize(1280, 800), [&](FakeEngineScript& script) {
        script.when({QStringLiteral("document-summary-request"), QStringLiteral("...")})
            .readInput()
            .waitForFile(answering)
            .out(kSummary);
    }));
    const QString made = QStringLiteral("shorter release checklist");

    // A summary made: its window, framed, lies inside the screen.
    const std::optional<QString> summary = summarize(made);
    ASSERT_TRUE(summary) << "no summary came: " << reader.windows().join(", ").toStdString();
    ASSERT_NO_FATAL_FAILURE(
        expectSummaryOnTheScreen(QStringLiteral("document-summary-walk-1280x800-font-150")));

    // Summarize Document… again over it, neither copied nor saved: asked first, over the window; Escape
    // keeps the summary and asks for no document.
    ASSERT_TRUE(gate(false));
    const QString keepIt =
        QStringLiteral("Save the summary of notes.txt before summarizing another document?");
    int seen = reader.focusChanges();
    ASSERT_TRUE(fromStatusMenu(QStringLiteral("Summarize Document")));
    std::optional<QString> question = windowHolding(keepIt);
    ASSERT_TRUE(question) << "the summary was replaced without asking: "
                          << reader.windows().join(", ").toStdString();
    std::optional<Control> focus = reader.keyboardIn(*question, seen, 10000);
    EXPECT_TRUE(focus && focus->name == QStringLiteral("Save\u2026"))
        << "the keyboard starts on " << (focus ? focus->label() : QStringLiteral("nothing")).toStdString()
        << "; the focus went to " << reader.focusTrail(seen).join(", ").toStdString();
    ASSERT_TRUE(screen().pressUntil(QStringLiteral("Escape"), [&] {
        return waitForText(*question, keepIt, false);
    })) << "Escape left the question open";
    EXPECT_TRUE(reader.windows()
                    .filter(QStringLiteral("Summarize a Document"))
                    .filter(QStringLiteral("shown"))
                    .isEmpty())
        << "a document was asked for";
    EXPECT_TRUE(waitForText(*summary, made)) << "the summary went";

    // Asked again, Continue Without Saving goes on to the next document, whose summary is made until the
    // gate opens.
    ASSERT_TRUE(fromStatusMenu(QStringLiteral("Summarize Document")));
    question = windowHolding(keepIt);
    ASSERT_TRUE(question);
    ASSERT_TRUE(walker().tabTo(
        [](const Control& c) { return c.name == QStringLiteral("Continue Without Saving"); }, 4));
    ASSERT_TRUE(screen().press(QStringLiteral("space")));
    ASSERT_TRUE(reader.waitForWindow(QStringLiteral("Summarize a Document"), 20000));
    ASSERT_TRUE(screen().type(document) && screen().press(QStringLiteral("Return")));
    ASSERT_TRUE(waitForText(*summary, QStringLiteral("Summarizing"))) << "no summary is being made";

    // Alt+F4 over the summary being made asks, the keyboard on Cancel; Return keeps the run.
    const QString stopIt = QStringLiteral("Stop making the summary of notes.txt?");
    seen = reader.focusChanges();
    screen().press(QStringLiteral("alt+F4"));
    question = windowHolding(stopIt);
    ASSERT_TRUE(question) << "Alt+F4 closed the window without asking: "
                          << reader.windows().join(", ").toStdString();
    focus = reader.keyboardIn(*question, seen, 10000);
    EXPECT_TRUE(focus && focus->name == QStringLiteral("Cancel"))
        << "the keyboard starts on " << (focus ? focus->label() : QStringLiteral("nothing")).toStdString()
        << "; the focus went to " << reader.focusTrail(seen).join(", ").toStdString();
    ASSERT_TRUE(screen().pressUntil(QStringLiteral("Return"), [&] {
        return waitForText(*question, stopIt, false);
    })) << "Return left the question open";
    EXPECT_TRUE(waitForText(*summary, QStringLiteral("Summarizing"))) << "the run was stopped";
    ASSERT_TRUE(gate(true));
    EXPECT_TRUE(waitForText(*summary, made)) << "the summary being made never came";
    expectCleanStop();
}

// The engine's catalogue: the PostgreSQL and Knowledge tiles.
const QByteArray kCatalogue =
    R"({"extensions":[{"command":"pg","label":"PostgreSQL","argument":"<name>","summary":"Databases","sources":[]},)"
    R"({"command":"knowledge","label":"Knowledge","argument":"<source>","summary":"Documents","sources":[]}]})"
    "\n";

TEST_F(FormsWalk, FormsTypedInAreKeptByReturnAndNamedByQuit) {
    // The catalogue comes when the gate opens, after the Extensions tab was entered.
    QTemporaryDir gates;
    const QString catalogueGate = gates.filePath(QStringLiteral("catalogue"));
    ASSERT_NO_FATAL_FAILURE(startProgram(QSize(1024, 768), [&](FakeEngineScript& script) {
        script.when({QStringLiteral("extensions")}).waitForFile(catalogueGate).out(kCatalogue);
        script.when({QStringLiteral("knowledge"), QStringLiteral("list"), QStringLiteral("--json")})
            .out(R"({"sources":[]})");
        script.when({QStringLiteral("document-summary-request"), QStringLiteral("...")})
            .readInput()
            .out(kSummary);
    }));
    ASSERT_TRUE(fromStatusMenu(QStringLiteral("Settings")));
    const std::optional<QString> settings = reader.waitForWindow(QStringLiteral("Settings"), 30000);
    ASSERT_TRUE(settings) << reader.windows().join(", ").toStdString();
    ASSERT_TRUE(walker().tabTo([](const Control& c) { return c.role == ATSPI_ROLE_COMBO_BOX; }, 3))
        << "the keyboard is not on the General tab";

    // Ctrl+Tab to Extensions before its tiles came: nothing unnamed takes the focus on the way to the first
    // tile.
    {
        FocusLog log(program().pid());
        std::optional<Control> focus = walker().pressAndFollow(QStringLiteral("ctrl+Tab"));
        ASSERT_TRUE(focus) << "Ctrl+Tab moved nothing";
        QFile(catalogueGate).open(QIODevice::WriteOnly);
        QDeadlineTimer tiles(20000);
        while (!(focus && focus->name == QStringLiteral("PostgreSQL")) && !tiles.hasExpired())
            focus = reader.focusAfter(reader.focusChanges(), 200).value_or(focus.value_or(Control{}));
        ASSERT_TRUE(focus && focus->name == QStringLiteral("PostgreSQL"))
            << "the first tile never got the keyboard: " << log.gained().join(", ").toStdString();
        EXPECT_EQ(log.unnamed(), QStringList()) << "on the way: " << log.gained().join(", ").toStdString();
    }

    // The PostgreSQL pane, Name and Host typed; Return in a field saves and closes nothing: what is typed
    // next lands in the field.
    ASSERT_TRUE(walker().pressAndFollow(QStringLiteral("space"), 20000)) << "Space on the tile opens nothing";
    ASSERT_TRUE(walker().tabTo([](const Control& c) { return c.name == QStringLiteral("Name"); }, 12));
    ASSERT_TRUE(screen().type(QStringLiteral("walkdb")));
    ASSERT_TRUE(walker().tabTo([](const Control& c) { return c.name == QStringLiteral("Host"); }, 3));
    ASSERT_TRUE(screen().type(QStringLiteral("db.walk")));
    ASSERT_TRUE(screen().press(QStringLiteral("Return")));
    ASSERT_TRUE(screen().type(QStringLiteral("x")));
    EXPECT_TRUE(waitForText(*settings, QStringLiteral("db.walkx")))
        << "Return took the keyboard from the form";
    EXPECT_TRUE(reader.shownWindows().contains(*settings)) << "Return closed the settings window";
    for (const FakeEngineRun& run : program().engine().runs())
        EXPECT_NE(run.arguments.mid(0, 2), (QStringList{"pg", "add"})) << "Return saved the connection";

    // A Confluence wiki begun: Knowledge › Add Source… › Confluence wiki…, Name and address typed.
    ASSERT_TRUE(walker().tabTo(
        [](const Control& c) {
            return c.role == ATSPI_ROLE_PUSH_BUTTON && c.name.contains(QStringLiteral("Extensions"));
        },
        40))
        << "no way back to the tiles";
    ASSERT_TRUE(walker().pressAndFollow(QStringLiteral("space")));
    ASSERT_TRUE(walker().tabTo([](const Control& c) { return c.name == QStringLiteral("Knowledge"); }, 6));
    ASSERT_TRUE(walker().pressAndFollow(QStringLiteral("space"), 20000));
    ASSERT_TRUE(
        walker().tabTo([](const Control& c) { return c.name.startsWith(QStringLiteral("Add Source")); }, 20));
    ASSERT_TRUE(screen().press(QStringLiteral("space")));
    ASSERT_TRUE(choose(QStringLiteral("Confluence"))) << "no Confluence wiki… under Add Source…";
    const std::optional<QString> sheet = reader.waitForWindow(QStringLiteral("Add a Confluence wiki"), 20000);
    ASSERT_TRUE(sheet) << reader.windows().join(", ").toStdString();
    ASSERT_TRUE(walker().tabTo([](const Control& c) { return c.name == QStringLiteral("Name"); }, 12));
    ASSERT_TRUE(screen().type(QStringLiteral("teamwiki")));
    ASSERT_TRUE(walker().tabTo([](const Control& c) { return c.name == QStringLiteral("Wiki address"); }, 3));
    ASSERT_TRUE(screen().type(QStringLiteral("https://wiki.example")));
    ASSERT_TRUE(waitForText(*sheet, QStringLiteral("wiki.example")));

    // Quit names both, the keyboard on Cancel; Return keeps them.
    const QString quitting = QStringLiteral("Quitting now loses");
    int seen = reader.focusChanges();
    ASSERT_TRUE(fromStatusMenu(QStringLiteral("Quit Quenmar")));
    const std::optional<QString> question = windowHolding(quitting);
    ASSERT_TRUE(question) << "Quit asked nothing; the program "
                          << (program().running() ? "runs on" : "ended");
    const QString said = reader.shownTexts(*question).join(QLatin1Char('\n'));
    for (const QString& lost : {QStringLiteral("The PostgreSQL connection form in Settings, not saved yet"),
                                QStringLiteral("A Confluence wiki typed in Knowledge, not added yet")})
        EXPECT_TRUE(said.contains(lost))
            << "the question does not name " << lost.toStdString() << ": " << said.toStdString();
    const std::optional<Control> focus = reader.keyboardIn(*question, seen, 10000);
    EXPECT_TRUE(focus && focus->name == QStringLiteral("Cancel"))
        << "the keyboard starts on " << (focus ? focus->label() : QStringLiteral("nothing")).toStdString()
        << "; the focus went to " << reader.focusTrail(seen).join(", ").toStdString();
    ASSERT_TRUE(screen().pressUntil(QStringLiteral("Return"), [&] {
        return waitForText(*question, quitting, false);
    })) << "Return left the question open";
    ASSERT_TRUE(program().running()) << "Return quit";
    EXPECT_TRUE(waitForText(*sheet, QStringLiteral("teamwiki"))) << "the sheet's draft went";

    // The Document Summary window fits this screen too.
    ASSERT_TRUE(summarize(QStringLiteral("shorter release checklist")))
        << "no summary came: " << reader.windows().join(", ").toStdString();
    ASSERT_NO_FATAL_FAILURE(
        expectSummaryOnTheScreen(QStringLiteral("document-summary-walk-1024x768-font-150")));
    expectCleanStop();
}

TEST_F(FormsWalk, KnowledgeWorkTypedIsKeptOrAskedForOnEveryWayOut) {
    ASSERT_NO_FATAL_FAILURE(startProgram(QSize(1024, 768), [&](FakeEngineScript& script) {
        script.when({QStringLiteral("extensions")}).out(kCatalogue);
        script.when({QStringLiteral("knowledge"), QStringLiteral("list"), QStringLiteral("--json")})
            .out(R"({"sources":[]})");
    }));
    ASSERT_TRUE(fromStatusMenu(QStringLiteral("Settings")));
    const std::optional<QString> settings = reader.waitForWindow(QStringLiteral("Settings"), 30000);
    ASSERT_TRUE(settings) << reader.windows().join(", ").toStdString();
    ASSERT_TRUE(walker().tabTo([](const Control& c) { return c.role == ATSPI_ROLE_COMBO_BOX; }, 3))
        << "the keyboard is not on the General tab";
    ASSERT_TRUE(walker().pressAndFollow(QStringLiteral("ctrl+Tab")));
    ASSERT_TRUE(walker().tabTo([](const Control& c) { return c.name == QStringLiteral("Knowledge"); }, 12))
        << "no Knowledge tile";
    ASSERT_TRUE(walker().pressAndFollow(QStringLiteral("space"), 20000));
    const auto addSource = [&](const QString& choice) {
        return walker().tabTo(
                   [](const Control& c) { return c.name.startsWith(QStringLiteral("Add Source")); }, 20) &&
               screen().press(QStringLiteral("space")) && choose(choice);
    };
    // The question that holds `text`, and where the keyboard is in it.
    const auto question = [&](const QString& text, int seen, std::optional<Control>* focus) {
        std::optional<QString> window = windowHolding(text);
        if (window) *focus = reader.keyboardIn(*window, seen, 10000);
        return window;
    };
    const auto named = [](const std::optional<Control>& focus) {
        return (focus ? focus->label() : QStringLiteral("nothing")).toStdString();
    };

    // A website begun: Alt+F4 over it asks, the keyboard on Cancel, and Return keeps it.
    ASSERT_TRUE(addSource(QStringLiteral("Website"))) << "no Website… under Add Source…";
    const std::optional<QString> sheet = reader.waitForWindow(QStringLiteral("Add a website"), 20000);
    ASSERT_TRUE(sheet) << reader.windows().join(", ").toStdString();
    ASSERT_TRUE(walker().tabTo([](const Control& c) { return c.name == QStringLiteral("Name"); }, 12));
    ASSERT_TRUE(screen().type(QStringLiteral("sitedocs")));
    ASSERT_TRUE(waitForText(*sheet, QStringLiteral("sitedocs")));
    const QString discardIt = QStringLiteral("Discard the website typed here?");
    std::optional<Control> focus;
    int seen = reader.focusChanges();
    screen().press(QStringLiteral("alt+F4"));
    std::optional<QString> asked = question(discardIt, seen, &focus);
    ASSERT_TRUE(asked) << "Alt+F4 closed the sheet without asking: "
                       << reader.windows().join(", ").toStdString();
    EXPECT_TRUE(focus && focus->name == QStringLiteral("Cancel"))
        << "the keyboard starts on " << named(focus);
    ASSERT_TRUE(screen().pressUntil(QStringLiteral("Return"), [&] {
        return waitForText(*asked, discardIt, false);
    })) << "Return left the question open";
    EXPECT_TRUE(waitForText(*sheet, QStringLiteral("sitedocs"))) << "the sheet's typing went";

    // Its Close is in sight at this font, on this screen; pressed, it asks too, and Discard closes the sheet.
    std::optional<Control> close;
    for (const Control& control : reader.actingControls(*sheet))
        if (control.name == QStringLiteral("Close")) close = control;
    ASSERT_TRUE(close) << "no Close on the sheet";
    const QRect window = reader.extentsNow(*sheet);
    EXPECT_TRUE(window.contains(reader.extentsNow(close->id)))
        << "Close at " << rectText(reader.extentsNow(close->id)).toStdString() << " outside the sheet's "
        << rectText(window).toStdString();
    EXPECT_TRUE(reader.cutOffBy(close->id).isEmpty())
        << "Close is cut off by " << reader.cutOffBy(close->id).toStdString();
    ASSERT_TRUE(walker().tabTo([](const Control& c) { return c.name == QStringLiteral("Close"); }, 30));
    seen = reader.focusChanges();
    ASSERT_TRUE(screen().press(QStringLiteral("space")));
    asked = question(discardIt, seen, &focus);
    ASSERT_TRUE(asked) << "Close closed the sheet without asking";
    EXPECT_TRUE(focus && focus->name == QStringLiteral("Cancel"))
        << "the keyboard starts on " << named(focus);
    ASSERT_TRUE(walker().tabTo([](const Control& c) { return c.name == QStringLiteral("Discard"); }, 3));
    ASSERT_TRUE(screen().press(QStringLiteral("space")));
    QDeadlineTimer closing(20000);
    while (reader.shownWindows().contains(*sheet) && !closing.hasExpired())
        reader.focusAfter(reader.focusChanges(), 100);
    ASSERT_FALSE(reader.shownWindows().contains(*sheet)) << "Discard left the sheet open";

    // The central store question: the keyboard in Name; Return there adds nothing, Escape keeps the name.
    const QString store = QStringLiteral("Add a central store");
    seen = reader.focusChanges();
    ASSERT_TRUE(addSource(QStringLiteral("Central knowledge store")))
        << "no Central knowledge store…: " << reader.focusTrail(seen).join(", ").toStdString();
    asked = question(store, seen, &focus);
    ASSERT_TRUE(asked) << reader.windows().join(", ").toStdString();
    EXPECT_TRUE(focus && focus->name == QStringLiteral("Name")) << "the keyboard starts on " << named(focus);
    ASSERT_TRUE(screen().type(QStringLiteral("teamstore")));
    ASSERT_TRUE(waitForText(*asked, QStringLiteral("teamstore")));
    ASSERT_TRUE(screen().press(QStringLiteral("Return")));
    ASSERT_TRUE(screen().type(QStringLiteral("x")));
    EXPECT_TRUE(waitForText(*asked, QStringLiteral("teamstorex"))) << "Return ended the question";
    ASSERT_TRUE(screen().pressUntil(QStringLiteral("Escape"), [&] {
        return waitForText(*asked, store, false);
    })) << "Escape left the question open";

    // Asked again, it holds the name; Alt+F4 keeps it too, and Quit names it, Cancel first.
    seen = reader.focusChanges();
    ASSERT_TRUE(addSource(QStringLiteral("Central knowledge store")));
    asked = question(store, seen, &focus);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(waitForText(*asked, QStringLiteral("teamstorex"))) << "Escape lost the name typed";
    ASSERT_TRUE(screen().pressUntil(QStringLiteral("alt+F4"), [&] {
        return waitForText(*asked, store, false);
    })) << "Alt+F4 left the question open";
    const QString quitting = QStringLiteral("Quitting now loses");
    seen = reader.focusChanges();
    ASSERT_TRUE(fromStatusMenu(QStringLiteral("Quit Quenmar")));
    asked = question(quitting, seen, &focus);
    ASSERT_TRUE(asked) << "Quit asked nothing; the program " << (program().running() ? "runs on" : "ended");
    const QString said = reader.shownTexts(*asked).join(QLatin1Char('\n'));
    EXPECT_TRUE(said.contains(QStringLiteral("A central store typed in Knowledge, not added yet")))
        << said.toStdString();
    EXPECT_TRUE(focus && focus->name == QStringLiteral("Cancel"))
        << "the keyboard starts on " << named(focus);
    ASSERT_TRUE(screen().pressUntil(QStringLiteral("Return"), [&] {
        return waitForText(*asked, quitting, false);
    })) << "Return left the question open";
    ASSERT_TRUE(program().running()) << "Return quit";
    expectCleanStop();
}

}  // namespace
}  // namespace forms_walk_desktop_test
}  // namespace quenmar::test::walk
