// Start-up and rest of the quenmar program beside a bare Qt tray (bare_tray, built with this bench), in one
// run: the two are started alternately, each in fresh settings folders, so that both meet the same machine
// and the ratios hold wherever the bench runs. For each start it takes the time from spawn to the icon
// docked in the tray host, the processor time the main thread had used by then (which a busy machine or a
// slow tray host does not inflate) and the resident memory 5 seconds after docking. Quenmar is then asked
// what a person asks first: its shortcut (Super+Shift+R) until the rewrite panel is mapped, and the status
// menu's Explain / Ask… (chosen by keyboard, timed from Return) until the first Assist window is mapped.
// What that window and then the settings window add to its resident memory once open is printed too.
// Docking is seen as the tray host re-parenting a window of the started process, and the windows as their
// mapping, both reported by the X server on the root window, so nothing polls on the cores the programs use.
// Both programs mark the moments of their start (app/shell/program/StartupTimeline.h); the bench prints
// their medians as a timeline from spawn, with the main thread's processor time at each, the resident
// memory of each mapped object beside the bare tray's, and, from one more start of each with the dynamic
// loader's statistics on, what loading and relocating the libraries cost.
// Run inside a desktop session with a tray host (scripts/headless-session.sh), against a Release build; pin
// it with taskset to give both programs the same cores.
// Usage: startup_bench [path-to-quenmar] [runs]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

// After every Qt header: Xlib's macros would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The limits set on the reference: resident memory at most 35.5 MiB and 1.45 times the bare tray's, docking
// within 1.2 times its time; the hot key answers within 100 ms and the first Assist window within 150 ms.
constexpr double kMemoryLimitMiB = 35.5;
constexpr double kMemoryRatioLimit = 1.45;
constexpr double kDockedRatioLimit = 1.2;
constexpr double kPanelLimitMs = 100;
constexpr double kAssistLimitMs = 150;

long residentKilobytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Milliseconds the process's main thread has run on a processor.
double mainThreadMilliseconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    return stat.readAll().split(' ').first().toDouble() / 1e6;
}

// The resident kilobytes of each object mapped into the process ("[anonymous]" for memory of no file).
QMap<QString, double> residentByObject(qint64 pid) {
    QMap<QString, double> resident;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly)) return resident;
    QString object;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            object = fields.size() >= 6 ? QFileInfo(QString::fromLocal8Bit(fields[5])).fileName()
                                        : QStringLiteral("[anonymous]");
            if (object.startsWith(QLatin1String("[heap]"))) object = QStringLiteral("[anonymous]");
        } else if (fields.size() >= 2 && fields[0] == "Rss:") {
            resident[object] += fields[1].toDouble();
        }
    }
    return resident;
}

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

double since(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// The X server's reports of the root window's children, and key presses sent through XTest.
class RootWindowWatch {
public:
    RootWindowWatch() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        int ignored = 0;
        hasXTest_ = XTestQueryExtension(display_, &ignored, &ignored, &ignored, &ignored);
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~RootWindowWatch() {
        if (display_) XCloseDisplay(display_);
    }
    RootWindowWatch(const RootWindowWatch&) = delete;
    RootWindowWatch& operator=(const RootWindowWatch&) = delete;

    bool open() const { return display_ != nullptr; }
    bool canPressKeys() const { return hasXTest_; }

    // Drops what was reported so far.
    void forget() {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    // Waits up to `milliseconds` for a window of process `pid` to be re-parented away from the root window
    // (the tray host taking an icon); that window.
    std::optional<Window> waitForDocking(qint64 pid, int milliseconds) {
        const std::optional<XEvent> docked = waitFor(milliseconds, [&](const XEvent& event) {
            return event.type == ReparentNotify && event.xreparent.parent != DefaultRootWindow(display_) &&
                   processOf(event.xreparent.window) == pid;
        });
        if (!docked) return std::nullopt;
        return docked->xreparent.window;
    }

    // Waits up to `milliseconds` for a window of process `pid` to be mapped, other than those `seen`.
    std::optional<Window> waitForMapping(qint64 pid, int milliseconds, const std::vector<Window>& seen = {}) {
        const std::optional<XEvent> mapped = waitFor(milliseconds, [&](const XEvent& event) {
            return event.type == MapNotify &&
                   std::find(seen.begin(), seen.end(), event.xmap.window) == seen.end() &&
                   processOf(event.xmap.window) == pid;
        });
        if (!mapped) return std::nullopt;
        return mapped->xmap.window;
    }

    bool waitForUnmapping(Window window, int milliseconds) {
        return waitFor(milliseconds,
                       [&](const XEvent& event) {
                           return event.type == UnmapNotify && event.xunmap.window == window;
                       })
            .has_value();
    }

    // Presses the keys together and lets them go, last first.
    void press(const std::vector<KeySym>& keys) {
        for (KeySym key : keys)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *key), False, CurrentTime);
        XFlush(display_);
    }

    // A left click in the middle of the window.
    void click(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) return;
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), attributes.width / 2,
                              attributes.height / 2, &x, &y, &child);
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }

