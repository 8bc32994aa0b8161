// The bridge's endings beside a clipboard manager people run: Parcellite, which keeps a history of what was
// copied and puts the last thing it saw back when the clipboard empties. The bridge is ended by TERM while a
// busy editor's paste is awaited, so that the clipboard keeper serves the rewrite; then the keeper is ended
// too, once after the paste's time or twice at once before it, as a session's end or a repeated kill ends it.
// Whatever happens: the editor gets the rewrite once, the person's contents are what stands on the clipboard
// after the keeper (Parcellite puts back the last thing it saw: theirs, never the rewrite), and the keeper's
// last word says truly that a clipboard manager keeps them.

#include "DesktopFixture.h"

#include "platform/Pasteboard.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace quenmar::bridge_beside_parcellite_test {
namespace {

using namespace quenmar::desktoptest;

const QString kText = QStringLiteral("Intro SELECTME tail.");
const QString kRewritten = QStringLiteral("Intro DONE tail.");
const QByteArray kMine = QStringLiteral("copied by the person \u2713").toUtf8();
constexpr int kBoundMs = 4000;

// Parcellite with a home of its own, running until this goes; ready once its windows are up (it watches the
// clipboard from its start).
class Parcellite {
public:
    Parcellite() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral("parcellite"), {});
        started_ = process_.waitForStarted(5000) &&
                   waitUntil(
                       [&] {
                           const auto windows = runProgram(QStringLiteral("xdotool"),
                                                           {QStringLiteral("search"), QStringLiteral("--pid"),
                                                            QString::number(process_.processId())});
                           return windows && !windows->out.trimmed().isEmpty();
                       },
                       20.0);
    }
    ~Parcellite() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    Parcellite(const Parcellite&) = delete;
    Parcellite& operator=(const Parcellite&) = delete;
    bool started() const { return started_; }

private:
    QTemporaryDir home_;
    QProcess process_;
    bool started_ = false;
};

TEST(BridgeBesideParcellite, TheKeepersEndLeavesThePersonsContentsAndSaysWhoKeepsThem) {
    if (QStandardPaths::findExecutable(QStringLiteral("parcellite")).isEmpty()) {
        if (qEnvironmentVariableIsSet("QUENMAR_PROGRAMS_INSTALLED")) FAIL() << "parcellite is not installed";
        GTEST_SKIP() << "parcellite is not installed";
    }
    const struct {
        const char* name;
        bool afterTheBound;  // the editor pasted, the paste's time over; else the paste is still awaited
        int keeperSignals;
    } rows[] = {
        {"ended once, after the paste and its time", true, 1},
        {"ended twice at once while the paste is awaited", false, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Parcellite manager;
        ASSERT_TRUE(manager.started());
        std::optional<ClipboardOwner> owner;
        owner.emplace(kMine);
        ASSERT_TRUE(owner->started());
        auto d = desktop();
        ASSERT_TRUE(waitUntil([&] { return d.pasteboard->string() == QString::fromUtf8(kMine); }, 10.0));
        HostileTarget target({QStringLiteral("--paste-when-told"), QStringLiteral("--read-only-a11y"),
                              QStringLiteral("--text"), kText, QStringLiteral("--select"),
                              QStringLiteral("SELECTME")});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());

        // The keeper the bridge starts writes to the bridge's standard error.
        QTemporaryDir dir;
        const QString errors = dir.filePath(QStringLiteral("stderr"));
        QProcess bridge;
        bridge.setStandardErrorFile(errors);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUENMAR_CLIPBOARD_HOLD_BOUND_MS"), QString::number(kBoundMs));
        bridge.setProcessEnvironment(environment);
        bridge.start(
            QStringLiteral(QUENMAR_BIN_DIR "/quenmar-macos-bridge"),
            {QStringLiteral("replace-selection"), QStringLiteral("--replacement"), QStringLiteral("DONE")});
        ASSERT_TRUE(bridge.waitForStarted(5000));
        ASSERT_TRUE(waitUntil(
            [&] {
                return bridge.state() == QProcess::Running &&
                       rewriteStaged(*d.pasteboard, QStringLiteral("DONE"));
            },
            20.0));
        QElapsedTimer sinceStaged;
        sinceStaged.start();
        ::kill(pid_t(bridge.processId()), SIGTERM);
        ASSERT_TRUE(waitUntil([&] { return bridge.state() == QProcess::NotRunning; }, 10.0));
        // Only the keeper (or Parcellite) has the person's contents now.
        owner.reset();
        const QList<int> keepers = clipboardKeepers();
        ASSERT_EQ(keepers.size(), 1) << "no keeper serves the awaited paste";

        if (row.afterTheBound) {
            ::kill(pid_t(target.pid()), SIGUSR1);
            EXPECT_TRUE(waitUntil([&] { return target.text() == kRewritten; }, 10.0))
                << target.text().value_or(QStringLiteral("(none)")).toStdString();
            EXPECT_TRUE(waitUntil([&] { return d.pasteboard->string() == QString::fromUtf8(kMine); },
                                  (kBoundMs + 4000) / 1000.0))
                << d.pasteboard->string().value_or(QStringLiteral("(none)")).toStdString();
        }
        for (int i = 0; i < row.keeperSignals; ++i) {
            if (i > 0) waitUntil([] { return false; }, 0.2);  // a second kill, a moment after the first
            for (const int keeper : keepers) ::kill(keeper, SIGTERM);
        }
        EXPECT_TRUE(waitUntil([] { return clipboardKeepers().isEmpty(); }, 5.0)) << "the keeper did not end";
        if (!row.afterTheBound) {
            EXPECT_LT(sinceStaged.elapsed(), kBoundMs) << "the keeper's second signal waited for the paste";
        }
        // Parcellite keeps the clipboard once the keeper is gone (it looks every half second): the last thing
        // it saw is theirs, never the rewrite.
        std::optional<QByteArray> after;
        EXPECT_TRUE(waitUntil(
            [&] {
                after = clipboardTextReadElsewhere();
                return after && !after->isEmpty();
            },
            5.0));
        EXPECT_EQ(after, kMine);
        QFile told(errors);
        ASSERT_TRUE(told.open(QIODevice::ReadOnly));
        const QByteArray word = told.readAll();
        EXPECT_TRUE(word.contains("parcellite")) << word.toStdString();
        EXPECT_FALSE(word.contains("no clipboard manager running")) << word.toStdString();
        EXPECT_EQ(target.text(), row.afterTheBound ? kRewritten : kText);
    }
}

}  // namespace
}  // namespace quenmar::bridge_beside_parcellite_test
