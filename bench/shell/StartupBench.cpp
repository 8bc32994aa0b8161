// Starts the quenmar program ten times, each in fresh settings folders, and prints the median time from
// spawn to its icon docked in the tray host, the processor time its main thread had used by then (which a
// busy machine or a slow tray host does not inflate), and the median resident memory after 5 seconds idle.
// Docking is noticed as the tray host re-parents a window: a watcher of the root window's children reports
// it, so the bench does not start a process every few milliseconds on the cores the program runs on (which
// delayed the program and the moment its docking was seen). Without the watcher it polls as before.
// Usage: startup_bench [path-to-quenmar] [runs]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The tray host re-parents docked icons under its own window.
bool docked() {
    QProcess tree;
    tree.start("sh", {"-c", "xwininfo -root -tree | grep -i -A200 trayer | grep -ci quenmar"});
    tree.waitForFinished(5000);
    return tree.readAllStandardOutput().trimmed().toInt() > 0;
}

long residentKilobytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Nanoseconds the process's main thread has run on a processor.
double mainThreadMilliseconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    return stat.readAll().split(' ').first().toDouble() / 1e6;
}

// Reports each window re-parented away from the root window (the tray host taking an icon).
class ReparentWatcher {
public:
    ReparentWatcher() {
        // Line-buffered: xev writes through stdio, which would hold its lines back in a pipe.
        process_.start("stdbuf", {"-oL", "xev", "-root", "-event", "substructure"});
        // xev says nothing until an event comes: give it a moment to select them.
        listening_ = process_.waitForStarted(5000) && !process_.waitForFinished(300);
    }
    ~ReparentWatcher() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool listening() const { return listening_; }
    void forget() {
        process_.readAllStandardOutput();
        seen_.clear();
    }
    // Waits up to `milliseconds` for a re-parenting; true when one was reported.
    bool waitForReparent(int milliseconds) {
        QElapsedTimer wait;
        wait.start();
        while (!seen_.contains("ReparentNotify")) {
            const qint64 left = milliseconds - wait.elapsed();
            if (left <= 0) return false;
            process_.waitForReadyRead(int(left));
            seen_ += process_.readAllStandardOutput();
        }
        seen_.clear();
        return true;
    }

private:
    QProcess process_;
    QByteArray seen_;
    bool listening_ = false;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QString program =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUENMAR_BIN_DIR "/quenmar");
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    std::vector<double> startMs;
    std::vector<double> memoryMb;
    std::vector<double> busyMs;
    ReparentWatcher watcher;
    if (!watcher.listening()) std::fprintf(stderr, "xev is not listening: polling the window tree\n");
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
        environment.insert("XDG_DATA_HOME", home.path() + "/data");
        QProcess process;
        process.setProcessEnvironment(environment);
        watcher.forget();
        QElapsedTimer timer;
        timer.start();
        process.start(program, {});
        if (!process.waitForStarted(10000)) {
            std::fprintf(stderr, "could not start %s\n", qPrintable(program));
            return 1;
        }
        double dockedMs = -1;
        double busy = -1;
        while (timer.elapsed() < 20000) {
            if (watcher.listening()) {
                // Read at once; the check below confirms that the window re-parented was ours (and, every
                // half second without a report, catches a docking the watcher missed).
                const bool reported = watcher.waitForReparent(500);
                const double atMs = double(timer.nsecsElapsed()) / 1e6;
                const double busyThen = mainThreadMilliseconds(process.processId());
                if (docked()) {
                    dockedMs = reported ? atMs : double(timer.nsecsElapsed()) / 1e6;
                    busy = reported ? busyThen : mainThreadMilliseconds(process.processId());
                    break;
                }
            } else if (docked()) {
                dockedMs = double(timer.nsecsElapsed()) / 1e6;
                busy = mainThreadMilliseconds(process.processId());
                break;
            } else {
                QThread::msleep(2);
            }
        }
        startMs.push_back(dockedMs);
        busyMs.push_back(busy);
        QThread::sleep(5);
        memoryMb.push_back(residentKilobytes(process.processId()) / 1024.0);
        process.terminate();
        process.waitForFinished(10000);
        std::printf("run %d: docked after %.1f ms (main thread %.1f ms), resident %.1f MB\n", run + 1,
                    startMs.back(), busyMs.back(), memoryMb.back());
    }
    std::printf("median of %d: docked after %.1f ms (main thread %.1f ms), resident %.1f MB after 5 s idle\n",
                runs, median(startMs), median(busyMs), median(memoryMb));
    return 0;
}