private:
    std::optional<XEvent> waitFor(int milliseconds, const std::function<bool(const XEvent&)>& matches) {
        QElapsedTimer waited;
        waited.start();
        while (true) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (matches(event)) return event;
            }
            const qint64 left = milliseconds - waited.elapsed();
            if (left <= 0) return std::nullopt;
            pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
            poll(&descriptor, 1, int(left));
        }
    }

    // The process that made a window, from the property Qt sets on each of its windows; -1 when unknown.
    qint64 processOf(Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        qint64 pid = -1;
        if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 32 && count == 1) {
            pid = qint64(*reinterpret_cast<unsigned long*>(data));
        }
        if (data) XFree(data);
        return pid;
    }

    Display* display_ = nullptr;
    Atom pidAtom_ = 0;
    bool hasXTest_ = false;
};

double median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
    std::vector<double> dockedMs, busyMs, residentMiB, panelMs, assistMs, assistCostMiB, settingsCostMiB;
    // Each step of the timeline in the order first met: milliseconds since spawn and of the main thread.
    QStringList steps;
    QMap<QString, std::vector<double>> stepMs, stepBusyMs;
    QMap<QString, std::vector<double>> objectKiB;
};

struct Step {
    QString name;
    double ms = -1, busyMs = -1;
};

struct Start {
    double dockedMs = -1, busyMs = -1, residentMiB = -1, panelMs = -1, assistMs = -1;
    double withAssistMiB = -1, withSettingsMiB = -1;
    std::vector<Step> timeline;
    QMap<QString, double> objectKiB;
};

// The program's marks, as milliseconds since `spawned` (the monotonic clock in nanoseconds).
std::vector<Step> readTimeline(const QString& path, long long spawned) {
    std::vector<Step> steps;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return steps;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3) continue;
        steps.push_back({QString::fromUtf8(fields[0]), double(fields[1].toLongLong() - spawned) / 1e6,
                         double(fields[2].toLongLong()) / 1e6});
    }
    return steps;
}

