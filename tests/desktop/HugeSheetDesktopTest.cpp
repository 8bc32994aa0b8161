// A program whose accessible sheet makes a cell's object whenever one is asked for, and has billions of
// cells, as a large spreadsheet does (targets/HugeSheetTarget.c). The hot key's read finds the selected text
// in the field below the sheet, or, with the focus among the sheet's cells, has the program copy it; either
// within the panel's time, and without asking the program for any cell: it answers on, at its size.
#include "DesktopFixture.h"

#include "selection/QuenmarAccessibilityService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quenmar::desktoptest::huge_sheet_desktop_test {
namespace {

// The longest the hot key's read may take before the panel shows what it found.
constexpr double kPanelSeconds = 3.0;
// Growth of the program's resident memory that is not a sign of cells made.
constexpr qint64 kMemorySlackKiB = 16 * 1024;

// The sheet program, stopped by its own process id when destroyed.
class SheetProgram {
public:
    explicit SheetProgram(const QString& focus) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ASAN_OPTIONS"));
        env.remove(QStringLiteral("LSAN_OPTIONS"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(testBinary(QStringLiteral("quenmar_huge_sheet_target")),
                       {QStringLiteral("--focus"), focus, QStringLiteral("--cells"), cellsPath()});
        if (process_.waitForStarted(5000) && said("ready", 15.0)) pid_ = std::int32_t(process_.processId());
    }
    ~SheetProgram() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    SheetProgram(const SheetProgram&) = delete;
    SheetProgram& operator=(const SheetProgram&) = delete;

    std::int32_t pid() const { return pid_; }

    // Brings the window to the front and waits until it is the active one, without asking accessibility.
    bool bringToFront() {
        const platform::Desktop d = desktop();
        return pid_ > 0 && waitUntil([&] { return d.workspace->activate(pid_); }, 5.0) && said("active", 5.0);
    }

    long cellsMade() const {
        QFile f(cellsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLong() : 0;
    }

    qint64 residentKiB() const {
        QFile f(QStringLiteral("/proc/%1/status").arg(pid_));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }

private:
    QString cellsPath() const { return dir_.filePath(QStringLiteral("cells")); }

    bool said(const QByteArray& line, double timeout) {
        return waitUntil(
                   [&] {
                       out_ += process_.readAllStandardOutput();
                       return out_.split('\n').contains(line) || process_.state() != QProcess::Running;
                   },
                   timeout) &&
               process_.state() == QProcess::Running;
    }

    QTemporaryDir dir_;
    QProcess process_;
    QByteArray out_;
    std::int32_t pid_ = 0;
};

TEST(HugeSheetDesktop, TheHotKeysReadIsQuickAndMakesTheProgramCreateNoCell) {
    struct Case {
        const char* focus;
        QString read;
    };
    const QList<Case> cases = {
        // Found by accessibility beside the sheet, though a search in document order meets the sheet first.
        {"field", QStringLiteral("these words")},
        // The focus is among the sheet's own cells, where no search of ours goes: the program copies them.
        {"sheet", QStringLiteral("the copied cells")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        SheetProgram program(QString::fromLatin1(c.focus));
        ASSERT_GT(program.pid(), 0);
        ASSERT_TRUE(program.bringToFront());
        const qint64 memoryBefore = program.residentKiB();

        QuenmarAccessibilityService service(desktop());
        QElapsedTimer timer;
        timer.start();
        const auto captured = service.captureSelectionOrChat(500, 500, true);
        const double seconds = double(timer.elapsed()) / 1000.0;
        if (service.hasPendingPasteboardRestore()) service.waitForPendingPasteboardRestores();

        EXPECT_TRUE(captured) << captured.error().message().toStdString();
        if (captured) {
            EXPECT_EQ(captured.value()->snapshot().payload.selectedText, c.read);
        }
        EXPECT_LT(seconds, kPanelSeconds);
        EXPECT_EQ(program.cellsMade(), 0);
        // It still answers at once, at its size.
        const platform::AXResult title = desktop()
                                             .accessibility->applicationElement(program.pid())
                                             ->copyAttributeValue(platform::ax::Title);
        EXPECT_TRUE(title.ok()) << title.error;
        EXPECT_LT(program.residentKiB() - memoryBefore, kMemorySlackKiB) << memoryBefore << " KiB before";
    }
}

}  // namespace
}  // namespace quenmar::desktoptest::huge_sheet_desktop_test