// One start of `program`; with `askFirst`, the shortcut and the first Assist window after the rest.
Start startOnce(RootWindowWatch& watch, const QString& program, bool askFirst) {
    Start start;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_DATA_HOME", home.path() + "/data");
    const QString timeline = home.path() + "/timeline";
    environment.insert("QUENMAR_STARTUP_TIMELINE", timeline);
    QProcess process;
    process.setProcessEnvironment(environment);
    watch.forget();
    QElapsedTimer timer;
    const long long spawned = monotonicNanoseconds();
    timer.start();
    process.start(program, {});
    if (!process.waitForStarted(10000)) {
        std::fprintf(stderr, "could not start %s\n", qPrintable(program));
        return start;
    }
    const qint64 pid = process.processId();
    const std::optional<Window> icon = watch.waitForDocking(pid, 20000);
    if (icon) {
        start.dockedMs = since(timer);
        start.busyMs = mainThreadMilliseconds(pid);
        QThread::sleep(5);
        start.residentMiB = residentKilobytes(pid) / 1024.0;
        start.objectKiB = residentByObject(pid);
        start.timeline = readTimeline(timeline, spawned);
        start.timeline.push_back(
            {QStringLiteral("docked (seen on the root window)"), start.dockedMs, start.busyMs});
        std::stable_sort(start.timeline.begin(), start.timeline.end(),
                         [](const Step& a, const Step& b) { return a.ms < b.ms; });
    }
    if (askFirst && icon && watch.canPressKeys()) {
        watch.forget();
        QElapsedTimer asked;
        asked.start();
        watch.press({XK_Super_L, XK_Shift_L, XK_r});
        const std::optional<Window> panel = watch.waitForMapping(pid, 3000);
        if (panel) {
            start.panelMs = since(asked);
            watch.press({XK_Escape});
            watch.waitForUnmapping(*panel, 3000);
        }
        // The status menu's Explain / Ask… on an empty desktop opens the chat.
        watch.click(*icon);
        if (const std::optional<Window> menu = watch.waitForMapping(pid, 3000, {panel.value_or(0)})) {
            for (int step = 0; step < 3; ++step) watch.press({XK_Down});
            asked.restart();
            watch.press({XK_Return});
            if (const std::optional<Window> assist =
                    watch.waitForMapping(pid, 3000, {panel.value_or(0), *menu})) {
                start.assistMs = since(asked);
                // What each window a person may never open costs, once it has settled.
                QThread::sleep(1);
                start.withAssistMiB = residentKilobytes(pid) / 1024.0;
                watch.click(*icon);
                if (const std::optional<Window> again =
                        watch.waitForMapping(pid, 3000, {panel.value_or(0), *menu, *assist})) {
                    // Settings… is the seventh item a person can choose.
                    for (int step = 0; step < 7; ++step) watch.press({XK_Down});
                    watch.press({XK_Return});
                    if (watch.waitForMapping(pid, 3000, {panel.value_or(0), *menu, *assist, *again})) {
                        QThread::sleep(1);
                        start.withSettingsMiB = residentKilobytes(pid) / 1024.0;
                    }
                }
            }
        }
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    return start;
}

void keep(Figures& figures, const Start& start) {
    figures.dockedMs.push_back(start.dockedMs);
    figures.busyMs.push_back(start.busyMs);
    figures.residentMiB.push_back(start.residentMiB);
    figures.panelMs.push_back(start.panelMs);
    figures.assistMs.push_back(start.assistMs);
    const auto cost = [](double after, double before) {
        return after < 0 || before < 0 ? -1 : after - before;
    };
    figures.assistCostMiB.push_back(cost(start.withAssistMiB, start.residentMiB));
    figures.settingsCostMiB.push_back(cost(start.withSettingsMiB, start.withAssistMiB));
    for (const Step& step : start.timeline) {
        if (!figures.steps.contains(step.name)) figures.steps << step.name;
        figures.stepMs[step.name].push_back(step.ms);
        figures.stepBusyMs[step.name].push_back(step.busyMs);
    }
    for (auto object = start.objectKiB.begin(); object != start.objectKiB.end(); ++object)
        figures.objectKiB[object.key()].push_back(object.value());
}

void printTimeline(const char* name, const Figures& figures) {
    std::printf("timeline of %s (median ms since spawn; main thread's processor ms by then):\n", name);
    double previous = 0;
    for (const QString& step : figures.steps) {
        const double ms = median(figures.stepMs[step]);
        std::printf("  %8.1f  (+%6.1f)  main thread %6.1f  %s\n", ms, ms - previous,
                    median(figures.stepBusyMs[step]), qPrintable(step));
        previous = ms;
    }
}

// The objects whose resident memory differs most from the bare tray's, 5 s after docking.
void printResidentObjects(const Figures& ours, const Figures& reference) {
    struct Row {
        QString object;
        double oursKiB, bareKiB;
    };
    std::vector<Row> rows;
    QStringList objects = ours.objectKiB.keys() + reference.objectKiB.keys();
    objects.removeDuplicates();
    for (const QString& object : objects) {
        const auto kib = [&](const Figures& figures) {
            const auto found = figures.objectKiB.constFind(object);
            return found == figures.objectKiB.constEnd() ? 0.0 : std::max(0.0, median(*found));
        };
        rows.push_back({object, kib(ours), kib(reference)});
    }
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.oursKiB - a.bareKiB > b.oursKiB - b.bareKiB; });
    std::printf("resident by object, quenmar beside the bare tray (median KiB, the largest differences):\n");
    double rest = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i < 20) {
            std::printf("  %8.0f  %8.0f  %+8.0f  %s\n", rows[i].oursKiB, rows[i].bareKiB,
                        rows[i].oursKiB - rows[i].bareKiB, qPrintable(rows[i].object));
        } else {
            rest += rows[i].oursKiB - rows[i].bareKiB;
        }
    }
    std::printf("  %26.0f  the other %d objects\n", rest, int(std::max<size_t>(rows.size(), 20) - 20));
}

// One more start of `program` with the dynamic loader's statistics on: its lines, once docked.
void printLoaderStatistics(RootWindowWatch& watch, const char* name, const QString& program) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_DATA_HOME", home.path() + "/data");
    environment.insert("LD_DEBUG", "statistics");
    environment.insert("LD_DEBUG_OUTPUT", home.path() + "/loader");
    QProcess process;
    process.setProcessEnvironment(environment);
    watch.forget();
    process.start(program, {});
    if (!process.waitForStarted(10000)) return;
    const qint64 pid = process.processId();
    watch.waitForDocking(pid, 20000);
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    std::printf("dynamic loader of %s (one start):\n", name);
    // The program's own log, not those of the helpers it starts.
    QFile log(home.path() + QStringLiteral("/loader.%1").arg(pid));
    if (!log.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QByteArray text = line.mid(line.indexOf(':') + 1).trimmed();
        if (text.startsWith("total startup time") || text.startsWith("time needed") ||
            text.startsWith("number of") || text.startsWith("final number"))
            std::printf("  %s\n", text.constData());
    }
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QString quenmar =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUENMAR_BIN_DIR "/quenmar");
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bare_tray");
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    RootWindowWatch watch;
    if (!watch.open()) {
        std::fprintf(stderr, "no X display: run inside a desktop session with a tray host\n");
        return 1;
    }
    if (!watch.canPressKeys()) std::fprintf(stderr, "no XTest: the shortcut is not timed\n");

    Figures ours;
    Figures reference;
    for (int run = 0; run < runs; ++run) {
        // Alternately first, so that neither always meets the machine as the other left it.
        const bool oursFirst = run % 2 == 0;
        const Start first = startOnce(watch, oursFirst ? quenmar : bare, oursFirst);
        const Start second = startOnce(watch, oursFirst ? bare : quenmar, !oursFirst);
        const Start& q = oursFirst ? first : second;
        const Start& b = oursFirst ? second : first;
        keep(ours, q);
        keep(reference, b);
        std::printf(
            "run %d: quenmar docked %.1f ms (main thread %.1f ms), %.1f MiB, panel %.1f ms, Assist %.1f ms;"
            " bare tray docked %.1f ms (main thread %.1f ms), %.1f MiB\n",
            run + 1, q.dockedMs, q.busyMs, q.residentMiB, q.panelMs, q.assistMs, b.dockedMs, b.busyMs,
            b.residentMiB);
    }

    const double docked = median(ours.dockedMs);
    const double dockedBare = median(reference.dockedMs);
    const double memory = median(ours.residentMiB);
    const double memoryBare = median(reference.residentMiB);
    const double panel = median(ours.panelMs);
    const double assist = median(ours.assistMs);
    if (docked < 0 || dockedBare < 0) {
        std::fprintf(stderr, "a program never docked: is a tray host running?\n");
        return 1;
    }
    const double dockedRatio = docked / dockedBare;
    const double memoryRatio = memory / memoryBare;
    std::printf("median of %d: quenmar docked %.1f ms (main thread %.1f ms), resident %.1f MiB 5 s after\n",
                runs, docked, median(ours.busyMs), memory);
    std::printf("median of %d: bare tray docked %.1f ms (main thread %.1f ms), resident %.1f MiB 5 s after\n",
                runs, dockedBare, median(reference.busyMs), memoryBare);
    std::printf("docked %.2fx the bare tray (target at most %.2fx: %s)\n", dockedRatio, kDockedRatioLimit,
                verdict(dockedRatio <= kDockedRatioLimit));
    std::printf(
        "resident %.2fx the bare tray (target at most %.2fx: %s), %.1f MiB (target at most %.1f MiB: %s)\n",
        memoryRatio, kMemoryRatioLimit, verdict(memoryRatio <= kMemoryRatioLimit), memory, kMemoryLimitMiB,
        verdict(memory <= kMemoryLimitMiB));
    if (panel >= 0) {
        std::printf("hot key to panel mapped %.1f ms (target at most %.0f ms: %s)\n", panel, kPanelLimitMs,
                    verdict(panel <= kPanelLimitMs));
    }
    if (assist >= 0) {
        std::printf("Explain / Ask to first Assist window mapped %.1f ms (target at most %.0f ms: %s)\n",
                    assist, kAssistLimitMs, verdict(assist <= kAssistLimitMs));
    }
    printTimeline("quenmar", ours);
    printTimeline("the bare tray", reference);
    printResidentObjects(ours, reference);
    printLoaderStatistics(watch, "quenmar", quenmar);
    printLoaderStatistics(watch, "the bare tray", bare);
    const double assistCost = median(ours.assistCostMiB);
    const double settingsCost = median(ours.settingsCostMiB);
    if (assistCost >= 0) std::printf("the first Assist window adds %.1f MiB when opened\n", assistCost);
    if (settingsCost >= 0) std::printf("the settings window adds %.1f MiB when opened\n", settingsCost);
    return 0;
}
